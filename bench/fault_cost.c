/* What a minor page fault costs on this machine: touches the pages of a
 * fresh private mapping one by one, five times, and prints the median
 * microseconds per page touched (each touch is one fault). A CGI program
 * pays this for every page it maps and uses, so beside a count of faults
 * this turns the count into time. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static int cmp(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(void) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE), pages = 8192;
    double us[5];
    for (int i = 0; i < 5; ++i) {
        char *m = mmap(NULL, page * pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return 1;
        madvise(m, page * pages, MADV_NOHUGEPAGE);
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        for (size_t p = 0; p < pages; ++p) ((volatile char *)m)[p * page] = 1;
        clock_gettime(CLOCK_MONOTONIC, &b);
        us[i] = ((b.tv_sec - a.tv_sec) * 1e6 + (b.tv_nsec - a.tv_nsec) / 1e3) / pages;
        munmap(m, page * pages);
    }
    qsort(us, 5, sizeof *us, cmp);
    printf("%.2f\n", us[2]);
    return 0;
}
