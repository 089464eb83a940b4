#!/bin/sh
# Round trips per second between the query library and the device-model
# daemon over its socket: one-property selects and one-statement commits on
# the factory default configuration, then a select of a class of 10,000
# instances; and the daemon's resident memory before and after.
#   bench/pavo_qerl.sh [build-dir] [rounds]
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
rounds="${2:-5000}"
root="$(mktemp -d)"
mkdir -p "$root/etc/pavo" "$root/var/run" "$root/var/log"
cp "$top/platform/baseprov/factory-default.xml" "$root/etc/pavo/"
DEVICE_ROOT="$root" "$build/platform/pavo/pavo" -f -d 0 -p "$build/platform/baseprov/baseprov.so" \
  --log "$root/pavo.log" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$root"' EXIT INT TERM
n=0
until [ -S "$root/var/run/pavo.socket" ]; do
  n=$((n + 1)); [ $n -lt 100 ] || { echo "pavo did not start" >&2; exit 1; }
  sleep 0.1
done
rss() { awk '/^VmRSS/ { print $2 " kB" }' "/proc/$pid/status"; }
echo "daemon resident memory at start: $(rss)"
DEVICE_ROOT="$root" "$build/platform/qerlquery/qerl_bench" "$rounds"
echo "daemon resident memory with 10,000 more instances: $(rss)"
