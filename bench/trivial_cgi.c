/* The trivial CGI program: the floor any CGI request pays. */
#include <stdio.h>
int main(void) {
    fputs("Content-Type: text/html\r\n\r\n<html><body><h1>Access point</h1></body></html>\n", stdout);
    return 0;
}
