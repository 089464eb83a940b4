/*
 * Applies two posted forms to the device model: the wireless networks of one radio together with
 * the global RADIUS server, and the settings of the WDS links. Both handlers take the input as HDF
 * trees and check the names in it before their first write, because those names become parts of
 * model paths. vwn_handler then writes the RADIUS server and goes through the VAPs one by one,
 * deriving the BSS and service set names from the radio and the VAP number. wds_handler makes
 * three passes over the links: names, resulting settings, writes. The first error ends either
 * handler.
 */
#include "admin/vwn.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "admin/instances.h"
#include "admin/radio.h"
#include "admin/request_names.h"
#include "admin/security.h"
#include "admin/vlan.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/secrets.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/vwn";

// What a WDS link's page may write: the link's own settings, never its
// radio, type or read-only values.
constexpr const char* kWdsProperties[] = {
    "status",   "description", "remote-mac",          "wep-key",         "wep-key-length", "wep-key-ascii",
    "wds-ssid", "wds-assoc",   "wds-security-policy", "wds-wpa-psk-key", "wds-ap",
};

// NULL equals nothing, not even another NULL, so a missing input never matches a keyword.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// A missing node reads as a missing value, so the result of hdf_get_obj can be passed in untested.
const char* child_value(HDF* node, const char* name) { return node ? hdf_get_value(node, name, nullptr) : nullptr; }

// Missing, empty and spaces-only count as blank; a tab does not.
bool is_blank(const char* text) {
    if (!text) return true;
    for (; *text; ++text) {
        if (*text != ' ') return false;
    }
    return true;
}

// No box ticked: WPA2 clients and CCMP, as the security page chooses.
const char* wpa_clients_of(const char* wpa, const char* wpa2) { return wpa && wpa2 ? "both" : wpa ? "WPA" : "WPA2"; }
// Only presence counts, not the posted value: TKIP alone gives "TKIP", CCMP alone or neither gives
// "CCMP".
const char* cipher_suite_of(const char* tkip, const char* ccmp) { return tkip && ccmp ? "both" : tkip ? "TKIP" : "CCMP"; }

// VAP 0 is the radio's own service set: for "radio1", number 0 gives "radio1" and number 2 gives
// "radio1vap2".
std::string service_set_of(const std::string& radio, const std::string& n) { return n == "0" ? radio : radio + "vap" + n; }

kx_err* set_vap(handler_context* context, const char* radio, const char* n, const char* vlan_id, const char* status) {
    // Switching off writes the status alone, so vlan_id is neither checked nor stored in that
    // case.
    if (!same(status, "down")) {
        if (kx_err* err = vlan_is_valid_id_error(vlan_id)) return err;
        // The settings travel as lines of text, one per property. The id check above guarantees
        // digits only, so the id cannot bring in a line break and with it another setting.
        std::string values = std::string("vlan-id = ") + vlan_id + "\nstatus = " + status + "\n";
        return ui_execute_path_valuesf(context, "update.device.vap[vap%s](radio=%s)", values.c_str(), n, radio);
    }
    return ui_execute_path_valuesf(context, "update.device.vap[vap%s](radio=%s)", "status = down\n", n, radio);
}

// A VAP number: 0 to 7.
bool vap_number_ok(const char* n) { return n && n[0] >= '0' && n[0] <= '7' && n[1] == '\0'; }

// Everything of the request that becomes a name, and the VLAN ids of the
// VAPs brought up, before the first write.
kx_err* check_vwn_request(HDF* vaps) {
    // Runs over all VAPs before any is written, so a bad entry at the end of the list still stops
    // the whole request.
    for (HDF* v = hdf_obj_child(vaps); v; v = hdf_obj_next(v)) {
        const char* n = hdf_obj_name(v);
        if (!vap_number_ok(n)) {
            return kx_err_raise("vwn_handler", kUnit, __LINE__, "vwn_handler, illegal name in request: %s", n ? n : "(null)");
        }
        HDF* bss = hdf_get_obj(v, "bss");
        const char* vlan = hdf_get_value(v, "interface.vlan-id", nullptr);
        // The same condition as `row` in update_vap, and the two must stay alike: an id that is
        // skipped here must not be written there.
        if (is_blank(vlan) || !child_value(bss, "status") || !child_value(bss, "row")) continue;
        if (kx_err* err = vlan_is_valid_id_error(vlan)) return err;
    }
    return nullptr;
}

