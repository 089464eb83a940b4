/*
 * Turns the request's action values into a linked chain of actions and answers template lookups
 * for them. _action_load_input takes the values one by one from _next_input_action, finds the
 * entry of each with _get_action_spec and puts its id on a node; _action_load fills nodes from the
 * one it is given to the end of the chain. Entries found in search directory files are copied into
 * the configuration, so a later lookup stops there. The values and the read position are
 * process-wide and stay until kx::action_reset, which has to run before another request's values
 * can be read.
 */
#include "framework/action.h"

#include <new>

#include "framework/config.h"
#include "framework/handlers.h"
#include "framework/kxcgi.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "controller";

// The request's action values, read once per process in request order:
// ClearSilver keeps a repeated input's values as numbered children (and the
// last one again as the node's value), a single one as the value alone.
struct InputActions {
    bool read = false;
    std::vector<std::string> values;
    size_t position = 0;
};
InputActions g_inputs;

void read_input_actions(controller_request* request) {
    // Set before the fetch, so a failed fetch or a request without the input is not tried again;
    // both look like an empty list.
    g_inputs.read = true;
    HDF* node = nullptr;
    kx_err* err = kxcgi_get_query_data(request->cgi, "action", &node);
    if (err) {
        kx_err_free(err);
        return;
    }
    if (!node) return;
    if (hdf_obj_child(node)) {
        for (HDF* c = hdf_obj_child(node); c; c = hdf_obj_next(c)) {
            const char* v = hdf_obj_value(c);
            if (!v) break;
            g_inputs.values.emplace_back(v);
        }
    } else if (const char* v = hdf_obj_value(node)) {
        g_inputs.values.emplace_back(v);
    }
}

struct SpecSearch {
    std::string id;
};

kx_err* _get_action_spec_visitor(void* context, HDF* data) {
    auto* search = static_cast<SpecSearch*>(context);
    HDF* found = hdf_get_obj(data, ("actions." + search->id).c_str());
    if (!found) return nullptr;
    HDF* config = _get_config();
    std::string dest = "actions." + search->id;
    NEOERR* neo = hdf_copy(config, dest.c_str(), found);
    // hdf_copy brings over the children but not the node's own value, so an entry that has one
    // needs this second step.
    if (!neo && hdf_obj_value(found)) neo = hdf_set_value(config, dest.c_str(), hdf_obj_value(found));
    if (neo) {
        std::string text = kx::neo_description(neo);
        nerr_ignore(&neo);
        return kx_err_raise("_get_action_spec_visitor", kUnit, __LINE__,
                            "error occurred while copying spec: %s", text.c_str());
    }
    return nullptr;
}

std::vector<name_path_pair> load_pairs(HDF* spec, const char* key) {
    std::vector<kx::Item> items;
    // The error is freed and not passed on: a list that cannot be read does not fail the action's
    // load.
    kx_err_free(kx::load_items(spec, key, &items));
    std::vector<name_path_pair> pairs;
    for (kx::Item& i : items) pairs.push_back({std::move(i.name), std::move(i.value)});
    return pairs;
}

}  // namespace

void action_init(action* a) { *a = action{}; }

kx_err* action_alloc(action** a) {
    *a = new (std::nothrow) action{};
    if (!*a) return KX_RAISE(kUnit, "memory allocation failed for action");
    return nullptr;
}

void action_clear(action* a) {
    if (a) *a = action{};
}

// Frees this one node and nulls the caller's pointer; nodes behind it stay allocated, so a chain
// goes to action_free_chain instead.
void action_dealloc(action** a) {
    delete *a;
    *a = nullptr;
}

void action_free_chain(action* first) {
    while (first) {
        action* next = first->next;
        delete first;
        first = next;
    }
}

std::optional<std::string> _next_input_action(controller_request* request, bool first) {
    if (!g_inputs.read) read_input_actions(request);
    // Rewinds the position without reading the request again, so the list can be walked more than
    // once.
    if (first) g_inputs.position = 0;
    if (g_inputs.position >= g_inputs.values.size()) return std::nullopt;
    return g_inputs.values[g_inputs.position++];
}

kx_err* _get_action_spec(const std::string& id, HDF** spec) {
    *spec = nullptr;
    HDF* config = _get_config();
    if (!config || id.empty()) return nullptr;
    std::string key = "actions." + id;
    *spec = hdf_get_obj(config, key.c_str());
    if (*spec) return nullptr;
    SpecSearch search{id};
    // File by file: each file's part of the entry merges over the earlier
    // ones', as it would in one data set of all of them.
    if (kx_err* err = kx::visit_search_dir_files(&search, _get_action_spec_visitor, {"actions", id})) return err;
    *spec = hdf_get_obj(config, key.c_str());
    return nullptr;
}

kx_err* _action_load_input(controller_request* request, action* first) {
    std::optional<std::string> value = _next_input_action(request, true);
    if (!value) return KX_RAISE(kUnit, "no actions in request");
    action* last = first;
    for (; value; value = _next_input_action(request, false)) {
        // The entry is named by the part before the question mark: edit?x=1 looks up edit, and a
        // value without one is taken whole, as find then gives npos.
        std::string cut = value->substr(0, value->find('?'));
        HDF* spec = nullptr;
        if (kx_err* err = _get_action_spec(cut, &spec)) return err;
        if (!spec) return KX_RAISE(kUnit, "no spec for input action %s", value->c_str());
        // The first value fills the caller's node if that has no id yet; later ones get new nodes
        // linked behind it. After an error, nodes already added stay linked behind first.
        if (last->id.empty()) {
            last->id = hdf_obj_name(spec);
        } else {
            action* next = nullptr;
            if (kx_err* err = action_alloc(&next)) return err;
            next->id = hdf_obj_name(spec);
            last->next = next;
            last = next;
        }
    }
    return _action_load(last);
}

kx_err* _action_load(action* a) {
    for (; a; a = a->next) {
        HDF* spec = nullptr;
        if (kx_err* err = _get_action_spec(a->id, &spec)) return err;
        if (!spec) return KX_RAISE(kUnit, "no spec for action id: %s", a->id.c_str());
        std::vector<kx::Item> data;
        kx_err_free(kx::load_items(spec, "data", &data));
        a->data = kx::item_values(data);
        if (kx_err* err = _load_action_handlers(a)) return err;
        a->targets = load_pairs(spec, "targets");
        a->parent_templates = load_pairs(spec, "parent_templates");
    }
    return nullptr;
}

// The action's own targets win over the global ones, the first match in each list counts, and
// unnamed items never match.
std::optional<std::string> _action_get_template_path(action* a, const std::string& name) {
    for (const name_path_pair& t : a->targets) {
        if (t.name && *t.name == name) return t.value;
    }
    std::vector<kx::Item> globals;
    kx_err_free(kx::load_items(_get_globals(), "targets", &globals));
    for (const kx::Item& i : globals) {
        if (i.name && *i.name == name) return i.value;
    }
    return std::nullopt;
}

namespace kx {
void action_reset() { g_inputs = InputActions{}; }
}  // namespace kx
