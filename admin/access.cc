/*
 * Turns posted form inputs into inserts, updates and deletes on the device model, mostly for MAC
 * access lists, and puts short messages into the page. The exported handlers read their inputs,
 * pick a list or a radio, and leave the writing to the helpers in the unnamed namespace. An input
 * that was not posted generally means "leave this alone" rather than an error. Writes run one
 * after another and stop at the first error, and nothing here takes back those already made, so
 * checks and comparisons come before the first write.
 */
#include "admin/access.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "admin/instances.h"
#include "admin/radio.h"
#include "admin/request_names.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

// Shared by the two handlers that go through set_message_if_present; _status_msg has its own
// wording, which ends in a full stop.
constexpr const char* kApplied = "The setup has been applied";

// Null equals nothing, not even another null, so an input that was not posted takes the "not
// equal" branch at every call.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The accept list the request addresses: "wlan1" picks the second radio's.
const char* chosen_list(handler_context* context) {
    // Anything but "wlan1", an absent input included, means the first radio's list.
    return same(ui_get_input_value(context, "acl-list-radio"), "wlan1") ? "acceptList1" : "acceptList0";
}

// The MACs of a list input: its children's non-empty values, else its own.
std::vector<std::string> list_macs(HDF* input) {
    // Order and duplicates are kept as posted; a null input gives an empty list.
    std::vector<std::string> macs;
    if (!input) return macs;
    // Once there is a child, the input's own value is ignored, even if every child is empty:
    // children "", "A", "B" give A and B, and a single empty child gives no MAC at all.
    if (HDF* child = hdf_obj_child(input)) {
        for (; child; child = hdf_obj_next(child)) {
            const char* mac = hdf_obj_value(child);
            if (mac && *mac) macs.push_back(mac);
        }
        return macs;
    }
    const char* mac = hdf_obj_value(input);
    if (mac && *mac) macs.push_back(mac);
    return macs;
}

// In these calls the value comes before the arguments of the format: the MAC is what gets
// inserted, and list fills the %s. The first failing insert ends the loop and leaves the earlier
// ones in place.
kx_err* insert_macs(handler_context* context, const std::vector<std::string>& macs, const char* list) {
    for (const std::string& mac : macs) {
        if (kx_err* err = ui_execute_path_valuef(context, "insert.device.mac-acl[%s].mac", mac.c_str(), list)) return err;
    }
    return nullptr;
}

// A list replaced by the MACs of the input, unless it holds them already.
kx_err* replace_list(handler_context* context, HDF* input, const char* list) {
    // An absent input counts as an empty list, so a stored list with entries is then deleted and
    // nothing is put back.
    const std::vector<std::string> wanted = list_macs(input);
    std::vector<std::string> stored;
    if (kx_err* err = admin::group_values(context, "mac-acl", list, "mac", &stored)) return err;
    // Comparing first spares an unchanged list the delete and the inserts, so posting the page as
    // it was shown causes no write.
    if (admin::same_members(stored, wanted)) return nullptr;
    // The delete must come before the inserts, or it would take the new entries along with the old
    // ones.
    if (kx_err* err = ui_execute_path_valuef(context, "delete.device.mac-acl[%s]", nullptr, list)) return err;
    return insert_macs(context, wanted, list);
}

