// Rules that join several properties, checked on the whole configuration a
// write would commit: a write that makes a primary service set's security
// unusable, a WEP key that does not fit its configured length, a static
// channel outside its radio's band, a WDS link, rate set or transmit queue
// of a radio that does not exist, or a known AP that is no MAC address (or one already known in
// another case) is refused before anything changes. Problems the configuration had before the write
// do not refuse it, so an old configuration never locks the administrator out.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dot11prov/checks.h"
#include "dot11prov/hostapd_conf.h"
#include "dot11prov/plugin.h"

namespace dot11 {

namespace {

struct KeySize {
    const char* bits;
    size_t ascii;
    size_t hex;
};

const KeySize key_sizes[] = {{"40", 5, 10}, {"104", 13, 26}, {"128", 16, 32}};

bool fits(const std::string& key, const char* bits, bool ascii) {
    auto printable = [](unsigned char c) { return c >= 32 && c <= 126; };
    auto hex = [](unsigned char c) { return std::isxdigit(c) != 0; };
    for (const KeySize& size : key_sizes) {
        if (bits && std::string_view(bits) != size.bits) continue;
        if (ascii && key.size() == size.ascii && std::all_of(key.begin(), key.end(), printable)) return true;
        if (!ascii && key.size() == size.hex && std::all_of(key.begin(), key.end(), hex)) return true;
    }
    return false;
}

void check_keys(Object owner, const char* kind, std::initializer_list<const char*> keys, std::vector<std::string>* out) {
    const char* bits = owner.get("wep-key-length");
    bool ascii = owner.is("wep-key-ascii", "yes");
    for (const char* property : keys) {
        std::string key = owner.str(property);
        if (key.empty() || fits(key, bits, ascii)) continue;
        out->push_back(std::string(kind) + " " + owner.name_str() + ": " + property + " is not a " +
                       (bits ? std::string(bits) + "-bit " : std::string("WEP ")) + "key in " +
                       (ascii ? "ASCII" : "hexadecimal"));
    }
}

// With a regulatory file, the country must be listed in it (else hostapd
// cannot start) and every static channel must be one the country allows.
void check_regulatory(const Model& model, std::vector<std::string>* out) {
    if (!regulatory_file_present()) return;
    const char* country = model.singleton("system").get("country");
    if (!country) return;
    if (!country_has_regulatory_entry(country)) {
        out->push_back("system: country " + std::string(country) + " has no entry in the regulatory file");
        return;
    }
    for (Object radio : model.all("radio")) {
        if (radio.filled("static-channel") && !static_channel_allowed_in(radio.str("static-channel"), country))
            out->push_back("radio " + radio.name_str() + ": static-channel " + radio.str("static-channel") +
                           " is not allowed in country " + country);
    }
}

// hostapd runs a radio on its static channel only when the channel lies in
// the band of the radio's mode: 2.4 GHz channels are 1 to 14, 5 GHz ones
// above (which of them a country allows is the regulatory check's).
void check_channel_bands(const Model& model, std::vector<std::string>* out) {
    for (Object radio : model.all("radio")) {
        long channel = 0;
        if (radio.is("channel-policy", "best") || !radio.filled("mode") || !is_int(radio.str("static-channel"), &channel)) {
            continue;
        }
        const std::string mode = radio.str("mode");
        const bool five_ghz = mode == "a" || mode == "turbo-a" || mode == "dynamic-turbo-a";
        if (five_ghz ? channel > 14 : channel >= 1 && channel <= 14) continue;
        out->push_back("radio " + radio.name_str() + ": static-channel " + radio.str("static-channel") +
                       " is not a channel of mode " + mode);
    }
}

// A WDS link is written into its radio's file: a radio it names must exist.
void check_wds_radios(const Model& model, std::vector<std::string>* out) {
    for (Object link : model.all("wds")) {
        if (link.filled("radio") && !model.get("radio", link.get("radio"))) {
            out->push_back("wds " + link.name_str() + ": radio " + link.str("radio") + " does not exist");
        }
    }
}

// Rate sets and transmit queues are groups named after their radio: only
// the unit's radios have them.
void check_radio_groups(const Model& model, std::vector<std::string>* out) {
    for (const char* cls : {"basic-rate", "supported-rate", "tx-queue", "wme-queue"}) {
        std::vector<std::string> named;
        for (Object member : model.all(cls)) {
            const std::string group = member.name_str();
            if (model.get("radio", group.c_str()) || std::find(named.begin(), named.end(), group) != named.end()) continue;
            named.push_back(group);
            out->push_back(std::string(cls) + " " + group + ": radio " + group + " does not exist");
        }
    }
}

// A known AP is named by its MAC address, one entry per address whatever
// the case of its hexadecimal digits.
void check_known_ap_names(const Model& model, std::vector<std::string>* out) {
    std::vector<std::pair<std::string, std::string>> seen;   // lower-case address, name
    for (Object entry : model.all("known-ap-config")) {
        const std::string name = entry.name_str();
        if (!is_mac(name)) {
            out->push_back("known-ap-config " + name + ": the name is not a MAC address");
            continue;
        }
        std::string address = name;
        for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == address; });
        if (same != seen.end()) {
            out->push_back("known-ap-config " + name + ": the same MAC address as " + same->second);
            continue;
        }
        seen.emplace_back(address, name);
    }
}

