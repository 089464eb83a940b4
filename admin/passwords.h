// The basic settings page (SSID of every radio and the administrator
// password) and the password page (change after checking the current
// password, or restore the factory password); the country and management
// address form.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* basic_settings_handler(handler_context* context);
kx_err* _password_handler(handler_context* context);
kx_err* qo_update_admin_password(handler_context* context);
// Action "basic_settings_handler": the country (radios follow it) and the
// management address.
kx_err* _basic_settings_handler(handler_context* context);

#ifdef __cplusplus
}

#include <string>

namespace admin {
// A country the unit's regulatory domains know (/etc/reg_domains.conf), as
// two lower-case letters.
bool country_known(const std::string& code);
// Whether the second radio stays down in the country.
bool country_without_second_radio(const std::string& code);
}  // namespace admin
#endif
