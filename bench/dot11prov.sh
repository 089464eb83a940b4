#!/bin/sh
# dot11prov figures:
# 1. the time from a committed channel change to the RELOAD that the hostapd
#    stand-in receives: the daemon with dot11prov and the stand-in run under a
#    private device root; each change is timed from the start of its commit
#    (query library call) to the time stamp of the RELOAD in the stand-in's
#    command log;
# 2. the instructions spent writing one radio's hostapd file for a
#    configuration with 8 BSSes, counted by callgrind inside the writer only.
#   bench/dot11prov.sh [build-dir] [changes]
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
changes="${2:-200}"
work="$(mktemp -d)"
root="$work/root"
pavo_pid=""
cleanup() {
  if [ -n "$pavo_pid" ]; then kill "$pavo_pid" 2>/dev/null || true; wait "$pavo_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

. "$top/scripts/wireless-root.sh"
lay_wireless "$top" "$build" "$root"
mkdir -p "$root/etc/pavo" "$root/var/run"
cp "$top/platform/baseprov/factory-default.xml" "$root/etc/pavo/factory-default.xml"

DEVICE_ROOT="$root" "$build/platform/pavo/pavo" -f -d 0 -p "$build/platform/baseprov/baseprov.so" \
  -p "$build/dot11prov/dot11prov.so" --log "$work/pavo.log" &
pavo_pid=$!
n=0
until [ -S "$root/var/run/pavo.socket" ]; do
  n=$((n + 1))
  if [ $n -gt 200 ]; then echo "pavo did not start" >&2; cat "$work/pavo.log" >&2; exit 1; fi
  sleep 0.05
done
DEVICE_ROOT="$root" "$build/dot11prov/dot11prov_bench" reload "$changes"

mkdir -p "$work/writer/tmp" "$work/writer/var"
DEVICE_ROOT="$work/writer" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  --toggle-collect='dot11::radio_write_one_conf*' "$build/dot11prov/dot11prov_bench" writer 1 2>/dev/null
total="$(sed -n 's/^totals: *//p' "$work/callgrind.out")"
lines="$(wc -l < "$work/writer/tmp/hostapd.conf.wlan0")"
echo "writing wlan0's file with 8 BSSes ($lines lines): $total instructions (callgrind, inside radio_write_one_conf)"
