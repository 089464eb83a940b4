// Handler plug-in for the tests: loaded by webadmin from "<dir>/<name>.so"
// by the symbol of the same name (the tests link one file under each
// handler's name). It uses only the exported handler API.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/apconf_query.h"
#include "framework/qerl_statement.h"
#include "framework/ui.h"

extern "C" {

// Echoes inputs, cookies and uploads into the page; sets a cookie and the
// display template when asked.
kx_err* kx_test_echo(handler_context* context) {
    if (const char* message = ui_get_input_value(context, "message")) {
        if (kx_err* err = ui_set_template_value(context, "echo.message", message)) return err;
    }
    char* cookie = nullptr;
    ui_get_cookie(context, "session", &cookie);
    if (cookie) ui_set_template_value(context, "echo.cookie", cookie);
    char* upload = nullptr;
    if (kx_err* err = kxcgi_get_file_content(context->request->cgi, "upload", &upload)) {
        kx_err_free(err);
    } else {
        ui_set_template_value(context, "echo.upload", upload);
        ui_set_template_int_value(context, "echo.upload_size", static_cast<int>(std::string(upload).size()));
        std::free(upload);
    }
    if (const char* value = ui_get_input_value(context, "setcookie")) {
        if (kx_err* err = ui_set_cookie(context, "session", value, "/", nullptr, nullptr, 0)) return err;
    }
    if (const char* show = ui_get_input_value(context, "show")) ui_set_display_template(context, show);
    ui_set_template_value(context, "echo.action_id", context->action_id);
    ui_set_template_value(context, "echo.method", hdf_get_value(context->page, "CGI.RequestMethod", ""));
    return nullptr;
}

kx_err* kx_test_fail(handler_context*) {
    return kx_err_raise("kx_test_fail", "test_plugin", __LINE__, "the <plugin> failed & said \"%s\"", "no");
}

// Answers the request itself.
kx_err* kx_test_handled(handler_context* context) {
    kxcgi_write("content-type: text/plain\n\nanswered by the handler\n");
    context->handled = 1;
    return nullptr;
}

static kx_err* kx_test_post(handler_context*) {
    kxcgi_write("<!-- post handler ran -->\n");
    return nullptr;
}

kx_err* kx_test_register_post(handler_context*) { return ui_register_post_handler(kx_test_post); }

// Reads and writes the device model through the handler API: the channel
// of a radio before and after an optional write of the "channel" input,
// and the number of radios.
kx_err* kx_test_model(handler_context* context) {
    const char* radio = ui_get_input_value(context, "radio");
    if (!radio) radio = "wlan0";
    if (!kx_path_instance_ok(radio)) return kx_err_raise("kx_test_model", "test_plugin", __LINE__, "bad radio name");
    char* before = nullptr;
    if (kx_err* err = ui_get_data_valuef(context, "device.radio[%s].channel", &before, radio)) return err;
    ui_set_template_value(context, "model.before", before ? before : "(none)");
    std::free(before);
    HDF* radios = nullptr;
    if (kx_err* err = ui_get_data_object(context, "device.radio", &radios)) return err;
    int count = 0;
    for (HDF* r = hdf_get_child(radios, "radio_s"); r; r = hdf_obj_next(r)) ++count;
    hdf_destroy(&radios);
    ui_set_template_int_value(context, "model.radios", count);
    if (const char* channel = ui_get_input_value(context, "channel")) {
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].channel", channel, radio)) return err;
    }
    if (kx_err* err = ui_execute_action_paths(context)) return err;
    HDF* first = nullptr;
    if (kx_err* err = ui_get_model_data(context, "device.radio", &first)) return err;
    ui_set_template_value(context, "model.first", hdf_get_value(first, "name", "(none)"));
    return ui_set_display_template(context, "model");
}

// Writes the "channel" input to wlan1 through the object API; with the
// input "handled" it then answers the request itself.
kx_err* kx_test_api_write(handler_context* context) {
    if (const char* channel = ui_get_input_value(context, "channel")) {
        if (kx_err* err = apconf_object_update_value("radio", "wlan1", "channel", channel)) return err;
    }
    if (ui_get_input_value(context, "handled")) {
        kxcgi_write("content-type: text/plain\n\nwritten by the handler\n");
        context->handled = 1;
        return nullptr;
    }
    return ui_set_display_template(context, "model");
}

}  // extern "C"
