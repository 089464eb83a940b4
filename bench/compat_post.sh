#!/bin/sh
# Whole-process wall time and peak RSS of posting the whole legacy settings
# form (every field the page shows, as the page shows it) as a direct CGI
# run against the daemon with dot11prov and the hostapd stand-in: once with
# nothing changed and once with one field changed (the AP name, two values
# taken in turn), in blocks alternating with the trivial C CGI floor; with
# the largest peak RSS of the runs, the instructions one post executes
# (callgrind), the number of requests each post sends to the model and
# whether it saved the configuration (counted from the program's socket
# writes with strace).
#   bench/compat_post.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-50}"
bench_cgi_tools
bench_wireless_system

cp -R "$top/admin/www" "$work/www"
ln -s "$build/admin/webadmin" "$work/www/webadmin"
cd "$work/www"
export DEVICE_ROOT="$work/root" SCRIPT_NAME=/webadmin
REQUEST_METHOD=GET QUERY_STRING="action=apc_compat" ./webadmin > "$work/page.html"
if grep -q "class='errors'" "$work/page.html"; then echo "the page lists errors:" >&2; cat "$work/page.html" >&2; exit 1; fi

# The form as the page shows it: every field's control (a text box's value,
# a list's selected option), the empty ones included.
bench_compat_form "$work/page.html" none none > "$work/same"
bench_compat_form "$work/page.html" accessPointName bench-a > "$work/changed-a"
bench_compat_form "$work/page.html" accessPointName bench-b > "$work/changed-b"

post() {
  REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$1") QUERY_STRING= \
    ./webadmin < "$1"
}
# requests BODY: the QERL documents one post sends, and whether it saved.
requests() {
  trace=$(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$1") QUERY_STRING= \
    strace -f -e trace=sendto,write,sendmsg -s 100000 ./webadmin < "$1" 2>&1 >/dev/null)
  n=$(printf '%s\n' "$trace" | grep -c '<qerl' || true)
  saved=$(printf '%s\n' "$trace" | grep -q 'running</startup>' && echo yes || echo no)
  echo "$n $saved"
}
set -- $(requests "$work/same"); same_requests=$1 same_saved=$2
set -- $(requests "$work/changed-a"); changed_requests=$1 changed_saved=$2
REQUEST_METHOD=GET QUERY_STRING="action=apc_compat" ./webadmin > "$work/posted.html"
grep -q 'name="accessPointName" value="bench-a"' "$work/posted.html" ||
  { echo "the changed form did not reach the model:" >&2; cat "$work/posted.html" >&2; exit 1; }
post "$work/same" > /dev/null
fields=$(tr '&' '\n' < "$work/same" | grep -c '=')

# instructions BODY: what one post executes (callgrind).
instructions() {
  REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$1") QUERY_STRING= \
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" ./webadmin < "$1" > /dev/null 2>&1
  sed -n 's/^totals: *//p' "$work/callgrind.out"
}
same_ir=$(instructions "$work/same")
changed_ir=$(instructions "$work/changed-b")
post "$work/same" > /dev/null

# Each post in blocks of five runs that alternate with blocks of the trivial CGI.
export CGI_MEASURE_PAIR="$work/trivial"
set -- $(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/same") \
  QUERY_STRING= CGI_MEASURE_INPUTS="$work/same" "$work/measure" "$runs" "$work/www/webadmin")
same_ms=$1 same_kb=$2 trivial_ms=$3 same_x=$4 same_faults=$5 trivial_faults=$6 same_max=$7
# changed-a and changed-b have the same length: every run changes the name.
set -- $(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/changed-a") \
  QUERY_STRING= CGI_MEASURE_INPUTS="$work/changed-a:$work/changed-b" "$work/measure" "$runs" "$work/www/webadmin")
changed_ms=$1 changed_kb=$2 changed_trivial=$3 changed_x=$4 changed_faults=$5 changed_max=$7
set -- $(CGI_MEASURE_PAIR= "$work/measure" "$runs" "$work/trivial")
trivial_kb=$2

row() { printf '%-34s %9s %9s %10s %10s %8s %13s %9s %6s\n' "$@"; }
row "program ($runs runs, $fields fields)" "median ms" "/trivial" "median KiB" "most KiB" "faults" "instructions" "requests" "saved"
row "trivial C CGI" "$trivial_ms" "1" "$trivial_kb" "-" "$trivial_faults" "-" "-" "-"
row "legacy form posted unchanged" "$same_ms" "$same_x" "$same_kb" "$same_max" "$same_faults" "$same_ir" "$same_requests" "$same_saved"
row "legacy form, one field changed" "$changed_ms" "$changed_x" "$changed_kb" "$changed_max" "$changed_faults" "$changed_ir" \
  "$changed_requests" "$changed_saved"
echo "peak RSS goal 4096 KiB in every run"
