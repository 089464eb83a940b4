#!/bin/sh
# Whole-process wall time and peak RSS of one webadmin request that renders
# a two-template page (the home page inside its frame), run directly as a
# CGI process with a crafted environment, beside a trivial C CGI program
# that prints a fixed page; then the same for a page whose action file adds
# an entry to the navigation (placed among the others), whose added cost is
# given as a share of the trivial program's time. Prints the medians and
# the ratios.
#   bench/webadmin_request.sh [build-dir] [runs]
set -eu
. "$(dirname "$0")/common.sh"
runs="${2:-200}"
bench_cgi_tools

# webadmin's document root, as `make run` lays it.
cp -R "$top/admin/www" "$work/www"
ln -s "$build/admin/webadmin" "$work/www/webadmin"
mkdir -p "$work/root/tmp"
# A page whose action file adds its navigation entry second in the list.
cat > "$work/www/ui/actions/extra.hdf" <<'HDF'
actions.extra.targets.home = templates/home.cs
features.extra {
  label = messages.title
  action = extra
  position = 1
}
HDF

cd "$work/www"
export DEVICE_ROOT="$work/root" REQUEST_METHOD=GET QUERY_STRING="action=home" SCRIPT_NAME=/webadmin
./webadmin | grep -q "<h1>Access point administration</h1>" || { echo "webadmin did not render the page" >&2; exit 1; }

set -- $("$work/measure" "$runs" "$work/trivial")
trivial_ms=$1 trivial_kb=$2
set -- $("$work/measure" "$runs" "$work/www/webadmin")
webadmin_ms=$1 webadmin_kb=$2
export QUERY_STRING="action=extra"
./webadmin | grep -q 'href="webadmin?action=extra"' || { echo "webadmin did not show the added entry" >&2; exit 1; }
set -- $("$work/measure" "$runs" "$work/www/webadmin")
extra_ms=$1 extra_kb=$2

printf '%-22s %12s %14s\n' "program ($runs runs)" "median ms" "median RSS KiB"
printf '%-22s %12s %14s\n' "trivial C CGI" "$trivial_ms" "$trivial_kb"
printf '%-22s %12s %14s\n' "webadmin action=home" "$webadmin_ms" "$webadmin_kb"
printf '%-22s %12s %14s\n' "webadmin added entry" "$extra_ms" "$extra_kb"
awk -v a="$webadmin_ms" -v b="$trivial_ms" -v c="$webadmin_kb" -v d="$trivial_kb" \
  'BEGIN { printf "ratio webadmin/trivial: time %.2f, RSS %.2f\n", a / b, c / d }'
awk -v e="$extra_ms" -v a="$webadmin_ms" -v b="$trivial_ms" \
  'BEGIN { printf "cost of the added entry over action=home, in trivial runs: %.2f\n", (e - a) / b }'
