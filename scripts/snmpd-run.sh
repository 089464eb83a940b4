# Sourced by scripts/run.sh: Debian's snmpd with the project's MIB modules
# on udp 127.0.0.1:1161 (or the port given). "public" reads and "private" reads and writes,
# both from 127.0.0.1 only; writes reach only the modules' own subtrees, so
# no manager can load a library through the agent's module table. SMUX is off.
# Its log (<state>/snmp/snmpd.log) takes warnings and worse, not a line per
# request.
#
#   start_snmpd <build dir> <state dir> <device root> [port] [env words]
#   (sets SNMPD_PID; the env words go to snmpd's environment)

start_snmpd() {
    snmp_build=$1 snmp_state=$2/snmp snmp_root=$3 snmp_port=${4:-1161} snmp_env=${5:-}
    mkdir -p "$snmp_state/persist"
    {
        echo "agentaddress udp:127.0.0.1:$snmp_port"
        echo "com2sec readonly 127.0.0.1 public"
        echo "com2sec readwrite 127.0.0.1 private"
        for v in v1 v2c; do
            echo "group readers $v readonly"
            echo "group writers $v readwrite"
        done
        echo "view all included .1"
        # name, shared object, subtree it may write
        while read -r name object subtree; do
            [ -f "$snmp_build/$object" ] || continue
            echo "view writable included $subtree"
            echo "dlmod $name $(cd "$snmp_build" && pwd)/$object"
        done <<MODULES
ieee802dot11 mibs/ieee802dot11/dot11mib.so .1.2.840.10036
tarvo mibs/ap/apmib.so .1.3.6.1.4.1.7391.4
kxRadioBss mibs/radiobss/radiobssmib.so .1.3.6.1.4.1.30518.2.12
MODULES
        echo "access readers \"\" any noauth exact all none none"
        echo "access writers \"\" any noauth exact all writable none"
    } > "$snmp_state/snmpd.conf"
    # SMUX stays off (-I -smux): it would listen on TCP port 199 of every
    # address, and warn whenever another agent holds that port.
    # shellcheck disable=SC2086
    env $snmp_env SNMP_PERSISTENT_DIR="$snmp_state/persist" DEVICE_ROOT="$snmp_root" MIBS= \
        /usr/sbin/snmpd -f -C -I -smux -c "$snmp_state/snmpd.conf" -LF w "$snmp_state/snmpd.log" &
    SNMPD_PID=$!
}
