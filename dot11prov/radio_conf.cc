// The radio section of a radio's file and the file as a whole.
#include <algorithm>
#include <cctype>

#include "dot11prov/checks.h"
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

// Takes its argument by value, so the caller's string is untouched. The cast keeps toupper defined
// for bytes above 127.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A null first argument, as from an unset property, counts as unequal. The lengths are compared
// first because std::equal reads as many characters from a as b has.
bool equals_ignoring_case(const char* a, std::string_view b) {
    if (!a || std::string_view(a).size() != b.size()) return false;
    return std::equal(b.begin(), b.end(), a, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Maps the two static turbo modes to names of their own and the dynamic ones to their base mode;
// other modes pass through unchanged. What sets "dynamic-turbo-a" apart from "a" is then carried
// by atheros_super_ag.
std::string hw_mode(const std::string& mode) {
    if (mode == "turbo-a") return "turbo";
    if (mode == "dynamic-turbo-a") return "a";
    if (mode == "turbo-g") return "turbog";
    if (mode == "dynamic-turbo-g") return "g";
    return mode;
}

// A key written only when the property has a non-empty value.
struct OptionalKey {
    const char* key;
    const char* property;
};

// Leaves the key out altogether when the property is unset or empty, so that no line with an empty
// value is written.
void write_filled(ConfText& out, Object radio, const OptionalKey& k) {
    if (radio.filled(k.property)) out.line(k.key, radio.get(k.property));
}

const OptionalKey power_and_timing_keys[] = {
    {"quiet_duration", "quiet-duration"},
    {"quiet_period", "quiet-period"},
    {"tx_power_mitigation", "tx-mitigation"},
    {"tx_power_adjustment", "tx-power"},
    {"adm_status", "tx-rx-status"},
    {"beacon_int", "beacon-interval"},
};

const OptionalKey load_balance_keys[] = {
    {"load_balance_threshold", "load-balance-disassociation-utilization"},
    {"load_balance_threshold_st", "load-balance-disassociation-stations"},
    {"load_balance_assoc_limit", "load-balance-no-association-utilization"},
};

const char* const passive_scan_lines =
    "passive_scan_interval=10\n"
    "passive_scan_listen=22000\n"
    "passive_scan_mode=0\n"
    "ap_table_max_size=255\n"
    "ap_table_expiration_time=3600\n"
    "cln_table_max_size=1024\n"
    "cln_table_expiration_time=3600\n";

void write_radio_keys(ConfText& out, Object radio, const Model& model) {
    const std::string name = radio.name_str();
    Object dot11 = model.singleton("dot11");
    Object managed = model.singleton("managed-ap");
    Object system = model.singleton("system");

    out.text("logger_syslog_level=2\n");
    // Level 2 writes 1 and higher levels write 0; below level 2 the key is absent.
    if (debug_level() == 2) out.text("logger_stdout_level=1\n");
    if (debug_level() > 2) out.text("logger_stdout_level=0\n");
    write_filled(out, radio, {"driver", "type"});
    // A radio without a mode runs as 802.11g.
    std::string mode = radio.filled("mode") ? radio.str("mode") : "g";
    out.line("hw_mode", hw_mode(mode));
    // A sum of two independent parts: "dynamic-turbo-g" with super-ag "yes" gives 4 + 3 = 7, the
    // same mode without super-ag gives 4, and plain "g" with super-ag gives 3.
    int super_ag = (mode == "dynamic-turbo-a" || mode == "dynamic-turbo-g" ? 4 : 0) + (radio.is("super-ag", "yes") ? 3 : 0);
    out.line("atheros_super_ag", std::to_string(super_ag));
    out.line("atheros_xr", radio.is("atheros-xr", "yes") ? "1" : "0");
    if (radio.is("channel-policy", "best")) {
        out.text("channel_policy=2\n");
    } else {
        // Without a static channel the driver picks one (channel 0).
        out.line("channel", radio.filled("static-channel") ? radio.str("static-channel") : "0");
        out.text("channel_policy=0\n");
    }
    // A radio without an antenna setting uses both antennas, as "auto".
    if (radio.is("antenna", "auto") || !radio.filled("antenna")) {
        out.text("antenna_sel=1\nantenna_mode=omni_ap\n");
    } else if (radio.is("antenna", "primary")) {
        out.text("antenna_sel=1\nantenna_mode=static\n");
    } else {
        // Reached by a set value other than "auto" or "primary".
        out.text("antenna_sel=2\nantenna_mode=static\n");
    }
    out.line("ieee80211d", dot11.is("dot11d", "up") ? "1" : "0");
    // The comparison ignores case, so "UP" also gives 2. An unset state gives 1.
    out.line("ap-state", equals_ignoring_case(managed.get("ap-state"), "up") ? "2" : "1");
    if (system.filled("country")) out.line("country_code", upper(system.str("country")));
    if (system.filled("base-mac")) out.line("base_mac", upper(system.str("base-mac")));
    out.line("base_mac_status", system.is("base-mac-status", "on") ? "1" : "0");
    out.line("ieee80211h", radio.is("dot11h", "on") ? "1" : "0");
    // The radio's name becomes part of a path, which is why radio_write_one_conf checks it before
    // the text is built.
    out.line("radar_channels_filename", "/etc/hostapd-" + name + "-radar-file");
    out.line("radar_detection", radio.is("radar-detection", "on") ? "1" : "0");
    out.line("block_time", radio.filled("block-time") ? radio.str("block-time") : "30");
    for (const OptionalKey& k : power_and_timing_keys) write_filled(out, radio, k);
    if (!radio.is("type", "broadcom")) {
        write_filled(out, radio, {"rts_threshold", "rts-threshold"});
        write_filled(out, radio, {"fragm_threshold", "fragmentation-threshold"});
    }
    // The sense is inverted: isolating stations means not bridging packets between them, so "on"
    // writes 0 and an unset property writes 1.
    out.line("bridge_packets", radio.is("station-isolation", "on") ? "0" : "1");
    bool load_balance = false;
    for (const OptionalKey& k : load_balance_keys) {
        // Once true it stays true, so one filled threshold out of the three is enough to bring in
        // the stat_time line after the loop.
        load_balance = load_balance || radio.filled(k.property);
        write_filled(out, radio, k);
    }
    if (load_balance) out.text("stat_time=500\n");
    // The rate and the burst are written as a pair: if one is missing, neither line appears even
    // though the limit is switched on.
    if (radio.is("rate-limit-enable", "on") && radio.has("rate-limit") && radio.has("rate-limit-burst")) {
        out.line("rate_limit", radio.str("rate-limit"));
        out.line("rate_limit_burst", radio.str("rate-limit-burst"));
    }
    if (radio.is("ap-detection", "on")) {
        out.line("passive_scan_sentry_mode", radio.is("sentry-mode", "on") ? "1" : "0");
        out.text(passive_scan_lines);
    }
}

int max_bss_of(Object radio) {
    long n = 1;
    // Sets n back to 1 on a failed parse, so the result does not depend on what is_int may have
    // left there. An unset property also gives 1.
    if (radio.filled("max-bss") && !is_int(radio.str("max-bss"), &n)) n = 1;
    return static_cast<int>(n);
}

}  // namespace

// The test for a radio that hostapd serves. The name is required because the radio's file and
// socket are named after it.
bool radio_is_match(Object radio) {
    if (!radio.is("status", "up")) return false;
    const char* name = radio.name();
    if (!name || !*name) {
        eprintf("radio has missing or empty name.");
        return false;
    }
    return true;
}

// Renders the whole file in memory: the radio's own keys first, then rates and queues, then the
// WDS links and at the end the BSSs. Returns false when the text was refused, which is checked
// once, after the last section.
bool radio_conf_text(const Model& model, Object radio, ConfText* out) {
    const std::string name = radio.name_str();
    write_radio_keys(*out, radio, model);
    rate_write_set(*out, name, "basic-rate", "basic_rates", model);
    rate_write_set(*out, name, "supported-rate", "supported_rates", model);
    out->text("\n");
    tx_queue_write_conf(*out, name, model);
    if (radio.is("wme", "on")) wme_queue_write_conf(*out, name, model);
    wds_write_conf(*out, name, model);
    bss_write_conf(*out, name, max_bss_of(radio), model);
    return !out->refused();
}

// Returns 0 when the file holds the wanted text and 1 on failure, with the cause in reason if the
// caller passed one. Existing content is replaced only after the name has been checked and the
// text accepted.
int radio_write_one_conf(const Model& model, Object radio, std::string* reason, bool* changed) {
    const std::string name = radio.name_str();
    const std::string path = hostapd_conf_prefix + name;
    auto fail = [&](const std::string& why) {
        eprintf("%s: \"%s\" not written: %s.\n", "radio_write_one_conf", path.c_str(), why.c_str());
        if (reason) *reason = path + " not written: " + why;
        return 1;
    };
    // Checked before the path is used, since a name containing a slash would lead to a different
    // directory.
    if (!is_file_name(name)) return fail("the radio's name is no file name");
    ConfText text;
    // Because the text is complete before the device is touched, a refused value leaves the
    // previous file as it was.
    if (!radio_conf_text(model, radio, &text)) return fail(text.reason());
    std::string error;
    if (!write_device_file(path, text.str(), &error, changed)) return fail(error);
    if (debug_level() > 4) {
        dprintf("%s:\n", path.c_str());
        // Prints the masked form and not the text just written, so that what ConfText masks stays
        // out of the debug output.
        dwrite(text.masked());
    }
    return 0;
}


}  // namespace dot11
