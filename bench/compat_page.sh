#!/bin/sh
# Whole-process wall time and peak RSS of the page that shows every field
# of the legacy settings form (295 fields through compat_sub, as one form
# of text boxes and lists of words, the detected-AP table with AP detection
# on), run directly as a CGI process against the daemon with
# dot11prov and the hostapd stand-in, beside the trivial C CGI floor and the
# home page; and the number of requests each page sends to the model
# (counted from the program's socket writes with strace).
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
home_requests=$(requests action=home)
compat_requests=$(requests action=apc_compat)
fields=$(grep -o 'id="field-' "$work/page.html" | wc -l)

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $(QUERY_STRING="action=home" "$work/measure" "$runs" "$work/www/webadmin")
home_ms=$1 home_kb=$2
set -- $(QUERY_STRING="action=apc_compat" "$work/measure" "$runs" "$work/www/webadmin")
compat_ms=$1 compat_kb=$2

printf '%-34s %10s %15s %9s\n' "program ($runs runs)" "median ms" "median RSS KiB" "requests"
printf '%-34s %10s %15s %9s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb" "-"
printf '%-34s %10s %15s %9s\n' "webadmin action=home" "$home_ms" "$home_kb" "$home_requests"
printf '%-34s %10s %15s %9s\n' "webadmin action=apc_compat" "$compat_ms" "$compat_kb" "$compat_requests"
awk -v a="$compat_ms" -v b="$trivial_ms" -v c="$compat_kb" -v d="$trivial_kb" -v h="$home_ms" -v f="$fields" \
  -v r="$compat_requests" -v hr="$home_requests" \
  'BEGIN { printf "ratio legacy page/trivial: time %.2f, RSS %.2f; legacy page - home: %.3f ms; %d fields from %d model requests\n",
           a / b, c / d, a - h, f, r - hr }'
