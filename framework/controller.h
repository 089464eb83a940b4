// The request controller: the spine of one webadmin run, from the parsed
// CGI request to the written page and the post handlers. Also the handler
// types shared by every init, action, globals and post handler.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

struct action;

typedef struct controller_request {
    CGI* cgi;
    HDF* page;               // the request data set, used as the page data set
    int data_changed;        // data were written through a data service
    int handled;             // the last action handler ended the request
    struct action* actions;  // head of the action chain
    char* page_text;         // the merged page template
} controller_request;

typedef struct handler_context {
    controller_request* request;
    HDF* page;
    char* action_id;          // owned copy; NULL for init and post handlers
    char* display_template;   // owned; set through ui_set_display_template
    int handled;
    int stop;
} handler_context;

typedef kx_err* (*action_handler_fn)(handler_context* context);

kx_err* controller_init(const char* config_path);
void controller_destroy(void);
kx_err* controller_process_request(void);
kx_err* controller_model_addf(const char* name, const char* file);
kx_err* controller_register_init_handler(action_handler_fn handler);
kx_err* controller_register_post_handler(action_handler_fn handler);
kx_err* controller_register_action_handler(const char* name, action_handler_fn handler);
kx_err* controller_config_set_global_parent_template(const char* name, const char* path);
kx_err* controller_exec_data_paths(controller_request* request);
kx_err* controller_get_model_data(controller_request* request, const char* path, HDF** node);

#ifdef __cplusplus
}

namespace kx {
// Returns the framework to its state before controller_init: configuration,
// registries, tables, executed paths, request position. One process serves
// one request; tests that run several requests in one process call this.
void framework_reset();
// The process ends once the request is answered (webadmin): the request's
// data sets and the parsed page are left to the exit instead of being taken
// apart one node at a time. Tests and leak-checked builds keep the default.
void set_process_ends_with_request(bool ends);
bool process_ends_with_request();
}
#endif
