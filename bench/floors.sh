#!/bin/sh
# Every performance figure of webadmin and the model beside its floor, in one
# run against the whole system as `make run` starts it (other ports, a
# private state directory):
#   - whole-process medians of webadmin run directly as a CGI process beside
#     the trivial C CGI: home page, radio page GET, channel-change POST, a
#     POST that changes nothing, peak RSS;
#   - a poll and a page of a MAC list of 0, 2500, 5000, 10000 and 20000
#     members (the doubling ratio shows whether conversion is linear);
#   - per channel-change commit: model round trips of webadmin, hostapd file
#     writes, RELOADs, reads of reg_domains.conf (traced with strace when it
#     may attach), and a five-statement transaction's RELOADs;
#   - a save of an unchanged configuration: did the saved file change;
#   - dot11mib: daemon requests of a cold walk, and the time of a walk
#     while four managers send SETs continuously.
#
#   bench/floors.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-100}"
bench_cgi_tools

bench_run_system
pavo_pid=$(awk '$1 == "pavo" { print $2 }' "$work/run/pids")
export DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin HTTP_HOST=127.0.0.1
qerl() { DEVICE_ROOT="$root" "$build/platform/qerlquery/qerl" "$@"; }

# --- webadmin pages -------------------------------------------------------
post() { printf 'action=radio&radio.wlan0.channel=%s' "$1"; }
post 1 > "$work/post1"
post 6 > "$work/post6"
form() { _f=$1; shift; env REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$_f")" QUERY_STRING= "$@"; }
cd "$www"
REQUEST_METHOD=GET QUERY_STRING="action=radio" ./webadmin > "$work/page.html"
grep -q 'id="wlan0-channel"' "$work/page.html" || { echo "webadmin did not render the radio page:" >&2; cat "$work/page.html" >&2; exit 1; }
if grep -q "class='errors'" "$work/page.html"; then echo "the page lists errors:" >&2; cat "$work/page.html" >&2; exit 1; fi
form "$work/post6" ./webadmin < "$work/post6" > "$work/posted.html"
grep -q '<option value="6" selected>' "$work/posted.html" && grep -q '^channel=6$' "$root/tmp/hostapd.conf.wlan0" ||
  { echo "the channel change did not reach the model:" >&2; cat "$work/posted.html" >&2; exit 1; }

# The trivial CGI runs in blocks alternating with webadmin's (cgi_measure.c),
# and a ratio is of the two medians, so a machine whose speed drifts during
# the measurement moves both sides alike.
export CGI_MEASURE_PAIR="$work/trivial"
measure() { "$work/measure" "$runs" "$@"; }
set -- $(CGI_MEASURE_PAIR= measure "$work/trivial"); trivial_ms=$1 trivial_kb=$2
set -- $(REQUEST_METHOD=GET QUERY_STRING="action=home" measure "$www/webadmin"); home_ms=$1 home_kb=$2 home_x=$4
set -- $(REQUEST_METHOD=GET QUERY_STRING="action=radio" measure "$www/webadmin"); get_ms=$1 get_kb=$2 get_x=$4
# post1 and post6 have the same length: every run changes the channel.
set -- $(CGI_MEASURE_INPUTS="$work/post1:$work/post6" form "$work/post1" "$work/measure" "$runs" "$www/webadmin"); post_ms=$1 post_kb=$2 post_x=$4
form "$work/post6" ./webadmin < "$work/post6" > /dev/null
set -- $(CGI_MEASURE_INPUTS="$work/post6" form "$work/post6" "$work/measure" "$runs" "$www/webadmin"); same_ms=$1 same_kb=$2 same_x=$4

