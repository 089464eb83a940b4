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
. "$(dirname "$0")/common.sh"
changes="${2:-200}"
root="$work/root"

. "$top/scripts/wireless-root.sh"
lay_wireless "$top" "$build" "$root"
bench_start_pavo "$root" "$work/pavo.log" "$build/dot11prov/dot11prov.so"
DEVICE_ROOT="$root" "$build/dot11prov/dot11prov_bench" reload "$changes"

mkdir -p "$work/writer/tmp" "$work/writer/var"
DEVICE_ROOT="$work/writer" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  --toggle-collect='dot11::radio_write_one_conf*' "$build/dot11prov/dot11prov_bench" writer 1 2>/dev/null
total="$(sed -n 's/^totals: *//p' "$work/callgrind.out")"
lines="$(wc -l < "$work/writer/tmp/hostapd.conf.wlan0")"
echo "writing wlan0's file with 8 BSSes ($lines lines): $total instructions (callgrind, inside radio_write_one_conf)"
