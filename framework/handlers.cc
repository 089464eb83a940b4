/*
 * Keeps the named handlers and the fixed init and post tables, and runs them for a request.
 * Handler names of actions are resolved ahead of the run by _action_load_handlers, which stores
 * function pointers in each action; _action_execute_handlers then calls those without another
 * lookup. Global handlers are looked up by name at each run instead. Action and global handlers
 * each get a fresh context, while a table run shares one and frees it. Errors from table handlers
 * are dropped; those from action and global handlers end the run and reach the caller.
 */
#include "framework/handlers.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/config.h"
#include "framework/model_services.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "controller";

struct Registry {
    bool created = false;
    std::vector<std::pair<std::string, action_handler_fn>> handlers;
};
Registry g_registry;
// Both tables fill from the front without gaps, so the first null slot marks the end.
std::array<action_handler_fn, KX_HANDLER_TABLE_SIZE> g_init{};
std::array<action_handler_fn, KX_HANDLER_TABLE_SIZE> g_post{};

void _handlers_init() { g_registry.created = true; }

// The public function's name is passed in so that the error names it and not this helper.
// Duplicates are not looked for: a handler registered twice takes two slots and runs twice.
kx_err* register_in(std::array<action_handler_fn, KX_HANDLER_TABLE_SIZE>& table, action_handler_fn fn,
                    const char* function, const char* message) {
    for (action_handler_fn& slot : table) {
        if (!slot) {
            slot = fn;
            return nullptr;
        }
    }
    return kx_err_raise(function, kUnit, __LINE__, "%s", message);
}

// Frees the context at the end, even when the table is empty, so the caller must not touch it
// afterwards. A handler's `stop` is not looked at here.
void run_table(const std::array<action_handler_fn, KX_HANDLER_TABLE_SIZE>& table, handler_context* context) {
    for (action_handler_fn fn : table) {
        if (!fn) break;
        kx_err_free(fn(context));
    }
    _ui_free(context);
}

// The words of the node's own value come first, then each child's value as one unsplit name. This
// order becomes the run order.
std::vector<std::string> handler_names(HDF* spec) {
    std::vector<std::string> names;
    HDF* node = spec ? hdf_get_obj(spec, "handlers") : nullptr;
    if (!node) return names;
    if (const char* v = hdf_obj_value(node)) names = kx::split_words(v);
    for (HDF* c = hdf_obj_child(node); c; c = hdf_obj_next(c)) {
        if (const char* v = hdf_obj_value(c)) names.emplace_back(v);
    }
    return names;
}

}  // namespace

extern "C" {

kx_err* controller_register_action_handler(const char* name, action_handler_fn handler) {
    // The registry sets itself up on first use, so no init call has to come before registration.
    if (!g_registry.created) _handlers_init();
    if (!name || !handler) {
        return KX_RAISE(kUnit, "action handler registration failed during insert");
    }
    const std::string_view wanted = name;
    for (auto& entry : g_registry.handlers) {
        if (entry.first == wanted) {
            // Actions that are already loaded keep the old function pointer; the new one serves
            // later lookups.
            entry.second = handler;
            return nullptr;
        }
    }
    g_registry.handlers.emplace_back(name, handler);
    return nullptr;
}

kx_err* controller_register_init_handler(action_handler_fn handler) {
    return register_in(g_init, handler, "controller_register_init_handler",
                       "Unable to register init handler.  Limit (8) has been reached.");
}

kx_err* controller_register_post_handler(action_handler_fn handler) {
    return register_in(g_post, handler, "controller_register_post_handler",
                       "Unable to register post handler.  Limit (8) has been reached.");
}

}  // extern "C"

// The zeroed memory gives null strings and cleared flags, which later tests rely on. Lack of
// memory throws, so callers need not test for null.
handler_context* _ui_new(controller_request* request) {
    auto* context = static_cast<handler_context*>(std::calloc(1, sizeof(handler_context)));
    if (!context) throw std::bad_alloc();
    context->request = request;
    context->page = request ? request->page : nullptr;
    return context;
}

void _ui_free(handler_context* context) {
    if (!context) return;
    // Both strings go to free(), so a handler that sets `display_template` must use malloc or
    // strdup memory. Request and page are only borrowed.
    std::free(context->action_id);
    std::free(context->display_template);
    std::free(context);
}

action_handler_fn _handler_lookup(const char* name) {
    if (!name) return nullptr;
    for (auto& [n, fn] : g_registry.handlers) {
        if (n == name) return fn;
    }
    return nullptr;
}

bool plain_handler_name(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        // The cast matters because isalnum is undefined for negative char values. Refusing "/" and
        // "." means that "../x" cannot lead out of a directory.
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    }
    return true;
}

// `dirs` must end with a null pointer. The first directory whose library exports the function
// wins; one that cannot be loaded or lacks the symbol is passed over.
action_handler_fn dyn_handler_load(const char* const* dirs, const char* name) {
    if (!dirs || !plain_handler_name(name)) return nullptr;
    // dlerror returns the pending error and clears it, so this call drops one left by earlier use.
    dlerror();
    for (const char* const* dir = dirs; *dir; ++dir) {
        std::string path = std::string(*dir) + "/" + name + ".so";
        if (path.size() > 4095) continue;
        // Libraries stay open for the process, so a loaded handler stays valid.
        void* library = dlopen(path.c_str(), RTLD_LAZY);
        if (!library || dlerror()) continue;
        void* symbol = dlsym(library, name);
        if (symbol && !dlerror()) return reinterpret_cast<action_handler_fn>(symbol);
    }
    return nullptr;
}

