// Providers of the radio, rate, queue, WDS, BSS, RADIUS client, MAC access
// list and service-set classes. Every committer ends in radio_change: the
// radio's file is written anew, and when it (or a MAC list file it names)
// changed, hostapd reloads the radio once at the end of the commit.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

#include "device/device.h"
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"
#include "dot11prov/hostapd_ctrl.h"
#include "dot11prov/plugin.h"

namespace dot11 {

namespace {

// The configuration as it stands after the commit. Files are rendered from this view, so a deleted
// instance is already absent from it and drops out of the text.
PavoModel after_of(pavo_commit_info_t* info) { return PavoModel(pavo_commit_info_get_after(info)); }

// ---- radio ----

// Radios whose file a commit could not write: hostapd still runs their old
// settings, so every later commit writes them again until one succeeds.
std::set<std::string> unwritten_radios;

// Radios whose files changed since hostapd last read them: the commit's
// last provider reloads each once.
std::set<std::string> reload_due;

// Asked by radio_change and reload_commit alike: when this commit itself starts hostapd, the first
// writes no file and the second drops the pending reloads.
bool hostapd_started_by(pavo_commit_info_t* info) {
    return pavo_actions_exists(pavo_commit_info_get_actions(info), "hostapd", "started", nullptr, 0) != 0;
}


// The radio provider marks the radios left unwritten before its committer runs.
void radio_commit(pavo_commit_info_t* info, void* committer) {
    // Marking a radio as updated makes the committer call radio_change for it even when the user
    // changed nothing there, which is how a failed write gets another try in a later commit.
    pavo_instances_t* after = pavo_commit_info_get_after(info);
    for (const std::string& name : unwritten_radios) {
        // A radio that has since been deleted is not found here and is passed over.
        if (pavo_instance_t* radio = pavo_instances_get(after, "radio", name.c_str()))
            pavo_changes_instance_updated(pavo_commit_info_get_changes(info), radio);
    }
    // The committer runs after the loop has ended, because its callbacks reach
    // radio_write_reported, which inserts into and erases from the set the loop walks.
    pavo_committer_fn(info, committer);
}

// The hardware address in upper case ("%.2X:..."), or nothing.
std::optional<std::string> get_mac(const std::string& interface) {
    std::optional<std::string> mac = device::interface_mac(interface);
    if (!mac) return std::nullopt;
    // The cast to unsigned char matters: toupper has undefined behaviour for a negative char
    // value.
    for (char& c : *mac) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return mac;
}

// The STATS reply of the radio whose refresh runs: its two values come
// from one request, asked for by the first of them. The daemon refreshes
// a radio's own values (radio_refresh) before its property values, so
// that call starts each radio's refresh anew.
struct RefreshStats {
    std::string radio;
    std::optional<HostapdReply> reply;
};
RefreshStats refresh_stats;

// Starts a radio's refresh: it names the radio in refresh_stats with no reply yet, then fills the
// values read from the driver's config file and the hardware address. The later property calls
// compare their radio with that name.
void radio_refresh(pavo_instance_t* radio) {
    const char* name = pavo_instance_get_name(radio);
    // Assigned before the null check, so that an unnamed radio also discards the reply held for
    // the previous one.
    refresh_stats = {name ? name : "", std::nullopt};
    if (!name) return;
    // What the driver does not report is not known: no stale values.
    pavo_instance_set_value(radio, "channel", nullptr);
    pavo_instance_set_value(radio, "frequency", nullptr);
    std::ifstream in(device::path("/proc/net/ieee80211/" + std::string(name) + "/config"));
    if (!in) return;
    for (std::string line; std::getline(in, line);) {
        // Splits at the first '=', so "freq=2412" gives key "freq" and value "2412". Lines without
        // '=' are ignored, and the key must match exactly, with no spaces trimmed.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        if (key == "channel") pavo_instance_set_value(radio, "channel", line.substr(eq + 1).c_str());
        if (key == "freq") pavo_instance_set_value(radio, "frequency", line.substr(eq + 1).c_str());
    }
    std::optional<std::string> mac = get_mac(name);
    pavo_instance_set_value(radio, "mac", mac ? mac->c_str() : nullptr);
}

// num-sta and wlan-util from hostapd's STATS; no value when the reply does
// not hold two integers.
const char* radio_stat_refresh(pavo_instance_t* radio, const char* property, pavo_refresh_info_t*) {
    // Static because the returned pointer must outlive the call. The next call overwrites it, so a
    // caller has to use or copy the text before asking for another property.
    static std::string value;
    const char* name = pavo_instance_get_name(radio);
    if (!name) return nullptr;
    const std::string socket = "hostapd-" + std::string(name);
    // Holds the reply of a call outside a radio's refresh. It lives as long as the function, so
    // the reference taken below stays valid in both branches.
    HostapdReply own;
    const HostapdReply* asked = &own;
    if (refresh_stats.radio == name) {
        // A failed reply is stored as well, so when hostapd does not answer, the second property
        // reuses the failure and does not send another request.
        if (!refresh_stats.reply) refresh_stats.reply = hostapd_request(name, "STATS", 80, 10);
        asked = &*refresh_stats.reply;
    } else {
        own = hostapd_request(name, "STATS", 80, 10);   // outside a radio's refresh
    }
    const HostapdReply& reply = *asked;
    if (!reply.connected) {
        eprintf("%s: %s api connection failed.\n", "radio_stat_refresh", socket.c_str());
        return nullptr;
    }
    if (!reply.text) {
        eprintf("%s: %s api error: no response.\n", "radio_stat_refresh", socket.c_str());
        return nullptr;
    }
    long stations = 0, utilization = 0;
    // Both numbers must parse, whichever one is wanted. A reply of "12 37" gives "12" for num-sta
    // and "37" for wlan-util, while "12" alone gives no value for either.
    if (std::sscanf(reply.text->c_str(), "%ld %ld", &stations, &utilization) != 2) return nullptr;
    value = std::to_string(std::string_view(property) == "num-sta" ? stations : utilization);
    return value.c_str();
}

// For classes whose instances are grouped by radio: the group's name is the radio's name. The
// whole radio file is rendered again, so the callbacks need not know which rate or queue changed.
// The tag is the callback's name and appears in the error message.
void group_radio_change(const char* tag, pavo_instances_t* configuration, const char* group,
                        pavo_commit_info_t* info) {
    pavo_instance_t* radio = pavo_instances_get(configuration, "radio", group);
    if (!radio) {
        eprintf("%s: Non-existent radio \"%s\".\n", tag, group ? group : "");
        return;
    }
    radio_change(radio, nullptr, info);
}

void rate_change(pavo_instances_t* c, const char*, const char* group, pavo_commit_info_t* info) {
    group_radio_change("rate_change", c, group, info);
}
void tx_queue_change(pavo_instances_t* c, const char*, const char* group, pavo_commit_info_t* info) {
    group_radio_change("tx_queue_change", c, group, info);
}
void wme_queue_change(pavo_instances_t* c, const char*, const char* group, pavo_commit_info_t* info) {
    group_radio_change("wme_queue_change", c, group, info);
}

// Registers a committer, and a refresher if there is one, once the earlier setup calls have
// succeeded. The rc is the callers' results joined with |=, so one nonzero result among them
// prevents registration.
bool committer_provider(const char* name, pavo_committer_t* committer, int rc, pavo_refresher_t* refresher = nullptr) {
    return committer && rc == 0 &&
           add_provider(name, pavo_committer_fn, committer, refresher ? pavo_refresher_fn : nullptr, refresher);
}

// Builds one committer that calls the same function for several classes, as the rates provider
// does for basic-rate and supported-rate.
bool group_provider(const char* provider, std::initializer_list<const char*> classes, pavo_group_change_fn fn) {
    pavo_committer_t* committer = pavo_committer_new();
    if (!committer) return false;
    int rc = 0;
    for (const char* cls : classes) rc |= pavo_committer_set_group_change_fn(committer, cls, fn);
    return committer_provider(provider, committer, rc);
}

// ---- WDS ----

void wds_radio_change(pavo_instances_t* configuration, const char* radio, pavo_commit_info_t* info) {
    // Accepts a null radio name, which happens when a link has no radio set; that is reported in
    // the same way as an unknown one.
    pavo_instance_t* instance = radio ? pavo_instances_get(configuration, "radio", radio) : nullptr;
    if (!instance) {
        eprintf("%s: Non-existent radio \"%s\".\n", "wds_radio_change", radio ? radio : "");
        return;
    }
    radio_change(instance, nullptr, info);
}

// Rewrites the file of the link's radio, and of the radio it left, then marks the bridge port that
// uses the link's interface.
void wds_change(pavo_instance_t* link, pavo_instance_t* old, pavo_commit_info_t* info) {
    pavo_instances_t* after = pavo_commit_info_get_after(info);
    const char* radio = pavo_instance_get_value(link, "radio");
    const char* old_radio = old ? pavo_instance_get_value(old, "radio") : nullptr;
    // A link moved from radio A to radio B must vanish from A's file and appear in B's, so both
    // are written. If the radio is the same, this step is skipped and the file is rendered once.
    if (old_radio && (!radio || std::string_view(old_radio) != radio)) wds_radio_change(after, old_radio, info);
    wds_radio_change(after, radio, info);
    interface_mark_bp_changed(info, pavo_instance_get_name(link));
}

// The deleted link still tells which radio it belonged to. Since the file is rendered from the
// configuration after the commit, rewriting that radio removes the link.
void wds_delete(pavo_instance_t* link, pavo_commit_info_t* info) { wds_change(link, nullptr, info); }

// ---- service sets ----

void service_set_mark_changed(pavo_commit_info_t* info, const std::string& bss) {
    // A service set is itself the interface that a bridge port refers to, so its own name is what
    // gets looked up among the ports.
    PavoModel after = after_of(info);
    for (Object set : after.all("service-set")) {
        if (service_set_is_match(set, bss)) interface_mark_bp_changed(info, set.name());
    }
}

// ---- BSS ----

void bss_change(pavo_instance_t* bss, pavo_instance_t* old, pavo_commit_info_t* info);

// Lets service sets, which know their BSS by name alone, trigger the same work as a change to the
// BSS itself.
void bss_changed_by_name(pavo_commit_info_t* info, const char* name, const char* tag) {
    pavo_instance_t* bss = name ? pavo_instances_get(pavo_commit_info_get_after(info), "bss", name) : nullptr;
    if (!bss) {
        eprintf("%s: Non-existent bss \"%s\".\n", tag, name ? name : "");
        return;
    }
    bss_change(bss, nullptr, info);
}

// Rewrites the files of the radios concerned, then marks the bridge ports of the BSS's service
// sets. It is reached from the BSS's own change and delete callbacks, from service sets, from MAC
// access lists and from the exported C function.
void bss_change(pavo_instance_t* bss, pavo_instance_t* old, pavo_commit_info_t* info) {
    pavo_instances_t* after = pavo_commit_info_get_after(info);
    pavo_instances_t* before = pavo_commit_info_get_before(info);
    const char* name = pavo_instance_get_name(bss);
    const char* radio_name = pavo_instance_get_value(bss, "radio");
    // Several callers pass no old instance, so it is looked up in the configuration before the
    // commit. Without this, a move to another radio would go unnoticed on those paths.
    if (!old && before && name) old = pavo_instances_get(before, "bss", name);
    const char* status = pavo_instance_get_value(bss, "status");
    const char* old_status = old ? pavo_instance_get_value(old, "status") : nullptr;
    // A BSS that was down and stays down needs no rewrite. Both states must be known: one that
    // goes from up to down continues, because the file must change, and so does a new one, which
    // has no old status.
    if (status && old_status && std::string_view(status) == "down" && std::string_view(old_status) == "down") return;

    // A BSS that moved to another radio leaves the old radio's file too.
    const char* old_radio = old ? pavo_instance_get_value(old, "radio") : nullptr;
    // Suppose a BSS moves from radio A to radio B: A is rewritten here and B further down. If A
    // was deleted in the same commit, there is no file left to correct and nothing is reported.
    if (old_radio && (!radio_name || std::string_view(old_radio) != radio_name)) {
        if (pavo_instance_t* left = pavo_instances_get(after, "radio", old_radio)) radio_change(left, nullptr, info);
    }
    pavo_instance_t* radio = radio_name ? pavo_instances_get(after, "radio", radio_name) : nullptr;
    if (!radio) {
        eprintf("%s: Non-existent radio \"%s\".\n", "bss_change", radio_name ? radio_name : "");
        return;
    }
    radio_change(radio, nullptr, info);
    // Reached after the radio has been found, so a BSS that points at an unknown radio leaves its
    // service sets unmarked.
    if (name) service_set_mark_changed(info, name);
}

// bss_change finds the instance again in the configuration before the commit, so old and new
// status agree: deleting a BSS that was down rewrites nothing.
void bss_delete(pavo_instance_t* bss, pavo_commit_info_t* info) { bss_change(bss, nullptr, info); }

// The BSS reports the address of its beacon interface. The result sits in a static string, valid
// until the next call.
const char* bss_refresh_mac(pavo_instance_t* bss, const char*, pavo_refresh_info_t* info) {
    static std::string value;
    const char* name = pavo_instance_get_name(bss);
    const char* beacon = pavo_instance_get_value(bss, "beacon-interface");
    if (!beacon || !*beacon) {
        eprintf("bss %s has missing or empty beacon-interface.\n", name ? name : "");
        return nullptr;
    }
    // The name must belong to a configured interface before the device is asked for its address,
    // so a mistyped beacon interface gives a message of its own.
    if (!pavo_instances_get(pavo_refresh_info_get_instances(info), "interface", beacon)) {
        eprintf("bss %s has unknown beacon interface %s.\n", name ? name : "", beacon);
        return nullptr;
    }
    std::optional<std::string> mac = get_mac(beacon);
    if (!mac) return nullptr;
    value = *mac;
    return value.c_str();
}

// Walks from a radio to its BSSs, from these to their service sets, and from those to the bridge
// ports. It sets change marks and writes no file.
void bss_mark_changed(pavo_commit_info_t* info, const std::string& radio) {
    PavoModel after = after_of(info);
    for (Object bss : after.all("bss")) {
        if (bss_is_match(bss, radio, after)) service_set_mark_changed(info, bss.name_str());
    }
}

// WDS links are interfaces in their own right, so this goes from link to bridge port with no BSS
// in between.
void wds_mark_changed(pavo_commit_info_t* info, const std::string& radio) {
    PavoModel after = after_of(info);
    for (Object link : after.all("wds")) {
        if (wds_is_match(link, radio)) interface_mark_bp_changed(info, link.name());
    }
}

// ---- RADIUS client ----

void radius_commit(pavo_commit_info_t* info, void*) {
    lprintf(3, "Enter %s \n", "radius_commit");
    pavo_changes_t* changes = pavo_commit_info_get_changes(info);
    // This provider registers no per-instance callback, so it checks for itself whether the commit
    // touched the class. Without the check, unrelated commits would render the radio files again.
    if (!changes || !pavo_changes_contains_class(changes, "radius-client")) return;
    PavoModel running(pavo_config_get_running());
    // A RADIUS client change does not name a radio, so the files of the radios that are up and
    // have a name are rendered again. Where the text comes out the same, radio_change asks for no
    // reload.
    for (Object radio : running.all("radio")) {
        if (radio_is_match(radio)) radio_change(PavoModel::instance(radio), nullptr, info);
    }
}

// ---- MAC access lists ----

void mac_acl_change(pavo_instances_t* configuration, const char*, const char* group, pavo_commit_info_t* info) {
    PavoModel model(configuration);
    bool changed = false;
    // The list's file is written before the BSSs are visited, and whether its content changed is
    // kept for the reload decision below.
    mac_acl_write_file(model, group, &changed);
    if (!group) return;
    for (Object bss : model.all("bss")) {
        // A list may serve several BSSs, perhaps on different radios. The radio names go into a
        // set, so two BSSs on one radio still cause a single reload.
        if (!bss.is("mac-acl-name", group)) continue;
        // hostapd reads the list's file on RELOAD, though its own file stays the same.
        if (changed && bss.filled("radio")) reload_due.insert(bss.str("radio"));
        bss_change(PavoModel::instance(bss), nullptr, info);
    }
}

// ---- service sets ----

void service_set_change(pavo_instance_t* set, pavo_instance_t* old, pavo_commit_info_t* info) {
    // Finds the BSS the service set belongs to and passes the work on to bss_change, together with
    // the BSS it belonged to before if that differs.
    const char* bss = pavo_instance_get_value(set, "bss");
    // A service set that moved to another BSS leaves the old BSS's radio too.
    pavo_instances_t* before = pavo_commit_info_get_before(info);
    const char* name = pavo_instance_get_name(set);
    // Deletion and other calls without an old instance get it from the configuration before the
    // commit, so that a changed BSS is noticed.
    if (!old && before && name) old = pavo_instances_get(before, "service-set", name);
    const char* old_bss = old ? pavo_instance_get_value(old, "bss") : nullptr;
    if (old_bss && (!bss || std::string_view(old_bss) != bss)) {
        // Checked first, because a BSS deleted in the same commit is an ordinary case here, and
        // bss_changed_by_name would report it as an error.
        if (pavo_instances_get(pavo_commit_info_get_after(info), "bss", old_bss)) {
            bss_changed_by_name(info, old_bss, "service_set_change");
        }
    }
    bss_changed_by_name(info, bss, "service_set_change");
}

void service_set_delete(pavo_instance_t* set, pavo_commit_info_t* info) { service_set_change(set, nullptr, info); }

// Counter tables of the service sets: hostapd's "snmpget" tables and the driver's files.
int hostapd_get_table(const char* command, char* buffer, size_t size) {
    // With size 0, size - 1 would wrap round to a huge number, and there would be no room for the
    // terminator either.
    if (size == 0) return -1;
    int n = hostapd_get(command, buffer, size - 1);
    // One byte was held back for this terminator. A negative or zero result leaves an empty
    // string, so the buffer can be read as text even after a failed request.
    buffer[n > 0 ? n : 0] = '\0';
    return n;
}

// Same order as counter_columns after its "*name" entry: "TransmittedFragmentCount" stands first
// here and "transmitted-fragment-count" first there. Add or move an entry in both lists together,
// and keep the nullptr that ends each.
const char* const counter_keys[] = {
    "TransmittedFragmentCount", "MulticastTransmittedFrameCount", "FailedCount", "RetryCount",
    "MultipleRetryCount", "FrameDuplicateCount", "ReceivedFragmentCount", "MulticastReceivedFrameCount",
    "TransmittedFrameCount", "WEPUndecryptableCount", "ACKFailureCount", "RTSFailureCount", "FCSErrorCount",
    "RTSSuccessCount", nullptr};
const char* const iface_keys[] = {"drop_unencrypted", nullptr};

int proc_net_ieee80211_counters(const char* glob, char* buffer, size_t size) {
    // Empties the buffer before the walk, so that a pattern matching no file leaves an empty table
    // instead of old content.
    if (size) buffer[0] = '\0';
    return pavo_util_dir_walk(glob, buffer, size, "", pavo_util_add_line_from_proc, counter_keys);
}

int proc_net_ieee80211_iface(const char* glob, char* buffer, size_t size) {
    if (size) buffer[0] = '\0';
    return pavo_util_dir_walk(glob, buffer, size, "", pavo_util_add_line_from_proc, iface_keys);
}

// The position of a name is the column it describes, so the empty entries hold places and must not
// be removed: without them, later properties would take their neighbours' values.
const char* const snmp1_columns[] = {
    "*name", "dot11-cf-pollable", "dot11-authentication-response-time-out", "dot11-privacy-option-implemented",
    "dot11-power-management-mode", "", "dot11-desired-bss-type", "", "", "", "dot11-association-response-time-out",
    "dot11-disassociate-reason", "dot11-disassociate-station", "dot11-deauthenticate-reason",
    "dot11-deauthenticate-station", "dot11-authenticate-fail-status", "dot11-authenticate-fail-station", nullptr};
const char* const snmp3_columns[] = {"*name", "", "", "dot11-short-retry-limit", "dot11-long-retry-limit", "",
                                     "dot11-max-transmit-msdu-lifetime", "dot11-max-receive-lifetime", nullptr};
const char* const snmp6_columns[] = {"*name", "dot11-phy-type", "dot11-current-reg-domain", "dot11-temp-type", nullptr};
const char* const snmp7_columns[] = {"*name", "dot11-privacy-invoked", nullptr};
const char* const counter_columns[] = {
    "*name", "transmitted-fragment-count", "multicast-transmitted-frame-count", "failed-count", "retry-count",
    "multiple-retry-count", "frame-duplicate-count", "received-fragment-count", "multicast-received-frame-count",
    "transmitted-frame-count", "wep-undecryptable-count", "ack-failure-count", "rts-failure-count",
    "fcs-error-count", "rts-success-count", nullptr};
// The pattern of this table has two wildcards where the counters' pattern has one, and an
// additional blank column stands ahead of "*name".
const char* const iface_columns[] = {"", "*name", "exclude-unencrypted", nullptr};

// The third field is the argument for the fetch function in the second: a hostapd command in these
// four tables, a path pattern in the two that follow. The fetch functions share one signature, so
// both kinds fit in one list.
pavo_util_txt_table snmp1_table{nullptr, hostapd_get_table, "snmpget 1", pavo_util_put2object, "interface", snmp1_columns};
pavo_util_txt_table snmp3_table{nullptr, hostapd_get_table, "snmpget 3", pavo_util_put2object, "interface", snmp3_columns};
pavo_util_txt_table snmp6_table{nullptr, hostapd_get_table, "snmpget 6", pavo_util_put2object, "interface", snmp6_columns};
pavo_util_txt_table snmp7_table{nullptr, hostapd_get_table, "snmpget 7", pavo_util_put2object, "interface", snmp7_columns};
pavo_util_txt_table counters_table{nullptr, proc_net_ieee80211_counters, "/proc/net/ieee80211/*/counters",
                                   pavo_util_put2object, "interface", counter_columns};
pavo_util_txt_table iface_table{nullptr, proc_net_ieee80211_iface, "/proc/net/ieee80211/*/iface/*",
                                pavo_util_put2object, "interface", iface_columns};
// Ends in nullptr. The class setup, the refresher setup and the value lookup use this one list, so
// a table added here gains its properties and their refresh together.
pavo_util_txt_table* counter_tables[] = {&snmp1_table, &snmp3_table, &snmp6_table, &snmp7_table,
                                         &counters_table, &iface_table, nullptr};

const char* service_set_table_value(pavo_instance_t* instance, const char* property, pavo_refresh_info_t*) {
    return pavo_util_txt_tables_get_val(instance, counter_tables, property);
}

const char* wep_key_mapping_length_value(pavo_instance_t*, const char*, pavo_refresh_info_t*) { return "10000"; }

}  // namespace

// ---- shared with the hostapd lifecycle ----

void radio_change(pavo_instance_t* radio, pavo_instance_t*, pavo_commit_info_t* info) {
    // Leaves before writing, so during a commit that starts hostapd the radio files are not this
    // function's work.
    if (hostapd_started_by(info)) return;
    PavoModel after = after_of(info);
    Object object = after.wrap(radio);
    // A radio that is not up keeps its file as it is and asks for no reload.
    if (!object.is("status", "up")) return;
    // A file that was not written, or reads as before, leaves hostapd
    // nothing new to read.
    bool changed = false;
    // The order of the operands matters: a failed write ends the test before the changed flag is
    // considered. The radio is noted by name, since the instance belongs to this commit while the
    // list can last into later ones.
    if (radio_write_reported(after, object, info, &changed) && changed) reload_due.insert(object.name_str());
}

namespace {

// Works through the radios noted during the commit, so it has to run after the providers that
// write files. A radio noted by a BSS, a queue and a rate change is reloaded once.
void reload_commit(pavo_commit_info_t* info, void*) {
    // A hostapd started by this commit has read every file fresh.
    if (hostapd_started_by(info)) {
        reload_due.clear();
        return;
    }
    PavoModel after = after_of(info);
    // Walks a copy, because names are erased from the set inside the loop.
    for (const std::string& name : std::vector<std::string>(reload_due.begin(), reload_due.end())) {
        Object radio = after.get("radio", name.c_str());
        // A radio hostapd does not serve is read fresh when it comes up (hostapd restarts).
        if (!radio || !radio_is_match(radio)) {
            reload_due.erase(name);
            continue;
        }
        // The ping and the marks follow whether or not the reload succeeded; the result decides
        // just whether the name leaves the list.
        int reloaded = radio_reload_hostapd(name);
        hostapd_ping(name);
        bss_mark_changed(info, name);
        // After a failed reload the name stays, so the next run asks again even though the file no
        // longer differs by then.
        if (reloaded == 0) reload_due.erase(name);
    }
}

}  // namespace

bool setup_hostapd_reload_provider() { return add_provider("hostapd-reload", reload_commit, nullptr, nullptr, nullptr); }

// Wraps the plain write with its bookkeeping: success takes the radio off the retry list, failure
// puts it on and adds the reason to the commit's failures. Returns true when the file holds the
// wanted text, whether or not it had to change.
bool radio_write_reported(const Model& model, Object radio, pavo_commit_info_t* info, bool* changed) {
    std::string reason;
    if (radio_write_one_conf(model, radio, &reason, changed) == 0) {
        unwritten_radios.erase(radio.name_str());
        return true;
    }
    unwritten_radios.insert(radio.name_str());
    pavo_commit_info_add_failure(info, reason.c_str());
    return false;
}

// Marks the bridge ports of the service sets and WDS links on the radios that are up, without
// writing files or contacting hostapd.
void radio_mark_changed(pavo_commit_info_t* info) {
    PavoModel after = after_of(info);
    for (Object radio : after.all("radio")) {
        if (!radio_is_match(radio)) continue;
        bss_mark_changed(info, radio.name_str());
        wds_mark_changed(info, radio.name_str());
    }
}

// Returns 0 on success, 1 when there was no connection, 2 when no reply came and 3 for a reply
// other than "OK". reload_commit distinguishes just zero from nonzero.
int radio_reload_hostapd(const std::string& radio) {
    const std::string socket = "hostapd-" + radio;
    lprintf(1, "Reloading %s.\n", socket.c_str());
    HostapdReply reply = hostapd_request(radio, "RELOAD", 80, 10);
    if (!reply.connected) {
        eprintf("%s: %s api connection failed.\n", "radio_reload_hostapd", socket.c_str());
        return 1;
    }
    if (!reply.text) {
        eprintf("%s: %s api error: no response.\n", "radio_reload_hostapd", socket.c_str());
        return 2;
    }
    // Only the whole reply "OK" counts; an empty or partial one is a failure.
    if (*reply.text != "OK") {
        eprintf("%s: %s api error: %s.\n", "radio_reload_hostapd", socket.c_str(), reply.text->c_str());
        return 3;
    }
    lprintf(1, "%s: %s RELOADed.\n", "radio_reload_hostapd", socket.c_str());
    return 0;
}

// Marks the bridge port that refers to this interface as updated, so that the commit treats it as
// changed although its own settings are the same. An interface outside a bridge has no such port,
// and nothing happens.
void interface_mark_bp_changed(pavo_commit_info_t* info, const char* interface) {
    if (!interface) return;
    PavoModel after = after_of(info);
    for (Object port : after.all("bridge-port")) {
        if (port.is("interface", interface)) {
            pavo_changes_instance_updated(pavo_commit_info_get_changes(info), PavoModel::instance(port));
            // Stops at the first match, which assumes that an interface belongs to at most one
            // bridge port.
            return;
        }
    }
}

// Registers radio_commit in place of the plain committer function, so the radios left unwritten
// are marked first. This is why it calls add_provider directly and not through committer_provider.
bool setup_radio_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    pavo_refresher_t* refresher = pavo_refresher_new("radio");
    if (!committer || !refresher) return false;
    int rc = pavo_committer_set_instance_change_fn(committer, "radio", radio_change, 0);
    rc |= pavo_refresher_set_instance_fn(refresher, radio_refresh);
    // Both properties share one function, which tells them apart by the property name it receives
    // and takes them from one STATS reply.
    rc |= pavo_refresher_set_property_fn(refresher, "num-sta", radio_stat_refresh);
    rc |= pavo_refresher_set_property_fn(refresher, "wlan-util", radio_stat_refresh);
    return committer && rc == 0 && add_provider("radio", radio_commit, committer, pavo_refresher_fn, refresher);
}

