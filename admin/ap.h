// The AP description: what this unit has (radios, guest network, VLANs,
// virtual wireless networks) and the instance names under which its radios,
// BSSes, service sets and bridges appear in the device model, kept per
// request in the page subtree `AP` and read through the accessors here.
// Exported for handler plug-ins.
#pragma once

#include <ClearSilver.h>

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Init handler: reads "ap-def.hdf" (working directory) under `AP` and
// derives the names that follow from the radio count and the guest setting.
kx_err* ap_init_handler(handler_context* context);

kx_err* ap_has_guest(int* guest);
kx_err* ap_has_vlan(int* vlan);
kx_err* ap_get_num_vwns(int* count);
// The value of AP.IF_LAN (borrowed from the page), or NULL.
kx_err* ap_get_lan_interface(const char** name);
// AP.RADIO_COUNT when it carries its marker `_kx_i`, else counted from the
// model's radios (and cached for the rest of the request).
kx_err* ap_get_num_radios(int* count);

// The value of AP.<key> (borrowed), or NULL.
const char* ap_get_value(const char* key);
// 1 when AP.<key> is present and not "0".
int ap_get_bool_value(const char* key);

int connection_type_ethernet(void);
int guest_vlan_up(void);
int is_guest_connection_type_ethernet(void);
// The wired interface of a role ("internal", "guest"); the caller frees it.
char* get_ethernet_interface_name(const char* role);

#ifdef __cplusplus
}

namespace admin {
// Forgets the remembered page: the module counts as not initialized.
void ap_reset();
}  // namespace admin
#endif
