/*
 * Finds, creates, moves and removes the VLAN interface that belongs to a role. The interface name
 * is derived from the id, so the id check comes before a name is built from it. vlan_set_id
 * combines the rest: it clears the other role's claim, drops the role's old interface and inserts
 * the new one. Functions return NULL for success, and a failed write ends the sequence at once.
 */
#include "admin/vlan.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/qerl_statement.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/vlan";

// A VLAN id as the model stores it and names interfaces by: decimal
// digits without a leading zero, 1 to 4094.
bool vlan_id_in_range(const char* text) {
    // Refusing a leading zero excludes 0 itself as well as "007", which would give a second name
    // to the same VLAN. Four characters at most keep atoi far from overflow.
    if (!text || !*text || *text == '0' || std::strlen(text) > 4) return false;
    for (const char* p = text; *p; ++p) {
        // Digits only: atoi would accept a sign or leading spaces, and stop quietly at trailing
        // text.
        if (*p < '0' || *p > '9') return false;
    }
    // Only the upper bound is left to test: "4095" passes all the checks above and fails here.
    return std::atoi(text) <= 4094;
}

std::string vlan_name(const char* id) { return std::string("vlan") + id; }

}  // namespace

extern "C" {

kx_err* vlan_is_valid_id(const char* text, int* valid) {
    *valid = vlan_id_in_range(text) ? 1 : 0;
    return nullptr;
}

kx_err* vlan_is_valid_id_error(const char* text) {
    int valid = 0;
    vlan_is_valid_id(text, &valid);
    return valid ? nullptr : KX_RAISE(kUnit, "invalid vlan id %s", text ? text : "(null)");
}

kx_err* vlan_get_name(const char* role, char** name) {
    *name = nullptr;
    // The role becomes part of a condition: only a plain word may.
    if (!role || !kx_model_name_ok(role)) return nullptr;
    HDF* result = nullptr;
    kx_err* err = ui_get_data_objectf(nullptr, "device.interface(type=vlan and role=%s)", &result, role);
    // Takes ownership before the error test, so the tree is freed on every return. That is also
    // why the name is copied below.
    kx::HdfPtr owned(result);
    if (err) {
        kx_err_free(err);
        return nullptr;
    }
    // Matches are listed under "interface_s"; the first one is used.
    HDF* list = result ? kxhdf_find_child(result, "interface_s") : nullptr;
    HDF* first = list ? kxhdf_raw_child(list) : nullptr;
    if (!first) return nullptr;
    const char* found = hdf_get_value(first, "name", nullptr);
    *name = strdup(found ? found : hdf_obj_name(first));
    return nullptr;
}

kx_err* vlan_remove(handler_context* context, const char* role) {
    char* name = nullptr;
    vlan_get_name(role, &name);
    if (!name) return KX_RAISE(kUnit, "vlan_remove, no vlan interface with role %s found.", role ? role : "(null)");
    // Copied and freed at once, so that the early returns below need no clean-up.
    std::string interface = name;
    std::free(name);
    if (!kx_path_instance_ok(interface.c_str())) {
        return KX_RAISE(kUnit, "vlan_remove, vlan interface name %s cannot be addressed.", interface.c_str());
    }
    // The bridge port goes first, since it refers to the interface by name; if this fails, the
    // interface is kept.
    if (kx_err* err = ui_execute_path_valuef(context, "delete.device.bridge-port(interface=%s)", nullptr,
                                             interface.c_str())) {
        return err;
    }
    return ui_execute_path_valuef(context, "delete.device.interface[%s]", nullptr, interface.c_str());
}

kx_err* vlan_insert(handler_context* context, const char* role, const char* description, const char* name,
                    const char* vlan_id, const char* parent, const char* bridge) {
    if (!vlan_id_in_range(vlan_id)) return KX_RAISE(kUnit, "vlan_insert, illegal vlan id: %s", vlan_id ? vlan_id : "(null)");
    const std::string interface = vlan_name(vlan_id);
    // A NULL name skips this test. Id "12" accepts only "vlan12".
    if (name && interface != name) {
        return KX_RAISE(kUnit, "vlan_insert, interface name %s does not match vlan id %s", name, vlan_id);
    }
    if (bridge && *bridge && !kx_path_instance_ok(bridge)) {
        return KX_RAISE(kUnit, "vlan_insert, illegal bridge name: %s", bridge);
    }
    // One node per property: request values stay values.
    kx::HdfPtr properties = kx::new_hdf();
    const std::pair<const char*, const char*> values[] = {
        {"role", role}, {"description", description}, {"type", "vlan"}, {"status", "up"},
        {"vlan-id", vlan_id}, {"vlan-interface", parent},
    };
    for (const auto& [property, value] : values) kxhdf_append_child(properties.get(), property, value ? value : "");
    if (kx_err* err = ui_execute_path_objectf(context, "insert.device.interface[%s]", properties.get(), interface.c_str())) {
        return err;
    }
    if (bridge && *bridge) {
        // The bridge fills the path's brackets and the interface is the value written, the reverse
        // of the argument order one might expect.
        return ui_execute_path_valuef(context, "insert.device.bridge-port[%s].interface", interface.c_str(), bridge);
    }
    return ui_execute_path_value(context, "insert.device.bridge-port.interface", interface.c_str());
}

kx_err* vlan_set_id(handler_context* context, const char* vlan_id, const char* role, const char* description,
                    const char* parent, const char* bridge, const char* other_role) {
    if (!vlan_id_in_range(vlan_id)) return KX_RAISE(kUnit, "set_vlan_id, illegal vlan id: %s", vlan_id ? vlan_id : "(null)");
    const std::string interface = vlan_name(vlan_id);
    if (other_role) {
        char* held = nullptr;
        vlan_get_name(other_role, &held);
        bool taken = held && interface == held;
        std::free(held);
        // Only an exact clash is cleared: for id 20, another role holding "vlan20" loses it, while
        // one holding "vlan30" keeps it.
        if (taken) {
            if (kx_err* err = vlan_remove(context, other_role)) return err;
        }
    }
    char* current = nullptr;
    vlan_get_name(role, &current);
    if (current) {
        bool same = interface == current;
        std::free(current);
        // Already in place, so nothing is written; description, parent and bridge count only when
        // an interface is inserted.
        if (same) return nullptr;
        if (kx_err* err = vlan_remove(context, role)) return err;
    }
    return vlan_insert(context, role, description, interface.c_str(), vlan_id, parent, bridge);
}

}  // extern "C"
