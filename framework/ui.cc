/*
 * Implements the C functions that page handlers call, on top of the controller, the data services
 * and the CGI layer. The path writes go through run_with to data_service and, once that succeeds,
 * mark the request as changed; a failed write leaves the mark alone. The variants that take a
 * format build the path first and then call the plain function. Errors come back as a kx_err and
 * success as null. The data reads give the caller results of its own to release.
 */
#include "framework/ui.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <cctype>
#include <cstdarg>

#include "framework/config.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/request_origin.h"

namespace {

constexpr const char* kUnit = "ui";

// Writes may run without a context or a request; there is then no place for the mark and nothing
// happens.
void mark_changed(handler_context* context) {
    if (context && context->request) context->request->data_changed = 1;
}

// Runs a path with the caller's data set; a service that hands back a data
// set of its own (a read) gets it destroyed.
kx_err* run_with(const char* path, HDF* hdf) {
    HDF* place = hdf;
    // The service may replace the pointer it is given, so it gets the address of a local copy.
    // Without caller data it gets null instead and has nowhere to hand a tree back.
    kx_err* err = data_service(path, hdf ? &place : nullptr);
    // An unchanged pointer is still the caller's tree and must not be destroyed here.
    if (place != hdf) hdf_destroy(&place);
    return err;
}

// The caller keeps va_start and va_end. Gives nullopt for a null format or when formatting fails.
std::optional<std::string> vformat(const char* format, va_list ap) {
    if (!format) return std::nullopt;
    char* text = nullptr;
    // After a failure the contents of text are undefined, so it is neither read nor freed.
    if (vasprintf(&text, format, ap) < 0) return std::nullopt;
    std::string out = text;
    std::free(text);
    return out;
}

// The casts matter for bytes above 127: isspace is undefined for negative values other than EOF. A
// text of blanks only gives an empty string.
std::string trim(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(start, end - start);
}

// Every line builds its own chain of nodes: a name that exists at a level
// gets a new node of the same name beside it.
void parse_values(const char* values, HDF* top) {
    std::string text = values;
    size_t start = 0;
    // The last line needs no newline. A text that does end in one gets a final empty line, which
    // has no name and so adds nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Only the first equals sign separates, so "a=b=c" gives the name a and the value "b=c".
        // Without any, the whole line is the name and the value is empty.
        size_t eq = line.find('=');
        std::string name = trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        HDF* node = nullptr;
        HDF* level = top;
        size_t from = 0;
        // Goes one level down for each dotted part: "a.b = 1" appends a to the top, b to that a,
        // and leaves node at b for the value.
        while (from <= name.size()) {
            size_t dot = name.find('.', from);
            if (dot == std::string::npos) dot = name.size();
            std::string part = name.substr(from, dot - from);
            from = dot + 1;
            // Empty parts are passed over, so "a..b" builds the same chain as "a.b". If no part is
            // left, node stays null and the line is dropped.
            if (part.empty()) continue;
            node = kxhdf_append_child(level, part.c_str(), nullptr);
            level = node;
        }
        if (node) {
            // The empty name addresses the node itself, not a child of it.
            NEOERR* neo = hdf_set_value(node, "", value.c_str());
            nerr_ignore(&neo);
        }
    }
}

}  // namespace

