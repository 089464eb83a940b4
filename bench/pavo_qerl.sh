#!/bin/sh
# Round trips per second between the query library and the device-model
# daemon over its socket: one-property selects and one-statement commits on
# the factory default configuration, then a select of a class of 10,000
# instances; and the daemon's resident memory before and after.
#   bench/pavo_qerl.sh [build-dir] [rounds]
set -eu
. "$(dirname "$0")/common.sh"
rounds="${2:-5000}"
root="$work/root"
bench_start_pavo "$root" "$work/pavo.log"
echo "daemon resident memory at start: $(pavo_rss)"
DEVICE_ROOT="$root" "$build/platform/qerlquery/qerl_bench" "$rounds"
echo "daemon resident memory with 10,000 more instances: $(pavo_rss)"