// The stored value of a property of the radio's first BSS ("" when none).
std::string first_bss_value(handler_context* context, const char* radio, const char* property) {
    // Stays null if the read fails before setting it, so a failed read and an absent property both
    // come out as "". Callers cannot tell the two apart.
    char* value = nullptr;
    // For "wlan0" and "mac-acl-mode" the path is device.bss[wlan0bssvap0].mac-acl-mode.
    kx_err_free(ui_get_data_valuef(context, "device.bss[%sbssvap0].%s", &value, radio, property));
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

// The names of the unit's BSSes (none when they cannot be read).
std::set<std::string> unit_bsses(handler_context* context) {
    // With an empty result acl_set_bss_mode finds no BSS to update and returns success without
    // writing.
    std::vector<std::string> names;
    kx_err_free(admin::instance_names(context, "bss", &names));
    return {names.begin(), names.end()};
}

// Common part of the two access-control handlers, which differ in input names, radio and accept
// list. Without a posted status the form was not sent, and the authentication type alone changes
// nothing.
kx_err* acl_control(handler_context* context, const char* status_input, const char* auth_input, const char* radio,
                    const char* accept_list) {
    const char* status = ui_get_input_value(context, status_input);
    if (!status) return nullptr;
    // Every status other than "accept-list" is treated as "deny-list"; an unknown word is not
    // refused.
    const bool accept = same(status, "accept-list");
    // The page shows the radio's first BSS: the control posted as shown
    // changes nothing.
    if (kx_err* err = admin::check_request_name(radio, __func__)) return err;
    const char* auth = ui_get_input_value(context, auth_input);
    // Only the first BSS is compared. An authentication type that was not posted does not count as
    // a difference: "accept-list" posted alone over a stored "accept-list" ends here.
    if (first_bss_value(context, radio, "mac-acl-mode") == (accept ? "accept-list" : "deny-list") &&
        (!auth || first_bss_value(context, radio, "mac-acl-auth-type") == auth)) {
        return nullptr;
    }
    // In deny mode the BSSes are pointed at "emptyList" instead of the radio's accept list. The
    // accept list itself is not touched, so its entries are still there when the mode is switched
    // back.
    return acl_set_bss_mode(context, accept ? "accept-list" : "deny-list", accept ? accept_list : "emptyList",
                            ui_get_input_value(context, auth_input), radio);
}

// Only the presence of the input counts; its value is not looked at.
kx_err* set_message_if_present(handler_context* context, const char* input, const char* name) {
    if (!ui_get_input_value(context, input)) return nullptr;
    return ui_set_template_value(context, name, kApplied);
}

// The rates form: rate sets and channel policies as posted. Its errors
// give the handler's name.
constexpr const char* kRatesHandler = "_my_radio_handler";

kx_err* apply_simple_radio_post(handler_context* context) {
    admin::RadioInputs inputs;
    if (kx_err* err = admin::get_radio_inputs(context, &inputs)) return err;
    // These names bind by the order of the members in RadioInputs, so reordering that struct would
    // swap the lists without any error from the compiler.
    auto [radios, basic, supported] = inputs;
    // Every radio name of the request, before the first write.
    for (HDF* rates : {supported, basic}) {
        if (HDF* first = rates ? hdf_obj_child(rates) : nullptr) {
            if (kx_err* err = admin::check_request_name(hdf_obj_name(first), kRatesHandler)) return err;
        }
    }
    // A separate pass over the names, so a refused name on the last radio stops the request before
    // the first radio has been changed.
    for (HDF* r = radios ? hdf_obj_child(radios) : nullptr; r; r = hdf_obj_next(r)) {
        if (kx_err* err = admin::check_request_name(hdf_obj_name(r), kRatesHandler)) return err;
    }
    if (kx_err* err = admin::replace_posted_rates(context, supported, "supported-rate")) return err;
    if (kx_err* err = admin::replace_posted_rates(context, basic, "basic-rate")) return err;
    for (HDF* r = radios ? hdf_obj_child(radios) : nullptr; r; r = hdf_obj_next(r)) {
        const char* name = hdf_obj_name(r);
        const char* channel = hdf_get_value(r, "channel", nullptr);
        // A radio posted without a channel keeps its policy and its channel.
        if (!channel) continue;
        // "Auto" sets the policy to "best" and leaves the stored static channel as it is. Any
        // other text, such as "6", sets the policy to "static" and then the static channel to 6.
        if (std::strcmp(channel, "Auto") == 0) {
            if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].channel-policy", "best", name)) return err;
            continue;
        }
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].channel-policy", "static", name)) return err;
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].static-channel", channel, name)) return err;
    }
    return nullptr;
}

}  // namespace

extern "C" {

// Inserts the entry as an object with a "mac" child, where insert_macs passes the bare value. The
// list comes from the request, not from the caller.
kx_err* acl_mac_insert(handler_context* context, const char* mac) {
    kx::HdfPtr object = kx::new_hdf();
    if (NEOERR* neo = hdf_set_value(object.get(), "mac", mac)) {
        // The library's error is released here, because the caller gets a new error in its place.
        nerr_ignore(&neo);
        return KX_RAISE("src/acl", "acl_mac_insert, cannot build the entry");
    }
    return ui_execute_path_objectf(context, "insert.device.mac-acl[%s]", object.get(), chosen_list(context));
}

kx_err* acl_set_bss_mode(handler_context* context, const char* mode, const char* list, const char* auth_type,
                         const char* radio) {
    // This function is exported and radio becomes part of every path below, so the name is checked
    // here even though acl_control has already done so.
    if (kx_err* err = admin::check_request_name(radio, __func__)) return err;
    // Only the BSSes the unit has: a unit with fewer is not refused whole.
    const std::set<std::string> bsses = unit_bsses(context);
    // Eight candidates, numbered from 0: for "wlan1" they are wlan1bssvap0 to wlan1bssvap7, and
    // those missing from the unit's set are skipped.
    for (int n = 0; n < 8; ++n) {
        const std::string bss = std::string(radio) + "bssvap" + std::to_string(n);
        if (!bsses.count(bss)) continue;
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.bss[%s].mac-acl-mode", mode, bss.c_str())) return err;
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.bss[%s].mac-acl-name", list, bss.c_str())) return err;
        // An absent authentication type keeps the stored one.
        if (!auth_type) continue;
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.bss[%s].mac-acl-auth-type", auth_type, bss.c_str())) {
            return err;
        }
    }
    return nullptr;
}

kx_err* _acl_mac_handler(handler_context* context) {
    HDF* object = nullptr;
    if (kx_err* err = ui_get_input_object(context, "mac-acl", &object)) return err;
    // A request without the object and an object without a MAC both end as null, which means
    // nothing to add.
    const char* mac = object ? hdf_get_value(object, "mac", nullptr) : nullptr;
    // The page's field left empty adds nothing.
    return mac && *mac ? acl_mac_insert(context, mac) : nullptr;
}

