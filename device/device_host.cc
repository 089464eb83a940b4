// Interface facts on a development machine: the device root holds a sysfs
// tree (<root>/sys/class/net/<if>/address and ifindex) that the stand-in of
// the wireless driver keeps, so nothing here touches the host's interfaces.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "device/device.h"

#include <linux/wireless.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "device/wireless_driver.h"

namespace device {
namespace {

// Gives nullopt when the file can't be opened or is empty, but an empty string when its first line
// is blank, so callers that need a value test for both. Trailing white space goes, so "7\n" or "7
// \r\n" both come back as "7".
std::optional<std::string> read_first_line(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// The name becomes one component of a path below the device root, so a slash must not get through.
// A dot is allowed for names like eth0.100, which is why "." and ".." need their own refusal.
// Fifteen characters is the kernel's limit for an interface name without its closing NUL.
bool plain_interface_name(std::string_view name) {
    if (name.empty() || name.size() > 15) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    }
    return name != "." && name != "..";
}

std::string sysfs_dir(std::string_view ifname) {
    return path("/sys/class/net/" + std::string(ifname));
}

}  // namespace

bool request_reboot() {
    const std::string record = path("/var/run/reboot-requested");
    std::error_code ignored;
    // An error here needs no handling of its own: without the directory the fopen below fails and
    // the caller gets false.
    std::filesystem::create_directories(std::filesystem::path(record).parent_path(), ignored);
    FILE* f = std::fopen(record.c_str(), "a");
    if (!f) return false;
    std::fprintf(f, "reboot requested at %ld\n", static_cast<long>(std::time(nullptr)));
    // The line is buffered, so a write error such as a full disk may show only when fclose flushes
    // it. That is why its result is the answer.
    return std::fclose(f) == 0;
}

std::optional<std::string> interface_mac(std::string_view ifname) {
    if (!plain_interface_name(ifname)) return std::nullopt;
    auto mac = read_first_line(sysfs_dir(ifname) + "/address");
    if (!mac) return std::nullopt;
    for (char& c : *mac) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return mac;
}

// The counter name ends up in the path as well and so passes the same check as the interface name.
// The value stays text, which keeps a 64-bit counter whole whatever the caller's integer size.
std::optional<std::string> interface_counter(std::string_view ifname, std::string_view counter) {
    if (!plain_interface_name(ifname) || !plain_interface_name(counter)) return std::nullopt;
    auto text = read_first_line(sysfs_dir(ifname) + "/statistics/" + std::string(counter));
    if (!text || text->empty()) return std::nullopt;
    for (char c : *text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return text;
}

std::optional<unsigned> interface_index(std::string_view ifname) {
    if (!plain_interface_name(ifname)) return std::nullopt;
    auto text = read_first_line(sysfs_dir(ifname) + "/ifindex");
    if (!text || text->empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : *text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Finds the name by reading the ifindex of each directory entry. An entry without a readable index
// yields nullopt, which equals no number, so it is passed over. A missing net directory sets ec
// instead of throwing and leaves nothing to walk.
std::optional<std::string> interface_name(unsigned index) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path("/sys/class/net"), ec)) {
        std::string name = entry.path().filename().string();
        if (interface_index(name) == index) return name;
    }
    return std::nullopt;
}

// Both ends of a socket must derive the name under the same root to meet. Under "/" it stays as
// given; otherwise the tag adds 12 characters, "dev", eight hex digits and a colon.
std::string abstract_socket_name(std::string_view name) {
    const std::string r = root();
    if (r == "/") return std::string(name);
    // FNV-1a of the root keeps the qualified name short and stable.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : r) hash = (hash ^ c) * 16777619u;
    char tag[24];
    std::snprintf(tag, sizeof tag, "dev%08x:", hash);
    return tag + std::string(name);
}

// Driver requests go to the stand-in of the driver as one datagram each.
int driver_request(unsigned request, struct iwreq* block, bool data) {
    if (!block) {
        errno = EINVAL;
        return -1;
    }
    // Taken before the reply overwrites the block, since it also bounds the copy back. The length
    // field has 16 bits, so the 65536 bytes of data room in the reply buffer hold any length a
    // caller can ask for.
    const size_t data_length = data && block->u.data.pointer ? block->u.data.length : 0;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fd;
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    sockaddr_un server{};
    server.sun_family = AF_UNIX;
    const std::string name = abstract_socket_name(driver_socket_name);
    // The zero byte left at sun_path[0] marks an abstract name. connect passes the whole
    // structure, so the zero bytes after the name count as part of it, and the server must bind
    // with the same full length.
    std::memcpy(server.sun_path + 1, name.data(), std::min(name.size(), sizeof server.sun_path - 2));
    // An address length of just the family binds an unused abstract name.
    if (bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        // Set after close, which could change errno. Whatever bind or connect reported, the caller
        // sees a missing device.
        errno = ENODEV;
        return -1;
    }
    DriverRequestHeader header{request, static_cast<uint32_t>(data_length)};
    std::vector<char> message(sizeof header + sizeof *block + data_length);
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + sizeof header, block, sizeof *block);
    if (data_length) std::memcpy(message.data() + sizeof header + sizeof *block, block->u.data.pointer, data_length);
    std::vector<char> reply(sizeof(DriverReplyHeader) + sizeof *block + 65536);
    pollfd p{fd, POLLIN, 0};
    ssize_t n = -1;
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size()) &&
        poll(&p, 1, 2000) == 1) {
        n = recv(fd, reply.data(), reply.size(), 0);
    }
    close(fd);
    DriverReplyHeader answer{};
    // A failed send, two seconds without an answer and a reply too short for header and block all
    // end here. The cast keeps the comparison signed; unsigned, the -1 would pass as a huge
    // length.
    if (n < static_cast<ssize_t>(sizeof answer + sizeof *block)) {
        errno = ETIMEDOUT;
        return -1;
    }
    std::memcpy(&answer, reply.data(), sizeof answer);
    // The block in the reply replaces the caller's, pointer included, so the caller's own pointer
    // is kept and put back before data is copied through it.
    void* pointer = block->u.data.pointer;
    std::memcpy(block, reply.data() + sizeof answer, sizeof *block);
    if (data) {
        block->u.data.pointer = pointer;
        // The smallest of what the reply claims, what the caller has room for and what arrived.
        // With room for 124 bytes, a claim of 200 and 124 received, 124 are copied.
        size_t back = std::min<size_t>({answer.data_length, data_length,
                                        static_cast<size_t>(n) - sizeof answer - sizeof *block});
        if (back) std::memcpy(pointer, reply.data() + sizeof answer + sizeof *block, back);
    }
    // Checked last, so the caller's block and data are updated even when the driver reports a
    // failure.
    if (answer.result < 0) {
        errno = answer.error ? answer.error : EIO;
        return -1;
    }
    return 0;
}

}  // namespace device
