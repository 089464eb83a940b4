#!/bin/sh
# dot11mib's walk speed: a full walk of 1.2.840.10036 beside a walk of
# net-snmp's own ifTable in the same snmpd (varbinds per second, and the
# ratio), and the device-model requests one walk causes, counted from the
# module's trace of its query-library calls (snmpd -Ddot11mib:model).
#
#   bench/dot11mib-walk.sh [build dir] [walks]
#
# The system is the real one: the daemon with the base plug-in and dot11prov
# on the factory default configuration (two radios, each with its first
# service set as a row), the hostapd stand-in answering hostapd's tables and
# keeping the driver's files, and snmpd with dot11mib.
set -eu
. "$(dirname "$0")/common.sh"
BUILD=$build
WALKS=${2:-20}
SRC=$top
WORK=$work
ROOT=$WORK/root
PORT=$(free_port udp)

. "$SRC/scripts/wireless-root.sh"
lay_wireless "$SRC" "$BUILD" "$ROOT"
mkdir -p "$WORK/snmp/persist"
bench_start_pavo "$ROOT" "$WORK/pavo.log" "$BUILD/dot11prov/dot11prov.so"
# Up when hostapd has brought the second radio's interface up.
i=0
while [ ! -f "$ROOT/sys/class/net/wlan1/ifindex" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
[ -f "$ROOT/sys/class/net/wlan1/ifindex" ] || { echo "the system did not come up" >&2; cat "$WORK/pavo.log" >&2; exit 1; }

cat > "$WORK/snmp/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:$PORT
rocommunity public 127.0.0.1
dlmod ieee802dot11 $BUILD/mibs/ieee802dot11/dot11mib.so
CONF
SNMP_PERSISTENT_DIR=$WORK/snmp/persist DEVICE_ROOT=$ROOT MIBS= /usr/sbin/snmpd -f -C \
    -c "$WORK/snmp/snmpd.conf" -Lf "$WORK/snmp/snmpd.log" -Ddot11mib:model &
bench_started $!

walk() { SNMP_PERSISTENT_DIR=$WORK/snmp/persist snmpwalk -v2c -c public -On -m '' -t 5 127.0.0.1:$PORT "$1"; }
i=0
until walk .1.3.6.1.2.1.1.3 > /dev/null 2>&1 || [ $i -gt 50 ]; do sleep 0.1; i=$((i + 1)); done

requests() { grep -c '^dot11mib:model' "$WORK/snmp/snmpd.log" || true; }
before=$(requests)
cold=$(walk .1.2.840.10036 | wc -l)
after_cold=$(requests)
walk .1.2.840.10036 > /dev/null
after_warm=$(requests)

# Milliseconds for WALKS walks of a subtree, and its varbinds per walk.
timed() {
    n=$(walk "$1" | wc -l)
    start=$(date +%s%N)
    k=0
    while [ $k -lt "$WALKS" ]; do walk "$1" > /dev/null; k=$((k + 1)); done
    end=$(date +%s%N)
    echo "$n $(( (end - start) / 1000000 ))"
}
set -- $(timed .1.2.840.10036); dot11_n=$1 dot11_ms=$2
set -- $(timed .1.3.6.1.2.1.2.2); if_n=$1 if_ms=$2

awk -v dn="$dot11_n" -v dms="$dot11_ms" -v ifn="$if_n" -v ims="$if_ms" -v w="$WALKS" \
    -v cold="$cold" -v rc=$((after_cold - before)) -v rw=$((after_warm - after_cold)) 'BEGIN {
    d = dn * w / (dms / 1000); f = ifn * w / (ims / 1000)
    printf "walk of 1.2.840.10036: %d varbinds, %d walks in %d ms: %.0f varbinds/s\n", dn, w, dms, d
    printf "walk of ifTable:       %d varbinds, %d walks in %d ms: %.0f varbinds/s\n", ifn, w, ims, f
    printf "ratio dot11mib / ifTable: %.2f\n", d / f
    printf "daemon requests: %d for the first walk (%d varbinds, every table loads), %d for a walk within 15 s\n", rc, cold, rw
}'
