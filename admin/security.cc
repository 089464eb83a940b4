#include "admin/security.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "admin/ap.h"
#include "admin/radio.h"
#include "admin/settings.h"
#include "framework/qerl_statement.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/security";
constexpr const char kMask[] = "@unchanged@";

// The security modes whose sub-views the page has.
constexpr const char* kModes[] = {"plain-text", "static-wep", "wpa-personal", "wpa-enterprise", "dot1x"};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool known_mode(const char* mode) {
    for (const char* m : kModes) {
        if (same(m, mode)) return true;
    }
    return false;
}

// "wpa-personal" -> "wpa_personal": every "-" after the first character.
void underscore_dashes(char* text) {
    for (char* p = text + (*text ? 1 : 0); *p; ++p) {
        if (*p == '-') *p = '_';
    }
}

// One property of a named instance; instance names are checked, a missing
// value is refused.
kx_err* set_value(handler_context* context, const char* cls, const char* instance, const char* property,
                  const char* value) {
    if (!instance || !kx_path_instance_ok(instance)) {
        return kx_err_raise("set_value", kUnit, __LINE__, "set_value, illegal instance name: %s",
                            instance ? instance : "(null)");
    }
    if (!value) {
        return kx_err_raise("set_value", kUnit, __LINE__, "set_value, no value for %s[%s].%s", cls, instance, property);
    }
    return ui_execute_path_valuef(context, "update.device.%s[%s].%s", value, cls, instance, property);
}

// The stored value of a property (a new text, NULL when it has none).
char* stored_value(handler_context* context, const char* cls, const char* instance, const char* property) {
    if (!instance || !kx_path_instance_ok(instance)) return nullptr;
    char* value = nullptr;
    kx_err_free(ui_get_data_valuef(context, "device.%s[%s].%s", &value, cls, instance, property));
    if (value && !*value) {
        std::free(value);
        value = nullptr;
    }
    return value;
}

bool has_stored(handler_context* context, const char* cls, const char* instance, const char* property) {
    char* value = stored_value(context, cls, instance, property);
    bool found = value != nullptr;
    std::free(value);
    return found;
}

kx_err* set_on_off(handler_context* context, const char* bss, const char* property, bool on) {
    return set_value(context, "bss", bss, property, on ? "on" : "off");
}

kx_err* open_system_only(handler_context* context, const char* bss) {
    if (kx_err* err = set_on_off(context, bss, "open-system-authentication", true)) return err;
    return set_on_off(context, bss, "shared-key-authentication", false);
}

kx_err* show_mode_template(handler_context* context, const char* mode) {
    if (!mode) return nullptr;
    std::string view = mode;
    underscore_dashes(view.data());
    if (kx_err* err = ui_set_template_value(context, "selected_mode", view.c_str())) return err;
    // Only a mode the page knows names a sub-view.
    return known_mode(mode) ? ui_set_display_template(context, view.c_str()) : nullptr;
}

// What the page showed: the first radio's security settings.
struct Shown {
    std::string mode;
    std::map<std::string, std::string> bss;   // property: value
};

Shown shown_settings(handler_context* context) {
    Shown shown;
    const char* bss = ap_get_value("R1B1");
    const char* interface = ap_get_value("R1B1S1");
    if (char* mode = stored_value(context, "interface", interface, "security")) {
        shown.mode = mode;
        std::free(mode);
    }
    for (const char* property : {"open-system-authentication", "shared-key-authentication", "wpa-allowed", "wpa2-allowed",
                                 "wpa-cipher-tkip", "wpa-cipher-ccmp", "rsn-preauthentication", "radius-ip",
                                 "radius-accounting"}) {
        char* value = stored_value(context, "bss", bss, property);
        shown.bss[property] = value ? value : "";
        std::free(value);
    }
    return shown;
}

// A box posted as the stored flag shows it: ticked exactly when "on".
bool box_as_shown(handler_context* context, const char* input, const Shown& shown, const char* property) {
    return (ui_get_input_value(context, input) != nullptr) == (shown.bss.at(property) == "on");
}

