# Sourced by scripts/run.sh: the maintenance part of a device root. The
# configuration and firmware tool stand-ins (links to the built programs),
# the wired ports eth0 and eth1 under the root's sysfs, a sample system log
# (kept when present) and the console as a plain file, so what webadmin
# writes to it can be read.
#
#   lay_maintenance <source dir> <build dir> <device root>

lay_maintenance() {
  mt_top=$1 mt_build=$2 mt_root=$3
  mkdir -p "$mt_root/usr/sbin" "$mt_root/var/log" "$mt_root/var/run" "$mt_root/dev" "$mt_root/tmp"
  for tool in config-file flash-validate flash-upgrade; do
    ln -sf "$mt_build/platform/devtools/$tool" "$mt_root/usr/sbin/$tool"
  done
  n=2
  for port in eth0 eth1; do
    mkdir -p "$mt_root/sys/class/net/$port"
    echo "$n" > "$mt_root/sys/class/net/$port/ifindex"
    [ -f "$mt_root/sys/class/net/$port/address" ] || printf '02:0b:6b:10:00:%02x\n' "$n" > "$mt_root/sys/class/net/$port/address"
    n=$((n + 1))
  done
  [ -f "$mt_root/var/log/messages" ] || cp "$mt_top/platform/devtools/sample-messages" "$mt_root/var/log/messages"
  [ -f "$mt_root/dev/console" ] || : > "$mt_root/dev/console"
}