bool setup_rates_provider() { return group_provider("rates", {"basic-rate", "supported-rate"}, rate_change); }
bool setup_tx_queue_provider() { return group_provider("tx-queue", {"tx-queue"}, tx_queue_change); }
bool setup_wme_queue_provider() { return group_provider("wme-queue", {"wme-queue"}, wme_queue_change); }

// Change and delete lead to the same function, and no refresher is given.
bool setup_interface_wds_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    if (!committer) return false;
    int rc = pavo_committer_set_instance_change_fn(committer, "wds", wds_change, 0);
    rc |= pavo_committer_set_instance_delete_fn(committer, "wds", wds_delete);
    return committer_provider("wds", committer, rc);
}

// The committer handles changes and deletions, while the refresher supplies the one value that is
// read from the device, the hardware address.
bool setup_bss_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    pavo_refresher_t* refresher = pavo_refresher_new("bss");
    if (!committer || !refresher) return false;
    int rc = pavo_committer_set_instance_change_fn(committer, "bss", bss_change, 0);
    rc |= pavo_committer_set_instance_delete_fn(committer, "bss", bss_delete);
    rc |= pavo_refresher_set_property_fn(refresher, "mac", bss_refresh_mac);
    return committer_provider("bss", committer, rc, refresher);
}

// Passes no committer object: radius_commit inspects the changes itself and ignores its second
// argument.
bool setup_radius_provider() { return add_provider("radiusc", radius_commit, nullptr, nullptr, nullptr); }

