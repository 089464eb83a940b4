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
WALKS=${2:-20}

bench_module_walk dot11mib .1.2.840.10036 "$WALKS" "dlmod ieee802dot11 $build/mibs/ieee802dot11/dot11mib.so" 15
