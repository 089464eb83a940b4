/* Runs a program many times as a child (standard output to /dev/null) and
 * prints the median wall time in ms and the median peak resident set size
 * in KiB: cgi_measure <runs> <program> [args...]
 * With CGI_MEASURE_INPUTS=<file>[:<file>...] run i reads file i modulo
 * their count as its standard input (a POST body). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
static int cmp(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}
int main(int argc, char **argv) {
    int runs = atoi(argv[1]);
    double *wall = calloc(runs, sizeof *wall), *rss = calloc(runs, sizeof *rss);
    char *inputs[16];
    int n_inputs = 0;
    const char *list = getenv("CGI_MEASURE_INPUTS");
    if (list && *list) {
        char *copy = strdup(list);
        for (char *f = strtok(copy, ":"); f && n_inputs < 16; f = strtok(NULL, ":")) inputs[n_inputs++] = f;
    }
    for (int i = 0; i < runs; ++i) {
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            if (n_inputs) {
                int in = open(inputs[i % n_inputs], O_RDONLY);
                if (in < 0) _exit(126);
                dup2(in, 0);
            }
            execv(argv[2], argv + 2);
            _exit(127);
        }
        int status;
        struct rusage ru;
        wait4(pid, &status, 0, &ru);
        clock_gettime(CLOCK_MONOTONIC, &b);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) { fprintf(stderr, "%s failed\n", argv[2]); return 1; }
        wall[i] = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
        rss[i] = ru.ru_maxrss;
    }
    qsort(wall, runs, sizeof *wall, cmp);
    qsort(rss, runs, sizeof *rss, cmp);
    printf("%.3f %.0f\n", wall[runs / 2], rss[runs / 2]);
    return 0;
}
