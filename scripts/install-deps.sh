#!/bin/sh
# Installs the Debian packages the project builds, tests and runs with.
# Idempotent, and quiet and quick when everything is present.
set -eu

packages="build-essential cmake pkg-config libgtest-dev libgmock-dev
  clearsilver-dev zlib1g-dev libxml2-dev libicu-dev liblzma-dev libcrypt-dev
  libsnmp-dev snmpd snmp
  lighttpd
  chromium chromium-driver fonts-liberation
  procps iproute2
  valgrind strace
  clang libclang-rt-14-dev"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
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
apt-get install -y -qq --no-install-recommends $missing >/dev/null
[ -n "$made_policy" ] && rm -f "$policy"
exit 0
