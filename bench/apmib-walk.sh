#!/bin/sh
# apmib's walk speed: a full walk of the access point's private MIB
# (1.3.6.1.4.1.7391.4.7 on the dual-radio unit: 54 scalars, ten tables)
# beside a walk of net-snmp's own ifTable in the same snmpd (varbinds per
# second, and the ratio), and the device-model requests of a cold walk (the
# snapshots load) and of a warm one within their 30 seconds, counted from
# the module's trace of its query-library calls (snmpd -Dapmib:model).
#
#   bench/apmib-walk.sh [build dir] [walks]
#
# The system is the real one: the daemon with the base plug-in and dot11prov
# on the factory default configuration (two radios, sixteen VAPs), the
# hostapd stand-in with the sample scenario (stations, interface
# statistics), and snmpd with apmib. Scalars and the columns that live
# outside a table's rows read the model at every request, so even a warm
# walk asks the daemon for those.
set -eu
. "$(dirname "$0")/common.sh"
WALKS=${2:-20}

bench_module_walk apmib .1.3.6.1.4.1.7391.4.7 "$WALKS" "dlmod tarvo $build/mibs/ap/apmib.so" 30
