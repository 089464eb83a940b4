// The handler API: what start-up code, action, init and post handlers and
// handler plug-ins call. webadmin exports these functions to plug-ins.
#pragma once

#include <ClearSilver.h>
#include <stdio.h>

#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/kx_err.h"
#include "framework/kxcgi.h"

#ifdef __cplusplus
extern "C" {
#endif

// Start-up and registration.
kx_err* ui_init(const char* config_path);
kx_err* ui_load_dataf(const char* name, const char* file);
kx_err* ui_register_action_handler(const char* name, action_handler_fn handler);
kx_err* ui_register_init_handler(action_handler_fn handler);
kx_err* ui_register_post_handler(action_handler_fn handler);
kx_err* ui_process_request(void);
kx_err* ui_persist_default_locale(const char* language, const char* country, const char* variant);

// Executing data paths (writes); each success marks the request's data as
// changed, so the services are synced before further data paths are read.
kx_err* ui_execute_path_value(handler_context* context, const char* path, const char* value);
kx_err* ui_execute_path_valuef(handler_context* context, const char* format, const char* value, ...)
    __attribute__((format(printf, 2, 4)));
// values: lines "name = value" (a dotted name builds nodes; a repeated name
// a repeated node).
kx_err* ui_execute_path_values(handler_context* context, const char* path, const char* values);
kx_err* ui_execute_path_valuesf(handler_context* context, const char* format, const char* values, ...)
    __attribute__((format(printf, 2, 4)));
kx_err* ui_execute_path_object(handler_context* context, const char* path, HDF* hdf);
kx_err* ui_execute_path_objectf(handler_context* context, const char* format, HDF* hdf, ...)
    __attribute__((format(printf, 2, 4)));
kx_err* ui_execute_action_paths(handler_context* context);

// Handlers that act on the device itself (reboot, reset, restore, upgrade,
// password) call this before they act: the refusal of a request that may
// not change the device (not a POST, or a POST from another site), NULL
// when it may.
kx_err* ui_require_write_request(handler_context* context);

// Reads. Texts and HDFs handed back are the caller's to free and destroy;
// the node of ui_get_model_data belongs to the page.
kx_err* ui_get_data_value(handler_context* context, const char* path, char** value);
kx_err* ui_get_data_valuef(handler_context* context, const char* format, char** value, ...)
    __attribute__((format(printf, 2, 4)));
kx_err* ui_get_data_object(handler_context* context, const char* path, HDF** hdf);
kx_err* ui_get_data_objectf(handler_context* context, const char* format, HDF** hdf, ...)
    __attribute__((format(printf, 2, 4)));
kx_err* ui_get_model_data(handler_context* context, const char* path, HDF** node);

// Request, page and output.
char* ui_get_input_value(handler_context* context, const char* name);
kx_err* ui_get_input_object(handler_context* context, const char* name, HDF** node);
kx_err* ui_set_template_value(handler_context* context, const char* name, const char* value);
kx_err* ui_set_template_int_value(handler_context* context, const char* name, int value);
kx_err* ui_set_display_template(handler_context* context, const char* name);
kx_err* ui_stop_propagation(handler_context* context);
kx_err* ui_filehandle(handler_context* context, const char* name, FILE** file);
kx_err* ui_set_cookie(handler_context* context, const char* name, const char* value, const char* path,
                      const char* domain, const char* time_str, int persistent);
kx_err* ui_get_cookie(handler_context* context, const char* name, char** value);

#ifdef __cplusplus
}
#endif