# --- a MAC list of many members: poll and page ----------------------------
mkdir -p "$work/list"
cp -R "$www" "$work/list/www"
rm -f "$work/list/www/webadmin"; ln -s "$build/admin/webadmin" "$work/list/www/webadmin"
cat > "$work/list/www/ui/actions/maclist.hdf" <<'HDF'
actions.maclist {
  data = device.mac-acl
  targets.maclist = templates/maclist.cs
}
HDF
cat > "$work/list/www/ui/templates/maclist.cs" <<'CS'
<html><body><ul><?cs each:m = device.mac_acl_s ?><li><?cs var:m.mac ?></li><?cs /each ?></ul></body></html>
CS
set_list() {  # set_list N: the group "benchList" has N members
  qerl '<write-transaction><delete><mac-acl name="benchList"/></delete></write-transaction>' > /dev/null 2>&1 || true
  [ "$1" -gt 0 ] || return 0
  awk -v n="$1" 'BEGIN {
    printf "<?xml version=\"1.0\"?><qerl><write-transaction>"
    for (i = 0; i < n; ++i)
      printf "<insert><mac-acl name=\"benchList\"><mac>02:00:%02x:%02x:%02x:%02x</mac></mac-acl></insert>", int(i / 16777216) % 256, int(i / 65536) % 256, int(i / 256) % 256, i % 256
    printf "</write-transaction></qerl>\n" }' > "$work/list/insert.xml"
  qerl < "$work/list/insert.xml" > /dev/null
}
list_runs=$(( runs / 4 )); [ "$list_runs" -ge 5 ] || list_runs=5
cd "$work/list/www"
for size in 0 2500 5000 10000 20000; do
  set_list "$size"
  # A process of tens of megabytes leaves the kernel tidying up after it
  # long enough to slow the runs that follow: these ratios are against the
  # trivial CGI's own median.
  set -- $(CGI_MEASURE_PAIR= REQUEST_METHOD=GET QUERY_STRING="poll=device.mac-acl@1" HTTP_SEC_FETCH_SITE=same-origin "$work/measure" "$list_runs" ./webadmin)
  eval "poll_$size=$1"
  set -- $(CGI_MEASURE_PAIR= REQUEST_METHOD=GET QUERY_STRING="action=maclist" "$work/measure" "$list_runs" ./webadmin)
  eval "page_$size=$1"
done
REQUEST_METHOD=GET QUERY_STRING="poll=device.mac-acl@1" HTTP_SEC_FETCH_SITE=same-origin ./webadmin > "$work/list/poll.js"
# members a page script finds: distinct places assigned a MAC
poll_members=$(grep "= '02:00:" "$work/list/poll.js" | sed "s/ = .*//" | sort -u | wc -l)
set_list 0
cd "$www"

# --- what one commit does in the daemon ------------------------------------
commands="$root/var/log/hostapd.commands"
reloads() { grep -c "RELOAD" "$commands" 2>/dev/null || echo 0; }
trace=""
if strace -f -qq -e trace=none -p "$pavo_pid" -o /dev/null 2>/dev/null & sleep 0.3 && kill -0 $! 2>/dev/null; then
  kill $! 2>/dev/null; wait $! 2>/dev/null || true
  trace=yes
fi
traced() {  # traced FILE CMD...: runs CMD while strace follows the daemon into FILE
  if [ -n "$trace" ]; then
    strace -f -qq -e trace=openat,rename,renameat,renameat2,accept,accept4 -p "$pavo_pid" -o "$1" 2>/dev/null &
    _tr=$!; sleep 0.3
  fi
  shift
  "$@"
  if [ -n "$trace" ]; then sleep 0.2; kill "$_tr" 2>/dev/null; wait "$_tr" 2>/dev/null || true; fi
}
count_of() { if [ -n "$trace" ]; then grep -c "$2" "$1" || true; else echo n/a; fi; }

# webadmin's own system calls: model requests (each sends a 4-octet frame
# header), failed opens, shared objects loaded.
webtrace() { _o=$1; shift; env "$@" strace -f -qq -o "$_o" -e trace=openat,sendto ./webadmin > /dev/null < "${STDIN_FILE:-/dev/null}"; }
trips() { grep -c ', 4, MSG_' "$1" || true; }
webtrace "$work/get.strace" REQUEST_METHOD=GET QUERY_STRING=action=radio
get_trips=$(trips "$work/get.strace")
get_enoent=$(grep -c 'ENOENT' "$work/get.strace" || true)
get_objects=$(grep -E 'openat\(.*\.so(\.[0-9.]*)?", .*= [0-9]' "$work/get.strace" | grep -vc 'ENOENT' || true)
get_hdf=$(grep -E 'openat\(.*\.hdf", .*= [0-9]' "$work/get.strace" | wc -l)
STDIN_FILE="$work/post6" webtrace "$work/post.strace" REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$work/post6")" QUERY_STRING=
post_trips=$(trips "$work/post.strace")
STDIN_FILE="$work/post6" webtrace "$work/same.strace" REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$work/post6")" QUERY_STRING=
same_trips=$(trips "$work/same.strace")

