#!/bin/sh
# Whole-process wall time and peak RSS of one webadmin request whose page
# reads device.radio and device.interface from the running device-model
# daemon (two selects, results into the page, a page inside its frame),
# run directly as a CGI process, beside the trivial C CGI floor and the
# home page that reads nothing. Prints the medians and the ratios.
#   bench/webadmin_data.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-200}"
root="$work/root"
bench_cgi_tools

# The daemon on the project's factory default with the 802.11 plug-in.
mkdir -p "$root/etc"
cp "$top/dot11prov/data/reg_domains.conf" "$root/etc/reg_domains.conf"
bench_start_pavo "$root" "$work/pavo.log" "$build/dot11prov/dot11prov.so"

# webadmin's document root, as `make run` lays it, with a page of radios
# and interfaces.
cp -R "$top/admin/www" "$work/www"
ln -s "$build/admin/webadmin" "$work/www/webadmin"
cat > "$work/www/ui/actions/bench.hdf" <<'HDF'
actions.status {
  data = device.radio device.interface
  targets.status = templates/status.cs
}
HDF
cat > "$work/www/ui/templates/status.cs" <<'CS'
<?TEMPLATE parent: templates/frame.cs ?>
<html><body class='status'>
<table><?cs each:r = device.radio_s ?><tr><td><?cs var:r.name ?></td><td><?cs var:r.channel ?></td><td><?cs var:r.status ?></td></tr><?cs /each ?></table>
<table><?cs each:i = device.interface_s ?><tr><td><?cs var:i.name ?></td><td><?cs var:i.type ?></td><td><?cs var:i.status ?></td></tr><?cs /each ?></table>
</body></html>
CS

cd "$work/www"
export DEVICE_ROOT="$root" REQUEST_METHOD=GET SCRIPT_NAME=/webadmin
QUERY_STRING="action=status" ./webadmin > "$work/page.html"
grep -q "<td>wlan0</td>" "$work/page.html" && grep -q "<td>brvlan1</td>" "$work/page.html" ||
  { echo "webadmin did not show the model:" >&2; cat "$work/page.html" >&2; exit 1; }
if grep -q "class='errors'" "$work/page.html"; then echo "the page lists errors:" >&2; cat "$work/page.html" >&2; exit 1; fi

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $(QUERY_STRING="action=home" "$work/measure" "$runs" "$work/www/webadmin")
home_ms=$1 home_kb=$2
set -- $(QUERY_STRING="action=status" "$work/measure" "$runs" "$work/www/webadmin")
data_ms=$1 data_kb=$2

printf '%-30s %12s %14s\n' "program ($runs runs)" "median ms" "median RSS KiB"
printf '%-30s %12s %14s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb"
printf '%-30s %12s %14s\n' "webadmin action=home" "$home_ms" "$home_kb"
printf '%-30s %12s %14s\n' "webadmin radios+interfaces" "$data_ms" "$data_kb"
awk -v a="$data_ms" -v b="$trivial_ms" -v c="$data_kb" -v d="$trivial_kb" -v h="$home_ms" \
  'BEGIN { printf "ratio data page/trivial: time %.2f, RSS %.2f; data page - home: %.3f ms\n", a / b, c / d, a - h }'
