#include "admin/request_names.h"

#include <cstring>
#include <string>

#include "admin/ap.h"
#include "framework/qerl_statement.h"

namespace admin {

namespace {
constexpr const char* kUnit = "src/admin_common";
}

bool request_name_ok(const char* name) {
    if (!name) return false;
    if (kx_model_name_ok(name)) return true;
    for (int i = 1;; ++i) {
        const char* radio = ap_get_value(("R" + std::to_string(i)).c_str());
        if (!radio) return false;
        if (std::strcmp(radio, name) == 0) return kx_path_instance_ok(name) != 0;
    }
}

kx_err* check_request_name(const char* name, const char* function) {
    if (request_name_ok(name)) return nullptr;
    return kx_err_raise(function, kUnit, __LINE__, "%s, illegal name in request: %s", function, name ? name : "(null)");
}

kx_err* check_subtree_names(HDF* node, const char* function) {
    for (HDF* c = node ? hdf_obj_child(node) : nullptr; c; c = hdf_obj_next(c)) {
        if (kx_err* err = check_request_name(hdf_obj_name(c), function)) return err;
        if (kx_err* err = check_subtree_names(c, function)) return err;
    }
    return nullptr;
}

}  // namespace admin
