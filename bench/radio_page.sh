#!/bin/sh
# Whole-process wall time and peak RSS of the radio page against the running
# system (as `make run` starts it, on other ports): a GET of the page (seven
# selects, two radios rendered) and the POST of a channel change of wlan0
# (mode read, commit with hostapd's file rewritten and RELOADed, save, the
# page read back), each run as the CGI process directly, beside the trivial
# C CGI floor. The POSTs alternate between two channels, so every commit
# changes the radio. Prints the medians and the ratios.
#   bench/radio_page.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-100}"
bench_cgi_tools

bench_run_system
post() { printf 'action=radio&radio.wlan0.channel=%s' "$1"; }
post 1 > "$work/post1"
post 6 > "$work/post6"
cd "$www"
export DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin
REQUEST_METHOD=GET QUERY_STRING="action=radio" ./webadmin > "$work/page.html"
grep -q 'id="wlan0-channel"' "$work/page.html" || { echo "webadmin did not render the radio page:" >&2; cat "$work/page.html" >&2; exit 1; }
if grep -q "class='errors'" "$work/page.html"; then echo "the page lists errors:" >&2; cat "$work/page.html" >&2; exit 1; fi
REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/post6") QUERY_STRING= \
  ./webadmin < "$work/post6" > "$work/posted.html"
grep -q '<option value="6" selected>' "$work/posted.html" && grep -q '^channel=6$' "$root/tmp/hostapd.conf.wlan0" ||
  { echo "the channel change did not reach the model:" >&2; cat "$work/posted.html" >&2; exit 1; }

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $(REQUEST_METHOD=GET QUERY_STRING="action=radio" "$work/measure" "$runs" "$www/webadmin")
get_ms=$1 get_kb=$2
# post1 and post6 have the same length.
set -- $(REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/post1") \
  QUERY_STRING= CGI_MEASURE_INPUTS="$work/post1:$work/post6" "$work/measure" "$runs" "$www/webadmin")
post_ms=$1 post_kb=$2

printf '%-34s %12s %14s\n' "program ($runs runs)" "median ms" "median RSS KiB"
printf '%-34s %12s %14s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb"
printf '%-34s %12s %14s\n' "webadmin radio page (GET)" "$get_ms" "$get_kb"
printf '%-34s %12s %14s\n' "webadmin channel change (POST)" "$post_ms" "$post_kb"
awk -v g="$get_ms" -v p="$post_ms" -v t="$trivial_ms" -v gk="$get_kb" -v pk="$post_kb" -v tk="$trivial_kb" \
  'BEGIN { printf "ratio to trivial: GET time %.1f, RSS %.2f; POST time %.1f, RSS %.2f\n", g / t, gk / tk, p / t, pk / tk }'
