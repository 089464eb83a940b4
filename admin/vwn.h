// The virtual wireless network page (the VAPs of one radio: VLAN, state,
// SSID, broadcast, MAC list checking and security, and the global RADIUS
// server) and the WDS page (properties of the unit's WDS links).
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* vwn_handler(handler_context* context);
kx_err* wds_handler(handler_context* context);
// security_set_mode with the VAP's inputs "<radio>vlans.<n>.", its BSS and
// service-set interface; a NULL mode changes nothing.
kx_err* vwn_set_security_mode(handler_context* context, const char* radio, const char* n, const char* mode);

#ifdef __cplusplus
}
#endif
