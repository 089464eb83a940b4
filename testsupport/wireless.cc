#include "testsupport/wireless.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "device/device.h"
#include "testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A file that cannot be opened gives no lines, so a log not yet written reads as empty.
std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Creating a symlink fails when the path exists, so an older one is removed first and a root can
// be installed twice. The error code keeps a failed removal from throwing; a failure to create the
// link still throws.
void link_to(const std::string& target, const std::string& link) {
    make_dirs(fs::path(link).parent_path().string());
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(target, link);
}

}  // namespace

std::string sample_scenario() {
    return read_file(source_dir() + "/platform/hostapd/sample.scenario");
}

void install_wireless_standins(const std::string& root, const std::optional<std::string>& scenario) {
    const std::string built = binary_dir() + "/platform/hostapd/";
    link_to(built + "hostapd", root + "/usr/sbin/hostapd");
    for (const char* tool : {"/sbin/ifconfig", "/etc/init.d/atheros-drv", "/etc/init.d/kx-config-ixdpg425"}) {
        link_to(built + "device_tool", root + tool);
    }
    link_to(binary_dir() + "/platform/tftp/tftp", root + "/usr/bin/tftp");
    write_file(root + "/etc/reg_domains.conf", read_file(source_dir() + "/dot11prov/data/reg_domains.conf"));
    // Only an absent scenario falls back to the sample; an empty string is written as an empty
    // file.
    write_file(root + "/etc/hostapd.scenario", scenario ? *scenario : sample_scenario());
    for (const char* dir : {"/tmp", "/var/log", "/proc/net/ieee80211", "/sys/class/net", "/srv/tftp"}) make_dirs(root + dir);
}

void install_maintenance_standins(const std::string& root) {
    for (const char* tool : {"config-file", "flash-validate", "flash-upgrade"}) {
        link_to(binary_dir() + "/platform/devtools/" + tool, root + "/usr/sbin/" + tool);
    }
    // config-file checks a configuration with the unit's daemon and plug-ins.
    link_to(binary_dir() + "/platform/pavo/pavo", root + "/usr/sbin/pavo");
    write_file(root + "/etc/pavo/pavo.conf", "plugin " + binary_dir() + "/platform/baseprov/baseprov.so\nplugin " +
                                                 binary_dir() + "/dot11prov/dot11prov.so\n");
    // Unlike the other files here, a factory default already in the root is kept, so a test can
    // put its own there beforehand.
    if (!file_exists(root + "/etc/pavo/factory-default.xml"))
        write_file(root + "/etc/pavo/factory-default.xml", read_file(source_dir() + "/platform/baseprov/factory-default.xml"));
    // One number serves both files of a port: eth0 gets index 2 and an address ending in 02, eth1
    // gets 3 and 03. It is raised only after the address has been formatted.
    int index = 2;
    for (const char* port : {"eth0", "eth1"}) {
        char mac[24];
        std::snprintf(mac, sizeof mac, "02:0b:6b:10:00:%02x\n", index);
        write_file(root + "/sys/class/net/" + port + "/ifindex", std::to_string(index++) + "\n");
        write_file(root + "/sys/class/net/" + port + "/address", mac);
    }
    write_file(root + "/var/log/messages", read_file(source_dir() + "/platform/devtools/sample-messages"));
    write_file(root + "/dev/console", "");
    for (const char* dir : {"/tmp", "/var/run"}) make_dirs(root + dir);
}

// Any failure, from creating the socket to the time-out, gives nothing, whereas an empty datagram
// gives an empty string.
std::optional<std::string> hostapd_command(const std::string& name, const std::string& command, int timeout_ms) {
    static int counter = 0;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    auto address_of = [](const std::string& text) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string qualified = device::abstract_socket_name(text);
        // The first byte of sun_path stays zero, which marks an abstract name. The full structure
        // size is passed as the length, so the zeros after the name belong to it too, and both
        // ends must use the same length to meet.
        std::memcpy(address.sun_path + 1, qualified.data(), std::min(qualified.size(), sizeof address.sun_path - 2));
        return address;
    };
    // The client needs a name of its own for the reply to be sent to. Process id and counter keep
    // it distinct between test processes and between calls.
    sockaddr_un self = address_of("hostapd-" + name + "-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    sockaddr_un server = address_of("hostapd-" + name);
    std::optional<std::string> reply;
    if (bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 &&
        send(fd, command.data(), command.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(command.size())) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) == 1) {
            char buffer[8192];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n >= 0) reply = std::string(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

std::vector<std::string> hostapd_log(const std::string& root) {
    return lines_of(root + "/var/log/hostapd.commands");
}

// Splits at the first two tabs only, so later tabs stay in the command. In "12\twlan0\tPING" they
// are at 2 and 8: five characters from 3 are the name, and the command starts at 9. Lines with
// fewer than two tabs are skipped.
std::vector<std::string> hostapd_commands(const std::string& root, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : hostapd_log(root)) {
        auto first = line.find('\t');
        auto second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        if (line.compare(first + 1, second - first - 1, name) == 0) out.push_back(line.substr(second + 1));
    }
    return out;
}

std::vector<std::string> device_tool_calls(const std::string& root) {
    return lines_of(root + "/var/log/device-tools.log");
}

// The exe link in /proc names the real file, not the link under the root, hence the canonical path
// of the built program; canonical() throws if that is not there. The root is compared up to its
// closing zero byte, so /tmp/a does not match /tmp/ab.
int hostapd_pid(const std::string& root) {
    const std::string program = std::filesystem::canonical(binary_dir() + "/platform/hostapd/hostapd");
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        // A process that has ended meanwhile, or whose link may not be read, sets the error code
        // and is passed over.
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) != program || ec) continue;
        std::string environ = read_file(entry.path() / "environ");
        if (("\0" + environ + '\0').find(std::string("\0DEVICE_ROOT=", 13) + root + '\0') == std::string::npos) continue;
        return std::stoi(name);
    }
    return -1;
}

}  // namespace testsupport
