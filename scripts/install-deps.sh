#!/bin/sh
# Installs the Debian packages the project builds, tests and runs with.
# Idempotent, and quiet and quick when everything is present.
set -eu

packages="build-essential cmake pkg-config libgtest-dev libgmock-dev
  clearsilver-dev zlib1g-dev libxml2-dev libcrypt-dev libssl-dev
  libsnmp-dev snmpd snmp
  lighttpd
  chromium chromium-driver fonts-liberation
  procps iproute2
  valgrind strace
  clang libclang-rt-14-dev"

# webadmin links a libxml2 of its own, built from Debian's source package of
# the installed libxml2 (CMakeLists.txt builds it without ICU, liblzma, zlib
# and what the programs do not call). The source is unpacked here, with the
# version it came from beside it.
xml2_source=/usr/local/src/apmanage/libxml2

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
xml2_version() { dpkg-query -W -f='${Version}' libxml2-dev 2>/dev/null || true; }
xml2_present() {
  [ -f "$xml2_source/CMakeLists.txt" ] && [ "$(cat "$xml2_source.version" 2>/dev/null)" = "$(xml2_version)" ]
}
[ -z "$missing" ] && xml2_present && exit 0

if [ "$(id -u)" != 0 ]; then
  xml2_present || missing="$missing (and libxml2's source package)"
  echo "install-deps: missing packages:$missing (run as root to install them)" >&2
  exit 1
fi
echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# The packaged snmpd and lighttpd must not start as system services here.
policy=/usr/sbin/policy-rc.d
made_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' > "$policy"; chmod 755 "$policy"; made_policy=1
fi
[ -n "$missing" ] && apt-get install -y -qq --no-install-recommends $missing >/dev/null
[ -n "$made_policy" ] && rm -f "$policy"

if ! xml2_present; then
  # Source entries beside the machine's own Debian entries, same mirrors.
  # deb822 stanzas go to a .sources file, one-line entries to a .list file:
  # apt reads each file in its own format.
  src_list=/etc/apt/sources.list.d/apmanage-deb-src.sources
  src_lines=/etc/apt/sources.list.d/apmanage-deb-src.list
  if ! apt-cache showsrc libxml2 2>/dev/null | grep -q '^Package: libxml2$'; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*\/debian(-security)?\/?(\n|$)/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done > "$src_list"
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's|^deb \(.*/debian\(-security\)\{0,1\}/\{0,1\} .*\)|deb-src \1|p' /etc/apt/sources.list > "$src_lines"
    fi
    apt-get update -qq
  fi
  version="$(xml2_version)"
  work="$(mktemp -d)"
  (cd "$work" && apt-get source -qq "libxml2=$version" >/dev/null 2>&1 || apt-get source -qq libxml2 >/dev/null 2>&1)
  rm -rf "$xml2_source"; mkdir -p "$(dirname "$xml2_source")"
  mv "$work"/libxml2-*/ "$xml2_source"
  echo "$version" > "$xml2_source.version"
  rm -rf "$work"
fi
exit 0