bool same_auth_boxes(handler_context* context, const Shown& shown) {
    const char* internal = ap_get_value("INTERNAL");
    for (const char* flag : {"open-system-authentication", "shared-key-authentication"}) {
        std::string box = internal && *internal ? std::string("radio_bss.") + internal + "." + flag
                                                : std::string("radio_bss.") + flag;
        // Outside static WEP the boxes are not shown, and the flags follow the mode.
        if (shown.mode == "static-wep" && !box_as_shown(context, box.c_str(), shown, flag)) return false;
    }
    return true;
}

bool same_wpa_boxes(handler_context* context, const Shown& shown) {
    for (const char* flag : {"wpa-allowed", "wpa2-allowed", "wpa-cipher-tkip", "wpa-cipher-ccmp", "rsn-preauthentication"}) {
        if (!box_as_shown(context, flag, shown, flag)) return false;
    }
    return true;
}

bool same_radius(handler_context* context, const Shown& shown) {
    const bool internal = ui_get_input_value(context, "use-internal-radius") != nullptr;
    if (internal != (shown.bss.at("radius-ip") == "127.0.0.1")) return false;
    if (internal) return true;
    const char* ip = ui_get_input_value(context, "radius-ip");
    return same(ip ? ip : "", shown.bss.at("radius-ip").c_str()) &&
           admin::key_keeps_stored(ui_get_input_value(context, "radius-key")) &&
           box_as_shown(context, "radius-accounting", shown, "radius-accounting");
}

}  // namespace

namespace admin {

bool key_keeps_stored(const char* key) { return !key || !*key || std::strcmp(key, kMask) == 0; }

bool has_wep_key(handler_context* context, const char* cls, const char* instance) {
    for (const char* property : {"wep-key-1", "wep-key-2", "wep-key-3", "wep-key-4", "wep-key"}) {
        if (has_stored(context, cls, instance, property)) return true;
    }
    return false;
}

}  // namespace admin

