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

mkdir -p "$root/usr/sbin" "$root/sbin" "$root/etc/init.d" "$root/etc/pavo" "$root/var/log" "$root/var/run" "$root/tmp" \
         "$root/proc/net/ieee80211" "$root/sys/class/net"
ln -s "$build/platform/hostapd/hostapd" "$root/usr/sbin/hostapd"
for tool in sbin/ifconfig etc/init.d/atheros-drv etc/init.d/kx-config-ixdpg425; do
  ln -s "$build/platform/hostapd/device_tool" "$root/$tool"
done
cp "$top/dot11prov/data/reg_domains.conf" "$root/etc/reg_domains.conf"
cp "$top/platform/hostapd/sample.scenario" "$root/etc/hostapd.scenario"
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
