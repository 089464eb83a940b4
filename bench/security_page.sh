#!/bin/sh
# Whole-process wall time and peak RSS of the security page against the
# running system (as `make run` starts it, on other ports): a GET of the
# page (the first service set, BSS and radio read, the stored mode's
# sub-view rendered) and the POST of WPA personal with a new key on both
# radios (station isolation and the stored key read, commit with both
# radios' files rewritten and RELOADed, save, the page read back), each run
# as the CGI process directly, beside the trivial C CGI floor. The POSTs
# alternate between two keys, so every commit changes both radios. Prints
# the medians and the ratios.
#   bench/security_page.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-100}"
bench_cgi_tools
bench_run_system

post() {
  printf 'action=security_settings&update_settings=1&security_mode=wpa-personal&wpa-allowed=on&wpa2-allowed=on&wpa-cipher-ccmp=on&wpa-personal-key=%s' "$1"
}
post bench-key-one > "$work/post1"
post bench-key-two > "$work/post2"
cd "$www"
export DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin
REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/post2") QUERY_STRING= \
  ./webadmin < "$work/post2" > "$work/posted.html"
grep -q '^wpa_psk_ascii=bench-key-two$' "$root/tmp/hostapd.conf.wlan1" ||
  { echo "the key did not reach hostapd's file:" >&2; cat "$work/posted.html" >&2; exit 1; }
REQUEST_METHOD=GET QUERY_STRING="action=security_settings" ./webadmin > "$work/page.html"
grep -q '<option value="wpa-personal" selected>' "$work/page.html" ||
  { echo "webadmin did not render the security page:" >&2; cat "$work/page.html" >&2; exit 1; }
if grep -q "class='errors'" "$work/page.html"; then echo "the page lists errors:" >&2; cat "$work/page.html" >&2; exit 1; fi

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $(REQUEST_METHOD=GET QUERY_STRING="action=security_settings" "$work/measure" "$runs" "$www/webadmin")
get_ms=$1 get_kb=$2
# post1 and post2 have the same length.
set -- $(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/post1") \
  QUERY_STRING= CGI_MEASURE_INPUTS="$work/post1:$work/post2" "$work/measure" "$runs" "$www/webadmin")
post_ms=$1 post_kb=$2

printf '%-34s %12s %14s\n' "program ($runs runs)" "median ms" "median RSS KiB"
printf '%-34s %12s %14s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb"
printf '%-34s %12s %14s\n' "webadmin security page (GET)" "$get_ms" "$get_kb"
printf '%-34s %12s %14s\n' "webadmin WPA key change (POST)" "$post_ms" "$post_kb"
awk -v g="$get_ms" -v p="$post_ms" -v t="$trivial_ms" -v gk="$get_kb" -v pk="$post_kb" -v tk="$trivial_kb" \
  'BEGIN { printf "ratio to trivial: GET time %.1f, RSS %.2f; POST time %.1f, RSS %.2f\n", g / t, gk / tk, p / t, pk / tk }'
