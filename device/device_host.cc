// Interface facts on a development machine: the device root holds a sysfs
// tree (<root>/sys/class/net/<if>/address and ifindex) that the stand-in of
// the wireless driver keeps, so nothing here touches the host's interfaces.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "device/device.h"

namespace device {
namespace {

std::optional<std::string> read_first_line(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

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

std::optional<std::string> interface_mac(std::string_view ifname) {
    if (!plain_interface_name(ifname)) return std::nullopt;
    auto mac = read_first_line(sysfs_dir(ifname) + "/address");
    if (!mac) return std::nullopt;
    for (char& c : *mac) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return mac;
}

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

std::optional<std::string> interface_name(unsigned index) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path("/sys/class/net"), ec)) {
        std::string name = entry.path().filename().string();
        if (interface_index(name) == index) return name;
    }
    return std::nullopt;
}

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

}  // namespace device