kx_err* update_vap(handler_context* context, const char* radio, HDF* v) {
    const char* n = hdf_obj_name(v);
    HDF* bss_in = hdf_get_obj(v, "bss");
    const char* vlan = hdf_get_value(v, "interface.vlan-id", nullptr);
    // True when the request carries the full row for this VAP: a VLAN id that is not blank, a
    // status and a row marker. Without it only switching off is possible.
    const bool row = !is_blank(vlan) && child_value(bss_in, "status") && child_value(bss_in, "row");
    if (same(child_value(bss_in, "hstatus"), "down")) {
        // The "1" merely fills the parameter; set_vap ignores the id when the status is "down".
        if (kx_err* err = set_vap(context, radio, n, "1", "down")) return err;
        // A network switched off keeps the row's other edits for when it
        // is on again.
        if (!row) return nullptr;
        // Writes the id without a status, so the VAP stays down. check_vwn_request has already
        // tested this id, as it does not look at hstatus.
        if (kx_err* err = ui_execute_path_valuesf(context, "update.device.vap[vap%s](radio=%s)",
                                                  (std::string("vlan-id = ") + vlan + "\n").c_str(), n, radio)) {
            return err;
        }
    } else {
        if (!row) return nullptr;
        if (kx_err* err = set_vap(context, radio, n, vlan, "up")) return err;
    }
    if (kx_err* err = vwn_set_security_mode(context, radio, n, child_value(v, "security"))) return err;
    // Unlike the service set name, this one keeps its suffix for VAP 0: "radio1bssvap0".
    const std::string bss = std::string(radio) + "bssvap" + n;
    const char* broadcast = child_value(bss_in, "ignore-broadcast-ssid");
    // A missing input is written as "on"; it does not leave the stored value alone.
    if (kx_err* err = ui_execute_path_valuef(context, "update.device.bss[%s].ignore-broadcast-ssid", broadcast ? broadcast : "on",
                                             bss.c_str())) {
        return err;
    }
    // Without an SSID input the stored SSID stays.
    if (const char* ssid = hdf_get_value(v, "interface.ssid", nullptr)) {
        if (kx_err* err = radio_set_ssid(context, service_set_of(radio, n).c_str(), ssid)) return err;
    }
    if (kx_err* err = ui_execute_path_valuef(context, "update.device.bss[%s].mac-acl-auth-type",
                                             child_value(bss_in, "mac-acl-auth-type"), bss.c_str())) {
        return err;
    }
    if (kx_err* err = security_set_radio_wpa2_clients(
            context, wpa_clients_of(child_value(v, "wpa-allowed"), child_value(v, "wpa2-allowed")), bss.c_str())) {
        return err;
    }
    if (const char* preauth = child_value(v, "rsn-preauthentication")) {
        if (kx_err* err = security_set_radio_wpa2_preauth(context, preauth, bss.c_str())) return err;
    }
    if (kx_err* err = security_set_wpa_pairwise_cipher(
            context, cipher_suite_of(child_value(v, "wpa-cipher-tkip"), child_value(v, "wpa-cipher-ccmp")), bss.c_str())) {
        return err;
    }
    const char* internal = child_value(v, "use-internal-radius");
    const char* ip = child_value(v, "radius-ip");
    const char* key = child_value(v, "radius-key");
    const char* accounting = child_value(v, "radius-accounting");
    // With none of the four posted, the RADIUS settings of this BSS stay as they are. Once one is
    // present all are handed on, the missing ones as NULL, and `internal` counts as set whatever
    // its value.
    if (!internal && !ip && !key && !accounting) return nullptr;
    return security_set_radius_params(context, bss.c_str(), internal != nullptr, ip, key, accounting);
}

