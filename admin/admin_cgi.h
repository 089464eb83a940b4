// webadmin's start-up: configures the framework, registers everything the
// administration application contributes (init handlers, client data, data
// services, action handlers by name) and hands the request to the
// controller. Also its own small handlers: the extra feature files, the
// look and the locale of the pages.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// The whole run of one request; its result is the request's result.
kx_err* admin_setup(void);
kx_err* ap_handlers_register(void);

// Init handler: the "Features" nodes of "feature-specs/*.hdf" into the page.
kx_err* _load_extra_features(handler_context* context);
// Action "set_look": a look named in the configuration's `looks` frames the page.
kx_err* set_look_handler(handler_context* context);
// Action "set_locale": "<language> [<country>]" into the page's locale.
kx_err* set_locale_handler(handler_context* context);

#ifdef __cplusplus
}
#endif