extern "C" {

kx_err* ui_init(const char* config_path) { return controller_init(config_path); }

kx_err* ui_load_dataf(const char* name, const char* file) { return controller_model_addf(name, file); }

kx_err* ui_register_action_handler(const char* name, action_handler_fn handler) {
    return controller_register_action_handler(name, handler);
}

kx_err* ui_register_init_handler(action_handler_fn handler) { return controller_register_init_handler(handler); }

kx_err* ui_register_post_handler(action_handler_fn handler) { return controller_register_post_handler(handler); }

kx_err* ui_process_request(void) { return controller_process_request(); }

kx_err* ui_persist_default_locale(const char* language, const char* country, const char* variant) {
    return controller_persist_default_locale(language, country, variant);
}

kx_err* ui_require_write_request(handler_context* context) {
    (void)context;
    // The reason is passed as an argument, not as the format, so percent signs in it are printed
    // as they are.
    if (const std::optional<std::string>& refusal = kx::write_refusal()) return KX_RAISE(kUnit, "%s", refusal->c_str());
    return nullptr;
}

// With a value, the last part of the path is the property to set; with null, the whole path is run
// without data. For example, update.device.radio[wlan0].channel with 6 runs
// update.device.radio[wlan0] with one child, channel = 6.
kx_err* ui_execute_path_value(handler_context* context, const char* path, const char* value) {
    if (!path) return KX_RAISE(kUnit, "ui_execute_path_value, unable to process null path.");
    kx_err* err = nullptr;
    if (value) {
        std::string whole = path;
        // Brackets and parentheses are not considered, so a key or condition that contains a dot
        // is cut apart when it comes last. The values and object calls pass their path on unsplit.
        size_t dot = whole.rfind('.');
        if (dot == std::string::npos) return KX_RAISE(kUnit, "ui_execute_path_value, too few parts to given path: %s", path);
        kx::HdfPtr data = kx::new_hdf();
        kxhdf_append_child(data.get(), whole.substr(dot + 1).c_str(), value);
        err = run_with(whole.substr(0, dot).c_str(), data.get());
    } else {
        err = run_with(path, nullptr);
    }
    if (!err) mark_changed(context);
    return err;
}

kx_err* ui_execute_path_valuef(handler_context* context, const char* format, const char* value, ...) {
    va_list ap;
    // The variable arguments start after value, although it is the format before it that uses
    // them.
    va_start(ap, value);
    std::optional<std::string> path = vformat(format, ap);
    va_end(ap);
    return path ? ui_execute_path_value(context, path->c_str(), value) : nullptr;
}

// Here the whole path is the target, and the properties come from the lines of values. Both texts
// are required, so null is an error and not a write without data.
kx_err* ui_execute_path_values(handler_context* context, const char* path, const char* values) {
    if (!path) return KX_RAISE(kUnit, "ui_execute_path_value, unable to process null path.");
    if (!values) return KX_RAISE(kUnit, "ui_execute_path_value, no values provided with path %s.", path);
    kx::HdfPtr data = kx::new_hdf();
    parse_values(values, data.get());
    kx_err* err = run_with(path, data.get());
    if (!err) mark_changed(context);
    return err;
}

kx_err* ui_execute_path_valuesf(handler_context* context, const char* format, const char* values, ...) {
    va_list ap;
    va_start(ap, values);
    std::optional<std::string> path = vformat(format, ap);
    va_end(ap);
    return path ? ui_execute_path_values(context, path->c_str(), values) : nullptr;
}

// The tree stays the caller's, whatever the service does with its own pointer. It may be null, as
// for a delete that needs nothing but its path.
kx_err* ui_execute_path_object(handler_context* context, const char* path, HDF* hdf) {
    if (!path) return KX_RAISE(kUnit, "ui_execute_path_object, unable to process null path.");
    kx_err* err = run_with(path, hdf);
    if (!err) mark_changed(context);
    return err;
}

kx_err* ui_execute_path_objectf(handler_context* context, const char* format, HDF* hdf, ...) {
    va_list ap;
    va_start(ap, hdf);
    std::optional<std::string> path = vformat(format, ap);
    va_end(ap);
    return path ? ui_execute_path_object(context, path->c_str(), hdf) : nullptr;
}

kx_err* ui_execute_action_paths(handler_context* context) {
    // Without a request there are no action paths to run, which counts as success.
    if (!context || !context->request) return nullptr;
    return controller_exec_data_paths(context->request);
}

// Gives the value of the first child of the result as a string the caller has to free. It stays
// null when the result is empty or that child has no value, so null without an error means that
// there was nothing to read.
kx_err* ui_get_data_value(handler_context*, const char* path, char** value) {
    *value = nullptr;
    if (!path) return KX_RAISE(kUnit, "ui_get_data_value, unable to process null path.");
    HDF* result = nullptr;
    kx_err* err = data_service(path, &result);
    // Takes ownership before the error is looked at, so a tree handed back along with an error is
    // released too.
    kx::HdfPtr owned(result);
    if (err) return err;
    HDF* first = kxhdf_raw_child(result);
    const char* text = first ? hdf_obj_value(first) : nullptr;
    // The text belongs to the tree, which is destroyed on return, hence the copy.
    if (text) *value = strdup(text);
    return nullptr;
}

kx_err* ui_get_data_valuef(handler_context* context, const char* format, char** value, ...) {
    *value = nullptr;
    va_list ap;
    va_start(ap, value);
    std::optional<std::string> path = vformat(format, ap);
    va_end(ap);
    return path ? ui_get_data_value(context, path->c_str(), value) : nullptr;
}

// On success the tree passes to the caller, who releases it with hdf_destroy; it may also be null.
// On an error the caller's pointer stays null and whatever the service had built is destroyed
// here.
kx_err* ui_get_data_object(handler_context*, const char* path, HDF** hdf) {
    *hdf = nullptr;
    if (!path) return KX_RAISE(kUnit, "ui_get_data_obj, unable to process null path.");
    HDF* result = nullptr;
    kx_err* err = data_service(path, &result);
    if (err) {
        if (result) hdf_destroy(&result);
        return err;
    }
    *hdf = result;
    return nullptr;
}

kx_err* ui_get_data_objectf(handler_context* context, const char* format, HDF** hdf, ...) {
    *hdf = nullptr;
    va_list ap;
    va_start(ap, hdf);
    std::optional<std::string> path = vformat(format, ap);
    va_end(ap);
    return path ? ui_get_data_object(context, path->c_str(), hdf) : nullptr;
}

kx_err* ui_get_model_data(handler_context* context, const char* path, HDF** node) {
    *node = nullptr;
    // The lookup works on the request, so a missing one is reported here instead of being passed
    // on.
    if (!context || !context->request) return KX_RAISE(kUnit, "ui_get_model_data without a request");
    return controller_get_model_data(context->request, path, node);
}

char* ui_get_input_value(handler_context* context, const char* name) {
    char* value = nullptr;
    if (!context || !context->request) return nullptr;
    // An error of the lookup is dropped, so to the caller an input that cannot be read looks the
    // same as one that is absent: both give null.
    kx_err_free(kxcgi_get_query_value(context->request->cgi, name, &value));
    return value;
}

kx_err* ui_get_input_object(handler_context* context, const char* name, HDF** node) {
    *node = nullptr;
    return kxcgi_get_query_data(context && context->request ? context->request->cgi : nullptr, name, node);
}

// The context and its page must exist; unlike in the write calls above, they are not checked.
kx_err* ui_set_template_value(handler_context* context, const char* name, const char* value) {
    NEOERR* neo = hdf_set_value(context->page, name, value);
    if (neo) {
        // The description is copied out first, because nerr_ignore releases the error it comes
        // from.
        std::string text = kx::neo_description(neo);
        nerr_ignore(&neo);
        return KX_RAISE(kUnit, "error setting template value %s: %s", name, text.c_str());
    }
    return nullptr;
}

kx_err* ui_set_template_int_value(handler_context* context, const char* name, int value) {
    // The temporary string lives until the call has returned, so the pointer stays valid that
    // long.
    return ui_set_template_value(context, name, std::to_string(value).c_str());
}

kx_err* ui_set_display_template(handler_context* context, const char* name) {
    // The context owns its template name: the earlier copy is freed before the new one is made,
    // and a null name clears the choice.
    std::free(context->display_template);
    context->display_template = name ? strdup(name) : nullptr;
    return nullptr;
}

kx_err* ui_stop_propagation(handler_context* context) {
    context->stop = 1;
    return nullptr;
}

kx_err* ui_filehandle(handler_context* context, const char* name, FILE** file) {
    // This call and the two cookie calls below reach straight through context and request, so they
    // can be used only while a request is being handled.
    return kxcgi_filehandle(context->request->cgi, name, file);
}

kx_err* ui_set_cookie(handler_context* context, const char* name, const char* value, const char* path,
                      const char* domain, const char* time_str, int persistent) {
    return kxcgi_set_cookie(context->request->cgi, name, value, path, domain, time_str, persistent);
}

kx_err* ui_get_cookie(handler_context* context, const char* name, char** value) {
    return kxcgi_get_cookie(context->request->cgi, name, value);
}

}  // extern "C"
