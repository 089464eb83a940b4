// The data paths of the configuration (globals.data and the first action's
// data) are read once per request and their results placed in the page at
// the location their path names: device.radio gives device.radio_s with
// the link device.radio to the first radio; device.radio[wlan0].channel
// lands under device.radio_s.wlan0.
#include "framework/data_paths.h"

#include <cstdlib>
#include <set>

#include "framework/config.h"
#include "framework/data_service.h"
#include "framework/kxhdf.h"
#include "framework/model_services.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "controller";

std::set<std::string> g_executed;

// The location without its last component (a condition's dots stay).
std::string cut_last(const std::string& location) {
    std::vector<std::string> parts = kx::split_outside_conditions(location);
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); ++i) out += (i ? "." : "") + parts[i];
    return out;
}

// The child named c under node, following a link, or made when missing.
HDF* child_or_new(HDF* node, const std::string& c, bool* made) {
    *made = false;
    if (HDF* found = hdf_get_obj(node, c.c_str())) return found;
    *made = true;
    return kxhdf_append_child(node, c.c_str(), nullptr);
}

}  // namespace

void _strip_where(std::string* text) {
    std::string out;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t open = text->find('(', pos);
        size_t close = open == std::string::npos ? open : text->find(')', open);
        if (close == std::string::npos) break;
        out += text->substr(pos, open - pos);
        pos = close + 1;
    }
    out += text->substr(std::min(pos, text->size()));
    *text = std::move(out);
}

HDF* _model_node_for_path(HDF* page, const std::string& location) {
    std::string stripped = location;
    _strip_where(&stripped);
    if (stripped.empty()) return page;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = stripped.find('.', start);
        parts.push_back(stripped.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    HDF* current = page;
    for (size_t i = 0; i < parts.size() && current; ++i) {
        const std::string& c = parts[i];
        if (c.empty()) continue;
        bool made = false;
        HDF* node = child_or_new(current, c, &made);
        // A new instance list gets its link to the instance named next.
        if (made && i + 1 < parts.size() && c.size() > 2 && c.find("_s") == c.size() - 2) {
            kxhdf_set_link(current, c.substr(0, c.size() - 2).c_str(), (c + "." + parts[i + 1]).c_str());
        }
        current = node;
    }
    return current;
}

bool _data_path_seen(const std::string& path) { return !g_executed.insert(path).second; }

kx_err* _exec_data_service(HDF* page, const char* path, HDF** result) {
    kx_err* err = data_service(path, result);
    if (!err) return nullptr;
    // The page keeps the service's error text; the caller gets its own record.
    kx::list_errors(page, err);
    return kx_err_raise("_exec_data_service", kUnit, __LINE__, "data path %s returned an error", path);
}

kx_err* _exec_data_paths(const std::vector<std::string>& paths, HDF* page, bool once) {
    std::vector<std::string> reads;
    std::set<std::string> listed;
    for (const std::string& path : paths) {
        if (path != "." && (!once || !g_executed.count(path)) && listed.insert(path).second) reads.push_back(path);
    }
    kx::ReadAhead ahead(reads);
    for (const std::string& path : paths) {
        if (path == ".") continue;
        if (once && _data_path_seen(path)) continue;
        HDF* result = nullptr;
        kx_err_free(_exec_data_service(page, path.c_str(), &result));
        kx::HdfPtr owned(result);
        if (!result || !kxhdf_raw_child(result)) continue;
        char* location = nullptr;
        if (kx_err* err = data_format_path(page, path.c_str(), &location)) {
            kx::list_errors(page, err);
            continue;
        }
        std::string where = cut_last(location);
        std::free(location);
        // Links among the results are read from where they now stand.
        HDF* node = _model_node_for_path(page, where);
        if (!node) continue;
        kx::list_errors(page, kxhdf_copy_child(node, result));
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
        if (request->data_changed || kx::immediate_writes_unsaved()) {
            // The save after the commit is written while the request goes
            // on; the controller lists its outcome before the page renders.
            kx::SaveDeferral deferral;
            kx::list_errors(request->page, data_send_sync());
            // Synced: the controller's own sync would only save again (or
            // list a refused commit twice). Later writes mark it anew.
            request->data_changed = 0;
        }
        _exec_data_paths(a->data, request->page, true);
    }
    return nullptr;
}

kx_err* controller_get_model_data(controller_request* request, const char* path, HDF** node) {
    *node = nullptr;
    if (!path) return KX_RAISE(kUnit, "controller_get_model_data, unable to process null path.");
    _exec_data_paths({path}, request->page, true);
    *node = _model_node_for_path(request->page, path);
    return nullptr;
}

}  // extern "C"

namespace kx {
void data_paths_reset() { g_executed.clear(); }
}  // namespace kx
