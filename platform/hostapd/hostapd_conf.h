// The parts of a hostapd configuration file that the stand-in acts on: the
// radio's own keys, its WDS links, and its BSS sections with the service
// sets each one carries.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

using Keys = std::map<std::string, std::string>;

struct ServiceSet {
    std::string name;   // the BSS interface for the primary set, "vlan=" for the others
    std::string ssid;
    bool primary = true;
    Keys keys;
};

struct Bss {
    std::string interface;
    Keys keys;
    std::vector<ServiceSet> service_sets;
};

struct Wds {
    std::string name;
    Keys keys;
};

struct RadioConf {
    std::string file;   // device path the file was read from
    std::string name;   // the first "interface=", else the file name's last suffix
    Keys keys;
    std::vector<Wds> wds;
    std::vector<Bss> bsses;

    // Every network interface the radio brings up: itself, its BSSes, their
    // secondary service sets and its WDS links, without repeats.
    std::vector<std::string> interfaces() const;
    // Every name whose control socket the radio answers on.
    std::vector<std::string> control_names() const;
    const ServiceSet* service_set(const std::string& name) const;
};

// Parses the text of one file. Comments ("#") and empty lines are skipped;
// any other line without "=" is an error, reported in *error.
std::optional<RadioConf> parse_radio_conf(const std::string& file, const std::string& text,
                                          std::string* error);

}  // namespace standin