// The global RADIUS server; a key posted as the mask or empty keeps the
// stored one, and with none stored the request is refused.
kx_err* global_radius(handler_context* context, HDF* grs) {
    const char* settings = child_value(grs, "global-settings");
    if (!settings) return nullptr;
    const char* key = child_value(grs, "radius-key");
    const bool on = same(settings, "on");
    // Tested before the first write below. A key that is not posted at all passes without this
    // test.
    if (on && key && admin::key_keeps_stored(key)) {
        char* stored = nullptr;
        // A failed read leaves `stored` NULL and so counts as no stored key, which refuses the
        // request.
        kx_err_free(ui_get_data_value(context, "device.global-radius-server.radius-key", &stored));
        const bool has = stored && *stored;
        std::free(stored);
        if (!has) return KX_RAISE(kUnit, "vwn_handler, invalid key");
    }
    if (kx_err* err = ui_execute_path_value(context, "update.device.global-radius-server.global-settings", settings)) return err;
    // Any value other than "on" is stored, but the server's address, key and accounting are then
    // left untouched.
    if (!on) return nullptr;
    for (const char* property : {"radius-ip", "radius-key", "radius-accounting"}) {
        const char* value = child_value(grs, property);
        // The keep rule covers the key alone; an empty address or accounting value is written as
        // posted.
        if (!value || (same(property, "radius-key") && admin::key_keeps_stored(value))) continue;
        std::string path = std::string("update.device.global-radius-server.") + property;
        if (kx_err* err = ui_execute_path_value(context, path.c_str(), value)) return err;
    }
    return nullptr;
}

// A link that is to be up as posted over what is stored: it needs a
// remote MAC, and a key for its security (hostapd gets nothing otherwise).
kx_err* check_wds_link(handler_context* context, HDF* link) {
    const char* name = hdf_obj_name(link);
    // Gives the value a property will have after the write: the posted one, or the stored one if
    // nothing was posted or a secret is to be kept. A link already up is therefore checked even
    // when the form sends only its description. A failed read gives an empty string, which the
    // tests below treat as not set.
    auto setting = [&](const char* property) {
        const char* posted = hdf_get_value(link, property, nullptr);
        const bool keeps = kx_secret_name(property) && admin::key_keeps_stored(posted);
        if (posted && !keeps) return std::string(posted);
        char* stored = nullptr;
        kx_err_free(ui_get_data_valuef(context, "device.wds[%s].%s", &stored, name, property));
        std::string value = stored ? stored : "";
        std::free(stored);
        return value;
    };
    // A link that stays down may be saved incomplete.
    if (setting("status") != "up") return nullptr;
    if (setting("remote-mac").empty()) return KX_RAISE(kUnit, "wds_handler, %s needs a remote MAC", name);
    const std::string policy = setting("wds-security-policy");
    if (policy == "wpa-personal" && setting("wds-wpa-psk-key").empty()) {
        return KX_RAISE(kUnit, "wds_handler, %s: invalid key", name);
    }
    if (policy == "static-wep" && setting("wep-key").empty()) {
        return KX_RAISE(kUnit, "wds_handler, %s: static-wep needs a stored WEP key", name);
    }
    return nullptr;
}

}  // namespace