bool setup_mac_acl_provider() { return group_provider("mac-acl", {"mac-acl"}, mac_acl_change); }

bool setup_interface_service_set_class() {
    // Builds the class from its specification by hand, because the counter properties come from
    // the tables and have to be added before registration.
    const ClassSpec* spec = find_class_spec("service-set");
    pavo_class_t* cls = spec ? build_class(*spec) : nullptr;
    if (!cls) return false;
    // The counter columns, then the key mapping length, before the class is registered.
    int rc = pavo_util_txt_tables_add_properties(counter_tables, cls);
    pavo_property_t* mapping = pavo_property_new("wep-key-mapping-length");
    // The chain stops at the first failure, so a null property is not passed on. The property is
    // made read-only and non-persistent: its value comes from the refresher and not from the
    // configuration.
    rc |= !mapping || pavo_property_set_writable(mapping, 0) || pavo_property_set_persistence(mapping, 0) ||
          pavo_class_add_property(cls, mapping);
    return rc == 0 && register_class(cls, spec->name);
}

bool setup_interface_service_set_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    // The refresher is made for "interface", the same class name the counter tables carry, while
    // the committer callbacks below are set for "service-set".
    pavo_refresher_t* refresher = pavo_refresher_new("interface");
    if (!committer || !refresher) return false;
    int rc = pavo_committer_set_instance_change_fn(committer, "service-set", service_set_change, 0);
    rc |= pavo_committer_set_instance_delete_fn(committer, "service-set", service_set_delete);
    rc |= pavo_util_txt_tables_add_refresh(counter_tables, refresher, service_set_table_value);
    rc |= pavo_refresher_set_property_fn(refresher, "wep-key-mapping-length", wep_key_mapping_length_value);
    return committer_provider("service-set", committer, rc, refresher);
}

}  // namespace dot11

// Exported for the unit's other programs, with the daemon's types.
extern "C" {

// The dot11:: qualifier is needed here and in the wrappers below; without it the call would find
// the C function of the same name and recurse without end.
void bss_change(pavo_instance_t* bss, pavo_instance_t* old, pavo_commit_info_t* info) {
    dot11::bss_change(bss, old, info);
}

// A null name must be stopped here, because building a std::string from a null pointer is
// undefined.
void bss_mark_changed(pavo_commit_info_t* info, const char* radio) {
    if (radio) dot11::bss_mark_changed(info, radio);
}

void service_set_mark_changed(pavo_commit_info_t* info, const char* bss) {
    if (bss) dot11::service_set_mark_changed(info, bss);
}

void wds_mark_changed(pavo_commit_info_t* info, const char* radio) {
    if (radio) dot11::wds_mark_changed(info, radio);
}

}  // extern "C"

