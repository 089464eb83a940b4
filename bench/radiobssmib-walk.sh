#!/bin/sh
# radiobssmib's walk speed: a full walk of 1.3.6.1.4.1.30518.2.12 (the radio
# and BSS tables) beside a walk of net-snmp's own ifTable in the same snmpd
# (varbinds per second, and the ratio), and the device-model requests of a
# cold walk (the snapshots load) and of a warm one within their 30 seconds,
# counted from the module's trace of its query-library calls (snmpd
# -Dradiobssmib:model).
#
#   bench/radiobssmib-walk.sh [build dir] [walks]
#
# The system is the real one: the daemon with the base plug-in and dot11prov
# on the factory default configuration (two radios, sixteen BSSes), the
# hostapd stand-in, and snmpd with radiobssmib.
set -eu
. "$(dirname "$0")/common.sh"
WALKS=${2:-20}

bench_module_walk radiobssmib .1.3.6.1.4.1.30518.2.12 "$WALKS" "dlmod kxRadioBss $build/mibs/radiobss/radiobssmib.so" 30
