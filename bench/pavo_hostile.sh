#!/bin/sh
# A normal client of the device-model daemon (one select of host.id after
# the other, in turn on the query library's kept connection and on a
# connection of its own) with no other client, then among hostile ones: 256
# idle and 64 misbehaving clients (replies never read, requests stalled
# half-way, requests sent a byte a second); 16 threads churning 20
# connections each past the connection limit; 300 slow clients that connect
# anew; 250 clients that never read their replies. Per case, on a daemon of
# its own on the factory default configuration: requests, failures, latency
# (median, 99th percentile, maximum) and the daemon's resident memory and
# its peak.
#   bench/pavo_hostile.sh [build-dir] [seconds]
set -eu
. "$(dirname "$0")/common.sh"
seconds="${2:-5}"
for case in alone flood churn slow nonreaders; do
  root="$work/root-$case"
  bench_start_pavo "$root" "$work/pavo-$case.log"
  DEVICE_ROOT="$root" "$build/platform/pavo/pavo_hostile_bench" "$case" "$seconds" "$pavo_pid"
  kill "$pavo_pid"
  wait "$pavo_pid" 2>/dev/null || true
done