// An action without an entry or without handlers in the configuration simply gets none, which is
// no error.
kx_err* _load_action_handlers(action* a) {
    HDF* config = _get_config();
    HDF* spec = config ? hdf_get_obj(config, ("actions." + a->id).c_str()) : nullptr;
    for (const std::string& name : handler_names(spec)) {
        // The registry goes first, so a registered handler wins over a plug-in of the same name. A
        // name such as "." can only come from here, since plug-in names must be plain.
        action_handler_fn fn = _handler_lookup(name.c_str());
        if (!fn) {
            // An action entry names a plug-in file; it must stay inside
            // the search directories.
            if (!plain_handler_name(name.c_str())) {
                return KX_RAISE(kUnit, "action handler name %s is not a plain name.", name.c_str());
            }
            fn = dyn_handler_load(_get_search_dirs(), name.c_str());
        }
        if (!fn) return KX_RAISE(kUnit, "action handler not found for %s.", name.c_str());
        // Appends, so loading the same action twice would make its handlers run twice.
        a->handlers.push_back({name, fn});
    }
    return nullptr;
}

kx_err* _action_load_handlers(action* a) {
    for (; a; a = a->next) {
        if (kx_err* err = _load_action_handlers(a)) return err;
    }
    return nullptr;
}

// Takes over the context: it is already freed when this returns.
kx_err* _run_init_handlers(handler_context* context) {
    run_table(g_init, context);
    return nullptr;
}

kx_err* _run_post_handlers(handler_context* context) {
    run_table(g_post, context);
    return nullptr;
}

namespace {

// Takes the display template the handler chose as the action's page.
kx_err* select_display_template(action* a, const handler_context* context) {
    // No choice by the handler leaves the action's current page in place.
    if (!context->display_template || !*context->display_template) return nullptr;
    std::optional<std::string> path = _action_get_template_path(a, context->display_template);
    if (!path) {
        return KX_RAISE(kUnit, "template name %s not found in action %s field.", context->display_template, "targets");
    }
    a->selected = name_path_pair{std::nullopt, *path};
    return nullptr;
}

// A failed handler leaves nothing half-done: its writes are cut from the
// transaction, and the request counts as changed only as it did before.
void undo_handler_writes(controller_request* request, const kx::WriteSavepoint& savepoint, int changed) {
    // The count is read before the rollback. If it rose from 3 to 4 while the handler ran,
    // `data_changed` becomes 0; if it is still 3, the flag returns to its earlier value.
    bool committed = kx::write_transaction_savepoint().commits != savepoint.commits;
    kx::write_transaction_rollback(savepoint);
    request->data_changed = committed ? 0 : changed;
}

}  // namespace

kx_err* _action_execute_handlers(controller_request* request, action* first) {
    for (action* a = first; a; a = a->next) {
        for (const action_handler_node& h : a->handlers) {
            handler_context* context = _ui_new(request);
            context->action_id = strdup(a->id.c_str());
            // Taken anew for each handler, so a failure undoes that handler's writes and leaves
            // those of earlier handlers in the transaction.
            kx::WriteSavepoint savepoint = kx::write_transaction_savepoint();
            int changed = request->data_changed;
            kx_err* err = h.fn(context);
            if (err) {
                undo_handler_writes(request, savepoint, changed);
                // The handler's own failure page, when it chose one.
                kx_err_free(select_display_template(a, context));
                _ui_free(context);
                return KX_RERAISE(err, kUnit, "handler %s returned error", h.name.c_str());
            }
            if (kx_err* missing = select_display_template(a, context)) {
                _ui_free(context);
                return missing;
            }
            // Each handler that succeeds overwrites this, so the last one decides.
            request->handled = context->handled;
            // Copied out because the context is freed before the test. It ends only this action's
            // handlers; the next action still runs.
            bool stop = context->stop != 0;
            _ui_free(context);
            if (stop) break;
        }
    }
    return nullptr;
}

kx_err* _globals_execute_handlers(controller_request* request) {
    action* first = request->actions;
    // A "." as the first handler of the first action switches the global handlers off for the
    // request. In a later position or a later action it has no such effect.
    if (first && !first->handlers.empty() && first->handlers.front().name == ".") return nullptr;
    std::vector<kx::Item> items;
    kx_err_free(kx::load_items(_get_globals(), "handlers", &items));
    for (const kx::Item& item : items) {
        action_handler_fn fn = _handler_lookup(item.value.c_str());
        // Unknown names are skipped here, while an action's unknown handler is an error at load
        // time. Plug-in files are not tried.
        if (!fn) continue;
        handler_context* context = _ui_new(request);
        // A request may have no action, and then the handler sees a null `action_id`.
        context->action_id = first ? strdup(first->id.c_str()) : nullptr;
        kx_err* err = fn(context);
        if (err) {
            _ui_free(context);
            return KX_RERAISE(err, kUnit, "handler %s returned error", item.value.c_str());
        }
        bool stop = context->stop != 0;
        _ui_free(context);
        if (stop) break;
    }
    return nullptr;
}

namespace kx {
// Function pointers already stored in loaded actions are not touched, and plug-in libraries stay
// open.
void handlers_reset() {
    g_registry = Registry{};
    g_init.fill(nullptr);
    g_post.fill(nullptr);
}
}  // namespace kx
