// The handler registry, the init and post tables, handler plug-ins and the
// four handler runs.
#pragma once

#include "framework/action.h"
#include "framework/controller.h"

#define KX_HANDLER_TABLE_SIZE 8

handler_context* _ui_new(controller_request* request);
void _ui_free(handler_context* context);

action_handler_fn _handler_lookup(const char* name);
// The function <name> of the first "<dir>/<name>.so" that exports it.
action_handler_fn dyn_handler_load(const char* const* dirs, const char* name);
// Whether a name may name a handler plug-in file: letters, digits and "_".
bool plain_handler_name(const char* name);

kx_err* _load_action_handlers(action* a);
kx_err* _action_load_handlers(action* a);
kx_err* _run_init_handlers(handler_context* context);
kx_err* _run_post_handlers(handler_context* context);
kx_err* _action_execute_handlers(controller_request* request, action* first);
kx_err* _globals_execute_handlers(controller_request* request);

namespace kx {
void handlers_reset();
}
