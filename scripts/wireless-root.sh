# Sourced by scripts/run.sh and the benchmarks: the wireless part of a device
# root. The hostapd stand-in and the device tools dot11prov runs (links to
# the built programs), the regulatory domains, the stand-in's scenario (kept
# when present, so it can be edited between runs) and the directories the
# driver stand-in fills; the TFTP client stand-in, and cp and mv, which the
# device has as /bin tools; the kernel's PCI listing of a dual-radio unit
# (two Atheros devices), which picks apmib's OID set.
#
#   lay_wireless <source dir> <build dir> <device root>

lay_wireless() {
  wl_top=$1 wl_build=$2 wl_root=$3
  mkdir -p "$wl_root/usr/sbin" "$wl_root/usr/bin" "$wl_root/bin" "$wl_root/srv/tftp" "$wl_root/sbin" "$wl_root/etc/init.d" "$wl_root/var/log" "$wl_root/tmp" \
           "$wl_root/proc/net/ieee80211" "$wl_root/sys/class/net"
  ln -sf "$wl_build/platform/hostapd/hostapd" "$wl_root/usr/sbin/hostapd"
  for tool in sbin/ifconfig etc/init.d/atheros-drv etc/init.d/kx-config-ixdpg425; do
    ln -sf "$wl_build/platform/hostapd/device_tool" "$wl_root/$tool"
  done
  ln -sf "$wl_build/platform/tftp/tftp" "$wl_root/usr/bin/tftp"
  for tool in cp mv; do ln -sf "$(command -v $tool)" "$wl_root/bin/$tool"; done
  cp "$wl_top/dot11prov/data/reg_domains.conf" "$wl_root/etc/reg_domains.conf"
  lay_pci_listing "$wl_root/proc/pci"
  [ -f "$wl_root/etc/hostapd.scenario" ] || cp "$wl_top/platform/hostapd/sample.scenario" "$wl_root/etc/hostapd.scenario"
}

lay_pci_listing() {
  cat > "$1" <<'PCI'
PCI devices found:
  Bus  0, device   0, function  0:
    Host bridge: PCI device 8086:8500 (Intel Corp.) (rev 1).
  Bus  0, device  10, function  0:
    Ethernet controller: PCI device 168c:0013 (Atheros Communications, Inc.) (rev 1).
      IRQ 28.
      Master Capable.  Latency=128.
      Non-prefetchable 32 bit memory at 0x48000000 [0x4800ffff].
  Bus  0, device  11, function  0:
    Ethernet controller: PCI device 168c:0013 (Atheros Communications, Inc.) (rev 1).
      IRQ 27.
      Master Capable.  Latency=128.
      Non-prefetchable 32 bit memory at 0x48010000 [0x4801ffff].
PCI
}
