#!/bin/sh
# Reads of the lists rebuilt from the radios: a select of detected-ap with
# 200 neighbours heard on two radios, and of association with 128 stations
# on two service sets, beside a select of the dot11 singleton (no hostapd
# involved). Each is timed over a number of selects through the query
# library's command-line client, and the requests the daemon sends the
# hostapd stand-in per select are counted from the stand-in's command log.
#
#   bench/dot11prov-status.sh [build dir] [selects]
#
# The system is the real one: the daemon with the base plug-in and dot11prov
# on the factory default (AP detection turned on for both radios), and the
# hostapd stand-in with a generated scenario. Every select asks for a fresh
# refresh, as the MIB modules' reads of these lists do.
set -eu
. "$(dirname "$0")/common.sh"
SELECTS=${2:-20}
ROOT=$work/root
mkdir -p "$ROOT/etc"

# 100 neighbours per radio, 64 stations per service set.
awk 'BEGIN {
    for (i = 0; i < 200; i++) {
        radio = i < 100 ? "wlan0" : "wlan1"
        printf "ap %s 00:aa:00:00:%02x:%02x|100|0x11|neighbour-%d|1|%s|%d|540|-%d||%d|1700000000|[82][84][8b][96]x\n",
            radio, int(i / 256), i % 256, i, i < 100 ? "7" : "8", i < 100 ? 6 : 36, 40 + i % 50, i
    }
    for (i = 0; i < 128; i++) {
        set = i < 64 ? "wlan0" : "wlan1"
        mac = sprintf("00:bb:00:00:%02x:%02x", int(i / 256), i % 256)
        printf "station %s %s|[AUTH][ASSOC][AUTHORIZED]|%d|%d|%d|%d|540|10\n", set, mac, i, i, i * 100, i * 100
        printf "sta %s %s last_rssi=%d rx-duplicates=0 rx-fragments=1 tx-fragments=2 tx-retry-count=3 tx-retry-failed=0 inactive-msec=10\n", set, mac, 30 + i % 20
        printf "arp 10.1.%d.%d %s brvlan1\n", int(i / 200), i % 200 + 1, mac
    }
}' > "$ROOT/etc/hostapd.scenario"

. "$top/scripts/wireless-root.sh"
lay_wireless "$top" "$build" "$ROOT"
bench_start_pavo "$ROOT" "$work/pavo.log" "$build/dot11prov/dot11prov.so"
i=0
while [ ! -f "$ROOT/sys/class/net/wlan1/ifindex" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done

qerl() { DEVICE_ROOT=$ROOT "$build/platform/qerlquery/qerl" "<?xml version=\"1.0\"?><qerl>$1</qerl>"; }
qerl '<write-transaction><update><radio name="wlan0"><ap-detection>on</ap-detection></radio></update><update><radio name="wlan1"><ap-detection>on</ap-detection></radio></update></write-transaction>' > /dev/null

log_lines() { wc -l < "$ROOT/var/log/hostapd.commands"; }

# measure NAME STATEMENT: instances per select, ms for SELECTS selects,
# stand-in requests per select.
measure() {
    n=$(qerl "$2" | grep -o '<counter>[0-9]*' | tr -dc 0-9)
    before=$(log_lines)
    start=$(date +%s%N)
    k=0
    while [ $k -lt "$SELECTS" ]; do qerl "$2" > /dev/null; k=$((k + 1)); done
    end=$(date +%s%N)
    after=$(log_lines)
    awk -v name="$1" -v n="$n" -v s="$SELECTS" -v ms=$(( (end - start) / 1000000 )) -v r=$(( after - before )) 'BEGIN {
        printf "%-24s %4d instances, %d selects in %d ms: %.1f ms per select, %d stand-in requests per select\n",
            name, n, s, ms, ms / s, r / s
    }'
}
measure "select dot11" '<select><dot11 refresh="now"/></select>'
measure "select detected-ap" '<select><detected-ap refresh="now"/></select>'
measure "select association" '<select><association refresh="now"/></select>'
