// The basic settings page (SSID of every radio and the administrator
// password) and the password page (change after checking the current
// password, or restore the factory password).
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* basic_settings_handler(handler_context* context);
kx_err* _password_handler(handler_context* context);
kx_err* qo_update_admin_password(handler_context* context);

#ifdef __cplusplus
}
#endif
