// A plug-in for the daemon's tests, shaped like the 802.11 plug-in: radios,
// BSSes, service sets and WDS links (subclasses of "interface"), grouped
// rates, a list rebuilt by refresh, and a service. It writes what the daemon
// calls into <device root>/var/log/test-plugin.log, one line per call.
#include <pavo.h>

#include "device/device.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Opens the log in append mode and closes it on each call, so every line is written out before the
// next callback runs. The var/log directory must already exist under the device root: when the
// open fails, the line is dropped without a sign.
void note(const std::string& line) {
    FILE* f = std::fopen(device::path("/var/log/test-plugin.log").c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// Building a std::string from a null pointer is undefined, so values that may be absent go through
// here. In the log "NULL" means no value, which stays distinct from an empty one.
std::string or_null(const char* s) { return s ? s : "NULL"; }

// A null value gets length 0, so the validators below can measure it without calling strlen on
// null.
size_t len(const char* v) { return v ? std::strlen(v) : 0; }
int up_down(const char* v) { return pavo_input_is_up_down(v, len(v)); }
int yes_no(const char* v) { return pavo_input_is_yes_no(v, len(v)); }
int dtim(const char* v) { return pavo_input_is_int_in_range(v, len(v), 1, 255); }
int ssid(const char* v) { return pavo_input_is_ssid(v, len(v)); }
int psk(const char* v) { return pavo_input_is_wpa_psk_key(v, len(v)); }
// An empty string passes and null fails. Anything else has to be a MAC address.
int mac_or_empty(const char* v) { return v && (!*v || pavo_input_is_mac(v, len(v))); }
int security(const char* v) {
    // The array is handed over without a count, so the closing nullptr must stay last.
    static const char* const modes[] = {"plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise", nullptr};
    return pavo_input_is_string_in_array(v, len(v), modes);
}
// Validators see the running configuration: a channel is accepted only
// while system.country is "us".
int channel(const char* v) {
    // A missing system instance or an unset country leaves `country` null, and then each channel
    // is rejected.
    pavo_instance_t* system = pavo_instances_get_singleton(pavo_config_get_running(), "system");
    const char* country = system ? pavo_instance_get_value(system, "country") : nullptr;
    return country && std::strcmp(country, "us") == 0 && pavo_input_is_int_in_range(v, len(v), 1, 200);
}

// Filled by position in the class tables of pavo_plugin_init: name, check, writable, persistent,
// required. For example {"refreshes", nullptr, false, false} is a property without a validator
// that is read-only and not persistent.
struct Prop {
    const char* name;
    pavo_is_valid_fn check = nullptr;
    bool writable = true;
    bool persistent = true;
    bool required = false;
};

// Builds a class but does not register it, so a caller can still add properties before handing it
// to pavo_classes_add. The property setters are called only where a Prop differs from its
// defaults; everything else stays as pavo_property_new made it.
pavo_class_t* make_class(const char* name, int type, bool persistent, const char* superclass,
                         std::initializer_list<Prop> props) {
    pavo_class_t* cls = pavo_class_new(name);
    pavo_class_set_type(cls, type);
    pavo_class_set_persistence(cls, persistent ? 1 : 0);
    if (superclass) pavo_class_set_superclass(cls, superclass);
    for (const Prop& p : props) {
        pavo_property_t* property = pavo_property_new(p.name);
        if (p.check) pavo_property_set_is_valid_fn(property, p.check);
        if (!p.writable) pavo_property_set_writable(property, 0);
        if (!p.persistent) pavo_property_set_persistence(property, 0);
        if (p.required) pavo_property_set_required_on_insert(property, 1);
        pavo_class_add_property(cls, property);
    }
    return cls;
}

// ---- commit side ----

void first_commit(pavo_commit_info_t* info, void*) {
    pavo_instances_t* after = pavo_commit_info_get_after(info);
    pavo_instances_t* before = pavo_commit_info_get_before(info);
    pavo_changes_t* changes = pavo_commit_info_get_changes(info);
    pavo_instance_t* dot11 = pavo_instances_get_singleton(after, "dot11");
    // Start-up is judged by dot11 being in the new configuration with no counterpart in the old
    // one, so a commit that creates dot11 later logs start-up=1 too.
    bool start_up = dot11 && !pavo_changes_get_instance_before(changes, dot11);
    // Compares pointers, not contents: it records whether the running configuration is already the
    // new one while providers are being called.
    bool running_is_after = pavo_config_get_running() == after;
    // Only the system singleton is looked up, so "empty" here means that the old configuration has
    // no system instance.
    bool before_empty = !pavo_instances_get_singleton(before, "system");
    // Everything goes into a single line, so one commit gives one line to match. The "exited" flag
    // looks for the same action, with no data, that service_exited asks for.
    note(std::string("commit first start-up=") + (start_up ? "1" : "0") +
         " before-empty=" + (before_empty ? "1" : "0") +
         " running-is-after=" + (running_is_after ? "1" : "0") +
         " radio-changed=" + (pavo_changes_contains_class(changes, "radio") ? "1" : "0") +
         " interface-changed=" + (pavo_changes_contains_class(changes, "interface") ? "1" : "0") +
         " exited=" + (pavo_actions_exists(pavo_commit_info_get_actions(info), "svc", "exited", nullptr, 0) ? "1" : "0"));
}

// A changed radio marks its BSSes changed for the providers after it.
void radio_change(pavo_instance_t* now, pavo_instance_t* old, pavo_commit_info_t* info) {
    pavo_changes_t* changes = pavo_commit_info_get_changes(info);
    // A radio without an old instance logs old-status=NEW, which keeps it apart from an existing
    // radio whose status was unset, logged as NULL.
    note("radio_change " + or_null(pavo_instance_get_name(now)) + " old-status=" +
         (old ? or_null(pavo_instance_get_value(old, "status")) : std::string("NEW")) +
         " status-changed=" + (pavo_changes_contains_property(changes, now, "status") ? "1" : "0"));
    // Channel 199 stands for a setting the device cannot carry out.
    const char* channel = pavo_instance_get_value(now, "channel");
    // Recording the failure does not end the callback: the BSSes of this radio are still marked
    // below. The "channel" property is registered without a validator, so 199 is not stopped by
    // the country check, which belongs to "static-channel".
    if (channel && std::strcmp(channel, "199") == 0)
        pavo_commit_info_add_failure(info, ("radio " + or_null(pavo_instance_get_name(now)) + " could not be applied").c_str());
    pavo_instances_t* after = pavo_commit_info_get_after(info);
    // Walks all BSSes of the new configuration, since the link is held on the BSS side in its
    // "radio" value. If wifi0 changed, a BSS with radio=wifi0 is marked and one with radio=wifi1
    // is left alone.
    pavo_iterator_t* it = pavo_instances_new_class_iterator(after, "bss");
    while (pavo_instances_iterator_has_next(it)) {
        pavo_instance_t* bss = pavo_instances_iterator_next(it);
        const char* radio = pavo_instance_get_value(bss, "radio");
        // A BSS with no radio set belongs to none and is skipped.
        if (radio && std::strcmp(radio, pavo_instance_get_name(now)) == 0)
            pavo_changes_instance_updated(changes, bss);
    }
    // The iterator is released by hand, so an early return added to the loop would have to release
    // it as well.
    pavo_instances_delete_iterator(it);
}

// A null `old` means the BSS did not exist before and adds " new" to the line. BSSes marked by
// radio_change are reported through this callback too.
void bss_change(pavo_instance_t* now, pavo_instance_t* old, pavo_commit_info_t*) {
    note("bss_change " + or_null(pavo_instance_get_name(now)) + (old ? "" : " new"));
}

// Reads name, status and a property from the BSS being deleted, so the log shows what is still
// readable at that moment.
void bss_delete(pavo_instance_t* bss, pavo_commit_info_t*) {
    note("bss_delete " + or_null(pavo_instance_get_name(bss)) + " status=" +
         std::to_string(pavo_instance_get_status(bss)) + " dtim=" + or_null(pavo_instance_get_value(bss, "dtim-period")));
}

// Serves both rate classes, told apart by class_name. It logs the whole group in iterator order,
// not just the rate that changed: a basic-rate group "g" holding 6 and 12 gives "rate_change
// basic-rate g 6 12", and an empty group gives no rates after its name.
void rate_change(pavo_instances_t* configuration, const char* class_name, const char* group, pavo_commit_info_t*) {
    std::string rates;
    pavo_iterator_t* it = pavo_instances_new_group_iterator(configuration, class_name, group);
    while (pavo_instances_iterator_has_next(it)) {
        rates += ' ';
        rates += or_null(pavo_instance_get_value(pavo_instances_iterator_next(it), "rate"));
    }
    pavo_instances_delete_iterator(it);
    note(std::string("rate_change ") + class_name + " " + group + rates);
}

void action_written(pavo_instance_t*, const char* property, const char* value) {
    note(std::string("property_change ") + property + " " + or_null(value));
    // Only the value "probe" goes on to write to the configuration; other values are just logged.
    if (!value || std::strcmp(value, "probe") != 0) return;
    // A value set on an unchanged instance of the new configuration does
    // not reach the old one.
    pavo_instance_t* host = pavo_instances_get_singleton(pavo_config_get_running(), "host");
    pavo_instance_set_value(host, "id", "set-in-commit");
    // The host is looked up afresh instead of reusing the pointer just written through, so the
    // line shows what the running configuration itself returns.
    pavo_instance_t* running_host = pavo_instances_get_singleton(pavo_config_get_running(), "host");
    note("probe after=" + or_null(pavo_instance_get_value(running_host, "id")));
}

// Second half of the probe begun in action_written. That one logs the host id after the write as
// "probe after="; this one logs the id found in the old configuration, so the two lines can be
// compared.
void probe_before(pavo_commit_info_t* info, void*) {
    pavo_instance_t* list = pavo_instances_get_singleton(pavo_commit_info_get_after(info), "known-ap-list");
    const char* action = list ? pavo_instance_get_value(list, "action") : nullptr;
    // Does nothing in commits whose new configuration has no known-ap-list or another action.
    if (!action || std::strcmp(action, "probe") != 0) return;
    pavo_instance_t* before = pavo_instances_get_singleton(pavo_commit_info_get_before(info), "host");
    note("probe before=" + or_null(pavo_instance_get_value(before, "id")));
}

// ---- the service: "/bin/svc" of the device root runs while dot11 is up ----

void service_exited(const char* name, int status) {
    note(std::string("service_exited ") + name + " " + std::to_string(status));
    // Asks for an action from outside a commit. Name and arguments must match the
    // pavo_actions_exists call in first_commit, or its "exited" flag stays 0.
    pavo_query_action("svc", "exited", nullptr, 0);
}

// Brings the service in line with dot11 on each commit: a missing dot11, an unset status or any
// status other than "up" stops it, and "up" starts it unless it is running. Repeating a commit
// therefore neither restarts the service nor logs a second stop.
void service_commit(pavo_commit_info_t* info, void*) {
    pavo_instance_t* dot11 = pavo_instances_get_singleton(pavo_commit_info_get_after(info), "dot11");
    const char* status = dot11 ? pavo_instance_get_value(dot11, "status") : nullptr;
    if (!status || std::strcmp(status, "up") != 0) {
        if (pavo_service_is_running("svc")) {
            pavo_service_stop("svc", 15, 1000000);
            note("service_stopped");
        }
        return;
    }
    // Also skips the command at the end, so a "command" line appears only in commits that tried to
    // start the service.
    if (pavo_service_is_running("svc")) return;
    // The argument vector takes non-const pointers, hence the casts. The strings are literals and
    // must not be written to.
    char* const argv[] = {const_cast<char*>("/bin/svc"), const_cast<char*>("30"), nullptr};
    // Set before the start, so that a process that ends at once already has its callback in place.
    pavo_service_set_exited_fn("svc", service_exited);
    if (pavo_service_execvod("svc", argv, PAVO_SERVICE_QUIET, "/tmp") == 0) {
        pavo_actions_add(pavo_commit_info_get_actions(info), "svc", "started", nullptr, 0);
        note("service_started");
    } else {
        note("service_start_failed");
    }
    // Runs whether or not the start succeeded. The terminator is cast because a bare null constant
    // in a variable argument list need not be passed as a pointer.
    int rc = pavo_command_execl("/bin/true-command", "a", "b", static_cast<char*>(nullptr));
    note("command " + std::to_string(rc));
}

// ---- refresh side ----

std::string buffer;

// The channel comes from <root>/proc/radio/<name>/channel; the number of
// refreshes of a radio is counted in `refreshes`.
void radio_refresh(pavo_instance_t* radio) {
    std::ifstream in(device::path(std::string("/proc/radio/") + pavo_instance_get_name(radio) + "/channel"));
    std::string line;
    // A missing or empty file leaves the channel as it was instead of clearing it.
    if (std::getline(in, line)) pavo_instance_set_value(radio, "channel", line.c_str());
    const char* n = pavo_instance_get_value(radio, "refreshes");
    // The count lives in the property itself: with no value yet it becomes "1", and "3" becomes
    // "4".
    pavo_instance_set_value(radio, "refreshes", std::to_string(n ? std::atoi(n) + 1 : 1).c_str());
}

// The counter is shared by all radios, so it numbers calls, not stations: the first call returns
// "1" and the next "2", whichever radio asks. The returned pointer holds only until the next call
// rewrites `buffer`.
const char* radio_num_sta(pavo_instance_t*, const char*, pavo_refresh_info_t*) {
    static int calls = 0;
    buffer = std::to_string(++calls);
    return buffer.c_str();  // a static buffer, as the 802.11 plug-in hands back
}

// detected-ap: rebuilt from <root>/proc/aps, one "mac ssid" line per AP.
void detected_refresh(pavo_refresh_info_t* info, void*) {
    // Leaves the list untouched when the refresh does not ask for this class.
    if (!pavo_refresh_info_contains_class(info, "detected-ap")) return;
    pavo_instances_t* set = pavo_refresh_info_get_instances(info);
    // The old entries go first, so APs that have disappeared do not linger and those still present
    // are not added twice. If the file cannot be read, the list ends up empty.
    pavo_instances_delete_class(set, "detected-ap");
    std::ifstream in(device::path("/proc/aps"));
    std::string mac, ssid_text;
    // Splits on any whitespace and takes words in pairs, so an SSID in this input must be a single
    // word. A last MAC without an SSID is dropped.
    while (in >> mac >> ssid_text) {
        pavo_instance_t* ap = pavo_instance_new(pavo_classes_get("detected-ap"), nullptr);
        pavo_instance_set_value(ap, "mac", mac.c_str());
        pavo_instance_set_value(ap, "ssid", ssid_text.c_str());
        pavo_instances_add(set, ap);
    }
}

// Counters of service sets through a text table read from a file.
int read_counters(const char* argument, char* out, size_t size) {
    // A missing file yields empty text and still returns 0, so the table counts as read but has no
    // rows.
    std::ifstream in(device::path(argument));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text longer than the buffer is cut to size - 1 characters and stays terminated.
    std::snprintf(out, size, "%s", text.c_str());
    return 0;
}
// Names match fields by position and "" skips one. The row "ath0 5 9 7" gives instance ath0
// rx-frames 5 and tx-frames 7; the 9 is ignored.
const char* const counter_columns[] = {"*name", "rx-frames", "", "tx-frames", nullptr};
pavo_util_txt_table counters = {nullptr, read_counters, "/proc/counters", pavo_util_put2object, "interface",
                                counter_columns};
// Driver files gathered by a directory walk, one row per file.
const char* const driver_keys[] = {"TxCount", "RxCount", nullptr};
int walk_counters(const char* glob, char* out, size_t size) {
    return pavo_util_dir_walk(glob, out, size, "", pavo_util_add_line_from_proc, driver_keys);
}
// Has to follow the order in which the walk builds a row: first the path part matched by the
// wildcard, then the values in the order of driver_keys. A file /proc/ieee/ath0/counters with
// TxCount 5 and RxCount 9 gives ath0, 5, 9.
const char* const driver_columns[] = {"*name", "tx-count", "rx-count", nullptr};
pavo_util_txt_table driver = {nullptr, walk_counters, "/proc/ieee/*/counters", pavo_util_put2object, "interface",
                              driver_columns};
const char* const drop_keys[] = {"drop_unencrypted", nullptr};
int walk_ifaces(const char* glob, char* out, size_t size) {
    return pavo_util_dir_walk(glob, out, size, "", pavo_util_add_line_from_proc, drop_keys);
}
// This glob has two wildcards, so a row starts with two path parts. The first is skipped and the
// second, the entry below iface, names the instance.
const char* const iface_columns[] = {"", "*name", "exclude-unencrypted", nullptr};
pavo_util_txt_table ifaces = {nullptr, walk_ifaces, "/proc/ieee/*/iface/*", pavo_util_put2object, "interface",
                              iface_columns};
// The same null-terminated list feeds the property declarations, the refresher and the lookup, so
// a table added here takes part in all three. If two tables had the same column, the earlier one
// would answer.
pavo_util_txt_table* counter_tables[] = {&counters, &driver, &ifaces, nullptr};
const char* counter_value(pavo_instance_t* i, const char* property, pavo_refresh_info_t*) {
    return pavo_util_txt_tables_get_val(i, counter_tables, property);
}

// A null function is left unset, so a provider can take part in commits, refreshes or both. The
// data pointers carry the committer or refresher that pavo_committer_fn and pavo_refresher_fn work
// on.
void add_provider(const char* name, pavo_commit_fn commit, void* commit_data, pavo_refresh_fn refresh,
                  void* refresh_data) {
    pavo_provider_t* p = pavo_provider_new(name);
    if (commit) pavo_provider_set_commit_fn(p, commit, commit_data);
    if (refresh) pavo_provider_set_refresh_fn(p, refresh, refresh_data);
    pavo_providers_add(p);
}

}  // namespace

extern "C" int pavo_plugin_init(void) {
    if (!pavo_plugin_new("1.0")) return 1;
    pavo_classes_add(make_class("dot11", PAVO_CLASS_SINGLETON, true, nullptr,
                                {{"status", up_down}}));
    pavo_classes_add(make_class("radio", PAVO_CLASS_NAMED, true, nullptr,
                                {{"status", up_down}, {"channel"}, {"mode"}, {"super-ag", yes_no},
                                 {"static-channel", channel}, {"refreshes", nullptr, false, false},
                                 {"num-sta", nullptr, false, false}, {"mac", nullptr, false, false}}));
    pavo_classes_add(make_class("bss", PAVO_CLASS_NAMED, true, nullptr,
                                {{"radio"}, {"status", up_down}, {"dtim-period", dtim}}));
    // Kept in a variable because the counter columns are added as properties before the class is
    // registered.
    pavo_class_t* service_set = make_class("service-set", PAVO_CLASS_NAMED, true, "interface",
                                           {{"ssid", ssid}, {"bss"}, {"security", security},
                                            {"wpa-personal-key", psk}});
    pavo_util_txt_tables_add_properties(counter_tables, service_set);
    pavo_classes_add(service_set);
    pavo_classes_add(make_class("wds", PAVO_CLASS_NAMED, true, "interface",
                                {{"radio"}, {"remote-mac", mac_or_empty}}));
    // The rate is not writable but is required on insert, so it is given when the entry is
    // created. The clone below gives supported-rate the same property.
    pavo_class_t* basic = make_class("basic-rate", PAVO_CLASS_GROUPED, true, nullptr,
                                     {{"rate", nullptr, false, true, true}});
    pavo_classes_add(basic);
    pavo_classes_add(pavo_class_clone(basic, "supported-rate"));
    pavo_classes_add(make_class("detected-ap", PAVO_CLASS_LIST, false, nullptr,
                                {{"mac", nullptr, false}, {"ssid", nullptr, false}}));
    pavo_classes_add(make_class("mac-acl", PAVO_CLASS_GROUPED, true, nullptr, {{"mac", mac_or_empty}}));
    pavo_classes_add(make_class("known-ap-config", PAVO_CLASS_NAMED, true, nullptr, {}));
    pavo_classes_add(make_class("known-ap-list", PAVO_CLASS_SINGLETON, true, nullptr, {{"action"}}));

    add_provider("first", first_commit, nullptr, nullptr, nullptr);

    pavo_committer_t* radios = pavo_committer_new();
    pavo_committer_set_instance_change_fn(radios, "radio", radio_change, 0);
    pavo_refresher_t* radio_refresher = pavo_refresher_new("radio");
    pavo_refresher_set_instance_fn(radio_refresher, radio_refresh);
    pavo_refresher_set_property_fn(radio_refresher, "num-sta", radio_num_sta);
    add_provider("radio", pavo_committer_fn, radios, pavo_refresher_fn, radio_refresher);

    // Added after the radio provider, so that BSSes marked by radio_change are seen in the same
    // commit.
    pavo_committer_t* bsses = pavo_committer_new();
    pavo_committer_set_instance_change_fn(bsses, "bss", bss_change, 0);
    pavo_committer_set_instance_delete_fn(bsses, "bss", bss_delete);
    add_provider("bss", pavo_committer_fn, bsses, nullptr, nullptr);

    pavo_committer_t* rates = pavo_committer_new();
    pavo_committer_set_group_change_fn(rates, "basic-rate", rate_change);
    pavo_committer_set_group_change_fn(rates, "supported-rate", rate_change);
    add_provider("rates", pavo_committer_fn, rates, nullptr, nullptr);

    pavo_committer_t* known = pavo_committer_new();
    pavo_committer_set_property_change_fn(known, "known-ap-list", "action", action_written);
    add_provider("known", pavo_committer_fn, known, nullptr, nullptr);

    // The refresher is made for the superclass "interface", although only service-set was given
    // the counter properties.
    pavo_refresher_t* counter_refresher = pavo_refresher_new("interface");
    pavo_util_txt_tables_add_refresh(counter_tables, counter_refresher, counter_value);
    add_provider("service-set", nullptr, nullptr, pavo_refresher_fn, counter_refresher);
    add_provider("detected-ap", nullptr, nullptr, detected_refresh, nullptr);
    add_provider("svc", service_commit, nullptr, nullptr, nullptr);
    // Has to come after "known": its callback makes the write whose effect on the old
    // configuration is being checked here.
    add_provider("probe", probe_before, nullptr, nullptr, nullptr);
    return 0;
}