extern "C" {

kx_err* vwn_set_security_mode(handler_context* context, const char* radio, const char* n, const char* mode) {
    // No mode posted means no change, which lets update_vap pass its input on untested.
    if (!mode) return nullptr;
    // For "radio1" and VAP 2 the three names are "radio1vlans.2.", "radio1bssvap2" and
    // "radio1vap2".
    const std::string prefix = std::string(radio) + "vlans." + n + ".";
    const std::string bss = std::string(radio) + "bssvap" + n;
    return security_set_mode(context, prefix.c_str(), bss.c_str(), service_set_of(radio, n).c_str(), mode);
}

kx_err* vwn_handler(handler_context* context) {
    HDF* grs = nullptr;
    if (kx_err* err = ui_get_input_object(context, "grs", &grs)) return err;
    HDF* radios = nullptr;
    if (kx_err* err = ui_get_input_object(context, "radios", &radios)) return err;
    const char* radio = child_value(radios, "myselected-radio");
    HDF* vaps = nullptr;
    if (radio) {
        // The radio name goes into input names and model paths, so it is checked before its first
        // use.
        if (kx_err* err = admin::check_request_name(radio, __func__)) return err;
        // The object name holds at most 14 characters.
        const std::string object = (std::string(radio) + "vlans").substr(0, 14);
        // "vlans" takes five characters, so a radio name of up to nine fits whole: "radio1" gives
        // "radio1vlans", 11 characters.
        if (kx_err* err = ui_get_input_object(context, object.c_str(), &vaps)) return err;
        if (vaps) {
            if (kx_err* err = check_vwn_request(vaps)) return err;
        }
    }
    // Comes after the VAP check, so that a bad VAP name leaves the RADIUS server unwritten too. It
    // runs even if no radio was selected.
    if (kx_err* err = global_radius(context, grs)) return err;
    if (!vaps) return nullptr;
    for (HDF* v = hdf_obj_child(vaps); v; v = hdf_obj_next(v)) {
        if (kx_err* err = update_vap(context, radio, v)) return err;
    }
    return nullptr;
}

kx_err* wds_handler(handler_context* context) {
    HDF* wds = nullptr;
    if (kx_err* err = ui_get_input_object(context, "wds", &wds)) return err;
    if (!wds) return nullptr;
    // Only the unit's WDS links and their own properties; anything else
    // refuses the request before the first write.
    std::vector<std::string> names;
    // The error is dropped, but an empty list lets no link through: each posted name is then
    // refused below.
    kx_err_free(admin::instance_names(context, "wds", &names));
    const std::set<std::string> links(names.begin(), names.end());
    // Marks where the list of links stops: the first node without a name or without children. The
    // later passes must end at the same node, as nothing from there on has been checked. NULL
    // means the whole list was walked.
    HDF* end = nullptr;
    for (HDF* w = hdf_obj_child(wds); w; w = hdf_obj_next(w)) {
        if (!hdf_obj_name(w) || !hdf_obj_child(w)) {
            end = w;
            break;
        }
        if (!links.count(hdf_obj_name(w))) return KX_RAISE(kUnit, "wds_handler, not a WDS link: %s", hdf_obj_name(w));
        for (HDF* p = hdf_obj_child(w); p; p = hdf_obj_next(p)) {
            bool allowed = false;
            for (const char* name : kWdsProperties) allowed = allowed || same(name, hdf_obj_name(p));
            // A property has to be a leaf, since the copy in the last pass would take nested nodes
            // along.
            if (!allowed || hdf_obj_child(p)) {
                return KX_RAISE(kUnit, "wds_handler, not a WDS link property: %s", hdf_obj_name(p));
            }
        }
    }
    // A pass of its own, so that an incomplete second link is refused before the first one is
    // written.
    for (HDF* w = hdf_obj_child(wds); w != end; w = hdf_obj_next(w)) {
        if (kx_err* err = check_wds_link(context, w)) return err;
    }
    for (HDF* w = hdf_obj_child(wds); w != end; w = hdf_obj_next(w)) {
        // The link's children, and only they, are the properties.
        kx::HdfPtr properties = kx::new_hdf();
        for (HDF* p = hdf_obj_child(w); p; p = hdf_obj_next(p)) {
            // An empty key, as the page sends where none is stored, keeps
            // the stored one.
            const char* value = hdf_obj_value(p);
            if (kx_secret_name(hdf_obj_name(p)) && (!value || !*value)) continue;
            kxhdf_copy_tree(properties.get(), p);
        }
        // Links are read as device.wds but written as device.interface, under the same name.
        if (kx_err* err = ui_execute_path_objectf(context, "update.device.interface[%s]", properties.get(), hdf_obj_name(w))) {
            return err;
        }
    }
    return nullptr;
}

}  // extern "C"
