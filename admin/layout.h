// The bridge and VLAN layout of the unit: the Ethernet ports, BSSes, WDS
// links and VLAN interfaces joined through the model's bridges, torn down
// and rebuilt for a combination of guest network, guest VLAN and virtual
// wireless networks. Exported for handler plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LAYOUT_OK = 0,
    LAYOUT_BAD_GUEST_VLAN = -100,      // guest VLAN on and its id is no VLAN id
    LAYOUT_BAD_MGMT_VLAN = -101,       // VLANs active and the management id is no VLAN id
    LAYOUT_SAME_VLAN = -102,           // guest VLAN on and its id is the management id
    LAYOUT_WRITE_FAILED = -103,        // a read or write failed; nothing of the rebuild stays
};

// Rebuilds the layout in the request's write transaction. VLANs are active
// when (guest_on and guest_vlan_on) or vwn_on. Ids are decimal 1 to 4094,
// checked before anything is written. Every step is traced on the console.
int setup_bridge_layout(handler_context* context, int guest_on, int guest_vlan_on, int vwn_on, char* mgmt_vlan_id,
                        char* guest_vlan_id);

#ifdef __cplusplus
}
#endif
