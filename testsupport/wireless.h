// Device roots for tests of the wireless part: the hostapd stand-in, the
// device tool stand-ins, the regulatory domain file and a scenario, and a
// small client of the stand-in's control sockets.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Installs into <root>: /usr/sbin/hostapd, /sbin/ifconfig,
// /etc/init.d/atheros-drv, /etc/init.d/kx-config-ixdpg425, /usr/bin/tftp
// (links to the built stand-ins), /etc/reg_domains.conf and
// /etc/hostapd.scenario (the sample scenario unless one is given), and the
// directories the device has.
void install_wireless_standins(const std::string& root, const std::optional<std::string>& scenario = {});

// Installs into <root> what scripts/maintenance-root.sh lays: the
// configuration and firmware tools under /usr/sbin (links to the built
// stand-ins), eth0 and eth1 under the root's sysfs, the sample
// /var/log/messages and /dev/console as an empty plain file; and what
// config-file's check needs of scripts/run.sh: the daemon as /usr/sbin/pavo,
// /etc/pavo/pavo.conf naming the base plug-in and dot11prov, and the
// project's factory default unless the root has one.
void install_maintenance_standins(const std::string& root);

// The sample scenario that `make run` uses too.
std::string sample_scenario();

// One command to "hostapd-<name>" of the stand-in serving the device root
// named by $DEVICE_ROOT; the reply, or nothing after the time-out.
std::optional<std::string> hostapd_command(const std::string& name, const std::string& command,
                                           int timeout_ms = 2000);

// Lines of the stand-in's command log: "<time>\t<socket>\t<command>".
std::vector<std::string> hostapd_log(const std::string& root);
// Commands of the log received on one socket name ("wlan0", "all"), in order.
std::vector<std::string> hostapd_commands(const std::string& root, const std::string& name);
// The hostapd stand-in serving the device root (its program, that
// DEVICE_ROOT), or -1.
int hostapd_pid(const std::string& root);

// Lines of the device tools' log: words separated by tabs.
std::vector<std::string> device_tool_calls(const std::string& root);

}  // namespace testsupport
