# Sourced by the benchmark scripts, with the script's own arguments:
# $top (the checkout), $build (first argument, else ./build) and a private
# $work directory; processes handed to bench_started are stopped, and $work
# removed, when the script ends.
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
work="$(mktemp -d)"
bench_pids=""
memory=""

bench_cleanup() {
  for p in $bench_pids; do kill "$p" 2>/dev/null || true; done
  for p in $bench_pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work" ${memory:+"$memory"}
}
trap bench_cleanup EXIT INT TERM

# bench_started PID: stop this process when the script ends.
bench_started() { bench_pids="$bench_pids $1"; }

# The trivial CGI floor ($work/trivial) and the measuring loop ($work/measure).
bench_cgi_tools() {
  cc -O2 -o "$work/trivial" "$top/bench/trivial_cgi.c"
  cc -O2 -o "$work/measure" "$top/bench/cgi_measure.c"
}

# The cost of a page fault ($work/fault_cost), requests a second of the web
# server ($work/http_rate) and SNMP from one client process ($work/snmp_bench).
bench_machine_tools() {
  cc -O2 -o "$work/fault_cost" "$top/bench/fault_cost.c"
  cc -O2 -o "$work/http_rate" "$top/bench/http_rate.c"
  cc -O2 -o "$work/snmp_bench" "$top/bench/snmp_bench.c" -lnetsnmp
}

# bench_compat_form PAGE NAME VALUE: the legacy settings form as a browser
# posts it back from the page PAGE (every field's control: a text box's
# value, a list's selected option, the empty ones included), with field
# NAME set to VALUE (none: every field as shown).
bench_compat_form() {
  _page=$1; shift
  sed -n -E \
    -e 's|^<tr><th><label[^>]*>[^<]*</label></th><td><input [^>]*name="([^"]*)" value="([^"]*)"></td></tr>$|\1 \2|p' \
    -e 's|^<tr><th><label[^>]*>[^<]*</label></th><td><select id="[^"]*" name="([^"]*)">.*<option value="([^"]*)" selected>.*$|\1 \2|p' \
    "$_page" |
    awk -v name="$1" -v value="$2" '
      function unescape(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&#39;/, "\047", s); gsub(/&amp;/, "\\&", s)
        return s
      }
      function encode(s,   out, i, c) {
        out = ""
        for (i = 1; i <= length(s); i++) {
          c = substr(s, i, 1)
          if (c ~ /[A-Za-z0-9_.~-]/) out = out c
          else out = out sprintf("%%%02X", ord[c])
        }
        return out
      }
      BEGIN { for (i = 0; i < 256; i++) ord[sprintf("%c", i)] = i; printf "action=apc_compat" }
      { field = $1; text = substr($0, length($1) + 2); if (field == name) text = value
        printf "&%s=%s", field, encode(unescape(text)) }'
}
# free_port tcp|udp: a loopback port in 20000-59999 that no socket holds.
free_port() {
  while :; do
    port=$(( $(od -An -N2 -tu2 /dev/urandom) % 40000 + 20000 ))
    grep -q "$(printf ':%04X ' "$port")" "/proc/net/$1" "/proc/net/${1}6" 2>/dev/null || { echo "$port"; return; }
  done
}

# bench_start_pavo ROOT LOG PLUGIN...: the device-model daemon on the
# project's factory default under the device root ROOT, with the base
# plug-in and the given ones; returns once its socket answers, with its pid
# in $pavo_pid.
bench_start_pavo() {
  _root=$1 _log=$2
  shift 2
  mkdir -p "$_root/etc/pavo" "$_root/var/run" "$_root/var/log" "$_root/tmp" "$_root/usr/sbin"
  cp "$top/platform/baseprov/factory-default.xml" "$_root/etc/pavo/factory-default.xml"
  # The plug-ins in the unit's daemon configuration, as scripts/run.sh has
  # them: config-file's check reads it too.
  echo "plugin $build/platform/baseprov/baseprov.so" > "$_root/etc/pavo/pavo.conf"
  for _p in "$@"; do echo "plugin $_p" >> "$_root/etc/pavo/pavo.conf"; done
  ln -sf "$build/platform/pavo/pavo" "$_root/usr/sbin/pavo"
  DEVICE_ROOT="$_root" "$build/platform/pavo/pavo" -f -c "$_root/etc/pavo/pavo.conf" -d 0 --log "$_log" 2>>"$_log" &
  pavo_pid=$!
  bench_started "$pavo_pid"
  _n=0
  until [ -S "$_root/var/run/pavo.socket" ]; do
    _n=$((_n + 1))
    if [ $_n -gt 200 ]; then echo "pavo did not start" >&2; cat "$_log" >&2; exit 1; fi
    sleep 0.05
  done
}