std::vector<std::string> problems(const Model& model) {
    std::vector<std::string> out;
    check_regulatory(model, &out);
    // hostapd's file names radios and BSSes as letters, digits, "-" and "_".
    for (const char* cls : {"radio", "bss"}) {
        for (Object object : model.all(cls)) {
            if (!is_file_name(object.name_str())) out.push_back(std::string(cls) + " " + object.name_str() + ": the name is not usable by hostapd");
        }
    }
    for (Object bss : model.all("bss")) {
        if (!bss.is("status", "up")) continue;
        Object set = model.get("service-set", bss.str("beacon-interface").c_str());
        if (!set || !set.is("bss", bss.name_str())) continue;
        int policy = sec_policy(set.get("security"));
        if (policy == 5) {
            out.push_back("service-set " + set.name_str() + " has unknown security mode " + set.str("security"));
        }
        if (policy == 3 && !bss.is("wpa-allowed", "on") && !bss.is("wpa2-allowed", "on")) {
            out.push_back("service-set " + set.name_str() + " uses wpa-personal, but bss " + bss.name_str() +
                          " allows no WPA version");
        }
    }
    for (Object set : model.all("service-set")) {
        if (set.is("security", "static-wep")) check_keys(set, "service-set", {"wep-key-1", "wep-key-2", "wep-key-3", "wep-key-4"}, &out);
    }
    for (Object link : model.all("wds")) {
        if (link.is("wds-security-policy", "static-wep")) check_keys(link, "wds", {"wep-key"}, &out);
    }
    // The unit's radios are those of its factory default; none may go.
    if (pavo_instances_t* factory_set = pavo_config_get_factory_default()) {
        PavoModel factory(factory_set);
        for (Object radio : factory.all("radio")) {
            if (!model.get("radio", radio.name_str().c_str())) out.push_back("radio " + radio.name_str() + " of the unit is missing");
        }
    }
    // A file within the device is a plain name under /tmp.
    Object list = model.singleton("known-ap-list");
    if (list && list.str("config-server").rfind("file://", 0) == 0 && list.filled("config-file") &&
        !transfer_file_is_valid(list.str("config-file"), false)) {
        out.push_back("known-ap-list: config-file of a file:// transfer is not /tmp/ and a plain file name");
    }
    check_channel_bands(model, &out);
    check_wds_radios(model, &out);
    check_radio_groups(model, &out);
    check_known_ap_names(model, &out);
    return out;
}

}  // namespace

const char* dot11_config_check(pavo_instances_t* configuration) {
    static std::string refused;
    std::vector<std::string> now = problems(PavoModel(configuration));
    if (now.empty()) return nullptr;
    pavo_instances_t* running = pavo_config_get_running();
    std::vector<std::string> before = running ? problems(PavoModel(running)) : std::vector<std::string>{};
    for (const std::string& problem : now) {
        if (std::find(before.begin(), before.end(), problem) == before.end()) {
            refused = problem;
            return refused.c_str();
        }
    }
    return nullptr;
}

}  // namespace dot11
