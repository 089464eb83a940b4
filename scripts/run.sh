#!/bin/sh
# `make run`: the whole system on loopback, in the foreground; Ctrl-C stops it.
# State lives under ./run/ (the device root is ./run/root); a second start
# keeps it, so the saved configuration applies again. Each service has a
# start function that records its pid; one cleanup stops them all.
#
#   scripts/run.sh [build dir]
#
# Tests lay out and start the same system elsewhere through the environment:
#   RUN_DIR          state directory (default ./run)
#   RUN_HTTP_PORT    webadmin's port on 127.0.0.1 (default 8080)
#   RUN_SNMP_PORT    snmpd's udp port on 127.0.0.1 (default 1161)
#   RUN_FOREIGN_ENV  "NAME=value" words for the programs not built here
#                    (lighttpd, snmpd), such as a sanitizer runtime to preload
#   RUN_MEMORY_DIR   a directory on a memory file system: the device root's
#                    /tmp, /var/run, /proc and /sys become links into it, as
#                    the device keeps them in memory (default: on disk, under
#                    the device root)
set -eu
build="$(cd "${1:-build}" && pwd)"
top="$(cd "$(dirname "$0")/.." && pwd)"
state="${RUN_DIR:-$top/run}"
mkdir -p "$state"
state="$(cd "$state" && pwd)"
http_port="${RUN_HTTP_PORT:-8080}"
snmp_port="${RUN_SNMP_PORT:-1161}"
foreign_env="${RUN_FOREIGN_ENV:-}"
root="$state/root"
www="$state/www"
pids=""

log() { printf 'run: %s\n' "$*"; }

cleanup() {
  trap - INT TERM EXIT
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  stop_hostapd_left_behind
  rm -f "$state/pids"
  log "stopped"
}

# The hostapd stand-in is the daemon's service: the daemon stops it, unless
# the daemon died first. Then it is found by its program and this run's
# device root, and stopped here.
stop_hostapd_left_behind() {
  program="$(readlink -f "$build/platform/hostapd/hostapd" 2>/dev/null || true)"
  [ -n "$program" ] || return 0
  for dir in /proc/[0-9]*; do
    [ "$(readlink "$dir/exe" 2>/dev/null)" = "$program" ] || continue
    tr '\0' '\n' < "$dir/environ" 2>/dev/null | grep -qxF "DEVICE_ROOT=$root" || continue
    log "stopping the hostapd stand-in left behind (pid ${dir#/proc/})"
    kill "${dir#/proc/}" 2>/dev/null || true
  done
}

# started NAME PID: remembers a service for the cleanup, and in
# $state/pids for whoever must stop what this script could not.
started() {
  pids="$pids $2"
  echo "$1 $2" >> "$state/pids"
  log "$1 started (pid $2)"
}

lay_state() {
  rm -f "$state/pids"
  mkdir -p "$root/var" "$root/etc" "$state/lighttpd"
  if [ -n "${RUN_MEMORY_DIR:-}" ]; then
    for dir in tmp var/run proc sys; do
      mkdir -p "$RUN_MEMORY_DIR/$dir"
      [ -L "$root/$dir" ] || rm -rf "$root/$dir"
      ln -sfn "$RUN_MEMORY_DIR/$dir" "$root/$dir"
    done
  fi
  mkdir -p "$root/tmp"
  # webadmin's document root: its configuration and pages, and the program.
  rm -rf "$www"
  cp -R "$top/admin/www" "$www"
  ln -s "$build/admin/webadmin" "$www/webadmin"
}

# The wireless part of the device root (lay_wireless).
. "$top/scripts/wireless-root.sh"

# The maintenance part of the device root (lay_maintenance).
. "$top/scripts/maintenance-root.sh"

# The device-model daemon with its plug-ins (named in the unit's daemon
# configuration /etc/pavo/pavo.conf, which config-file's check reads too),
# and the device's tools under /tovabin of the device root. The factory
# default applies until a save writes $root/etc/pavo/startup-config.xml.
start_pavo() {
  mkdir -p "$root/etc/pavo" "$root/var/run" "$root/var/log" "$root/tovabin" "$root/usr/bin" "$root/usr/sbin"
  cp "$top/platform/baseprov/factory-default.xml" "$root/etc/pavo/factory-default.xml"
  for verb in get set add remove; do ln -sf "$build/platform/tovabin/tova" "$root/tovabin/$verb"; done
  ln -sf "$build/platform/qerlquery/qerl" "$root/usr/bin/qerl"
  ln -sf "$build/platform/pavo/pavo" "$root/usr/sbin/pavo"
  echo "plugin $build/platform/baseprov/baseprov.so" > "$root/etc/pavo/pavo.conf"
  if [ -f "$build/dot11prov/dot11prov.so" ]; then echo "plugin $build/dot11prov/dot11prov.so" >> "$root/etc/pavo/pavo.conf"; fi
  rm -f "$root/var/run/pavo.socket"
  DEVICE_ROOT="$root" "$build/platform/pavo/pavo" -f -c "$root/etc/pavo/pavo.conf" -d 1 --log "$state/pavo.log" &
  pavo_pid=$!
  started pavo $pavo_pid
  n=0
  until [ -S "$root/var/run/pavo.socket" ]; do
    n=$((n + 1))
    if [ $n -gt 200 ] || ! kill -0 "$pavo_pid" 2>/dev/null; then log "pavo did not start; see $state/pavo.log"; exit 1; fi
    sleep 0.1
  done
}

