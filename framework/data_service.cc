/*
 * Routes reads, writes and messages to service functions held in one process-wide registry.
 * data_service takes a path apart into command, service id and rest, checks it and calls the
 * function found. Broadcast messages and posted write groups are turned into such paths and go
 * through data_service too, so the same checks apply to them. Registration and dispatch raise an
 * error until data_init has run, and again after data_reset. The remaining functions translate
 * data paths into page locations and build small data sets.
 */
#include "framework/data_service.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/neo.h"
#include "framework/request_origin.h"

namespace {

constexpr const char* kUnit = "data_service";

// Holds one entry per id, since registering an id again replaces its function in place. The order
// also decides the order in which services receive messages.
struct Registry {
    bool created = false;
    std::vector<std::pair<std::string, data_service_fn>> services;   // in registration order
};
Registry g_registry;

// "send" is left out because only its message tells whether it writes; data_service makes that
// decision.
bool is_write(const std::string& c) { return c == "update" || c == "insert" || c == "delete"; }

// Best effort: a failed set is dropped, so the caller's own error stays the one reported. Without
// a data set, as when messages are sent, nothing is written.
void leave_error_text(HDF** hdf, const char* path, const std::string& text) {
    if (!hdf || !*hdf) return;
    NEOERR* neo = hdf_set_value(*hdf, path, text.c_str());
    nerr_ignore(&neo);
}

// Gives every node whose name holds "[" a child `name` with the instance
// between the brackets, children before their parent.
kx_err* name_instances(HDF* node) {
    for (HDF* c = hdf_obj_child(node); c; c = hdf_obj_next(c)) {
        if (kx_err* err = name_instances(c)) return err;
    }
    const char* name = hdf_obj_name(node);
    if (!name) return nullptr;
    const char* open = std::strchr(name, '[');
    if (!open) return nullptr;
    // The search starts at the "[", so an earlier "]" does not count. The first "]" after it ends
    // the instance: "port[eth0]" gives "eth0".
    const char* close = std::strchr(open, ']');
    if (!close) return kx_err_raise("data_service_commands", kUnit, __LINE__, "node %s has missing ]", name);
    std::string instance(open + 1, close);
    // Sets the value on the child, so a posted `name` is overwritten by the bracketed instance.
    NEOERR* neo = hdf_set_value(node, "name", instance.c_str());
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while naming instance");
    return nullptr;
}

// `object` is borrowed from the posted group, which must stay alive until the path has run.
struct WritePath {
    std::string path;
    HDF* object;
};

}  // namespace

