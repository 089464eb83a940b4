#!/bin/sh
# Whole-process wall time of the restore request (a 64 KiB configuration
# uploaded as multipart POST, validated by the config-file tool, the page
# answered while the restore waits in its detached child) and of the bridge
# and VLAN layout rebuild on the factory default (through a handler plug-in,
# commit included, with and without VLANs), each run directly as a CGI
# process against the daemon with dot11prov, beside the trivial C CGI floor
# and a POST of the home page; and webadmin's peak resident memory while it
# takes a 30 MiB firmware upload.
#   bench/maintenance.sh [build-dir] [runs]
# A restore holds the maintenance lock until its child has restored, so
# restore runs are 5.5 s apart; the other requests run back to back.
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-10}"
bench_cgi_tools
bench_wireless_system
. "$top/scripts/maintenance-root.sh"
lay_maintenance "$top" "$build" "$work/root"
cp -R "$top/admin/www" "$work/www"
ln -s "$build/admin/webadmin" "$work/www/webadmin"
cc -O2 -shared -fPIC -o "$work/www/ui/bench_layout.so" "$top/bench/layout_plugin.c"
printf 'actions {\n  bench_layout {\n    handlers = bench_layout\n    targets.home = templates/home.cs\n  }\n}\n' \
  > "$work/www/ui/actions/bench_layout.hdf"

# A 64 KiB configuration: the factory default, padded with a comment.
config="$work/restore.xml"
sed '$d' "$top/platform/baseprov/factory-default.xml" > "$work/part.xml"
pad=$((65536 - $(wc -c < "$work/part.xml") - 20))
{ cat "$work/part.xml"; printf '<!-- '; head -c "$pad" /dev/zero | tr '\0' x; printf ' -->\n</config>\n'; } > "$config"
body="$work/restore.body"
{
  printf -- '--b0undary\r\nContent-Disposition: form-data; name="action"\r\n\r\nconfig_restore\r\n'
  printf -- '--b0undary\r\nContent-Disposition: form-data; name="config-file"; filename="saved.xml"\r\nContent-Type: text/xml\r\n\r\n'
  cat "$config"
  printf -- '\r\n--b0undary--\r\n'
} > "$body"

cd "$work/www"
export DEVICE_ROOT="$work/root" SCRIPT_NAME=/webadmin
post() {  # post BODY-FILE CONTENT-TYPE: one request, its page on stdout
  REQUEST_METHOD=POST CONTENT_TYPE="$2" CONTENT_LENGTH=$(wc -c < "$1") ./webadmin < "$1"
}
ms_now() { date +%s%N; }

post "$body" "multipart/form-data; boundary=b0undary" > "$work/page.html"
grep -q 'data-reason="config-upload"' "$work/page.html" || { echo "the restore was not accepted:" >&2; cat "$work/page.html" >&2; exit 1; }
sleep 6
cmp -s "$config" "$work/root/etc/pavo/startup-config.xml" || { echo "the configuration was not restored" >&2; exit 1; }

restore_times=""
k=0
while [ $k -lt "$runs" ]; do
  start=$(ms_now)
  post "$body" "multipart/form-data; boundary=b0undary" > "$work/page.html"
  end=$(ms_now)
  grep -q 'data-reason="config-upload"' "$work/page.html" || { echo "a restore was refused" >&2; cat "$work/page.html" >&2; exit 1; }
  restore_times="$restore_times $(( (end - start) / 1000 ))"
  k=$((k + 1))
  sleep 5.5
done
restore_ms=$(echo $restore_times | tr ' ' '\n' | sort -n | awk '{ a[NR] = $1 } END { printf "%.3f", a[int((NR + 1) / 2)] / 1000 }')

# A 30 MiB firmware upload: webadmin's peak resident memory while it takes
# the image into its private file (the image tool stand-in refuses it at
# once, so the figure is webadmin's own), median of five.
head -c $((30 << 20)) /dev/zero | tr '\0' k > "$work/kernel.bin"
image_body="$work/image.body"
{
  printf -- '--b0undary\r\nContent-Disposition: form-data; name="action"\r\n\r\nupgrade_handler\r\n'
  printf -- '--b0undary\r\nContent-Disposition: form-data; name="firmware-upgrade-file"; filename="fw.tar"\r\nContent-Type: application/x-tar\r\n\r\n'
  cat "$work/kernel.bin"
  printf -- '\r\n--b0undary--\r\n'
} > "$image_body"
rm -f "$work/root/usr/sbin/flash-validate"
printf '#!/bin/sh\nexit 1\n' > "$work/root/usr/sbin/flash-validate"
chmod +x "$work/root/usr/sbin/flash-validate"
upload_kb=$(for k in 1 2 3 4 5; do
  /usr/bin/time -f %M -o "$work/upload.rss" sh -c 'REQUEST_METHOD=POST CONTENT_TYPE="multipart/form-data; boundary=b0undary" CONTENT_LENGTH=$(wc -c < "$1") exec ./webadmin < "$1" > /dev/null' sh "$image_body"
  cat "$work/upload.rss"
done | sort -n | sed -n 3p)

printf 'action=home' > "$work/home.body"
printf 'action=bench_layout&guest=1' > "$work/flat.body"
printf 'action=bench_layout&guest=1&guest_vlan=1&vwn=1&mgmt=5&guest_id=20' > "$work/vlans.body"
form="application/x-www-form-urlencoded"
for b in flat vlans; do
  post "$work/$b.body" "$form" > "$work/page.html"
  if grep -q "class='errors'" "$work/page.html"; then echo "the layout request failed:" >&2; cat "$work/page.html" >&2; exit 1; fi
done
export REQUEST_METHOD=POST CONTENT_TYPE="$form"
measure_post() {
  CONTENT_LENGTH=$(wc -c < "$work/$1.body") CGI_MEASURE_INPUTS="$work/$1.body" "$work/measure" "$runs" "$work/www/webadmin"
}
set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $(measure_post home)
home_ms=$1 home_kb=$2
set -- $(measure_post flat)
flat_ms=$1 flat_kb=$2
set -- $(measure_post vlans)
vlans_ms=$1 vlans_kb=$2

printf '%-46s %10s %15s\n' "request ($runs runs)" "median ms" "median RSS KiB"
printf '%-46s %10s %15s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb"
printf '%-46s %10s %15s\n' "webadmin POST action=home" "$home_ms" "$home_kb"
printf '%-46s %10s %15s\n' "webadmin restore of $(wc -c < "$config") bytes" "$restore_ms" "-"
printf '%-46s %10s %15s\n' "webadmin firmware upload of 30 MiB" "-" "$upload_kb"
printf '%-46s %10s %15s\n' "webadmin layout rebuild, guest without VLANs" "$flat_ms" "$flat_kb"
printf '%-46s %10s %15s\n' "webadmin layout rebuild, guest VLAN and VWNs" "$vlans_ms" "$vlans_kb"
awk -v r="$restore_ms" -v t="$trivial_ms" -v h="$home_ms" -v f="$flat_ms" -v v="$vlans_ms" \
  'BEGIN { printf "restore/trivial %.1f, restore - home %.3f ms; layout - home: %.3f ms without VLANs, %.3f ms with\n",
           r / t, r - h, f - h, v - h }'
