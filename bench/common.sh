# Sourced by the benchmark scripts, with the script's own arguments:
# $top (the checkout), $build (first argument, else ./build) and a private
# $work directory; processes handed to bench_started are stopped, and $work
# removed, when the script ends.
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
work="$(mktemp -d)"
bench_pids=""

bench_cleanup() {
  for p in $bench_pids; do kill "$p" 2>/dev/null || true; done
  for p in $bench_pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap bench_cleanup EXIT INT TERM

# bench_started PID: stop this process when the script ends.
bench_started() { bench_pids="$bench_pids $1"; }

# The trivial CGI floor ($work/trivial) and the measuring loop ($work/measure).
bench_cgi_tools() {
  cc -O2 -o "$work/trivial" "$top/bench/trivial_cgi.c"
  cc -O2 -o "$work/measure" "$top/bench/cgi_measure.c"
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
  _plugins="-p $build/platform/baseprov/baseprov.so"
  for _p in "$@"; do _plugins="$_plugins -p $_p"; done
  mkdir -p "$_root/etc/pavo" "$_root/var/run" "$_root/var/log" "$_root/tmp"
  cp "$top/platform/baseprov/factory-default.xml" "$_root/etc/pavo/factory-default.xml"
  # shellcheck disable=SC2086
  DEVICE_ROOT="$_root" "$build/platform/pavo/pavo" -f -d 0 $_plugins --log "$_log" 2>>"$_log" &
  pavo_pid=$!
  bench_started "$pavo_pid"
  _n=0
  until [ -S "$_root/var/run/pavo.socket" ]; do
    _n=$((_n + 1))
    if [ $_n -gt 200 ]; then echo "pavo did not start" >&2; cat "$_log" >&2; exit 1; fi
    sleep 0.05
  done
}

# bench_start_system: the whole system as run.sh starts it, on free ports,
# under $work/run; returns when it is ready, with $www (webadmin's
# document root) and $root (the device root).
bench_start_system() {
  RUN_DIR="$work/run" RUN_HTTP_PORT="$(free_port tcp)" RUN_SNMP_PORT="$(free_port udp)" \
    "$top/scripts/run.sh" "$build" > "$work/run.out" 2>&1 &
  _run_pid=$!
  bench_started "$_run_pid"
  _n=0
  until grep -q "run: ready" "$work/run.out"; do
    _n=$((_n + 1)); [ $_n -lt 300 ] || { echo "the system did not start:" >&2; cat "$work/run.out" >&2; exit 1; }
    kill -0 "$_run_pid" 2>/dev/null || { echo "the system did not start:" >&2; cat "$work/run.out" >&2; exit 1; }
    sleep 0.1
  done
  www="$work/run/www"
  root="$work/run/root"
}
