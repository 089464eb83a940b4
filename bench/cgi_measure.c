/* Runs a program many times as a child (standard output to /dev/null) and
 * prints the median wall time in ms and the median peak resident set size
 * in KiB, the median count of minor page faults of a run, and last the
 * largest peak resident set size of the runs in KiB:
 * cgi_measure <runs> <program> [args...]
 * With CGI_MEASURE_INPUTS=<file>[:<file>...] run i reads file i modulo
 * their count as its standard input (a POST body).
 * With CGI_MEASURE_PAIR=<reference program> the reference runs as often,
 * in blocks of five that alternate with blocks of the program's runs, and
 * two more figures follow the first two: the reference's median wall time
 * and the ratio of the medians, which a machine whose speed drifts during the
 * measurement leaves nearly untouched. The first run of each block, which
 * follows the other program (whose exit the kernel may still be tidying
 * up), is not counted. The reference's median minor faults follow the
 * program's, before the largest peak resident set size. */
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

/* One run: standard input from the file (none: /dev/null), standard output
 * to /dev/null. Returns the wall time in ms, or -1 when the program did not
 * exit with status 0; *rss_kb gets its peak resident set size, *faults its
 * minor page faults. */
static double run_once(char *const *argv, const char *input, long *rss_kb, long *faults) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        int in = open(input ? input : "/dev/null", O_RDONLY);
        if (in < 0) _exit(126);
        dup2(in, 0);
        execv(argv[0], argv);
        _exit(127);
    }
    int status;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    clock_gettime(CLOCK_MONOTONIC, &b);
    if (rss_kb) *rss_kb = ru.ru_maxrss;
    if (faults) *faults = ru.ru_minflt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: cgi_measure <runs> <program> [args...]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    if (runs < 1) runs = 1;
    double *wall = calloc(runs, sizeof *wall), *rss = calloc(runs, sizeof *rss), *ref = calloc(runs, sizeof *ref);
    double *faults = calloc(runs, sizeof *faults), *ref_faults = calloc(runs, sizeof *ref_faults);
    char *inputs[16];
    int n_inputs = 0;
    const char *list = getenv("CGI_MEASURE_INPUTS");
    if (list && *list) {
        char *copy = strdup(list);
        for (char *f = strtok(copy, ":"); f && n_inputs < 16; f = strtok(NULL, ":")) inputs[n_inputs++] = f;
    }
    const char *pair = getenv("CGI_MEASURE_PAIR");
    int paired = pair && *pair;
    char *const reference[] = {(char *)pair, NULL};
    const int block = paired ? 5 : runs;
    int done = 0, refs = 0, started = 0;
    while (done < runs) {
        if (paired) {
            for (int r = -1; r < block && refs < runs; ++r) {
                long f = 0;
                double t = run_once(reference, NULL, NULL, &f);
                if (t < 0) { fprintf(stderr, "%s failed\n", pair); return 1; }
                if (r >= 0) { ref_faults[refs] = f; ref[refs++] = t; }
            }
        }
        for (int r = paired ? -1 : 0; r < block && done < runs; ++r) {
            long kb = 0, f = 0;
            const char *input = n_inputs ? inputs[started % n_inputs] : NULL;
            ++started;
            double t = run_once(argv + 2, input, &kb, &f);
            if (t < 0) { fprintf(stderr, "%s failed\n", argv[2]); return 1; }
            if (r < 0) continue;
            wall[done] = t;
            rss[done] = kb;
            faults[done] = f;
            ++done;
        }
    }
    qsort(wall, runs, sizeof *wall, cmp);
    qsort(rss, runs, sizeof *rss, cmp);
    qsort(faults, runs, sizeof *faults, cmp);
    if (paired) {
        qsort(ref, refs, sizeof *ref, cmp);
        qsort(ref_faults, refs, sizeof *ref_faults, cmp);
        printf("%.3f %.0f %.3f %.3f %.0f %.0f %.0f\n", wall[runs / 2], rss[runs / 2], ref[refs / 2],
               wall[runs / 2] / ref[refs / 2], faults[runs / 2], ref_faults[refs / 2], rss[runs - 1]);
    } else {
        printf("%.3f %.0f %.0f %.0f\n", wall[runs / 2], rss[runs / 2], faults[runs / 2], rss[runs - 1]);
    }
    return 0;
}
