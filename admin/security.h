// The security page: the security mode of every radio's default BSS, its
// authentication flags, WPA clients and ciphers, pre-authentication, RADIUS
// server, and station isolation of all radios. The setters are exported
// for handler plug-ins and the virtual network page. Stored keys never come
// back from a page: a key input of exactly "@unchanged@", or empty, keeps
// the stored key.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* security_settings_handler(handler_context* context);
// prefix: the inputs' prefix ("" for the default BSS); the key input is
// "<prefix>wpa-personal-key".
kx_err* security_set_mode(handler_context* context, const char* prefix, const char* bss, const char* interface,
                          const char* mode);
kx_err* security_set_auth(handler_context* context, const char* mode, const char* bss);
kx_err* security_set_wpa_pairwise_cipher(handler_context* context, const char* suite, const char* bss);
kx_err* security_set_radio_wpa2_clients(handler_context* context, const char* clients, const char* bss);
kx_err* security_set_allow_non_wpa_clients(handler_context* context, int allow, const char* bss);
kx_err* security_set_radio_wpa2_preauth(handler_context* context, const char* value, const char* bss);
kx_err* security_set_wpa_psk_key(handler_context* context, const char* key, const char* interface);
kx_err* security_set_radius_params(handler_context* context, const char* bss, int use_internal, const char* ip,
                                   const char* key, const char* accounting);
kx_err* security_radius_settings(handler_context* context, const char* bss);
kx_err* security_set_station_isolation(handler_context* context, int on);

#ifdef __cplusplus
}

namespace admin {
// Whether a posted key keeps the stored one: absent, empty or the mask.
bool key_keeps_stored(const char* key);
// Whether the instance has a WEP key stored.
bool has_wep_key(handler_context* context, const char* cls, const char* instance);
}  // namespace admin
#endif
