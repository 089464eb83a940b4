#!/bin/sh
# Whole-process wall time and peak RSS of posting the whole legacy settings
# form (every field the page shows, as the page shows it) as a direct CGI
# run against the daemon with dot11prov and the hostapd stand-in: once with
# nothing changed and once with one field changed (the AP name, two values
# taken in turn), beside the trivial C CGI floor; with the number of
# requests each post sends to the model and whether it saved the
# configuration (counted from the program's socket writes with strace).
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

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/same") \
  QUERY_STRING= CGI_MEASURE_INPUTS="$work/same" "$work/measure" "$runs" "$work/www/webadmin")
same_ms=$1 same_kb=$2
# changed-a and changed-b have the same length: every run changes the name.
set -- $(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/changed-a") \
  QUERY_STRING= CGI_MEASURE_INPUTS="$work/changed-a:$work/changed-b" "$work/measure" "$runs" "$work/www/webadmin")
changed_ms=$1 changed_kb=$2

printf '%-40s %10s %15s %9s %6s\n' "program ($runs runs, $fields fields)" "median ms" "median RSS KiB" "requests" "saved"
printf '%-40s %10s %15s %9s %6s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb" "-" "-"
printf '%-40s %10s %15s %9s %6s\n' "legacy form posted unchanged" "$same_ms" "$same_kb" "$same_requests" "$same_saved"
printf '%-40s %10s %15s %9s %6s\n' "legacy form, one field changed" "$changed_ms" "$changed_kb" "$changed_requests" "$changed_saved"
awk -v a="$same_ms" -v b="$changed_ms" -v t="$trivial_ms" -v ak="$same_kb" -v tk="$trivial_kb" \
  'BEGIN { printf "ratio to trivial: unchanged time %.1f, RSS %.2f; one change time %.1f\n", a / t, ak / tk, b / t }'
