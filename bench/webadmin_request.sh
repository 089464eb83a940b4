#!/bin/sh
# Whole-process wall time and peak RSS of one webadmin request that renders
# a two-template page (the home page inside its frame), run directly as a
# CGI process with a crafted environment, beside a trivial C CGI program
# that prints a fixed page. Prints the medians and the ratio.
#   bench/webadmin_request.sh [build-dir] [runs]
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
runs="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

# The trivial CGI program: the floor any CGI request pays.
cat > "$work/trivial.c" <<'C'
#include <stdio.h>
int main(void) {
    fputs("Content-Type: text/html\r\n\r\n<html><body><h1>Access point</h1></body></html>\n", stdout);
    return 0;
}
C
cc -O2 -o "$work/trivial" "$work/trivial.c"

# Runs a program many times as a child and reports the median wall time
# and the median peak resident set size.
cat > "$work/measure.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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
    for (int i = 0; i < runs; ++i) {
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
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
C
cc -O2 -o "$work/measure" "$work/measure.c"

# webadmin's document root, as `make run` lays it.
cp -R "$top/admin/www" "$work/www"
ln -s "$build/admin/webadmin" "$work/www/webadmin"
mkdir -p "$work/root/tmp"

cd "$work/www"
export DEVICE_ROOT="$work/root" REQUEST_METHOD=GET QUERY_STRING="action=home" SCRIPT_NAME=/webadmin
./webadmin | grep -q "<h1>Access point administration</h1>" || { echo "webadmin did not render the page" >&2; exit 1; }

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $("$work/measure" "$runs" "$work/www/webadmin")
webadmin_ms=$1 webadmin_kb=$2

printf '%-22s %12s %14s\n' "program ($runs runs)" "median ms" "median RSS KiB"
printf '%-22s %12s %14s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb"
printf '%-22s %12s %14s\n' "webadmin action=home" "$webadmin_ms" "$webadmin_kb"
awk -v a="$webadmin_ms" -v b="$trivial_ms" -v c="$webadmin_kb" -v d="$trivial_kb" \
  'BEGIN { printf "ratio webadmin/trivial: time %.2f, RSS %.2f\n", a / b, c / d }'
