#!/bin/sh
# Builds the libFuzzer harnesses of fuzz/ (clang, in build-fuzz) and runs
# them: each first replays its seed corpus (fuzz/corpus/<name>), so a kept
# input that crashes fails at once, then fuzzes for the given time. Any
# crash, sanitizer report, leak or time-out fails the run: the report, the
# input (its path under build-fuzz/fuzz-runs/<name>/ and its bytes in
# Base64) and the command that replays it are printed.
#
#   scripts/fuzz.sh [seconds per harness] [harnesses at once] [name]...
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
parallel=${2:-4}
[ $# -gt 2 ] && shift 2 || set --
build=${FUZZ_BUILD:-build-fuzz}

top=$(pwd)
runs="$top/$build/fuzz-runs"
if [ -z "${FUZZ_RUNS_READY:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON >/dev/null
  cmake --build "$build" -j "${JOBS:-5}" --target fuzzers >/dev/null
  rm -rf "$runs"
  mkdir -p "$runs"
fi
if [ $# -eq 0 ]; then
  # Every harness built; each keeps its seeds in fuzz/corpus/<name>.
  set -- $(cd "$build/fuzz" && ls fuzz_* | sed 's/^fuzz_//')
  for name in "$@"; do
    [ -d "fuzz/corpus/$name" ] || { echo "fuzz.sh: no seed corpus fuzz/corpus/$name" >&2; exit 1; }
  done
fi
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/fuzz/lsan.supp"

# What a failed run of a harness found, from its log: the sanitizer's or
# libFuzzer's report, the input libFuzzer wrote and how to run it again.
report_failure() {
  bin=$1 log=$2
  sed -n '/^==[0-9]*==ERROR\|^ERROR: libFuzzer\|^ALARM: working on the last Unit/,/^SUMMARY\|^MS: /p' "$log" | head -n 80
  input=$(sed -n "s/^artifact_prefix='[^']*'; Test unit written to //p" "$log" | tail -n 1)
  if [ -n "$input" ]; then
    echo "  input: $input"
    if [ "$(wc -c < "$input")" -le 65536 ]; then
      echo "  input (Base64): $(base64 -w 0 "$input")"
    fi
    echo "  replay: LSAN_OPTIONS=suppressions=$top/fuzz/lsan.supp $bin $input"
  else
    echo "  no input was written; the whole log is $log"
  fi
}

# One harness: replay, then fuzz into a working corpus beside the seeds.
# Paths are absolute: a harness may change its working directory.
run_one() {
  name=$1
  bin="$top/$build/fuzz/fuzz_$name"
  seeds="$top/fuzz/corpus/$name"
  work="$runs/$name"
  mkdir -p "$work/corpus"
  if ! "$bin" -runs=0 -timeout=10 -artifact_prefix="$work/" "$seeds" >"$work/replay.log" 2>&1; then
    echo "$name: a seed input fails (see $work/replay.log)"
    report_failure "$bin" "$work/replay.log"
    return 1
  fi
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$work/fuzz.log" 2>&1; then
    echo "$name: FAILED (see $work/fuzz.log)"
    report_failure "$bin" "$work/fuzz.log"
    return 1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/fuzz.log")
  cov=$(grep -a -o 'cov: [0-9]*' "$work/fuzz.log" | tail -n 1 | cut -d' ' -f2)
  edges=$(sed -n 's/^INFO: Loaded .*(\([0-9]*\) PCs).*/\1/p' "$work/fuzz.log" | head -n 1)
  echo "$name: ok, $execs runs, $rate exec/s, $cov of $edges edges covered"
}

if [ "${FUZZ_ONE:-}" ]; then
  run_one "$FUZZ_ONE" > "$runs/$FUZZ_ONE.result" 2>&1 || { touch "$runs/$FUZZ_ONE.failed"; exit 1; }
  exit 0
fi

# Each harness in a process of this script of its own, `parallel` at once.
printf '%s\n' "$@" | FUZZ_RUNS_READY=1 xargs -P "$parallel" -I{} env FUZZ_ONE={} "$0" "$seconds" "$parallel" || true
status=0
for name in "$@"; do
  cat "$runs/$name.result"
  [ -e "$runs/$name.failed" ] && status=1
done
exit $status
