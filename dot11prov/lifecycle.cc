// The provider "hostapd": whether a commit starts, stops or restarts hostapd
// (with a driver restart when a radio's super-ag setting changes), the start
// itself with one configuration file per radio, and its PING. Also the dot11
// class's channel lists and the provider that stops hostapd on VLAN changes.
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "device/device.h"
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"
#include "dot11prov/hostapd_ctrl.h"
#include "dot11prov/plugin.h"
#include "dot11prov/reg_domain.h"

namespace dot11 {

namespace {

const char* const hostapd_program = "/usr/sbin/hostapd";
const char* const hostapd_service = "hostapd";
const char* const hostapd_directory = "/tmp";
const char* const ifconfig = "/sbin/ifconfig";
const char* const driver_script = "/etc/init.d/atheros-drv";
const char* const board_script = "/etc/init.d/kx-config-ixdpg425";

// Signal 15 is SIGTERM, which hostapd can catch to shut down in order.
void hostapd_stop() { pavo_service_stop(hostapd_service, 15, 1000000); }

bool hostapd_is_running() { return pavo_service_is_running(hostapd_service) != 0; }

// The exit is turned into an action. hostapd_commit does not look at that action: it finds hostapd
// not running and starts it again while dot11 is up.
void hostapd_exited(const char*, int) { pavo_query_action("hostapd", "exited", nullptr, 0); }

// A missing, empty or non-integer setting counts as level 0, so a bad value cannot keep hostapd
// from starting.
int dot11_debug_level(const Model& model) {
    long level = 0;
    const char* text = model.singleton("dot11").get("debug");
    if (!text || !*text || !is_int(text, &level)) return 0;
    return static_cast<int>(level);
}

// Returns true when hostapd was started.
bool hostapd_start(const Model& model, pavo_commit_info_t* info) {
    lprintf(4, "hostapd provider starting...\n");
    std::vector<std::string> radios;
    // The matching radios are collected first: with none of them there is nothing to run, and the
    // function ends before it loads regulatory data or writes a file.
    for (Object radio : model.all("radio")) {
        if (radio_is_match(radio)) radios.push_back(radio.name_str());
    }
    if (radios.empty()) return false;
    const char* country = model.singleton("system").get("country");
    if (!country) {
        eprintf("%s: country not set, failure.\n", "hostapd_start");
        return false;
    }
    // This load also decides what the channel list properties show afterwards, because
    // get_channel_list reads the data loaded last.
    if (reg_domain_initialize(country, reg_domains_path) != 0) {
        eprintf("%s: failed to init reg domain.\n", "hostapd_start");
        return false;
    }
    for (Object radio : model.all("radio")) {
        if (radio_is_match(radio)) radio_write_reported(model, radio, info);
    }

    std::vector<std::string> args{hostapd_program};
    int level = dot11_debug_level(model);
    // Level 1 adds no flag and only changes the mode passed to the service start below; level 2
    // gives "-d", 3 gives "-dd", and 4 or more, such as 7, gives "-ddd".
    if (level == 2) args.push_back("-d");
    if (level == 3) args.push_back("-dd");
    if (level > 3) args.push_back("-ddd");
    for (const std::string& radio : radios) args.push_back(hostapd_conf_prefix + radio);
    // These pointers lead into the strings of args, so args must be complete by now: a later
    // push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Registered before the start, so that the handler is in place even when hostapd exits at
    // once.
    pavo_service_set_exited_fn(hostapd_service, hostapd_exited);
    pavo_service_execvod(hostapd_service, argv.data(), level == 0 ? 1 : 2, hostapd_directory);
    // Holds the commit until hostapd answers or the ping gives up. The outcome is only logged; the
    // start is reported either way.
    hostapd_ping("all");
    return true;
}

// The radio's mac value, else the interface's own address; empty when neither is known.
std::string current_mac(Object radio) {
    if (radio.filled("mac")) return radio.str("mac");
    return device::interface_mac(radio.name_str()).value_or("");
}

// Takes every radio down with its address, then restarts the driver.
void hostapd_restart_driver(const Model& model) {
    for (Object radio : model.all("radio")) {
        const std::string name = radio.name_str();
        const std::string mac = current_mac(radio);
        // Without a known address the interface only goes down: an absent
        // address must not shift the arguments.
        if (mac.empty()) {
            pavo_command_execl(ifconfig, name.c_str(), "down", nullptr);
        } else {
            // "down" comes before the address because many Linux drivers refuse a new hardware
            // address while the interface is up.
            pavo_command_execl(ifconfig, name.c_str(), "down", "hw", "ether", mac.c_str(), nullptr);
        }
    }
    // With an error code, exists() returns false instead of throwing, so a device without one of
    // these scripts skips it.
    std::error_code ec;
    if (std::filesystem::exists(device::path(driver_script), ec)) pavo_command_execl(driver_script, "restart", nullptr);
    if (std::filesystem::exists(device::path(board_script), ec)) pavo_command_execl(board_script, nullptr);
}

// Compares each radio's value before and after the commit. A radio that is new, or whose value was
// unset before, has no old value and does not cause a driver restart.
bool super_ag_changed(const PavoModel& after, pavo_changes_t* changes) {
    for (Object radio : after.all("radio")) {
        pavo_instance_t* instance = PavoModel::instance(radio);
        if (!pavo_changes_contains_property(changes, instance, "super-ag")) continue;
        pavo_instance_t* before = pavo_changes_get_instance_before(changes, instance);
        const char* old_value = before ? pavo_instance_get_value(before, "super-ag") : nullptr;
        const char* new_value = radio.get("super-ag");
        // Only a change from one value to another counts.
        if (old_value && new_value && std::string_view(old_value) != new_value) return true;
    }
    return false;
}

// A change anywhere in dot11, bridge or system calls for a restart, but a vap or radio counts only
// by its status: editing another property of theirs does not restart hostapd through this check.
bool hostapd_restart_needed(const PavoModel& after, pavo_changes_t* changes) {
    for (const char* cls : {"dot11", "bridge", "system"}) {
        if (pavo_changes_contains_class(changes, cls)) return true;
    }
    for (const char* cls : {"vap", "radio"}) {
        for (Object instance : after.all(cls)) {
            if (pavo_changes_contains_property(changes, PavoModel::instance(instance), "status")) return true;
        }
    }
    return false;
}

// The "started" action and the radio marks are added only after a real start, so a commit in which
// hostapd_start gave up does not announce one.
void start(const PavoModel& after, pavo_commit_info_t* info) {
    if (!hostapd_start(after, info)) return;
    pavo_actions_add(pavo_commit_info_get_actions(info), "hostapd", "started", nullptr, 0);
    radio_mark_changed(info);
}

// Brings hostapd in line with the configuration as it stands after the commit. The branches go
// from the strongest condition down: dot11 not up stops it, not running starts it, a super-ag
// change also restarts the driver, and other relevant changes restart hostapd alone. At most one
// branch runs, so super-ag must be tested before the general check, which could otherwise win and
// leave the driver as it was.
void hostapd_commit(pavo_commit_info_t* info, void*) {
    PavoModel after(pavo_commit_info_get_after(info));
    pavo_changes_t* changes = pavo_commit_info_get_changes(info);
    Object dot11 = after.singleton("dot11");
    // No earlier instance means that dot11 appears with this commit. The static addresses are set
    // here, ahead of any start below, because setting one takes the interface down for a moment.
    if (dot11 && !pavo_changes_get_instance_before(changes, PavoModel::instance(dot11))) {
        for (Object radio : after.all("radio")) radio_set_mac_address(radio);
    }
    if (!dot11.is("status", "up")) {
        hostapd_stop();
        return;
    }
    if (!hostapd_is_running()) {
        start(after, info);
    } else if (super_ag_changed(after, changes)) {
        // hostapd must be gone before the driver is restarted beneath it, and it starts again only
        // once the interfaces are back under the new driver state.
        hostapd_stop();
        hostapd_restart_driver(after);
        start(after, info);
    } else if (hostapd_restart_needed(after, changes)) {
        hostapd_stop();
        start(after, info);
    }
}

// Only stops hostapd; starting it again is left to hostapd_commit, which does so when it finds it
// not running while dot11 is up.
void vlan_stop_commit(pavo_commit_info_t* info, void*) {
    if (pavo_changes_contains_class(pavo_commit_info_get_changes(info), "vlan")) hostapd_stop();
}

// The channel list text of a mode: "'Auto', '1', '6'" for two or more
// channels, "'36'" for one, empty for none; from the regulatory data loaded last.
const char* get_channel_list(int mode) {
    // Static, so the returned pointer outlives the call. All modes share this one string, so the
    // next call overwrites the text and a caller must be done with it by then.
    static std::string text;
    text.clear();
    int16_t channels[32];
    int n = reg_domain_channel_list(mode, channels, 32);
    if (n < 0) {
        eprintf("%s: failure getting channel list.\n", "get_channel_list");
        return text.c_str();
    }
    if (n >= 2) text = "'Auto'";
    for (int i = 0; i < n; ++i) text += (text.empty() ? "'" : ", '") + std::to_string(channels[i]) + "'";
    return text.c_str();
}

// The refresh callback is not told a mode, so the mode is made part of the function: each
// instantiation is a plain function that fits the table in setup_dot11_provider.
template <int Mode>
const char* channel_list_value(pavo_instance_t*, const char*, pavo_refresh_info_t*) {
    return get_channel_list(Mode);
}

}  // namespace

// Returns 0 for a PONG, 1 when hostapd is not running, 2 when no connection came about, 3 without
// a response and 4 for a wrong reply. It blocks its caller: 30 attempts with a one-second rest
// between them take at least 29 seconds.
int hostapd_ping(const std::string& name) {
    const std::string socket = "hostapd-" + name;
    int sock = -1;
    for (int attempt = 1; attempt <= 30; ++attempt) {
        sock = hostapd_api_connect(socket.c_str());
        if (sock >= 0) break;
        // Checked after each failed attempt, so a hostapd that died during its start ends the wait
        // at once.
        if (!hostapd_is_running()) {
            lprintf(1, "%s: %s api PING: Hostapd not running.\n", "hostapd_ping", socket.c_str());
            return 1;
        }
        // The last attempt returns before resting, so past the loop sock is always a valid
        // connection.
        if (attempt == 30) {
            lprintf(1, "%s: %s api PING: Too many attempts.\n", "hostapd_ping", socket.c_str());
            return 2;
        }
        lprintf(1, "%s: %s api PING: Connection failed; will retry.\n", "hostapd_ping", socket.c_str());
        timespec rest{1, 0};
        // An interrupted nanosleep leaves the remaining time in rest: a signal after 0.4 seconds
        // makes the next round sleep the other 0.6.
        while (nanosleep(&rest, &rest) != 0) {
        }
    }
    char reply[80];
    int n = hostapd_api_cmd(sock, "PING", reply, sizeof reply, 10);
    // Closed before the reply is judged, so none of the returns below can leak the socket.
    hostapd_api_close(sock);
    if (n < 0) {
        eprintf("%s: %s api PING error: no response.\n", "hostapd_ping", socket.c_str());
        return 3;
    }
    // The length comes from n, not from a terminating zero; n of 0 gives an empty text, which ends
    // as 4 below.
    std::string text(reply, static_cast<size_t>(n));
    // Only the whole reply "PONG" counts; an empty or partial one is a failure.
    if (text != "PONG") {
        eprintf("%s: %s api PING error: %s.\n", "hostapd_ping", socket.c_str(), text.c_str());
        return 4;
    }
    lprintf(1, "%s PINGed.\n", socket.c_str());
    return 0;
}

// One ifconfig call takes the interface down, sets the address and brings it up again. True means
// that a static address was configured, not that ifconfig succeeded; without one the interface is
// not touched.
bool radio_set_mac_address(Object radio) {
    if (!radio.filled("static-mac")) return false;
    pavo_command_execl(ifconfig, radio.name_str().c_str(), "down", "hw", "ether", radio.str("static-mac").c_str(),
                       "up", nullptr);
    return true;
}

bool setup_dot11_provider() {
    pavo_refresher_t* refresher = pavo_refresher_new("dot11");
    if (!refresher) return false;
    const std::pair<const char*, pavo_refresh_property_fn> lists[] = {
        {"ieee80211a_channels", channel_list_value<REG_MODE_11A>},
        {"ieee80211b_channels", channel_list_value<REG_MODE_11B>},
        {"ieee80211g_channels", channel_list_value<REG_MODE_11G>},
        {"atheros_turbo_channels", channel_list_value<REG_MODE_TURBO>},
        {"atheros_dyn_turbo_channels", channel_list_value<REG_MODE_PRIME>},
        {"atheros_turbo_g_channels", channel_list_value<REG_MODE_TURBOG>},
        {"atheros_dyn_turbo_g_channels", channel_list_value<REG_MODE_PRIMEG>},
    };
    // One refresher serves all these properties. It is registered together with the commit
    // function as a single provider, and a property that cannot be set makes the whole setup fail
    // before that.
    for (const auto& [property, fn] : lists) {
        if (pavo_refresher_set_property_fn(refresher, property, fn) != 0) return false;
    }
    return add_provider("hostapd", hostapd_commit, nullptr, pavo_refresher_fn, refresher);
}

bool setup_hostapd_vlan_stop_provider() {
    return add_provider("hostapd-vlan-stop", vlan_stop_commit, nullptr, nullptr, nullptr);
}

}  // namespace dot11
