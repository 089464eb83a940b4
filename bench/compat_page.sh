#!/bin/sh
# Whole-process wall time and peak RSS of the page that shows every field
# of the legacy settings form (295 fields through compat_sub, as one form
# of text boxes and lists of words, the detected-AP table with AP detection
# on), run directly as a CGI process against the daemon with
# dot11prov and the hostapd stand-in, in blocks alternating with the
# trivial C CGI floor, beside the home page; with the largest peak RSS of
# the runs, the instructions one request executes (callgrind) and the
# number of requests each page sends to the model (counted from the
# program's socket writes with strace).
#   bench/compat_page.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-100}"
bench_cgi_tools
bench_wireless_system
for radio in wlan0 wlan1; do
  DEVICE_ROOT="$work/root" "$build/platform/qerlquery/qerl" \
    "<write-transaction><update><radio name=\"$radio\"><ap-detection>on</ap-detection></radio></update></write-transaction>" \
    | grep -q "<rc>0</rc>" || { echo "AP detection could not be turned on" >&2; exit 1; }
done

cp -R "$top/admin/www" "$work/www"
ln -s "$build/admin/webadmin" "$work/www/webadmin"
cd "$work/www"
export DEVICE_ROOT="$work/root" REQUEST_METHOD=GET SCRIPT_NAME=/webadmin
QUERY_STRING="action=apc_compat" ./webadmin > "$work/page.html"
grep -q 'name="r1Mode" value="IEEE 802.11g"' "$work/page.html" && grep -q 'lobby-5g' "$work/page.html" ||
  { echo "webadmin did not show the model:" >&2; cat "$work/page.html" >&2; exit 1; }
if grep -q "class='errors'" "$work/page.html"; then echo "the page lists errors:" >&2; cat "$work/page.html" >&2; exit 1; fi

# requests QUERY: the QERL documents one request of the page sends.
requests() {
  QUERY_STRING="$1" strace -f -e trace=sendto,write,sendmsg -s 80 ./webadmin 2>&1 >/dev/null | grep -c '<qerl' || true
}
# instructions QUERY: what one request of the page executes (callgrind).
instructions() {
  QUERY_STRING="$1" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" ./webadmin > /dev/null 2>&1
  sed -n 's/^totals: *//p' "$work/callgrind.out"
}
home_requests=$(requests action=home)
compat_requests=$(requests action=apc_compat)
home_ir=$(instructions action=home)
compat_ir=$(instructions action=apc_compat)
fields=$(grep -c -e '^<tr><th><label for=' -e '<td id="field-' "$work/page.html")

# Each page in blocks of five runs that alternate with blocks of the trivial CGI.
export CGI_MEASURE_PAIR="$work/trivial"
set -- $(QUERY_STRING="action=home" "$work/measure" "$runs" "$work/www/webadmin")
home_ms=$1 home_kb=$2 home_trivial=$3 home_x=$4 home_faults=$5 home_max=$7
set -- $(QUERY_STRING="action=apc_compat" "$work/measure" "$runs" "$work/www/webadmin")
compat_ms=$1 compat_kb=$2 trivial_ms=$3 compat_x=$4 compat_faults=$5 trivial_faults=$6 compat_max=$7
set -- $(CGI_MEASURE_PAIR= "$work/measure" "$runs" "$work/trivial")
trivial_kb=$2

row() { printf '%-28s %9s %9s %10s %10s %8s %13s %9s\n' "$@"; }
row "program ($runs runs)" "median ms" "/trivial" "median KiB" "most KiB" "faults" "instructions" "requests"
row "trivial C CGI" "$trivial_ms" "1" "$trivial_kb" "-" "$trivial_faults" "-" "-"
row "webadmin action=home" "$home_ms" "$home_x" "$home_kb" "$home_max" "$home_faults" "$home_ir" "$home_requests"
row "webadmin action=apc_compat" "$compat_ms" "$compat_x" "$compat_kb" "$compat_max" "$compat_faults" "$compat_ir" "$compat_requests"
echo "$fields fields from $((compat_requests - home_requests)) model requests; peak RSS goal 4096 KiB in every run"
