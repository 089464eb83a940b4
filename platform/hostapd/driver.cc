/*
 * Turns a parsed radio configuration and a scenario into the proc and sysfs files a wireless
 * driver would show. bring_up first clears the interfaces a radio has lost, then writes the
 * radio's config, each interface's sysfs entries and the files of its named service sets; network
 * writes what does not belong to a radio. Both number interfaces through index_of, so radios and
 * bridges share one sequence. Files go through write_whole_file, which leaves unchanged ones
 * untouched.
 */
#include <algorithm>
#include "platform/hostapd/driver.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "device/device.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

// counters_text walks this list, so a counters file has the same keys in the same order whatever
// the scenario gives.
const char* const counter_keys[] = {
    "TransmittedFragmentCount", "MulticastTransmittedFrameCount", "FailedCount", "RetryCount",
    "MultipleRetryCount", "FrameDuplicateCount", "ReceivedFragmentCount",
    "MulticastReceivedFrameCount", "TransmittedFrameCount", "WEPUndecryptableCount",
    "ACKFailureCount", "RTSFailureCount", "FCSErrorCount", "RTSSuccessCount",
};

std::string value_of(const Keys& keys, const std::string& key) {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
}

bool is_number(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A service set hides unencrypted frames when it has any security.
bool drops_unencrypted(const ServiceSet& set) {
    // A key set to "0" or to nothing counts as absent, so "wpa=0" leaves a network open.
    auto has = [&](const char* key) {
        std::string v = value_of(set.keys, key);
        return !v.empty() && v != "0";
    };
    // The primary set shows its security through several keys, a secondary one through
    // security_policy alone. With "wpa=2" a primary set gives 1; with "security_policy=0" a
    // secondary one gives 0.
    if (set.primary) return has("wpa") || has("ieee8021x") || has("wep_key0") || has("wep_key1") ||
                            has("wep_key2") || has("wep_key3");
    return has("security_policy");
}

std::string counters_text(const std::string& interface, const Scenario& scenario) {
    std::map<std::string, std::string> values;
    if (const auto* lines = Scenario::find(scenario.counters, interface)) {
        for (const std::string& entry : *lines) {
            auto eq = entry.find('=');
            // An entry without "=" is skipped, and when a key comes twice the later value wins.
            if (eq != std::string::npos) values[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    std::string text;
    for (const char* key : counter_keys) {
        auto it = values.find(key);
        // Counters the scenario leaves out read as 0.
        text += std::string(key) + "=" + (it == values.end() ? "0" : it->second) + "\n";
    }
    return text;
}

// bring_up both writes and removes the information file through this path, so the two stay in
// step.
std::string info_dir(const std::string& interface) { return device::path("/proc/net/mirv/" + interface + ".11"); }

}  // namespace

// As the kernel's files, what the driver shows changes only when its value
// does: a file already holding the text is left alone.
void write_whole_file(const std::string& path, const std::string& content) {
    // The directories are made when the file finds none (a reload finds them).
    if (device::update_file(path, content, 0644, false) != ENOENT) return;
    // The error is dropped: if the directories cannot be made, the second try fails as the first
    // did and the file is just not written.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    device::update_file(path, content, 0644, false);
}

int Driver::channel_of(const RadioConf& radio, const Scenario& scenario) {
    std::string configured = value_of(radio.keys, "channel");
    // A fixed channel counts only when the policy is not "2" and the value is a number other than
    // "0"; otherwise the radio chooses for itself, from the scenario first and then by mode.
    if (value_of(radio.keys, "channel_policy") != "2" && is_number(configured) && configured != "0") {
        return std::stoi(configured);
    }
    if (const std::string* chosen = Scenario::find(scenario.channels, radio.name); chosen && is_number(*chosen)) {
        return std::stoi(*chosen);
    }
    std::string mode = value_of(radio.keys, "hw_mode");
    if (mode == "a") return 36;
    if (mode == "turbo") return 42;
    return 6;
}

int Driver::frequency_of(int channel) {
    // Channel 14 lies off the 5 MHz grid of the other 2.4 GHz channels. Channel 6 gives 2407 + 30
    // = 2437, and channel 40 gives 5000 + 200 = 5200.
    if (channel == 14) return 2484;
    if (channel >= 1 && channel < 14) return 2407 + 5 * channel;
    return 5000 + 5 * channel;
}

// As the kernel, the driver never gives an index twice: a restarted
// stand-in keeps the indexes of the interfaces that are still there and
// numbers new ones after the highest.
unsigned Driver::index_of(const std::string& interface) {
    // Seeding waits for the first request and happens once per object. With no directory yet the
    // loop runs zero times and numbering starts at next_index_'s initial 100.
    if (!seeded_) {
        seeded_ = true;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(device::path("/sys/class/net"), ec)) {
            std::ifstream in(entry.path() / "ifindex");
            unsigned index = 0;
            if (!(in >> index)) continue;
            indexes_.emplace(entry.path().filename().string(), index);
            // Keeps next_index_ above every index found, in whatever order the directory is
            // listed: after 104 and then 101 it is 105.
            next_index_ = std::max(next_index_, index + 1);
        }
    }
    // emplace leaves an existing entry alone, so a known interface keeps its index and the counter
    // moves only for a new name. Entries stay when an interface is removed, so one that returns in
    // the same run gets its old index back.
    auto [it, added] = indexes_.emplace(interface, next_index_);
    if (added) ++next_index_;
    return it->second;
}

void Driver::write_sysfs(const std::string& interface, const Scenario& scenario) {
    std::string dir = device::path("/sys/class/net/" + interface);
    write_whole_file(dir + "/ifindex", std::to_string(index_of(interface)) + "\n");
    // An interface keeps the address it has (the interface tool may have set
    // one); a new interface gets the scenario's or one made from its index.
    const std::string* mac = Scenario::find(scenario.macs, interface);
    // The lookup also accepts a "*" entry, which would give every interface the same address;
    // count lets through only an entry for this very name. Such an address is written even over an
    // existing one.
    if (mac && scenario.macs.count(interface)) {
        write_whole_file(dir + "/address", *mac + "\n");
    } else if (!fs::exists(dir + "/address")) {
        // The low 16 bits of the index fill the last two bytes, so index 100 gives
        // 02:0b:6b:00:00:64. The leading 02 marks a locally administered address.
        unsigned n = index_of(interface);
        char text[24];
        std::snprintf(text, sizeof text, "02:0b:6b:00:%02x:%02x\n", (n >> 8) & 0xff, n & 0xff);
        write_whole_file(dir + "/address", text);
    }
}

void Driver::bring_up(const RadioConf& radio, const Scenario& scenario) {
    const std::string proc = device::path("/proc/net/ieee80211");
    std::set<std::string> now;
    for (const std::string& interface : radio.interfaces()) now.insert(interface);
    std::error_code ec;
    // On a radio's first bring-up the remembered set is empty and nothing is removed.
    for (const std::string& old : interfaces_[radio.name]) {
        if (now.count(old)) continue;
        fs::remove_all(proc + "/" + old, ec);
        fs::remove_all(device::path("/sys/class/net/" + old), ec);
        fs::remove(proc + "/" + radio.name + "/iface/" + old, ec);
        fs::remove_all(info_dir(old), ec);
    }
    interfaces_[radio.name] = now;

    int channel = channel_of(radio, scenario);
    write_whole_file(proc + "/" + radio.name + "/config",
                     "channel=" + std::to_string(channel) + "\nfreq=" + std::to_string(frequency_of(channel)) +
                         "\nhw_mode=" + value_of(radio.keys, "hw_mode") + "\n");
    // WDS links get only these sysfs files; the loop below covers service sets, which they do not
    // have.
    for (const std::string& interface : radio.interfaces()) write_sysfs(interface, scenario);
    for (const Bss& bss : radio.bsses) {
        for (const ServiceSet& set : bss.service_sets) {
            // A secondary set that was given no "vlan=" has no interface, and its empty name would
            // make the paths below name directories.
            if (set.name.empty()) continue;
            write_whole_file(proc + "/" + radio.name + "/iface/" + set.name,
                             std::string("drop_unencrypted=") + (drops_unencrypted(set) ? "1" : "0") + "\n");
            write_whole_file(proc + "/" + set.name + "/counters", counters_text(set.name, scenario));
            if (const auto* lines = Scenario::find(scenario.info, set.name)) {
                std::string text;
                for (const std::string& line : *lines) text += line + "\n";
                write_whole_file(info_dir(set.name) + "/info", text);
            }
            if (const auto* stations = Scenario::find(scenario.sta_files, set.name)) {
                for (const auto& [mac, lines] : *stations) {
                    // The station's address becomes a file name, so it must be a single path
                    // component.
                    if (mac.find('/') != std::string::npos || mac == "." || mac == "..") continue;
                    std::string text;
                    for (const std::string& line : lines) text += line + "\n";
                    write_whole_file(proc + "/" + set.name + "/sta/" + mac, text);
                }
            }
        }
    }
}

void Driver::network(const Scenario& scenario) {
    std::string arp = "IP address       HW type     Flags       HW address            Mask     Device\n";
    for (const Scenario::ArpEntry& entry : scenario.arp) {
        char line[160];
        std::snprintf(line, sizeof line, "%-16s 0x1         0x2         %-21s *        %s\n", entry.ip.c_str(),
                      entry.mac.c_str(), entry.device.c_str());
        arp += line;
    }
    write_whole_file(device::path("/proc/net/arp"), arp);
    // Scenario names become path components here, so a name such as "../x" is passed over instead
    // of landing outside its directory.
    auto plain = [](const std::string& name) {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    };
    for (const auto& [interface, values] : scenario.ifstats) {
        if (!plain(interface)) continue;
        for (const std::string& entry : values) {
            auto eq = entry.find('=');
            if (eq == std::string::npos || !plain(entry.substr(0, eq))) continue;
            write_whole_file(device::path("/sys/class/net/" + interface + "/statistics/" + entry.substr(0, eq)),
                             entry.substr(eq + 1) + "\n");
        }
    }
    std::error_code ec;
    for (const auto& [bridge, ports] : scenario.bridges) {
        if (!plain(bridge)) continue;
        // Gives the bridge its index and address in the same way as a radio interface.
        write_sysfs(bridge, scenario);
        const std::string dir = device::path("/sys/class/net/" + bridge);
        fs::create_directories(dir + "/bridge", ec);
        // The port directory is rebuilt from nothing, so a port that has left the scenario's list
        // does not linger.
        fs::remove_all(dir + "/brif", ec);
        fs::create_directories(dir + "/brif", ec);
        for (const std::string& port : ports) {
            if (plain(port)) write_whole_file(dir + "/brif/" + port, "");
        }
    }
}

}  // namespace standin