extern "C" {

kx_err* security_set_mode(handler_context* context, const char* prefix, const char* bss, const char* interface,
                          const char* mode) {
    if (!mode) return nullptr;
    const bool personal = same(mode, "wpa-personal");
    const std::string key_input = std::string(prefix ? prefix : "") + "wpa-personal-key";
    const char* key = personal ? ui_get_input_value(context, key_input.c_str()) : nullptr;
    // A key that keeps the stored one needs a stored one: checked before
    // anything is written.
    if (personal && admin::key_keeps_stored(key) && !has_stored(context, "interface", interface, "wpa-personal-key")) {
        return KX_RAISE(kUnit, "set_security_mode, invalid key");
    }
    // No page takes WEP keys: static WEP only where a key is stored, never
    // a WEP network without one.
    if (same(mode, "static-wep") && !admin::has_wep_key(context, "interface", interface)) {
        return KX_RAISE(kUnit, "set_security_mode, static-wep needs a stored WEP key: %s", interface ? interface : "(null)");
    }
    if (!same(mode, "static-wep")) {
        if (kx_err* err = open_system_only(context, bss)) return err;
    }
    if (personal && !admin::key_keeps_stored(key)) {
        if (kx_err* err = set_value(context, "interface", interface, "wpa-personal-key", key)) return err;
    }
    return set_value(context, "interface", interface, "security", mode);
}

kx_err* security_set_auth(handler_context* context, const char* mode, const char* bss) {
    if (mode && !same(mode, "static-wep")) return open_system_only(context, bss);
    const char* internal = ap_get_value("INTERNAL");
    for (const char* flag : {"open-system-authentication", "shared-key-authentication"}) {
        std::string box = internal && *internal ? std::string("radio_bss.") + internal + "." + flag
                                                : std::string("radio_bss.") + flag;
        const bool ticked = ui_get_input_value(context, box.c_str()) != nullptr;
        if (!ticked && !mode) continue;
        char* current = stored_value(context, "bss", bss, flag);
        const bool change = ticked ? same(current, "off") : same(current, "on");
        std::free(current);
        if (change) {
            if (kx_err* err = set_on_off(context, bss, flag, ticked)) return err;
        }
    }
    return nullptr;
}

kx_err* security_set_wpa_pairwise_cipher(handler_context* context, const char* suite, const char* bss) {
    if (same(suite, "both") || same(suite, "TKIP")) {
        if (kx_err* err = set_on_off(context, bss, "wpa-cipher-tkip", true)) return err;
        return set_on_off(context, bss, "wpa-cipher-ccmp", same(suite, "both"));
    }
    if (same(suite, "CCMP")) {
        if (kx_err* err = set_on_off(context, bss, "wpa-cipher-ccmp", true)) return err;
        return set_on_off(context, bss, "wpa-cipher-tkip", false);
    }
    return KX_RAISE(kUnit, "set_wpa_pairwise_cipher, unknown cipher suite: %s", suite ? suite : "(null)");
}

kx_err* security_set_radio_wpa2_clients(handler_context* context, const char* clients, const char* bss) {
    const bool both = same(clients, "both");
    if (!both && !same(clients, "WPA") && !same(clients, "WPA2")) {
        return KX_RAISE(kUnit, "set_radio_wpa2_clients, unknown clients indicator: %s", clients ? clients : "(null)");
    }
    if (kx_err* err = set_on_off(context, bss, "wpa-allowed", both || same(clients, "WPA"))) return err;
    return set_on_off(context, bss, "wpa2-allowed", both || same(clients, "WPA2"));
}

kx_err* security_set_allow_non_wpa_clients(handler_context* context, int allow, const char* bss) {
    return set_on_off(context, bss, "wpa-allow-non-wpa-stations", allow != 0);
}

kx_err* security_set_radio_wpa2_preauth(handler_context* context, const char* value, const char* bss) {
    return set_on_off(context, bss, "rsn-preauthentication", value != nullptr);
}

kx_err* security_set_wpa_psk_key(handler_context* context, const char* key, const char* interface) {
    return set_value(context, "interface", interface, "wpa-personal-key", key);
}

kx_err* security_set_radius_params(handler_context* context, const char* bss, int use_internal, const char* ip,
                                   const char* key, const char* accounting) {
    if (use_internal) {
        ip = "127.0.0.1";
        key = admin_internal_radius_key();
    } else if (admin::key_keeps_stored(key)) {
        if (!has_stored(context, "bss", bss, "radius-key")) return KX_RAISE(kUnit, "set_radius_params, invalid key");
        key = nullptr;
    }
    if (ip) {
        if (kx_err* err = set_value(context, "bss", bss, "radius-ip", ip)) return err;
    }
    if (key) {
        if (kx_err* err = set_value(context, "bss", bss, "radius-key", key)) return err;
    }
    return set_on_off(context, bss, "radius-accounting", accounting != nullptr);
}

kx_err* security_radius_settings(handler_context* context, const char* bss) {
    const bool internal = ui_get_input_value(context, "use-internal-radius") != nullptr;
    const char* accounting = internal ? nullptr : ui_get_input_value(context, "radius-accounting");
    return security_set_radius_params(context, bss, internal, ui_get_input_value(context, "radius-ip"),
                                      ui_get_input_value(context, "radius-key"), accounting);
}

kx_err* security_set_station_isolation(handler_context* context, int on) {
    const char* value = on ? "on" : "off";
    char* current = nullptr;
    if (kx_err* err = ui_get_data_value(context, "device.radio[wlan0].station-isolation", &current)) return err;
    const bool unchanged = same(current, value);
    std::free(current);
    if (unchanged) return nullptr;
    int radios = 0;
    radio_get_num(context, &radios);
    for (int r = 0; r < radios; ++r) {
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[wlan%d].station-isolation", value, r)) {
            return err;
        }
    }
    return nullptr;
}

