// The data paths of the configuration (globals.data and the first action's
// data) are read once per request and their results placed in the page at
// the location their path names (device.radio[wlan0].channel under
// device.radio_s.wlan0).
#include "framework/data_paths.h"

#include <cstdlib>
#include <set>

#include "framework/config.h"
#include "framework/data_service.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "controller";

std::set<std::string> g_executed;

// Moves each result node under the location node, replacing a node of the
// same name.
void place(HDF* location, HDF* result, HDF* page) {
    for (HDF* node = result; node; node = hdf_obj_next(node)) {
        const char* name = hdf_obj_name(node);
        if (!name) continue;
        NEOERR* neo = hdf_remove_tree(location, name);
        nerr_ignore(&neo);
        neo = hdf_copy(location, name, node);
        if (!neo && hdf_obj_value(node)) neo = hdf_set_value(location, name, hdf_obj_value(node));
        if (neo) kx::list_errors(page, KX_NEO_RAISE(neo, kUnit, "error while placing data"));
    }
}

}  // namespace

bool _data_path_seen(const std::string& path) { return !g_executed.insert(path).second; }

kx_err* _exec_data_service(HDF* page, const char* path, HDF** result) {
    kx_err* err = data_service(path, result);
    if (!err) return nullptr;
    // The page keeps the service's error text; the caller gets its own record.
    kx::list_errors(page, err);
    return kx_err_raise("_exec_data_service", kUnit, __LINE__, "data path %s returned an error", path);
}

kx_err* _exec_data_paths(const std::vector<std::string>& paths, HDF* page, bool once) {
    for (const std::string& path : paths) {
        if (path == ".") continue;
        if (once && _data_path_seen(path)) continue;
        HDF* result = nullptr;
        kx_err* err = _exec_data_service(page, path.c_str(), &result);
        kx_err_free(err);
        kx::HdfPtr owned(result);
        if (!result || !hdf_obj_child(result)) continue;
        char* location = nullptr;
        kx_err* format = data_format_path(page, path.c_str(), &location);
        if (format) {
            kx::list_errors(page, format);
            continue;
        }
        std::string where = location;
        std::free(location);
        size_t dot = where.rfind('.');
        where = dot == std::string::npos ? std::string() : where.substr(0, dot);
        HDF* node = page;
        if (!where.empty()) {
            NEOERR* neo = hdf_get_node(page, where.c_str(), &node);
            if (neo) {
                kx::list_errors(page, KX_NEO_RAISE(neo, kUnit, "error while placing data"));
                continue;
            }
        }
        place(node, hdf_obj_child(result), page);
    }
    return nullptr;
}

kx_err* _action_exec_data_paths(controller_request* request, action* a) {
    if (!a) return nullptr;
    return _exec_data_paths(a->data, request->page, true);
}

kx_err* _globals_exec_data_paths(controller_request* request) {
    action* first = request->actions;
    if (first && !first->data.empty() && first->data.front() == ".") return nullptr;
    std::vector<kx::Item> items;
    kx_err* err = kx::load_items(_get_globals(), "data", &items);
    _exec_data_paths(kx::item_values(items), request->page, true);
    return err;
}

extern "C" {

kx_err* controller_exec_data_paths(controller_request* request) {
    for (action* a = request->actions; a; a = a->next) {
        if (request->data_changed) kx::list_errors(request->page, data_send_sync());
        _exec_data_paths(a->data, request->page, true);
    }
    return nullptr;
}

kx_err* controller_get_model_data(controller_request* request, const char* path, HDF** node) {
    *node = nullptr;
    _exec_data_paths({path}, request->page, true);
    NEOERR* neo = hdf_get_node(request->page, path, node);
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while reading page data");
    return nullptr;
}

}  // extern "C"

namespace kx {
void data_paths_reset() { g_executed.clear(); }
}  // namespace kx
