// Interface facts on the device: asked of the running kernel.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "device/device.h"

namespace device {

// True means only that process 1 could be sent the signal, not that the reboot has begun.
bool request_reboot() { return kill(1, SIGTERM) == 0; }

std::optional<std::string> interface_mac(std::string_view ifname) {
    // A name shorter than IFNAMSIZ leaves at least one zero byte of the cleared request behind it,
    // which ends the string for the kernel.
    if (ifname.empty() || ifname.size() >= IFNAMSIZ) return std::nullopt;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct ifreq request {};
    std::memcpy(request.ifr_name, ifname.data(), ifname.size());
    int rc = ioctl(fd, SIOCGIFHWADDR, &request);
    close(fd);
    if (rc != 0) return std::nullopt;
    // sa_data is plain char, which may be signed: without the cast a byte such as 0xab could print
    // as ffffffab. Six pairs, five colons and the NUL fill the 18 bytes of text exactly.
    const auto* b = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    return std::string(text);
}

std::optional<std::string> interface_counter(std::string_view ifname, std::string_view counter) {
    // Both names go into a sysfs path, so slashes and the two dot names are refused before it is
    // built.
    if (ifname.empty() || ifname.size() >= IFNAMSIZ || ifname.find('/') != std::string_view::npos ||
        counter.empty() || counter.find('/') != std::string_view::npos || ifname == "." || ifname == "..")
        return std::nullopt;
    std::string file = "/sys/class/net/" + std::string(ifname) + "/statistics/" + std::string(counter);
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return std::nullopt;
    // Room for the 20 digits of the largest 64-bit counter with its newline and NUL.
    char line[32] = {};
    bool ok = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!ok) return std::nullopt;
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<unsigned> interface_index(std::string_view ifname) {
    // The view need not end in a NUL, which if_nametoindex requires. Its 0 means failure and is no
    // interface's index.
    std::string name(ifname);
    unsigned index = if_nametoindex(name.c_str());
    if (index == 0) return std::nullopt;
    return index;
}

std::optional<std::string> interface_name(unsigned index) {
    char name[IF_NAMESIZE];
    if (!if_indextoname(index, name)) return std::nullopt;
    return std::string(name);
}

std::string abstract_socket_name(std::string_view name) {
    return std::string(name);
}

// The kernel reaches the data through the pointer in the block itself, so the flag that makes the
// development build carry it along has no use here. The socket is only a handle for the ioctl.
int driver_request(unsigned request, struct iwreq* block, bool) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fd;
    int rc = ioctl(fd, request, block);
    // Saved across close, which could overwrite the reason the ioctl failed.
    int error = errno;
    close(fd);
    errno = error;
    return rc < 0 ? -1 : 0;
}

}  // namespace device
