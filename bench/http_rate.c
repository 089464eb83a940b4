/* Requests a second that the web server on 127.0.0.1:PORT serves, one
 * connection per request as a page's files are fetched:
 *   http_rate PORT PATH-A AUTH-A PATH-B AUTH-B BLOCKS
 * AUTH is the value of an Authorization header, or "-" for none. Blocks of
 * 50 requests of A alternate with blocks of B; prints the median rate of a
 * block of each (requests/s) and their ratio A/B. Every answer must be 200. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int cmp(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static void request(int port, const char *path, const char *auth) {
    char text[1024];
    int n = snprintf(text, sizeof text, "GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n%s%s%s\r\n", path,
                     strcmp(auth, "-") ? "Authorization: " : "", strcmp(auth, "-") ? auth : "",
                     strcmp(auth, "-") ? "\r\n" : "");
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port)};
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (struct sockaddr *)&to, sizeof to) != 0 || write(fd, text, n) != n) {
        perror("request");
        exit(1);
    }
    char answer[4096];
    ssize_t got, first = 0;
    while ((got = read(fd, answer, sizeof answer)) > 0) {
        if (!first) {
            first = got;
            if (got < 12 || memcmp(answer + 9, "200", 3) != 0) {
                fprintf(stderr, "%s answered %.12s\n", path, answer);
                exit(1);
            }
        }
    }
    close(fd);
}

int main(int argc, char **argv) {
    if (argc != 7) { fprintf(stderr, "usage: http_rate PORT PATH-A AUTH-A PATH-B AUTH-B BLOCKS\n"); return 2; }
    int port = atoi(argv[1]), blocks = atoi(argv[6]);
    if (blocks < 1) blocks = 1;
    double *ra = calloc(blocks, sizeof *ra), *rb = calloc(blocks, sizeof *rb);
    for (int k = 0; k < blocks; ++k) {
        double t = now_s();
        for (int i = 0; i < 50; ++i) request(port, argv[2], argv[3]);
        ra[k] = 50 / (now_s() - t);
        t = now_s();
        for (int i = 0; i < 50; ++i) request(port, argv[4], argv[5]);
        rb[k] = 50 / (now_s() - t);
    }
    qsort(ra, blocks, sizeof *ra, cmp);
    qsort(rb, blocks, sizeof *rb, cmp);
    printf("%.0f %.0f %.3f\n", ra[blocks / 2], rb[blocks / 2], ra[blocks / 2] / rb[blocks / 2]);
    return 0;
}
