// VLAN interfaces by role: the unit keeps at most one VLAN interface
// ("vlan<id>", class `interface`, type "vlan") per role ("internal",
// "guest", "vwn1" ...), joined to a bridge by a `bridge-port`. Writes join
// the request's write transaction; reads run at once. Exported for handler
// plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// *valid = 1 for a VLAN id: decimal 1 to 4094 without a leading zero, the
// one rule of every VLAN id. Never fails.
kx_err* vlan_is_valid_id(const char* text, int* valid);
kx_err* vlan_is_valid_id_error(const char* text);
// A copy of the name of the role's VLAN interface (the caller frees it), or
// NULL when there is none or the read fails. Never fails.
kx_err* vlan_get_name(const char* role, char** name);
kx_err* vlan_remove(handler_context* context, const char* role);
// Inserts "vlan<vlan_id>" (name must be that) for the role and joins it to
// bridge (none: the model's bridge of the role). Ids are decimal 1 to 4094.
kx_err* vlan_insert(handler_context* context, const char* role, const char* description, const char* name,
                    const char* vlan_id, const char* parent, const char* bridge);
// Gives role the VLAN interface "vlan<vlan_id>", taking it from other_role
// when that role holds it.
kx_err* vlan_set_id(handler_context* context, const char* vlan_id, const char* role, const char* description,
                    const char* parent, const char* bridge, const char* other_role);

#ifdef __cplusplus
}
#endif