# lighttpd runs webadmin as CGI with the device root (and the sanitizer
# settings of a test, so its reports land where the test's do).
start_lighttpd() {
  conf="$state/lighttpd/lighttpd.conf"
  cgi_env="\"DEVICE_ROOT\" => \"$root\""
  for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    eval "value=\${$name:-}"
    [ -z "$value" ] || cgi_env="$cgi_env, \"$name\" => \"$value\""
  done
  cat > "$conf" <<CONF
server.modules = ( "mod_access", "mod_auth", "mod_authn_file", "mod_setenv", "mod_cgi" )
server.document-root = "$www"
server.bind = "127.0.0.1"
server.port = $http_port
server.errorlog = "$state/lighttpd/error.log"
server.upload-dirs = ( "$state/lighttpd" )
# KiB: the largest form, a 32 MiB firmware image, and room for its fields.
server.max-request-size = 32832
index-file.names = ( "index.html" )
mimetype.assign = ( ".html" => "text/html", ".css" => "text/css", ".js" => "text/javascript" )
url.access-deny = ( ".hdf", ".cs", ".so" )
cgi.assign = ( "/webadmin" => "" )
setenv.add-environment = ( $cgi_env )
# Every page asks for the administrator password: user "admin" against the
# hash the device model keeps, which the daemon writes to this file. The
# style sheet is no secret (a page written just after a password change
# still gets it). A password once checked against the hash is kept for ten
# minutes, so a click costs no hashing; the daemon tells the server of a new
# file (SIGUSR1 to the pid in the pid file), and its graceful restart
# forgets the old password.
server.pid-file = "$root/var/run/lighttpd.pid"
auth.backend = "htpasswd"
auth.backend.htpasswd.userfile = "$root/etc/webadmin/htpasswd"
auth.cache = ( "max-age" => "600" )
\$HTTP["url"] !~ "^/(style\\.css|favicon\\.ico)\$" {
  auth.require = ( "/" => ( "method" => "basic", "realm" => "Access point", "require" => "user=admin" ) )
}
CONF
  # shellcheck disable=SC2086
  env $foreign_env /usr/sbin/lighttpd -D -f "$conf" &
  started lighttpd $!
}

# snmpd with the MIB modules (start_snmpd).
. "$top/scripts/snmpd-run.sh"

trap cleanup EXIT
trap 'cleanup; exit 0' INT TERM
lay_state
lay_wireless "$top" "$build" "$root"
lay_maintenance "$top" "$build" "$root"
start_pavo
start_lighttpd
start_snmpd "$build" "$state" "$root" "$snmp_port" "$foreign_env"
started snmpd "$SNMPD_PID"
log "webadmin:     http://127.0.0.1:$http_port/ (radio page: http://127.0.0.1:$http_port/webadmin?action=radio)"
log "              user admin, the administrator password (factory default: velkiton)"
log "device root:  $root"
log "web server log: $state/lighttpd/error.log"
log "hostapd stand-in: commands in $root/var/log/hostapd.commands, files $root/tmp/hostapd.conf.*, scenario $root/etc/hostapd.scenario"
log "device model: $root/var/run/pavo.socket (log $state/pavo.log, saved configuration $root/etc/pavo/startup-config.xml;"
log "              try DEVICE_ROOT=$root $root/usr/bin/qerl '<select><radio/></select>')"
log "maintenance: console $root/dev/console, tools' logs $root/var/log/{config-file,flash-upgrade,tftp}.log,"
log "              TFTP servers $root/srv/tftp/<host>/, reboots recorded in $root/var/run/reboot-requested"
log "snmp:         udp 127.0.0.1:$snmp_port, communities public (read) and private (write) (log $state/snmp/snmpd.log;"
log "              try snmpwalk -v2c -c public 127.0.0.1:$snmp_port .1.2.840.10036)"
log "ready; Ctrl-C stops everything"
# Wait until a service ends or Ctrl-C; then the trap stops the rest.
while :; do
  for pid in $pids; do
    if ! kill -0 "$pid" 2>/dev/null; then log "a service ended (pid $pid)"; exit 1; fi
  done
  sleep 1
done