# The resident memory of the daemon bench_start_pavo started.
pavo_rss() { awk '/^VmRSS/ { print $2 " kB" }' "/proc/$pavo_pid/status"; }

# bench_wireless_system: the device root $work/root with the wireless
# stand-ins, and the daemon with dot11prov on the factory default; returns
# once hostapd has brought the second radio's interface up.
bench_wireless_system() {
  . "$top/scripts/wireless-root.sh"
  lay_wireless "$top" "$build" "$work/root"
  bench_start_pavo "$work/root" "$work/pavo.log" "$build/dot11prov/dot11prov.so"
  _n=0
  while [ ! -f "$work/root/sys/class/net/wlan1/ifindex" ] && [ $_n -lt 200 ]; do sleep 0.05; _n=$((_n + 1)); done
  [ -f "$work/root/sys/class/net/wlan1/ifindex" ] || { echo "the system did not come up" >&2; cat "$work/pavo.log" >&2; exit 1; }
}

# bench_snmpd "DLMOD LINE" DEBUG-TOKEN: snmpd on a free loopback port
# ($snmp_port) over the device root $work/root with one module, tracing the
# token into $work/snmp/snmpd.log; returns once it answers.
bench_snmpd() {
  snmp_port=$(free_port udp)
  mkdir -p "$work/snmp/persist"
  printf 'agentaddress udp:127.0.0.1:%s\nrocommunity public 127.0.0.1\n%s\n' "$snmp_port" "$1" > "$work/snmp/snmpd.conf"
  SNMP_PERSISTENT_DIR=$work/snmp/persist DEVICE_ROOT=$work/root MIBS= /usr/sbin/snmpd -f -C -I -smux \
      -c "$work/snmp/snmpd.conf" -Lf "$work/snmp/snmpd.log" "-D$2" &
  bench_started $!
  _n=0
  until bench_walk .1.3.6.1.2.1.1.3 > /dev/null 2>&1 || [ $_n -gt 50 ]; do sleep 0.1; _n=$((_n + 1)); done
}

# bench_untraced_snmpd: a second snmpd of bench_snmpd's configuration on
# $untraced_port, without debug tokens. With any token on, the agent
# formats every OID and value its helpers trace, whether a token selects
# them or not, which costs a table walk more than its own work: times are
# taken here, model requests counted in the traced one.
bench_untraced_snmpd() {
  untraced_port=$(free_port udp)
  mkdir -p "$work/snmp/untraced"
  sed "s/^agentaddress .*/agentaddress udp:127.0.0.1:$untraced_port/" "$work/snmp/snmpd.conf" > "$work/snmp/untraced.conf"
  SNMP_PERSISTENT_DIR=$work/snmp/untraced DEVICE_ROOT=$work/root MIBS= /usr/sbin/snmpd -f -C -I -smux \
      -c "$work/snmp/untraced.conf" -Lf "$work/snmp/untraced.log" &
  bench_started $!
  _n=0
  until "$work/snmp_bench" "$untraced_port" getnext .1.3.6.1.2.1.1.3 > /dev/null 2>&1 || [ $_n -gt 50 ]; do
    sleep 0.1; _n=$((_n + 1))
  done
}

