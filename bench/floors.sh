#!/bin/sh
# Every figure of webadmin, the web server's password check and the MIB
# modules beside its goal, in one run against the whole system as `make run`
# starts it (other ports, a private state directory). Wall-time ratios are
# of medians taken in blocks alternating with the trivial C CGI (lists
# included); beside them stand what does not depend on the machine:
# user-space instructions of one run (callgrind) and minor page faults, with
# the machine's trivial-CGI time and the cost of one page fault.
#   - footprint: every shipped binary stripped, and whether webadmin holds
#     ICU;
#   - webadmin run directly as a CGI process: home page, radio page GET,
#     channel-change POST, a POST that changes nothing, the legacy settings
#     page and its two POSTs (unchanged, one field changed), peak RSS;
#   - a poll and a page of a MAC list of 0, 2500, 5000, 10000 and 20000
#     members (the doubling ratio shows whether conversion is linear);
#   - per channel-change commit: model round trips of webadmin, hostapd file
#     writes, RELOADs, reads of reg_domains.conf (traced with strace when it
#     may attach), and a five-statement transaction's RELOADs;
#   - a save of an unchanged configuration: did the saved file change;
#   - through lighttpd: a static file with the password check against one
#     without, and how soon a password change shuts the old one out;
#   - SNMP from one client process: microseconds per varbind of GETBULK
#     walks of each module beside ifTable in the same snmpd, one without
#     debug tracing (and the agent's instructions per varbind under
#     callgrind), daemon requests of walks, and GETNEXT walks of dot11mib
#     while four sessions send SETs back to back.
#
#   bench/floors.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-100}"
bench_cgi_tools
bench_machine_tools

table="$work/table"
: > "$table"
# row LABEL MEASURED GOAL [VERDICT]
row() { printf '%-52s %18s %20s %s\n' "$1" "$2" "$3" "${4:-}" >> "$table"; }
# goal LABEL VALUE OP LIMIT [UNIT]: a row whose verdict compares VALUE with LIMIT
goal() {
  _verdict=$(awk -v v="$2" -v op="$3" -v l="$4" 'BEGIN {
    if (v == "" || v == "n/a") { print "not measured"; exit }
    ok = op == "<=" ? v + 0 <= l + 0 : op == ">=" ? v + 0 >= l + 0 : v == l
    print ok ? "met" : "NOT met" }')
  row "$1" "$2${5:-}" "$3 $4${5:-}" "$_verdict"
}
section() { printf '%s\n' "-- $1" >> "$table"; }

# --- footprint -----------------------------------------------------------------
section "footprint (stripped bytes)"
for f in admin/webadmin dot11prov/dot11prov.so mibs/ieee802dot11/dot11mib.so mibs/ap/apmib.so mibs/radiobss/radiobssmib.so; do
  strip -o "$work/stripped" "$build/$f"
  size=$(stat -c %s "$work/stripped")
  if [ "$f" = admin/webadmin ]; then goal "webadmin" "$size" "<=" 3000000; else row "$(basename "$f")" "$size" "-"; fi
done
icu=$(nm "$build/admin/webadmin" 2>/dev/null | grep -c -E 'icudt|ucnv_|ubrk_' || true)
goal "webadmin: ICU symbols and data" "$icu" "=" 0

