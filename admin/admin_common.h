// Operations several administration pages share: the rule for
// administrator passwords, an interface's hardware address, the SSID of
// every radio, the checked change of the administrator password, and white
// space folding. Exported for handler plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// *valid = 1 for an acceptable administrator password; otherwise 0 and
// *message a new text saying why (the caller frees it; left as it was for a
// valid password). Never fails.
kx_err* password_valid(const char* password, int* valid, char** message);
// The interface's hardware address as "aa:bb:cc:dd:ee:ff" (a new text).
kx_err* get_mac_address(const char* interface, char** mac);
kx_err* get_own_mac_address(char** mac);
// The input "ssid", markup removed, written to the interface of every radio.
kx_err* update_ssid(handler_context* context);
// The administrator password from the inputs "currentpassword",
// "adminpassword" and "adminpasswordconfirm": *accepted = 0 for a wrong
// current or an illegal new password, *confirmed = 0 when the new one is
// not repeated exactly; the page values error.password.* say which.
kx_err* update_admin_password(handler_context* context, int* accepted, int* confirmed);
// The words of text joined by single blanks (a new text).
char* format_input(const char* text);

#ifdef __cplusplus
}

namespace admin {
// Whether password is the stored administrator password (a missing or
// empty stored hash matches nothing).
bool password_matches(const char* password, const char* stored_hash);
// *ok: the request's input "currentpassword" is not empty and is the
// stored administrator password.
kx_err* current_password_ok(handler_context* context, bool* ok);
}  // namespace admin
#endif