kx_err* security_settings_handler(handler_context* context) {
    if (ui_get_input_value(context, "change_mode_view")) {
        char* mode = ui_get_input_value(context, "security_mode");
        if (mode) underscore_dashes(mode);
        if (kx_err* err = ui_set_template_value(context, "selected_mode", mode ? mode : "")) return err;
        const char* broadcast = ui_get_input_value(context, "broadcast_ssid");
        const char* isolation = ui_get_input_value(context, "station_isolation");
        if (kx_err* err = ui_set_template_value(context, "ibs_mode_change", broadcast ? broadcast : "")) return err;
        if (kx_err* err = ui_set_template_value(context, "si_mode_change", isolation ? isolation : "")) return err;
        if (!mode) return nullptr;
        std::string dashed = mode;
        for (char& c : dashed) c = c == '_' ? '-' : c;
        return known_mode(dashed.c_str()) ? ui_set_display_template(context, mode) : nullptr;
    }
    const char* mode = ui_get_input_value(context, "security_mode");
    if (ui_get_input_value(context, "update_settings")) {
        if (kx_err* err = security_set_station_isolation(context, same(ui_get_input_value(context, "security.station-isolation"), "on"))) {
            return err;
        }
        int radios = 0;
        radio_get_num(context, &radios);
        auto each_bss = [&](auto&& step) -> kx_err* {
            for (int i = 1; i <= radios; ++i) {
                const std::string bss_key = "R" + std::to_string(i) + "B1";
                if (kx_err* err = step(ap_get_value(bss_key.c_str()), ap_get_value((bss_key + "S1").c_str()))) return err;
            }
            return nullptr;
        };
        // The page shows the first radio's settings and applies them to
        // every radio: a setting posted as it was shown changes no radio.
        const Shown shown = shown_settings(context);
        const bool new_mode = !same(mode, shown.mode.c_str()) ||
                              (same(mode, "wpa-personal") && !admin::key_keeps_stored(ui_get_input_value(context, "wpa-personal-key")));
        if (mode && new_mode) {
            if (kx_err* err = each_bss([&](const char* bss, const char* ss) { return security_set_mode(context, "", bss, ss, mode); })) {
                return err;
            }
        }
        if (new_mode || !same_auth_boxes(context, shown)) {
            if (kx_err* err = each_bss([&](const char* bss, const char*) { return security_set_auth(context, mode, bss); })) return err;
        }
        if ((same(mode, "wpa-personal") || same(mode, "wpa-enterprise")) && (new_mode || !same_wpa_boxes(context, shown))) {
            const bool wpa = ui_get_input_value(context, "wpa-allowed") != nullptr;
            const bool wpa2 = ui_get_input_value(context, "wpa2-allowed") != nullptr;
            const char* clients = wpa && wpa2 ? "both" : !wpa ? "WPA2" : "WPA";
            const bool tkip = ui_get_input_value(context, "wpa-cipher-tkip") != nullptr;
            const bool ccmp = ui_get_input_value(context, "wpa-cipher-ccmp") != nullptr;
            const char* suite = tkip && ccmp ? "both" : !tkip ? "CCMP" : "TKIP";
            const char* preauth = ui_get_input_value(context, "rsn-preauthentication");
            kx_err* err = each_bss([&](const char* bss, const char*) { return security_set_radio_wpa2_clients(context, clients, bss); });
            if (!err) err = each_bss([&](const char* bss, const char*) { return security_set_wpa_pairwise_cipher(context, suite, bss); });
            if (!err) err = each_bss([&](const char* bss, const char*) { return security_set_radio_wpa2_preauth(context, preauth, bss); });
            if (err) return err;
        }
        if ((same(mode, "dot1x") || same(mode, "wpa-enterprise")) && (new_mode || !same_radius(context, shown))) {
            if (kx_err* err = each_bss([&](const char* bss, const char*) { return security_radius_settings(context, bss); })) {
                return err;
            }
        }
    } else {
        mode = nullptr;
    }
    if (mode) return show_mode_template(context, mode);
    char* stored = nullptr;
    kx_err_free(ui_get_data_value(context, "device.interface[wlan0].security", &stored));
    kx_err* err = stored && *stored ? show_mode_template(context, stored) : nullptr;
    std::free(stored);
    return err;
}

}  // extern "C"
