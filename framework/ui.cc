#include "framework/ui.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/config.h"
#include "framework/neo.h"

namespace {
constexpr const char* kUnit = "ui";
}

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

char* ui_get_input_value(handler_context* context, const char* name) {
    char* value = nullptr;
    if (!context || !context->request) return nullptr;
    kx_err_free(kxcgi_get_query_value(context->request->cgi, name, &value));
    return value;
}

kx_err* ui_get_input_object(handler_context* context, const char* name, HDF** node) {
    *node = nullptr;
    return kxcgi_get_query_data(context && context->request ? context->request->cgi : nullptr, name, node);
}

kx_err* ui_set_template_value(handler_context* context, const char* name, const char* value) {
    NEOERR* neo = hdf_set_value(context->page, name, value);
    if (neo) {
        std::string text = kx::neo_description(neo);
        nerr_ignore(&neo);
        return KX_RAISE(kUnit, "error setting template value %s: %s", name, text.c_str());
    }
    return nullptr;
}

kx_err* ui_set_template_int_value(handler_context* context, const char* name, int value) {
    return ui_set_template_value(context, name, std::to_string(value).c_str());
}

kx_err* ui_set_display_template(handler_context* context, const char* name) {
    std::free(context->display_template);
    context->display_template = name ? strdup(name) : nullptr;
    return nullptr;
}

kx_err* ui_stop_propagation(handler_context* context) {
    context->stop = 1;
    return nullptr;
}

kx_err* ui_filehandle(handler_context* context, const char* name, FILE** file) {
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
