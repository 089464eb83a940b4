// Detected, known and unknown APs: refresh-only lists rebuilt from the AP
// table of every radio with AP detection on, and the stored list of known
// APs (named by MAC address) whose read-only values show what the radios
// hear of each. Known-AP names compare without regard to case.
#include <map>

#include "dot11prov/diag.h"
#include "dot11prov/plugin.h"
#include "dot11prov/status_records.h"

namespace dot11 {

namespace {

constexpr size_t detected_room = 1024;
constexpr size_t known_room = 1048;

// Radios in use, named, with AP detection on, in iteration order.
std::vector<std::string> detecting_radios(pavo_instances_t* set) {
    std::vector<std::string> radios;
    PavoModel model(set);
    for (Object radio : model.all("radio")) {
        if (radio.in_use() && !radio.name_str().empty() && radio.is("ap-detection", "on")) radios.push_back(radio.name_str());
    }
    return radios;
}

// False covers both a failed creation and a refused add; the property values are set before the
// instance joins the set.
bool add_values(pavo_instances_t* set, const char* class_name, const PropertyValues& values) {
    pavo_instance_t* instance = pavo_instance_new(pavo_classes_get(class_name), nullptr);
    if (!instance) {
        eprintf("%s: failed to create new instance for class %s\n", "add_instance", class_name);
        return false;
    }
    for (const auto& [property, value] : values) pavo_instance_set_value(instance, property.c_str(), value.c_str());
    return pavo_instances_add(set, instance) == 0;
}

// The walk of one radio's AP table; `handle` sees each record.
void walk_radio(const char* tag, const std::string& radio, size_t room,
                const std::function<bool(std::string_view)>& handle) {
    // A negative result is only logged. The caller goes on with its next radio, so one unreachable
    // hostapd costs that radio's APs and not the whole list.
    if (walk_hostapd_records(radio, "AP-FIRST", "AP-NEXT-", room, handle) < 0) {
        eprintf("%s: hostapd api connection failed.\n", tag);
    }
}

// Rebuilds an AP class: every record (detected-ap), or those whose MAC is
// (known-ap) or is not (unknown-ap) on the known-AP list.
enum class Which { All, Known, Unknown };

// Old instances go first, or each refresh would pile its APs on top of the last. Records are
// handled radio by radio and not merged here, so an AP heard by two radios is passed to add_values
// twice.
void rebuild(pavo_instances_t* set, const char* class_name, Which which) {
    pavo_instances_delete_class(set, class_name);
    const bool all = which == Which::All;
    for (const std::string& radio : detecting_radios(set)) {
        walk_radio(all ? "add_instances_radio" : "add_radio_detected_ap", radio, all ? detected_room : known_room,
                   [&](std::string_view record) {
                       std::optional<ApRecord> ap = parse_ap_record(record, radio);
                       // True also stands for a record that was skipped, whether unreadable or of
                       // the wrong kind; false is returned only when adding an instance fails.
                       if (!ap) return true;
                       if (!all) {
                           bool known = search_in_known_ap_list(ap->mac, set);
                           lprintf(4, "%s mac %s is %s class %s\n", "add_radio_detected_ap", ap->mac.c_str(),
                                   known ? "known" : "unkown", class_name);
                           // Drops the record when its state is not the one wanted. For known-ap
                           // an unlisted AP gives false != true and is skipped; for unknown-ap a
                           // listed one gives true != false and is skipped too.
                           if (known != (which == Which::Known)) return true;
                       }
                       return add_values(set, class_name, ap->properties);
                   });
    }
}

void detected_ap_refresh(pavo_refresh_info_t* info, void*) {
    if (!pavo_refresh_info_contains_class(info, "detected-ap")) return;
    rebuild(pavo_refresh_info_get_instances(info), "detected-ap", Which::All);
}

// Serves the providers of both classes. One call rebuilds at most one of them, and known-ap is
// looked for first.
void known_ap_refresh(pavo_refresh_info_t* info, void*) {
    pavo_instances_t* set = pavo_refresh_info_get_instances(info);
    if (pavo_refresh_info_contains_class(info, "known-ap")) {
        rebuild(set, "known-ap", Which::Known);
    } else if (pavo_refresh_info_contains_class(info, "unknown-ap")) {
        rebuild(set, "unknown-ap", Which::Unknown);
    }
}

// What the radios hear of one AP: the first radio that hears it gives the
// values, the strongest signal of all wins.
struct HeardAp {
    long capability = 0;
    std::string ssid;
    std::string band;
    long channel = 0;
    long signal = 0;
};

// Works in two passes: the radios' tables are gathered into one map, then each stored entry is
// looked up in it. The entries are the configured list itself, so unlike rebuild this deletes
// nothing and only sets their read-only values.
void known_ap_config_refresh(pavo_refresh_info_t* info, void*) {
    if (!pavo_refresh_info_contains_class(info, "known-ap-config")) return;
    lprintf(4, "Enter %s\n", "known_ap_config_refresh");
    pavo_instances_t* set = pavo_refresh_info_get_instances(info);
    std::map<std::string, HeardAp> heard;
    for (const std::string& radio : detecting_radios(set)) {
        walk_radio("create_detected_ap_list", radio, known_room, [&](std::string_view record) {
            std::optional<ApRecord> ap = parse_ap_record(record, radio);
            if (!ap) return true;
            // A single lookup either inserts an empty entry or finds the one an earlier radio
            // made, and added tells which. The lower-case key must match the folding used for the
            // stored names below.
            auto [it, added] = heard.try_emplace(lower_case(ap->mac));
            if (added) {
                it->second = HeardAp{ap->capability, ap->ssid, ap->band, ap->channel, ap->signal};
                lprintf(4, "%s added ddis %s signal %ld to ap-list\n", "create_detected_ap_list", ap->ssid.c_str(),
                        ap->signal);
            } else if (ap->signal > it->second.signal) {
                // Only the signal moves. If the first radio hears the AP on channel 1 at 30 and
                // the second on channel 36 at 45, the entry shows channel 1 with signal 45.
                it->second.signal = ap->signal;
            }
            return true;
        });
    }
    PavoModel model(set);
    for (Object entry : model.all("known-ap-config")) {
        const std::string name = entry.name_str();
        // A MAC address in text takes 17 characters, six pairs and five colons. An entry with a
        // shorter name is left as it is, its values not even cleared.
        if (name.size() < 17) continue;
        pavo_instance_t* instance = PavoModel::instance(entry);
        auto it = heard.find(lower_case(name));
        if (it == heard.end()) {
            lprintf(4, "%s mac = %s not found\n", "known_ap_config_refresh", name.c_str());
            // An AP no radio hears any more must not keep the values of an earlier refresh. They
            // are emptied, except band, which is set to "0".
            for (const char* property : {"type", "privacy", "channel", "signal", "ssid"}) {
                pavo_instance_set_value(instance, property, "");
            }
            pavo_instance_set_value(instance, "band", "0");
            continue;
        }
        lprintf(4, "%s found mac = %s\n", "known_ap_config_refresh", name.c_str());
        const HeardAp& ap = it->second;
        pavo_instance_set_value(instance, "type", capability_type(ap.capability));
        pavo_instance_set_value(instance, "privacy", capability_privacy(ap.capability));
        pavo_instance_set_value(instance, "channel", std::to_string(ap.channel).c_str());
        pavo_instance_set_value(instance, "signal", std::to_string(ap.signal).c_str());
        pavo_instance_set_value(instance, "ssid", ap.ssid.c_str());
        pavo_instance_set_value(instance, "band", ap.band.c_str());
    }
}

// Creating an entry needs no action on the radios: the list is read from the set again at each
// refresh, so this only logs. The name may be null, which %s must not be given.
void create_known_ap(pavo_instance_t* instance, pavo_commit_info_t*) {
    const char* name = pavo_instance_get_name(instance);
    lprintf(4, "%s mac = %s\n", "create_known_ap", name ? name : "");
}

void delete_known_ap(pavo_instance_t* instance, pavo_commit_info_t*) {
    const char* name = pavo_instance_get_name(instance);
    lprintf(4, "%s mac = %s\n", "delete_known_ap", name ? name : "");
}

// A name without a specification gives false and create_class is not called.
bool setup_class(const char* name) {
    const ClassSpec* spec = find_class_spec(name);
    lprintf(4, "%s enter\n", name);
    return spec && create_class(*spec);
}

}  // namespace

// Goes through the stored entries one by one and folds both sides to lower case, so
// 00:0B:6B:AA:BB:01 matches an entry typed as 00:0b:6b:aa:bb:01. It runs once for each AP record
// when the known or unknown class is rebuilt.
bool search_in_known_ap_list(const std::string& mac, pavo_instances_t* set) {
    lprintf(4, "%s mac = %s\n", "search_in_known_ap_list", mac.c_str());
    const std::string wanted = lower_case(mac);
    PavoModel model(set);
    for (Object entry : model.all("known-ap-config")) {
        lprintf(5, "%s checking interface name %s\n", "search_in_known_ap_list", entry.name_str().c_str());
        if (lower_case(entry.name_str()) == wanted) return true;
    }
    return false;
}

bool know_ap_provider(const char* name) { return add_provider(name, nullptr, nullptr, known_ap_refresh, nullptr); }

bool setup_detected_ap_class() { return setup_class("detected-ap"); }

bool setup_detected_ap_provider() {
    return add_provider("detected-ap", nullptr, nullptr, detected_ap_refresh, nullptr);
}

bool setup_known_ap_config_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    if (!committer) return false;
    int rc = pavo_committer_set_instance_create_fn(committer, "known-ap-config", create_known_ap);
    // The results are or-ed, so both functions are registered in any case and a failure of either
    // one makes the setup fail.
    rc |= pavo_committer_set_instance_delete_fn(committer, "known-ap-config", delete_known_ap);
    return rc == 0 && add_provider("known_ap_config", pavo_committer_fn, committer, known_ap_config_refresh, nullptr);
}