# bench_walk OID: one walk of the subtree, a varbind per line.
bench_walk() { SNMP_PERSISTENT_DIR=$work/snmp/persist snmpwalk -v2c -c public -On -m '' -t 5 "127.0.0.1:$snmp_port" "$1"; }

# bench_requests TOKEN: the module's traced model requests so far.
bench_requests() { grep -c "^$1" "$work/snmp/snmpd.log" || true; }

# bench_timed OID WALKS: "<varbinds per walk> <milliseconds for WALKS walks>".
bench_timed() {
  _v=$(bench_walk "$1" | wc -l)
  _start=$(date +%s%N)
  _k=0
  while [ $_k -lt "$2" ]; do bench_walk "$1" > /dev/null; _k=$((_k + 1)); done
  _end=$(date +%s%N)
  echo "$_v $(( (_end - _start) / 1000000 ))"
}

# bench_walk_report NAME OID WALKS COLD-VARBINDS COLD-REQUESTS WARM-REQUESTS AGE:
# the module's subtree beside ifTable in the same snmpd, and its model
# requests per walk.
bench_walk_report() {
  set -- "$@" $(bench_timed "$2" "$3") $(bench_timed .1.3.6.1.2.1.2.2 "$3")
  awk -v name="$1" -v oid="$2" -v w="$3" -v cold="$4" -v rc="$5" -v rw="$6" -v age="$7" \
      -v mn="$8" -v mms="$9" -v ifn="${10}" -v ims="${11}" 'BEGIN {
    m = mn * w / (mms / 1000); f = ifn * w / (ims / 1000)
    printf "walk of %s: %d varbinds, %d walks in %d ms: %.0f varbinds/s\n", oid, mn, w, mms, m
    printf "walk of ifTable: %d varbinds, %d walks in %d ms: %.0f varbinds/s\n", ifn, w, ims, f
    printf "ratio %s / ifTable: %.2f\n", name, m / f
    printf "daemon requests: %d for the first walk (%d varbinds, every table loads), %d for a walk within %s s\n", rc, cold, rw, age
  }'
}

# bench_module_walk NAME OID WALKS "DLMOD LINE" AGE: the wireless system,
# snmpd with one module tracing NAME:model, a cold and a warm walk of OID
# counted in model requests, then bench_walk_report.
bench_module_walk() {
  bench_wireless_system
  bench_snmpd "$4" "$1:model"
  _before=$(bench_requests "$1:model")
  _cold=$(bench_walk "$2" | wc -l)
  _after_cold=$(bench_requests "$1:model")
  bench_walk "$2" > /dev/null
  _after_warm=$(bench_requests "$1:model")
  bench_walk_report "$1" "$2" "$3" "$_cold" $((_after_cold - _before)) $((_after_warm - _after_cold)) "$5"
}

# bench_run_system: the whole system as `make run` starts it, under
# $work/run on free ports; returns once it is ready, with $www, $root and
# lighttpd's $http_port.
# The device keeps /tmp, /var/run, /proc and /sys in memory: so does the
# system measured, where the machine has a memory file system at /dev/shm
# (on disk, a file renamed over another costs a journal write each time).
bench_run_system() {
  memory=""
  if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then memory="$(mktemp -d /dev/shm/bench.XXXXXX)"; fi
  http_port=$(free_port tcp)
  RUN_DIR="$work/run" RUN_HTTP_PORT="$http_port" RUN_SNMP_PORT="$(free_port udp)" RUN_MEMORY_DIR="$memory" \
    "$top/scripts/run.sh" "$build" > "$work/run.out" 2>&1 &
  _run_pid=$!
  bench_started "$_run_pid"
  _n=0
  until grep -q "run: ready" "$work/run.out"; do
    _n=$((_n + 1))
    if [ $_n -ge 300 ] || ! kill -0 "$_run_pid" 2>/dev/null; then
      echo "the system did not start:" >&2; cat "$work/run.out" >&2; exit 1
    fi
    sleep 0.1
  done
  www="$work/run/www"
  root="$work/run/root"
}