bench_run_system
pavo_pid=$(awk '$1 == "pavo" { print $2 }' "$work/run/pids")
export DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin HTTP_HOST=127.0.0.1
# cgi VAR=value... COMMAND...: COMMAND in the environment lighttpd gives
# webadmin for a browser's request (and the measuring loop's settings), not
# the caller's: what a request costs must not depend on who runs this.
cgi() {
  env -i DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin SCRIPT_FILENAME="$www/webadmin" DOCUMENT_ROOT="$www" \
    REDIRECT_STATUS=200 SERVER_PROTOCOL=HTTP/1.1 SERVER_SOFTWARE=lighttpd/1.4.69 GATEWAY_INTERFACE=CGI/1.1 \
    REQUEST_SCHEME=http SERVER_PORT=80 SERVER_ADDR=127.0.0.1 SERVER_NAME=127.0.0.1 REMOTE_ADDR=127.0.0.1 \
    REMOTE_PORT=53316 HTTP_HOST=127.0.0.1 REMOTE_USER=admin AUTH_TYPE=Basic CONTENT_LENGTH=0 \
    HTTP_AUTHORIZATION="Basic $(printf 'admin:velkiton' | base64)" \
    HTTP_USER_AGENT="Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36" \
    HTTP_ACCEPT="text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8" \
    HTTP_ACCEPT_LANGUAGE="en-US,en;q=0.9" HTTP_ACCEPT_ENCODING="gzip, deflate" \
    HTTP_REFERER="http://127.0.0.1/webadmin?action=home" CGI_MEASURE_PAIR="${CGI_MEASURE_PAIR:-}" "$@"
}
qerl() { DEVICE_ROOT="$root" "$build/platform/qerlquery/qerl" "$@"; }
# instructions VAR=value...: user-space instructions (millions) of one run of
# ./webadmin under callgrind, standard input from $STDIN_FILE.
instructions() {
  cgi "$@" "$(command -v valgrind)" --tool=callgrind --callgrind-out-file="$work/callgrind.out" ./webadmin \
    < "${STDIN_FILE:-/dev/null}" > /dev/null 2> /dev/null || true
  awk '/^summary:/ { printf "%.2f", $2 / 1e6 }' "$work/callgrind.out"
}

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
# the measurement moves both sides alike. page NAME VAR=value...: the
# figures of one request as NAME_ms, NAME_kb, NAME_x (ratio), NAME_faults.
export CGI_MEASURE_PAIR="$work/trivial"
page() {
  _name=$1; shift
  set -- $(cgi "$@" "$work/measure" "$runs" ./webadmin)
  eval "${_name}_ms=$1 ${_name}_kb=$2 ${_name}_x=$4 ${_name}_faults=$5"
  trivial_runs="$trivial_runs $3"; trivial_faults=$6
}
trivial_runs=""
section "machine"
fault_us=$("$work/fault_cost")
page home REQUEST_METHOD=GET QUERY_STRING=action=home
page get REQUEST_METHOD=GET QUERY_STRING=action=radio
# post1 and post6 have the same length: every run changes the channel.
page post CGI_MEASURE_INPUTS="$work/post1:$work/post6" REQUEST_METHOD=POST \
  CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$work/post1")" QUERY_STRING=
form "$work/post6" ./webadmin < "$work/post6" > /dev/null
page same CGI_MEASURE_INPUTS="$work/post6" REQUEST_METHOD=POST \
  CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$work/post6")" QUERY_STRING=
home_mi=$(instructions REQUEST_METHOD=GET QUERY_STRING=action=home)
get_mi=$(instructions REQUEST_METHOD=GET QUERY_STRING=action=radio)
post_mi=$(STDIN_FILE="$work/post1" instructions REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded \
  CONTENT_LENGTH="$(wc -c < "$work/post1")" QUERY_STRING=)