// "acl_control" sets the second radio (wlan1) and "acl_control1" the first
// (wlan0): the pages were written against these names.
kx_err* _acl_control_handler(handler_context* context) {
    return acl_control(context, "accessControlStatus", "accessControlAuthType", "wlan1", "acceptList1");
}

// Its input names differ from the other handler's by the final 1, so one request can carry both
// forms and each handler reacts only to its own.
kx_err* _acl_control1_handler(handler_context* context) {
    return acl_control(context, "accessControlStatus1", "accessControlAuthType1", "wlan0", "acceptList0");
}

// The post holds the MACs that remain, not the ones to remove: with A, B and C stored and A and C
// posted, the list is deleted and A and C are inserted again, which drops B.
kx_err* _mac_del_handler(handler_context* context) {
    const char* list = chosen_list(context);
    HDF* input = nullptr;
    if (kx_err* err = ui_get_input_object(context, same(list, "acceptList1") ? "mac-add-list1" : "mac-add-list", &input)) {
        return err;
    }
    return replace_list(context, input, list);
}

// Only adds: the stored list is neither read nor cleared, unlike in _mac_del_handler.
kx_err* _allow_list_handler(handler_context* context) {
    HDF* input = nullptr;
    if (kx_err* err = ui_get_input_object(context, "allow-list", &input)) return err;
    return insert_macs(context, list_macs(input), chosen_list(context));
}

kx_err* mac_filtering_handler(handler_context* context) {
    HDF* input = nullptr;
    if (kx_err* err = ui_get_input_object(context, "mac-address-list", &input)) return err;
    // The "Update" input makes the posted MACs the whole default list; without it they are added
    // to what is stored.
    if (ui_get_input_value(context, "Update")) return replace_list(context, input, "default");
    return insert_macs(context, list_macs(input), "default");
}

kx_err* managed_ap_handler(handler_context* context) {
    const char* mode = ui_get_input_value(context, "mode");
    // Any other mode is passed over without an error, and the addresses below are still handled.
    if (same(mode, "up") || same(mode, "down")) {
        if (kx_err* err = ui_execute_path_value(context, "update.device.managed-ap.mode", mode)) return err;
    }
    for (int i = 1; i <= 4; ++i) {
        // Input and model property share the name, from switch-address-1 to switch-address-4, so
        // one string serves for both.
        const std::string name = "switch-address-" + std::to_string(i);
        const char* address = ui_get_input_value(context, name.c_str());
        // Only an address that was not posted is skipped, which lets the page change one of the
        // four alone.
        if (!address) continue;
        if (kx_err* err = ui_execute_path_value(context, ("update.device.managed-ap." + name).c_str(), address)) return err;
    }
    return nullptr;
}

kx_err* dot1x_supplicant_handler(handler_context* context) {
    const char* status = ui_get_input_value(context, "status");
    if (same(status, "up") || same(status, "down")) {
        if (kx_err* err = ui_execute_path_value(context, "update.device.dot1x-supplicant.status", status)) return err;
    }
    // The user is written whether or not the status was accepted, and its text is not checked
    // here.
    if (const char* user = ui_get_input_value(context, "user")) {
        return ui_execute_path_value(context, "update.device.dot1x-supplicant.user", user);
    }
    return nullptr;
}

// The post is applied before the page function is entered, and its error, if any, is handed to
// that function instead of being returned directly.
kx_err* _my_radio_handler(handler_context* context) { return admin::show_radio_page(context, apply_simple_radio_post(context)); }

kx_err* _status_msg(handler_context* context) {
    const char* message = ui_get_input_value(context, "status_msg");
    if (!message) return nullptr;
    // An empty message asks for the standard sentence, while an absent one leaves the page
    // untouched.
    return ui_set_template_value(context, "status_msg_string", *message ? message : "The setup has been applied.");
}

kx_err* _profile_number(handler_context* context) {
    const char* number = ui_get_input_value(context, "profile_number");
    // Without a number the template stays as it is; "edit_page" is chosen only after the number
    // has been set.
    if (!number || !*number) return nullptr;
    if (kx_err* err = ui_set_template_value(context, "profile_number_string", number)) return err;
    return ui_set_display_template(context, "edit_page");
}

kx_err* _print_time(handler_context* context) {
    std::time_t now = std::time(nullptr);
    char text[64] = "";
    std::tm local{};
    // The layout is that of ctime without its newline, for example "Thu Jan  1 00:00:00 1970". If
    // the local time cannot be found, the text stays empty and is still set.
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return ui_set_template_value(context, "time_string", text);
}

kx_err* remote_status_handler(handler_context* context) {
    return set_message_if_present(context, "remote_status", "remote_message");
}

// The access list page says a setup was applied only when its request
// wrote something (a refused one is listed as an error instead).
kx_err* acl_status_handler(handler_context* context) {
    // The flag is read at the moment of the call, so only writes made earlier in the request can
    // bring up the message.
    if (!context->request || !context->request->data_changed) return nullptr;
    return set_message_if_present(context, "acl_status", "acl_message");
}

}  // extern "C"
