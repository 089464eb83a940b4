// The SNMP pages: the SNMPv3 lists (notification targets, groups, views,
// users; each row one text of fields joined by a separator) and the trap
// receiver; and the cluster neighbourhood detail for handler plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* v3targ(handler_context* context);
kx_err* v3groups(handler_context* context);
kx_err* v3views(handler_context* context);
kx_err* v3users(handler_context* context);
kx_err* snmp_handler(handler_context* context);
kx_err* cluster_neighborhood_handler(handler_context* context);

#ifdef __cplusplus
}
#endif
