#!/bin/sh
# `make run`: the whole system on loopback, in the foreground; Ctrl-C stops it.
# State lives under ./run/ (the device root is ./run/root). Each service has
# a start function that records its pid; one cleanup stops them all.
set -eu
build="$(cd "${1:-build}" && pwd)"
top="$(cd "$(dirname "$0")/.." && pwd)"
state="$top/run"
root="$state/root"
www="$state/www"
pids=""

log() { printf 'run: %s\n' "$*"; }

cleanup() {
  trap - INT TERM EXIT
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  log "stopped"
}

# started NAME PID: remembers a service for the cleanup.
started() { pids="$pids $2"; log "$1 started (pid $2)"; }

lay_state() {
  mkdir -p "$root/tmp" "$root/var" "$root/etc" "$state/lighttpd"
  # webadmin's document root: its configuration and pages, and the program.
  rm -rf "$www"
  cp -R "$top/admin/www" "$www"
  ln -s "$build/admin/webadmin" "$www/webadmin"
}

# The wireless part of the device root (lay_wireless).
. "$top/scripts/wireless-root.sh"

# The device-model daemon with its plug-ins, and the device's tools under
# /tovabin of the device root. The factory default applies until a save
# writes ./run/root/etc/pavo/startup-config.xml.
start_pavo() {
  mkdir -p "$root/etc/pavo" "$root/var/run" "$root/var/log" "$root/tovabin" "$root/usr/bin"
  cp "$top/platform/baseprov/factory-default.xml" "$root/etc/pavo/factory-default.xml"
  for verb in get set add remove; do ln -sf "$build/platform/tovabin/tova" "$root/tovabin/$verb"; done
  ln -sf "$build/platform/qerlquery/qerl" "$root/usr/bin/qerl"
  plugins="-p $build/platform/baseprov/baseprov.so"
  if [ -f "$build/dot11prov/dot11prov.so" ]; then plugins="$plugins -p $build/dot11prov/dot11prov.so"; fi
  rm -f "$root/var/run/pavo.socket"
  # shellcheck disable=SC2086
  DEVICE_ROOT="$root" "$build/platform/pavo/pavo" -f -d 1 $plugins --log "$state/pavo.log" &
  pavo_pid=$!
  started pavo $pavo_pid
  n=0
  until [ -S "$root/var/run/pavo.socket" ]; do
    n=$((n + 1))
    if [ $n -gt 100 ] || ! kill -0 "$pavo_pid" 2>/dev/null; then log "pavo did not start; see $state/pavo.log"; exit 1; fi
    sleep 0.1
  done
}

start_lighttpd() {
  conf="$state/lighttpd/lighttpd.conf"
  cat > "$conf" <<CONF
server.modules = ( "mod_access", "mod_setenv", "mod_cgi" )
server.document-root = "$www"
server.bind = "127.0.0.1"
server.port = 8080
server.errorlog = "$state/lighttpd/error.log"
server.upload-dirs = ( "$state/lighttpd" )
index-file.names = ( "index.html" )
mimetype.assign = ( ".html" => "text/html", ".css" => "text/css", ".js" => "text/javascript" )
url.access-deny = ( ".hdf", ".cs", ".so" )
cgi.assign = ( "/webadmin" => "" )
setenv.add-environment = ( "DEVICE_ROOT" => "$root" )
CONF
  /usr/sbin/lighttpd -D -f "$conf" &
  started lighttpd $!
}

# snmpd with the MIB modules (start_snmpd).
. "$top/scripts/snmpd-run.sh"

trap cleanup INT TERM EXIT
lay_state
lay_wireless "$top" "$build" "$root"
start_pavo
start_lighttpd
start_snmpd "$build" "$state" "$root"
started snmpd "$SNMPD_PID"
log "webadmin:     http://127.0.0.1:8080/ (http://127.0.0.1:8080/webadmin?action=home)"
log "device root:  $root"
log "web server log: $state/lighttpd/error.log"
log "hostapd stand-in: commands in $root/var/log/hostapd.commands, scenario $root/etc/hostapd.scenario"
log "device model: $root/var/run/pavo.socket (log $state/pavo.log; try DEVICE_ROOT=$root $root/usr/bin/qerl '<select><system/></select>')"
log "snmp:         udp 127.0.0.1:1161, communities public (read) and private (write) (log $state/snmp/snmpd.log)"
log "Ctrl-C stops everything"
# Wait until a service ends or Ctrl-C; then the trap stops the rest.
while :; do
  for pid in $pids; do
    if ! kill -0 "$pid" 2>/dev/null; then log "a service ended (pid $pid)"; exit 1; fi
  done
  sleep 1
done