// Each class is created before the provider that fills it. The chain stops at the first failure,
// and what was set up until then stays.
bool setup_detected_known_ap_classes() {
    return setup_class("known-ap") && know_ap_provider("known-ap") && setup_class("unknown-ap") &&
           know_ap_provider("unknown-ap") && setup_class("known-ap-config") && setup_class("known-ap-list") &&
           setup_known_ap_config_provider() && setup_known_ap_list_provider();
}

}  // namespace dot11

extern "C" {

// C callers get 0 for success, the reverse of the bool inside.
int setup_detected_known_ap_classes(void) { return dot11::setup_detected_known_ap_classes() ? 0 : 1; }

// The dot11:: prefix is needed: without it the call would resolve to this function and recurse.
int know_ap_provider(const char* name) { return name && dot11::know_ap_provider(name) ? 0 : 1; }

// Parses one AP record into a new instance of the class and adds it to the
// set; the record's MAC (valid until the next call), or NULL when the record
// is no AP record.
const char* add_instance(pavo_instances_t* set, const char* radio, const char* reply, int length,
                         const char* class_name) {
    // Static so that the returned pointer outlives the call. It is assigned only on success, so a
    // failed call leaves the text from the previous one in place. Calls from several threads would
    // share this one string.
    static std::string mac;
    // A negative length has to be caught before the cast to size_t below, which would turn -1 into
    // an enormous size.
    if (!set || !radio || !reply || length < 0 || !class_name) return nullptr;
    std::optional<dot11::ApRecord> ap = dot11::parse_ap_record(std::string_view(reply, static_cast<size_t>(length)), radio);
    // NULL therefore also means that the record was readable but its instance could not be created
    // or added.
    if (!ap || !dot11::add_values(set, class_name, ap->properties)) return nullptr;
    mac = ap->mac;
    return mac.c_str();
}

}  // extern "C"