r0=$(reloads)
traced "$work/commit.trace" sh -c "$(printf '%s' "REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/post1") QUERY_STRING= ./webadmin < '$work/post1' > /dev/null")"
r1=$(reloads)
commit_reloads=$((r1 - r0))
commit_writes=$(count_of "$work/commit.trace" 'rename.*hostapd\.conf\.')
commit_regdom=$(count_of "$work/commit.trace" 'openat.*reg_domains\.conf')
same_saved=$(stat -c %Y.%s "$root/etc/pavo/startup-config.xml" 2>/dev/null || echo none)
sleep 1.1
traced "$work/same.trace" sh -c "REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "$work/post1") QUERY_STRING= ./webadmin < '$work/post1' > /dev/null"
r2=$(reloads)
same_reloads=$((r2 - r1))
same_writes=$(count_of "$work/same.trace" 'rename.*hostapd\.conf\.')
same_save=$( [ "$(stat -c %Y.%s "$root/etc/pavo/startup-config.xml" 2>/dev/null || echo none)" = "$same_saved" ] && echo 0 || echo 1)
five='<write-transaction>'
for b in 0 1 2 3 4; do five="$five<update><bss name=\"wlan0bssvap$b\"><dtim-period>3</dtim-period></bss></update>"; done
five="$five</write-transaction>"
traced "$work/five.trace" qerl "$five" > /dev/null
r3=$(reloads)
five_reloads=$((r3 - r2))
five_writes=$(count_of "$work/five.trace" 'rename.*hostapd\.conf\.wlan0')
five_regdom=$(count_of "$work/five.trace" 'openat.*reg_domains\.conf')

# --- dot11mib: a cold walk, and a walk under four writing managers ----------
ln -s "$root" "$work/root"
bench_snmpd "dlmod ieee802dot11 $build/mibs/ieee802dot11/dot11mib.so
rwcommunity private 127.0.0.1" dot11mib:model
before=$(bench_requests dot11mib:model)
bench_walk .1.2.840.10036 > "$work/walk.txt"
cold_requests=$(( $(bench_requests dot11mib:model) - before ))
# dot11BeaconPeriod of the first row.
beacon=$(grep '^\.1\.2\.840\.10036\.1\.1\.1\.12\.' "$work/walk.txt" | head -1 | cut -d' ' -f1)
quiet_start=$(date +%s%N); bench_walk .1.2.840.10036 > /dev/null; quiet_end=$(date +%s%N)
setters=""
if [ -n "$beacon" ]; then
  for m in 1 2 3 4; do
    ( while :; do
        SNMP_PERSISTENT_DIR=$work/snmp/persist snmpset -v2c -c private -On -m '' -t 5 -r 0 "127.0.0.1:$snmp_port" "$beacon" i $((100 + m)) > /dev/null 2>&1 || true
      done ) &
    setters="$setters $!"; bench_started $!
  done
fi
sleep 1
sets_before=$(grep -c "RELOAD" "$commands" 2>/dev/null || echo 0)
busy_start=$(date +%s%N)
busy_ok=yes
SNMP_PERSISTENT_DIR=$work/snmp/persist timeout 120 snmpwalk -v2c -c public -On -m '' -t 5 "127.0.0.1:$snmp_port" .1.2.840.10036 > "$work/busy.txt" 2>&1 || busy_ok=no
busy_end=$(date +%s%N)
sets_reloads=$(( $(grep -c "RELOAD" "$commands" 2>/dev/null || echo 0) - sets_before ))
for p in $setters; do kill "$p" 2>/dev/null || true; done
for p in $setters; do wait "$p" 2>/dev/null || true; done
busy_ms=$(( (busy_end - busy_start) / 1000000 ))
busy_lines=$(grep -c '^\.1\.2\.840' "$work/busy.txt" || true)