namespace kx {

kx_err* data_path_error(kx_err* cause, const char* path) {
    return kx_err_reraise(cause, "data_service", kUnit, __LINE__, "error occured for query on path %s", path);
}

// "config.ntp[a.b].x" gives "config", "ntp[a.b]" and "x". An empty path gives one empty component,
// so the result is never an empty list.
std::vector<std::string> path_components(const std::string& path) {
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    for (char c : path) {
        if (c == '[' || c == '(') ++depth;
        // Without the test for a positive depth, a stray closing bracket would make the depth
        // negative and later dots would no longer split.
        if ((c == ']' || c == ')') && depth > 0) --depth;
        if (c == '.' && depth == 0) {
            out.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(std::move(current));
    return out;
}

// Square brackets give no protection here, unlike in path_components: "a[b.c](d.e).f" gives "a[b",
// "c](d.e)" and "f". Parentheses are not counted, so the first ")" ends the condition.
std::vector<std::string> split_outside_conditions(const std::string& path) {
    std::vector<std::string> out(1);
    bool in_condition = false;
    for (char c : path) {
        if (c == '(') in_condition = true;
        if (c == ')') in_condition = false;
        if (c == '.' && !in_condition) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Also drops the created flag, so data_init has to run again before services can register.
void data_reset() { g_registry = Registry{}; }

}  // namespace kx

extern "C" {

// Calling this again keeps the services already registered.
void data_init(void) { g_registry.created = true; }

kx_err* data_register_service(const char* id, data_service_fn service) {
    if (!g_registry.created) return KX_RAISE(kUnit, "query module is not initialize");
    if (!id || !service) return KX_RAISE(kUnit, "error occured while registering service %s", id ? id : "(null)");
    bool replaced = false;
    for (auto& entry : g_registry.services) {
        if (entry.first == id) {
            entry.second = service;
            replaced = true;
        }
    }
    if (!replaced) g_registry.services.emplace_back(id, service);
    // The entry is stored and the loop is finished by now, so the service can already be found by
    // its id and may register others. An error from its init is dropped, and registration still
    // succeeds.
    kx_err_free(service("send", "init", nullptr));
    return nullptr;
}

data_service_fn data_get_service(const char* id) {
    if (!id) return nullptr;
    for (auto& [name, fn] : g_registry.services) {
        if (name == id) return fn;
    }
    return nullptr;
}

int data_has_service(const char* id) { return data_get_service(id) ? 1 : 0; }

// Returns null on success. On failure the error comes back and, for an unknown service or a
// failing one, its text is also left in the caller's data set under the full path.
kx_err* data_service(const char* path, HDF** hdf) {
    if (!g_registry.created) return KX_RAISE(kUnit, "data service module is not initialize");
    if (!path) return KX_RAISE(kUnit, "data path without service id: %s", "(null)");
    std::string whole = path;
    // The command or service id, then the id, then the service's own path.
    auto cut = [](const std::string& text) -> std::pair<std::string, std::optional<std::string>> {
        // Cuts at the first dot only: "config.ntp.server" gives "config" and "ntp.server". Text
        // without a dot has no second part at all.
        size_t dot = text.find('.');
        if (dot == std::string::npos) return {text, std::nullopt};
        return {text.substr(0, dot), text.substr(dot + 1)};
    };
    auto [first, after_first] = cut(whole);
    if (first.empty()) return KX_RAISE(kUnit, "data path without service id: %s", path);
    std::optional<std::string> command;
    std::string id;
    std::optional<std::string> rest;
    bool rest_required = true;
    // The write words are tested before the registry, so a service registered as "update" could
    // not be read by a path starting with its id.
    if (is_write(first)) {
        // A delete needs no data; update and insert do.
        if (first != "delete" && (!hdf || !*hdf)) return KX_RAISE(kUnit, "hdf cannot be null for path %s", path);
        if (!after_first || after_first->empty()) return KX_RAISE(kUnit, "command without service id: %s", path);
        auto [i, r] = cut(*after_first);
        command = first;
        id = i;
        rest = r;
        // Lets "delete.config" reach the service with a null path, where other forms must name
        // something behind the id.
        rest_required = false;
    } else if (first == "send") {
        if (!after_first || after_first->empty()) return KX_RAISE(kUnit, "send command without service id: %s", path);
        auto [i, r] = cut(*after_first);
        command = first;
        id = i;
        rest = r;
    } else if (data_has_service(first.c_str())) {
        id = first;
        rest = after_first;
    } else {
        // Any other first word is taken as a command for the service behind it: "apply.config.x"
        // gives command "apply", id "config" and rest "x".
        if (!after_first || after_first->empty()) return KX_RAISE(kUnit, "missing service id in %s", path);
        auto [i, r] = cut(*after_first);
        command = first;
        id = i;
        rest = r;
    }
    // A send counts as a write only when its message is exactly "sync": "send.config.sync" can be
    // refused, "send.config.init" cannot.
    bool writes = command && (is_write(*command) || (*command == "send" && rest && *rest == "sync"));
    if (writes && kx::write_refusal()) return KX_RAISE(kUnit, "%s: %s", kx::write_refusal()->c_str(), path);
    data_service_fn fn = data_get_service(id.c_str());
    if (!fn) {
        leave_error_text(hdf, path, "unrecognized service id: " + id);
        return KX_RAISE(kUnit, "no service implementation found for service id %s, in path %s", id.c_str(), path);
    }
    if (rest_required && (!rest || rest->empty())) return KX_RAISE(kUnit, "service called without path: %s", path);
    // Both strings belong to locals of this call, so a service that keeps them must copy them. An
    // empty rest is passed as null, which makes "delete.config." equal to "delete.config".
    kx_err* err = fn(command ? command->c_str() : nullptr, rest && !rest->empty() ? rest->c_str() : nullptr, hdf);
    if (err) {
        // The text is taken before the error is handed on for wrapping. It goes to whatever `*hdf`
        // points to after the call, which the service may have changed.
        char* text = kx_err_asstring(err);
        leave_error_text(hdf, path, text ? text : "");
        std::free(text);
        return kx::data_path_error(err, path);
    }
    return nullptr;
}

// "sync" becomes "send.config.sync" for a service "config". The first error ends the round, and
// the services after it are not told.
kx_err* data_message_services(const char* message) {
    if (!g_registry.created) return KX_RAISE(kUnit, "query module is not initialized.");
    // A copy: a service may register another while it is told.
    auto services = g_registry.services;
    // A service registered during the loop misses this message. Each function is looked up again
    // by id, so one replaced meanwhile is called in its new form.
    for (auto& entry : services) {
        std::string path = "send." + entry.first + "." + message;
        if (kx_err* err = data_service(path.c_str(), nullptr)) return err;
    }
    return nullptr;
}

// Services already got an init when they registered, so they must accept a second one.
kx_err* data_send_init(void) { return data_message_services("init"); }
kx_err* data_send_sync(void) { return data_message_services("sync"); }
kx_err* data_send_destroy(void) { return data_message_services("destroy"); }

// Works in place and leaves the first character alone: "-a-b" becomes "-a_b".
void data_to_hdf_name(char* text) {
    if (!text || !*text) return;
    for (char* p = text + 1; *p; ++p) {
        if (*p == '-') *p = '_';
    }
}

// With "config" registered, "config.port[eth0].ip-addr" becomes "config.port_s.eth0.ip_addr". The
// caller frees `*location`, which stays null on error.
kx_err* data_format_path(HDF* page, const char* path, char** location) {
    *location = nullptr;
    std::vector<std::string> parts = kx::path_components(path ? path : "");
    std::string result;
    size_t i = 0;
    if (!parts.empty() && data_has_service(parts[0].c_str())) {
        result = parts[0] + ".";
        i = 1;
    }
    for (; i < parts.size(); ++i) {
        const std::string& c = parts[i];
        bool has_next = i + 1 < parts.size();
        size_t open = c.find('[');
        if (open != std::string::npos) {
            size_t close = c.find(']', open);
            if (close == std::string::npos) return KX_RAISE(kUnit, "bad path, closing bracket missing for %s", path);
            result += c.substr(0, open) + "_s." + c.substr(open + 1, close - open - 1);
            if (has_next) result += ".";
        } else if (has_next) {
            // Without brackets, the page decides whether the next component is an instance.
            // "port.eth0.ip" becomes "port_s.eth0.ip" if the page has port_s.eth0 with the name
            // "eth0"; otherwise it becomes "port_s.0.eth0_s.0.ip".
            result += c + "_s";
            const std::string& n = parts[i + 1];
            HDF* list = page ? hdf_get_obj(page, result.c_str()) : nullptr;
            HDF* instance = list ? hdf_get_obj(list, n.c_str()) : nullptr;
            const char* instance_name = instance ? hdf_get_value(instance, "name", nullptr) : nullptr;
            if (instance_name && n == instance_name) {
                result += "." + n + ".";
                // The instance name has been used up and must not be treated as a component of its
                // own.
                ++i;
            } else {
                result += ".0.";
            }
        } else {
            result += c;
        }
    }
    std::vector<char> buffer(result.begin(), result.end());
    buffer.push_back('\0');
    // Runs over the finished location, so instance names change too: "br-lan" becomes "br_lan".
    data_to_hdf_name(buffer.data());
    *location = strdup(buffer.data());
    return nullptr;
}

// The caller owns the new data set. With a null name, `*hdf` is left as it was.
kx_err* data_build_value(const char* name, const char* value, HDF** hdf) {
    if (!name || !hdf) return nullptr;
    kx::HdfPtr data = kx::new_hdf();
    NEOERR* neo = hdf_set_value(data.get(), name, value);
    nerr_ignore(&neo);
    *hdf = data.release();
    return nullptr;
}

// `group` is the first command node, and its siblings are the further commands. The three levels
// give the path: update, config, ntp becomes "update.config.ntp", and what lies below ntp is the
// data.
kx_err* data_service_commands(HDF* group) {
    if (!group) return nullptr;
    // Naming is finished for the whole group first, so a missing "]" ends the call before any
    // write has run.
    for (HDF* command = group; command; command = hdf_obj_next(command)) {
        if (kx_err* err = name_instances(command)) return err;
    }
    std::vector<WritePath> paths;
    kx_err* result = nullptr;
    for (HDF* command = group; command; command = hdf_obj_next(command)) {
        const char* cname = hdf_obj_name(command);
        if (!cname) continue;
        for (HDF* service = hdf_obj_child(command); service; service = hdf_obj_next(service)) {
            const char* sname = hdf_obj_name(service);
            if (!sname) continue;
            for (HDF* object = hdf_obj_child(service); object; object = hdf_obj_next(object)) {
                const char* oname = hdf_obj_name(object);
                if (!oname) continue;
                std::string path = std::string(cname) + "." + sname + "." + oname;
                // Paths the services cannot take are reported, not dropped.
                if (path.size() > KX_WRITE_PATH_MAX) {
                    result = kx_err_append(result, KX_RAISE(kUnit, "write path longer than %d characters not run: %.64s...",
                                                            KX_WRITE_PATH_MAX, path.c_str()));
                } else if (paths.size() >= KX_WRITE_PATHS_MAX) {
                    result = kx_err_append(result, KX_RAISE(kUnit, "more than %d write paths, not run: %s",
                                                            KX_WRITE_PATHS_MAX, path.c_str()));
                } else {
                    paths.push_back({path, object});
                }
            }
        }
    }
    // Errors are gathered instead of returned at once, so one failed write does not keep the later
    // ones from running.
    kx_err* ran = nullptr;
    for (const WritePath& w : paths) {
        kx::HdfPtr data = kx::new_hdf();
        NEOERR* neo = hdf_copy(data.get(), hdf_obj_name(w.object), w.object);
        // hdf_copy brings over the children but not the node's own value, so that is set
        // separately.
        if (!neo && hdf_obj_value(w.object)) neo = hdf_set_value(data.get(), hdf_obj_name(w.object), hdf_obj_value(w.object));
        if (neo) {
            ran = kx_err_append(ran, KX_NEO_RAISE(neo, kUnit, "error while copying write data"));
            continue;
        }
        // The service gets the address of this plain pointer, while `data` keeps owning the
        // original set whatever is stored here.
        HDF* hdf = data.get();
        if (kx_err* err = data_service(w.path.c_str(), &hdf)) ran = kx_err_append(ran, err);
        // A service may have replaced the data set it was given.
        if (hdf != data.get()) hdf_destroy(&hdf);
    }
    // The paths' own errors first, then those of paths that were not run.
    return kx_err_append(ran, result);
}

}  // extern "C"
