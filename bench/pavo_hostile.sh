#!/bin/sh
# Requests per second of a normal client of the device-model daemon (one
# select of host.id after the other, through the query library) with no
# other client, then with 256 idle and 64 hostile clients connected (replies
# never read, requests stalled half-way, requests sent a byte a second), on
# the factory default configuration; and the daemon's resident memory.
#   bench/pavo_hostile.sh [build-dir] [seconds]
set -eu
. "$(dirname "$0")/common.sh"
seconds="${2:-5}"
root="$work/root"
bench_start_pavo "$root" "$work/pavo.log"
echo "daemon resident memory at start: $(pavo_rss)"
for clients in "0 0" "256 64"; do
  # shellcheck disable=SC2086
  DEVICE_ROOT="$root" "$build/platform/pavo/pavo_hostile_bench" $clients "$seconds" "$pavo_pid"
done
echo "daemon resident memory once they left: $(pavo_rss)"
