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

trap cleanup INT TERM EXIT
lay_state
start_lighttpd
log "webadmin:     http://127.0.0.1:8080/ (http://127.0.0.1:8080/webadmin?action=home)"
log "device root:  $root"
log "web server log: $state/lighttpd/error.log"
log "Ctrl-C stops everything"
# Wait until a service ends or Ctrl-C; then the trap stops the rest.
while :; do
  for pid in $pids; do
    if ! kill -0 "$pid" 2>/dev/null; then log "a service ended (pid $pid)"; exit 1; fi
  done
  sleep 1
done
