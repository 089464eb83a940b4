#!/bin/sh
# Shows that two builds of webadmin answer byte for byte alike for the same
# model: the home page, the radio page, a channel-change POST, polls of the
# radios and of a MAC list of 300 members, and a page of that list. One
# system (daemon, hostapd stand-in) of the second build serves both; each
# webadmin runs directly as a CGI process in its own copy of the document
# root. Prints one line per request and exits 1 when any answer differs.
#
#   bench/compare_pages.sh <build-a> <build-b>
# WWW_A names build a's document root (default: admin/www of this checkout),
# for a comparison with an older checkout's pages.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 build-a build-b" >&2; exit 2; }
build_a="$(cd "$1" && pwd)"
# common.sh takes the build from $1 (a sourced file sees the script's own
# arguments in dash), so the second build becomes $1 first.
set -- "$2"
. "$(dirname "$0")/common.sh"

bench_run_system
export DEVICE_ROOT="$root" SCRIPT_NAME=/webadmin HTTP_HOST=127.0.0.1

awk 'BEGIN {
  printf "<?xml version=\"1.0\"?><qerl><write-transaction>"
  for (i = 0; i < 300; ++i) printf "<insert><mac-acl name=\"benchList\"><mac>02:00:00:00:%02x:%02x</mac></mac-acl></insert>", int(i / 256), i % 256
  printf "</write-transaction></qerl>\n" }' | "$build/platform/qerlquery/qerl" > /dev/null

cp -R "${WWW_A:-$top/admin/www}" "$work/www-a"
cp -R "$top/admin/www" "$work/www-b"
for side in a b; do
  cat > "$work/www-$side/ui/actions/maclist.hdf" <<'HDF'
actions.maclist {
  data = device.mac-acl
  targets.maclist = templates/maclist.cs
}
HDF
  echo '<ul><?cs each:m = device.mac_acl_s ?><li><?cs var:name(m) ?> <?cs var:m.mac ?></li><?cs /each ?></ul>' \
    > "$work/www-$side/ui/templates/maclist.cs"
done
ln -s "$build_a/admin/webadmin" "$work/www-a/webadmin"
ln -s "$build/admin/webadmin" "$work/www-b/webadmin"

# answer SIDE NAME ENV...: one request's whole answer into $work/<side>.<name>
answer() {
  _side=$1 _name=$2; shift 2
  (cd "$work/www-$_side" && env "$@" ./webadmin < "${BODY:-/dev/null}" > "$work/$_side.$_name" 2>&1) || true
}
failed=0
check() {
  _name=$1; shift
  answer a "$_name" "$@"
  answer b "$_name" "$@"
  if cmp -s "$work/a.$_name" "$work/b.$_name"; then
    printf 'same       %-14s (%s bytes)\n' "$_name" "$(wc -c < "$work/a.$_name")"
  else
    printf 'DIFFERENT  %s\n' "$_name"; diff "$work/a.$_name" "$work/b.$_name" | head -20; failed=1
  fi
}
check home REQUEST_METHOD=GET QUERY_STRING=action=home
check radio REQUEST_METHOD=GET QUERY_STRING=action=radio
check radio-de REQUEST_METHOD=GET QUERY_STRING="action=radio&locale=de"
check maclist REQUEST_METHOD=GET QUERY_STRING=action=maclist
check poll-radio REQUEST_METHOD=GET QUERY_STRING="poll=device.radio@1" HTTP_SEC_FETCH_SITE=same-origin
check poll-channel REQUEST_METHOD=GET QUERY_STRING="poll=device.radio[wlan1].channel@2" HTTP_SEC_FETCH_SITE=same-origin
# The same POST from each side in turn: the first changes the channel, the
# second finds it changed; both pages must show the model alike.
printf 'action=radio&radio.wlan0.channel=11' > "$work/post"
for side in a b; do
  BODY="$work/post" answer "$side" post REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded \
    CONTENT_LENGTH="$(wc -c < "$work/post")" QUERY_STRING=
done
if cmp -s "$work/a.post" "$work/b.post"; then
  printf 'same       %-14s (%s bytes)\n' post "$(wc -c < "$work/a.post")"
else
  printf 'DIFFERENT  post\n'; diff "$work/a.post" "$work/b.post" | head -20; failed=1
fi
exit $failed
