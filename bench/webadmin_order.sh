#!/bin/sh
# Writes admin/webadmin-order.ld anew: the code sections webadmin runs for
# its requests, which its link places together at the start of the text.
# Run after changes that move much code on the request path (a stale list
# costs only locality, never correctness):
#   - starts the whole system as `make run` does (other ports, private state);
#   - runs under callgrind every page the navigation links to, a
#     channel-change POST, a poll of the radios, the legacy settings form
#     posted with one field changed, and a page and a poll of a MAC list;
#   - maps the instructions they ran to input sections through the link map
#     with bench/webadmin_order.py.
# The requests run a webadmin linked as the build links it but without the
# order (callgrind names no code outside a program's .text section).
#
#   bench/webadmin_order.sh [build-dir]
set -eu
. "$(dirname "$0")/common.sh"
command -v valgrind > /dev/null || { echo "valgrind is needed" >&2; exit 1; }
link="$build/admin/CMakeFiles/webadmin.dir/link.txt"
[ -f "$link" ] || { echo "no link command at $link" >&2; exit 1; }
mkdir -p "$work/plain"
( cd "$build/admin" && eval "$(sed -e 's| -Wl,-T,[^ ]*||; s| -Wl,-Map=[^ ]*||; s| -o webadmin | -o '"$work/plain/webadmin"' |' "$link") -Wl,-Map=$work/plain/webadmin.map" )
program="$work/plain/webadmin"
map="$work/plain/webadmin.map"

bench_run_system
export DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin HTTP_HOST=127.0.0.1
cd "$www"
mkdir -p "$work/runs"
n=0
profile() {  # profile VAR=value...: one request under callgrind
  n=$((n + 1))
  env "$@" valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$work/runs/$n.out" \
    "$program" < "${STDIN_FILE:-/dev/null}" > "$work/runs/$n.page" 2> /dev/null || true
}

REQUEST_METHOD=GET QUERY_STRING=action=home "$program" > "$work/home.html"
actions=$(grep -o 'webadmin?action=[a-z0-9_]*' "$work/home.html" | sed 's/.*=//' | sort -u)
[ -n "$actions" ] || { echo "the home page links to no page:" >&2; cat "$work/home.html" >&2; exit 1; }
for action in $actions; do profile REQUEST_METHOD=GET QUERY_STRING="action=$action"; done
printf 'action=radio&radio.wlan0.channel=1' > "$work/post"
STDIN_FILE="$work/post" profile REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded \
  CONTENT_LENGTH="$(wc -c < "$work/post")" QUERY_STRING=
profile REQUEST_METHOD=GET QUERY_STRING="poll=device.radio@1" HTTP_SEC_FETCH_SITE=same-origin
# The legacy settings form posted back with one field changed.
REQUEST_METHOD=GET QUERY_STRING=action=apc_compat "$program" > "$work/compat.html"
bench_compat_form "$work/compat.html" accessPointName order-run > "$work/compat-post"
STDIN_FILE="$work/compat-post" profile REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded \
  CONTENT_LENGTH="$(wc -c < "$work/compat-post")" QUERY_STRING=
awk 'BEGIN { printf "<?xml version=\"1.0\"?><qerl><write-transaction>"
  for (i = 0; i < 50; ++i) printf "<insert><mac-acl name=\"orderList\"><mac>02:00:00:00:00:%02x</mac></mac-acl></insert>", i
  printf "</write-transaction></qerl>\n" }' | "$build/platform/qerlquery/qerl" > /dev/null
profile REQUEST_METHOD=GET QUERY_STRING="poll=device.mac-acl@1" HTTP_SEC_FETCH_SITE=same-origin
profile REQUEST_METHOD=GET QUERY_STRING="action=acl_status"

python3 "$top/bench/webadmin_order.py" "$map" "$work"/runs/*.out > "$work/order.ld"
mv "$work/order.ld" "$top/admin/webadmin-order.ld"
echo "$n requests; $(sed -n 3p "$top/admin/webadmin-order.ld" | sed 's/^ *//')"