form "$work/post6" ./webadmin < "$work/post6" > /dev/null
trivial_ms=$(echo "$trivial_runs" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
row "trivial C CGI: median ms (of the paired blocks)" "$trivial_ms" "-"
row "trivial C CGI: minor faults a run" "$trivial_faults" "-"
row "one minor page fault (us)" "$fault_us" "-"

section "webadmin pages (ratios to the trivial CGI paired in blocks; instructions: callgrind)"
goal "home page GET / trivial" "$home_x" "<=" 2.0 x
goal "home page GET: instructions" "$home_mi" "<=" 1.2 M
row "home page GET: minor faults" "$home_faults" "-"
goal "radio page GET / trivial" "$get_x" "<=" 3.0 x
goal "radio page GET: instructions" "$get_mi" "<=" 3.0 M
goal "radio page GET: minor faults" "$get_faults" "<=" 200
goal "channel-change POST / trivial" "$post_x" "<=" 6 x
row "channel-change POST: instructions" "${post_mi}M" "-"
row "channel-change POST: minor faults" "$post_faults" "-"
goal "POST changing nothing - GET (in trivials)" "$(awk -v s="$same_x" -v g="$get_x" 'BEGIN { printf "%+.2f", s - g }')" "<=" +0.5 x
rss=$(printf '%s\n' "$home_kb" "$get_kb" "$post_kb" "$same_kb" | sort -n | tail -1)
goal "peak RSS (median of the largest page), MiB" "$(awk -v k="$rss" 'BEGIN { printf "%.2f", k / 1024 }')" "<=" 4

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
  # Paired too: a process of tens of megabytes leaves the kernel tidying up
  # after it, which the first run of each block (not counted) absorbs.
  page poll REQUEST_METHOD=GET QUERY_STRING="poll=device.mac-acl@1" HTTP_SEC_FETCH_SITE=same-origin
  eval "poll_$size=$poll_ms pollx_$size=$poll_x"
  page list REQUEST_METHOD=GET QUERY_STRING="action=maclist"
  eval "page_$size=$list_ms pagex_$size=$list_x"
  if [ "$size" = 10000 ]; then
    poll_mi=$(instructions REQUEST_METHOD=GET QUERY_STRING="poll=device.mac-acl@1" HTTP_SEC_FETCH_SITE=same-origin)
    poll_faults_10000=$poll_faults
  fi
  if [ "$size" = 20000 ]; then
    poll_mi_20000=$(instructions REQUEST_METHOD=GET QUERY_STRING="poll=device.mac-acl@1" HTTP_SEC_FETCH_SITE=same-origin)
    poll_faults_20000=$poll_faults
  fi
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
webtrace() { _o=$1; shift; env "$@" strace -f -qq -o "$_o" -e trace=openat,sendto,sendmsg ./webadmin > /dev/null < "${STDIN_FILE:-/dev/null}"; }
# A request is a 4-byte length and its text, sent apart or in one sendmsg.
trips() { grep -cE ', 4, MSG_|sendmsg\(.*msg_iov=\[\{iov_base="[^"]*"(\.\.\.)?, iov_len=4\}' "$1" || true; }
webtrace "$work/get.strace" REQUEST_METHOD=GET QUERY_STRING=action=radio
get_trips=$(trips "$work/get.strace")
get_enoent=$(grep -c 'ENOENT' "$work/get.strace" || true)
get_objects=$(grep -E 'openat\(.*\.so(\.[0-9.]*)?", .*= [0-9]' "$work/get.strace" | grep -vc 'ENOENT' || true)
get_hdf=$(grep -E 'openat\(.*\.hdf", .*= [0-9]' "$work/get.strace" | wc -l)
# The channel is 6 here: post1 changes it, the same post1 again changes
# nothing, and post6 puts it back for the commit traces below.
STDIN_FILE="$work/post1" webtrace "$work/post.strace" REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$work/post1")" QUERY_STRING=
post_trips=$(trips "$work/post.strace")
STDIN_FILE="$work/post1" webtrace "$work/same.strace" REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH="$(wc -c < "$work/post1")" QUERY_STRING=
same_trips=$(trips "$work/same.strace")
form "$work/post6" ./webadmin < "$work/post6" > /dev/null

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

# --- the legacy settings page and its POSTs ---------------------------------
# With AP detection on, as a unit that scans shows it.
for radio in wlan0 wlan1; do
  qerl "<write-transaction><update><radio name=\"$radio\"><ap-detection>on</ap-detection></radio></update></write-transaction>" \
    | grep -q "<rc>0</rc>" || { echo "AP detection could not be turned on" >&2; exit 1; }
done
REQUEST_METHOD=GET QUERY_STRING=action=apc_compat ./webadmin > "$work/compat.html"
grep -q 'accessPointName' "$work/compat.html" || { echo "webadmin did not render the legacy page:" >&2; cat "$work/compat.html" >&2; exit 1; }
bench_compat_form "$work/compat.html" none none > "$work/compat-same"
bench_compat_form "$work/compat.html" accessPointName bench-a > "$work/compat-a"
bench_compat_form "$work/compat.html" accessPointName bench-b > "$work/compat-b"
# compat_env FILE[:FILE]: the environment of a POST of the form in FILE.
compat_env() { echo "CGI_MEASURE_INPUTS=$1 REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=$(wc -c < "${1%%:*}") QUERY_STRING="; }
page legacy REQUEST_METHOD=GET QUERY_STRING=action=apc_compat
legacy_mi=$(instructions REQUEST_METHOD=GET QUERY_STRING=action=apc_compat)
env $(compat_env "$work/compat-a") ./webadmin < "$work/compat-a" > /dev/null
# compat-a and compat-b have the same length: every run changes the name.
page lchanged $(compat_env "$work/compat-b:$work/compat-a")
env $(compat_env "$work/compat-a") ./webadmin < "$work/compat-a" > /dev/null
lchanged_mi=$(STDIN_FILE="$work/compat-b" instructions $(compat_env "$work/compat-b"))
env $(compat_env "$work/compat-same") ./webadmin < "$work/compat-same" > /dev/null
page lsame $(compat_env "$work/compat-same")
lsame_mi=$(STDIN_FILE="$work/compat-same" instructions $(compat_env "$work/compat-same"))

# --- the password check through lighttpd ------------------------------------
# A static file behind the password against the style sheet, which is not.
cp "$www/style.css" "$www/checked.css"
auth="Basic $(printf 'admin:velkiton' | base64)"
set -- $("$work/http_rate" "$http_port" /checked.css "$auth" /style.css - 20)
auth_rate=$1 open_rate=$2 auth_ratio=$3
curl -s -u admin:velkiton --data "action=changepassword&currentpassword=velkiton&adminpassword=n3wpass&adminpasswordconfirm=n3wpass" \
  "http://127.0.0.1:$http_port/webadmin" > "$work/changed.html"
grep -q "The changes have been updated." "$work/changed.html" || { echo "the password did not change:" >&2; cat "$work/changed.html" >&2; exit 1; }
# The first request after the answer: the old password must be refused
# already. lighttpd sends a refusal only at its next second on purpose
# (auth.delay-invalid-creds), so the time that tells is the new password's.
old_answer=$(curl -s -o /dev/null -w '%{http_code}' -u admin:velkiton "http://127.0.0.1:$http_port/checked.css")
lockout_start=$(date +%s%N)
new_answer=$(curl -s -o /dev/null -w '%{http_code}' -u admin:n3wpass "http://127.0.0.1:$http_port/checked.css")
new_ms=$(( ($(date +%s%N) - lockout_start) / 1000000 ))

# --- the MIB modules ----------------------------------------------------------
ln -s "$root" "$work/root"
bench_snmpd "dlmod ieee802dot11 $build/mibs/ieee802dot11/dot11mib.so
dlmod tarvo $build/mibs/ap/apmib.so
dlmod kxRadioBss $build/mibs/radiobss/radiobssmib.so
rwcommunity private 127.0.0.1" dot11mib:model,apmib:model,radiobssmib:model
dot11=.1.2.840.10036 apmib=.1.3.6.1.4.1.7391.4.7 radiobss=.1.3.6.1.4.1.30518.2.12 iftable=.1.3.6.1.2.1.2.2
before=$(bench_requests dot11mib:model)
bench_walk "$dot11" > "$work/walk.txt"
cold_requests=$(( $(bench_requests dot11mib:model) - before ))
before=$(bench_requests apmib:model)
set -- $("$work/snmp_bench" "$snmp_port" getbulk "$apmib"); apmib_varbinds=$1
apmib_requests=$(( $(bench_requests apmib:model) - before ))
snmp_blocks=$(( runs / 10 )); [ "$snmp_blocks" -ge 3 ] || snmp_blocks=3
bench_untraced_snmpd
set -- $("$work/snmp_bench" "$untraced_port" bulk "$dot11" "$iftable" "$snmp_blocks"); dot11_us=$3 dot11_if_us=$4 dot11_x=$5
set -- $("$work/snmp_bench" "$untraced_port" bulk "$apmib" "$iftable" "$snmp_blocks"); apmib_us=$3 apmib_if_us=$4 apmib_x=$5
set -- $("$work/snmp_bench" "$untraced_port" bulk "$radiobss" "$iftable" "$snmp_blocks"); radiobss_us=$3 radiobss_if_us=$4 radiobss_x=$5
# dot11BeaconPeriod of the first row: a SET alone, then GETNEXT walks while
# four sessions send such SETs back to back (in the untraced snmpd too: what
# tracing costs would lengthen every SET's hold).
beacon=$(grep '^\.1\.2\.840\.10036\.1\.1\.1\.12\.' "$work/walk.txt" | head -1 | cut -d' ' -f1)
[ -n "$beacon" ] || { echo "the walk of dot11mib holds no dot11BeaconPeriod:" >&2; head "$work/walk.txt" >&2; exit 1; }
set -- $("$work/snmp_bench" "$untraced_port" set "$beacon" 2); set_alone_ms=$2
setters=""
for m in 1 2 3 4; do
  "$work/snmp_bench" "$untraced_port" set "$beacon" 600 > "$work/setter.$m" &
  setters="$setters $!"; bench_started $!
done
sleep 0.5
sets_before=$(grep -c "RELOAD" "$commands" 2>/dev/null || echo 0)
busy_walks=""
for w in 1 2 3 4 5; do
  set -- $("$work/snmp_bench" "$untraced_port" getnext "$dot11"); busy_lines=$1 busy_walks="$busy_walks $2"
done
sets_reloads=$(( $(grep -c "RELOAD" "$commands" 2>/dev/null || echo 0) - sets_before ))
# The setters stop once the walks are done, not at a time guessed before.
for p in $setters; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
sets_answered=$(cat "$work"/setter.* | awk '{ n += $1 } END { print n }')
set_busy_ms=$(cat "$work"/setter.* | awk '{ s += $2 } END { printf "%.2f", s / NR }')
busy_max=$(echo "$busy_walks" | tr ' ' '\n' | sed '/^$/d' | sort -n | tail -1)
busy_med=$(echo "$busy_walks" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 3p)

# The same snmpd under callgrind: user-space instructions of the agent per
# varbind of one GETBULK walk of each subtree (the daemon's work is not in
# them; it is in the times above).
cg_port=$(free_port udp)
sed "s/^agentaddress .*/agentaddress udp:127.0.0.1:$cg_port/" "$work/snmp/snmpd.conf" > "$work/snmp/callgrind.conf"
SNMP_PERSISTENT_DIR=$work/snmp/persist DEVICE_ROOT=$work/root MIBS= valgrind --tool=callgrind \
  --callgrind-out-file="$work/snmp/agent.cg" /usr/sbin/snmpd -f -C -I -smux -c "$work/snmp/callgrind.conf" \
  -Lf "$work/snmp/callgrind.log" 2> /dev/null &
cg_pid=$!
bench_started $cg_pid
_n=0
until "$work/snmp_bench" "$cg_port" getnext .1.3.6.1.2.1.1.3 > /dev/null 2>&1 || [ $_n -gt 300 ]; do sleep 0.1; _n=$((_n + 1)); done
# agent_instructions OID: instructions per varbind (thousands) of a warm walk.
agent_instructions() {
  "$work/snmp_bench" "$cg_port" getbulk "$1" > /dev/null
  callgrind_control -z "$cg_pid" > /dev/null 2>&1
  set -- $("$work/snmp_bench" "$cg_port" getbulk "$1")
  rm -f "$work/snmp/agent.cg."*
  callgrind_control -d "$cg_pid" > /dev/null 2>&1
  awk -v n="$1" '/^(summary|totals):/ { printf "%.1f", $2 / n / 1000; exit }' "$work/snmp/agent.cg."*
}
if_ki=$(agent_instructions "$iftable")
dot11_ki=$(agent_instructions "$dot11")
apmib_ki=$(agent_instructions "$apmib")
radiobss_ki=$(agent_instructions "$radiobss")
kill "$cg_pid" 2> /dev/null || true

# --- the table ---------------------------------------------------------------
goal "legacy page GET: instructions" "$legacy_mi" "<=" 7 M
row "legacy page GET / trivial; minor faults" "${legacy_x}x; $legacy_faults" "-"
goal "legacy page GET: peak RSS, MiB" "$(awk -v k="$legacy_kb" 'BEGIN { printf "%.2f", k / 1024 }')" "<=" 4
goal "legacy POST unchanged: peak RSS, MiB" "$(awk -v k="$lsame_kb" 'BEGIN { printf "%.2f", k / 1024 }')" "<=" 4
row "legacy POST unchanged: / trivial; instructions" "${lsame_x}x; ${lsame_mi}M" "-"
goal "legacy POST one field changed: peak RSS, MiB" "$(awk -v k="$lchanged_kb" 'BEGIN { printf "%.2f", k / 1024 }')" "<=" 4
row "legacy POST one field changed: / trivial; instr." "${lchanged_x}x; ${lchanged_mi}M" "-"

section "MAC list of many members ($list_runs runs, paired)"
goal "poll of 10000-member list / trivial" "$pollx_10000" "<=" 30 x
goal "poll of 10000-member list: instructions" "$poll_mi" "<=" 90 M
row "poll of 10000-member list: minor faults" "$poll_faults_10000" "-"
goal "page of 10000-member list / trivial" "$pagex_10000" "<=" 30 x
# The doubling of each paired ratio, so that the machine's drift between
# the two sizes' blocks cancels; instructions and faults beside it.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
goal "poll 20000 / 10000 members" "$(ratio "$pollx_20000" "$pollx_10000")" "<=" 2.0
goal "page 20000 / 10000 members" "$(ratio "$pagex_20000" "$pagex_10000")" "<=" 2.0
row "poll 20000 / 10000: instructions; minor faults" "$(ratio "$poll_mi_20000" "$poll_mi"); $(ratio "$poll_faults_20000" "$poll_faults_10000")" "-"
row "poll ms at 0/2.5k/5k/10k/20k" "$(printf '%.0f/%.0f/%.0f/%.0f/%.0f' "$poll_0" "$poll_2500" "$poll_5000" "$poll_10000" "$poll_20000")" "linear"
row "page ms at 0/2.5k/5k/10k/20k" "$(printf '%.0f/%.0f/%.0f/%.0f/%.0f' "$page_0" "$page_2500" "$page_5000" "$page_10000" "$page_20000")" "linear"
goal "distinct members a poll of 20000 assigns" "$poll_members" "=" 20000

section "model round trips and commits"
goal "radio page GET: model round trips" "$get_trips" "=" 1
row "channel-change POST: model round trips" "$post_trips" "-"
row "POST changing nothing: model round trips" "$same_trips" "-"
goal "radio page GET: failed opens" "$get_enoent" "=" 0
row "radio page GET: shared objects opened" "$get_objects" "-"
row "radio page GET: *.hdf files opened" "$get_hdf" "-"
goal "channel commit: hostapd file writes (wlan0)" "$commit_writes" "=" 1
goal "channel commit: RELOADs" "$commit_reloads" "<=" 1
goal "channel commit: reg_domains.conf reads" "$commit_regdom" "<=" 1
goal "5-statement transaction: hostapd file writes" "$five_writes" "=" 1
goal "5-statement transaction: RELOADs" "$five_reloads" "<=" 1
goal "5-statement transaction: reg_domains.conf reads" "$five_regdom" "=" 0
goal "POST changing nothing: RELOADs" "$same_reloads" "=" 0
goal "POST changing nothing: hostapd file writes" "$same_writes" "=" 0
goal "POST changing nothing: saved file rewritten" "$same_save" "=" 0

section "the password check through lighttpd (one connection a request)"
goal "static file with the check / without (rates)" "$auth_ratio" ">=" 0.5
row "  requests/s with / without" "$auth_rate / $open_rate" "-"
goal "old password, first request after the change" "$old_answer" "=" 401
goal "new password, next request" "$new_answer" "=" 200
goal "  ms until its answer (server restarted in place)" "$new_ms" "<=" 1000

section "MIB modules (one client process; GETBULK, 10 a request; each module paired with ifTable)"
goal "dot11mib per varbind / ifTable" "$dot11_x" "<=" 1.2 x
goal "apmib per varbind / ifTable" "$apmib_x" "<=" 1.5 x
goal "radiobssmib per varbind / ifTable" "$radiobss_x" "<=" 1.2 x
row "us per varbind: dot11mib / apmib / radiobssmib" "$dot11_us / $apmib_us / $radiobss_us" "-"
row "  ifTable in each pairing" "$dot11_if_us / $apmib_if_us / $radiobss_if_us" "-"
row "agent instr./varbind (k): ifTable" "$if_ki" "-"
row "  dot11mib / apmib / radiobssmib" "$dot11_ki / $apmib_ki / $radiobss_ki" "-"
row "  ratios to ifTable" "$(awk -v i="$if_ki" -v a="$dot11_ki" -v b="$apmib_ki" -v c="$radiobss_ki" 'BEGIN { printf "%.2f / %.2f / %.2f", a / i, b / i, c / i }')" "-"
row "apmib GETBULK walk: daemon requests / varbinds" "$apmib_requests / $apmib_varbinds" "-"
goal "dot11mib cold walk: daemon requests" "$cold_requests" "<=" 8
goal "dot11mib GETNEXT walk under 4 SET sessions, max ms" "$busy_max" "<=" 2000
row "  median ms of 5 walks; varbinds a walk" "$busy_med; $busy_lines" "-"
row "  SETs answered meanwhile; their median ms" "$sets_answered; $set_busy_ms" "-"
row "  RELOADs during the walks" "$sets_reloads" "-"
row "one SET alone: median ms (today 2.4-3.6 held)" "$set_alone_ms" "much less"

echo "medians of $runs runs (lists: $list_runs) paired with the trivial C CGI"
printf '%-52s %18s %20s %s\n' "figure" "measured" "goal" ""
cat "$table"