# --- the table ---------------------------------------------------------------
awk -v runs="$runs" -v lr="$list_runs" \
    -v t="$trivial_ms" -v tk="$trivial_kb" -v h="$home_ms" -v hk="$home_kb" -v g="$get_ms" -v gk="$get_kb" \
    -v p="$post_ms" -v pk="$post_kb" -v s="$same_ms" -v sk="$same_kb" \
    -v hx="$home_x" -v gx="$get_x" -v px="$post_x" -v sx="$same_x" \
    -v p0="$poll_0" -v p1="$poll_2500" -v p2="$poll_5000" -v p3="$poll_10000" -v p4="$poll_20000" \
    -v g0="$page_0" -v g1="$page_2500" -v g2="$page_5000" -v g3="$page_10000" -v g4="$page_20000" \
    -v pm="$poll_members" -v cr="$commit_reloads" -v cw="$commit_writes" -v cd="$commit_regdom" \
    -v sr="$same_reloads" -v sw="$same_writes" -v ss="$same_save" \
    -v fr="$five_reloads" -v fw="$five_writes" -v fd="$five_regdom" \
    -v cold="$cold_requests" -v qm="$(( (quiet_end - quiet_start) / 1000000 ))" -v bm="$busy_ms" -v bok="$busy_ok" \
 -v gt="$get_trips" -v ct="$post_trips" -v st="$same_trips" \
    -v ge="$get_enoent" -v go="$get_objects" -v gh="$get_hdf" \
    -v bl="$busy_lines" -v setr="$sets_reloads" 'BEGIN {
  row = "%-52s %14s %16s\n"
  printf "CGI medians of %d runs (list figures of %d); trivial C CGI %.3f ms, %d KiB;\n", runs, lr, t, tk
  printf "page ratios: the webadmin median over the median of trivial runs in blocks alternating with its own\n"
  printf row, "figure", "measured", "floor"
  printf row, "home page GET / trivial", sprintf("%.2fx", hx), "<= 2.0x"
  printf row, "radio page GET / trivial", sprintf("%.2fx", gx), "<= 3.0x"
  printf row, "channel-change POST / trivial", sprintf("%.2fx", px), "<= 6x"
  printf row, "POST changing nothing - GET (in trivials)", sprintf("%+.2fx", sx - gx), "<= +0.5x"
  rss = hk; if (gk > rss) rss = gk; if (pk > rss) rss = pk; if (sk > rss) rss = sk
  printf row, "peak RSS (median of the largest page)", sprintf("%.2f MiB", rss / 1024), "<= 4 MiB"
  printf row, "poll of 10000-member list / trivial", sprintf("%.1fx", p3 / t), "<= 30x"
  printf row, "page of 10000-member list / trivial", sprintf("%.1fx", g3 / t), "<= 30x"
  printf row, "poll 20000 / 10000 members", sprintf("%.2f", p4 / p3), "<= 2.0"
  printf row, "page 20000 / 10000 members", sprintf("%.2f", g4 / g3), "<= 2.0"
  printf row, "poll ms at 0/2.5k/5k/10k/20k", sprintf("%.0f/%.0f/%.0f/%.0f/%.0f", p0, p1, p2, p3, p4), "linear"
  printf row, "page ms at 0/2.5k/5k/10k/20k", sprintf("%.0f/%.0f/%.0f/%.0f/%.0f", g0, g1, g2, g3, g4), "linear"
  printf row, "distinct members a poll of 20000 assigns", pm, "20000"
  printf row, "radio page GET: model round trips", gt, "1"
  printf row, "channel-change POST: model round trips", ct, "4 (handler read, commit, save, page)"
  printf row, "POST changing nothing: model round trips", st, "4"
  printf row, "radio page GET: failed opens", ge, "0"
  printf row, "radio page GET: shared objects opened", go, "-"
  printf row, "radio page GET: *.hdf files opened", gh, "-"
  printf row, "channel commit: hostapd file writes (wlan0)", cw, "1"
  printf row, "channel commit: RELOADs", cr, "<= 1"
  printf row, "channel commit: reg_domains.conf reads", cd, "<= 1"
  printf row, "5-statement transaction: hostapd file writes", fw, "1"
  printf row, "5-statement transaction: RELOADs", fr, "<= 1"
  printf row, "5-statement transaction: reg_domains.conf reads", fd, "0 (unchanged)"
  printf row, "POST changing nothing: RELOADs", sr, "0"
  printf row, "POST changing nothing: hostapd file writes", sw, "0"
  printf row, "POST changing nothing: saved file rewritten", ss, "0"
  printf row, "dot11mib cold walk: daemon requests", cold, "<= 8"
  printf row, "dot11mib walk, quiet (ms)", qm, "-"
  printf row, "dot11mib walk under 4 SETting managers (ms)", bm (bok == "yes" ? "" : " (failed)"), "<= 2000"
  printf row, "  varbinds of that walk / RELOADs during it", bl " / " setr, "-"
}'
