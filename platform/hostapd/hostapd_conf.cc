/*
 * Parses a configuration line by line in one pass, where the section opened last decides which
 * object receives a key. Sections are never closed: the next "wds=", "interface=" or "bss=" line
 * just replaces the current one. The name lists are worked out from the resulting tree on each
 * call, with repeats dropped.
 */
#include "platform/hostapd/hostapd_conf.h"

#include <algorithm>
#include <sstream>

namespace standin {

namespace {

// Keeps the order of first appearance. The empty name of a secondary set without "vlan=" is left
// out.
void add_unique(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

}  // namespace

std::vector<std::string> RadioConf::control_names() const {
    std::vector<std::string> names;
    add_unique(names, name);
    for (const Bss& bss : bsses) {
        add_unique(names, bss.interface);
        for (const ServiceSet& set : bss.service_sets) add_unique(names, set.name);
    }
    return names;
}

std::vector<std::string> RadioConf::interfaces() const {
    std::vector<std::string> names = control_names();
    for (const Wds& link : wds) add_unique(names, link.name);
    return names;
}

// The pointer leads into this object, so it is good only while the object and its vectors stay
// unchanged. The first match wins.
const ServiceSet* RadioConf::service_set(const std::string& wanted) const {
    for (const Bss& bss : bsses) {
        for (const ServiceSet& set : bss.service_sets) {
            if (set.name == wanted) return &set;
        }
    }
    return nullptr;
}

std::optional<RadioConf> parse_radio_conf(const std::string& file, const std::string& text,
                                          std::string* error) {
    RadioConf radio;
    radio.file = file;
    enum class Section { Radio, Wds, Bss } section = Section::Radio;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before comments and empty lines are skipped, so an error gives the line's true
        // place in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = file + ":" + std::to_string(number) + ": invalid line '" + line + "'";
            return std::nullopt;
        }
        // Only the first "=" splits the line: "ssid=a=b" has the value "a=b". The value may also
        // be empty.
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (key == "interface" || key == "bss") {
            radio.bsses.push_back(Bss{value, {}, {}});
            section = Section::Bss;
            continue;
        }
        if (key == "wds") {
            radio.wds.push_back(Wds{value, {}});
            section = Section::Wds;
            continue;
        }
        switch (section) {
        case Section::Radio:
            radio.keys[key] = value;
            break;
        case Section::Wds:
            radio.wds.back().keys[key] = value;
            break;
        case Section::Bss: {
            Bss& bss = radio.bsses.back();
            if (key == "ssid") {
                bss.service_sets.push_back(ServiceSet{bss.interface, value, true, {}});
            } else if (key == "multi_ssid") {
                // The name stays empty until a "vlan=" line follows. After a primary set, "vlan"
                // is stored as an ordinary key.
                bss.service_sets.push_back(ServiceSet{"", value, false, {}});
            } else if (key == "vlan" && !bss.service_sets.empty() && !bss.service_sets.back().primary) {
                bss.service_sets.back().name = value;
            } else if (!bss.service_sets.empty()) {
                // Keys after an "ssid" or "multi_ssid" line belong to that set; those before the
                // first one belong to the BSS.
                bss.service_sets.back().keys[key] = value;
            } else {
                bss.keys[key] = value;
            }
            break;
        }
        }
    }
    if (!radio.bsses.empty()) {
        radio.name = radio.bsses.front().interface;
    } else {
        // A dot counts only after the last slash: "/tmp/hostapd.conf.wlan1" gives "wlan1", while
        // "/etc/conf.d/radio" gives "radio".
        auto dot = file.rfind('.');
        auto slash = file.rfind('/');
        radio.name = file.substr(dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                     ? (slash == std::string::npos ? 0 : slash + 1)
                                     : dot + 1);
    }
    return radio;
}

}  // namespace standin
