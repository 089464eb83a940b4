// The smaller pages: MAC access lists of the radios and the default list,
// the access-control mode of each radio's BSSes, managed-AP and 802.1X
// supplicant settings, the simple radio page's rates and channels, and
// handlers that put a message, a profile number or the time into the page.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* _acl_mac_handler(handler_context* context);
kx_err* _acl_control_handler(handler_context* context);
kx_err* _acl_control1_handler(handler_context* context);
kx_err* _mac_del_handler(handler_context* context);
kx_err* _allow_list_handler(handler_context* context);
kx_err* mac_filtering_handler(handler_context* context);
kx_err* managed_ap_handler(handler_context* context);
kx_err* dot1x_supplicant_handler(handler_context* context);
kx_err* _my_radio_handler(handler_context* context);
kx_err* _status_msg(handler_context* context);
kx_err* _profile_number(handler_context* context);
kx_err* _print_time(handler_context* context);
kx_err* remote_status_handler(handler_context* context);
kx_err* acl_status_handler(handler_context* context);

kx_err* acl_mac_insert(handler_context* context, const char* mac);
// Mode, list and (when given) authentication type of the radio's BSSes
// <radio>bssvap0 to <radio>bssvap7 that the unit has.
kx_err* acl_set_bss_mode(handler_context* context, const char* mode, const char* list, const char* auth_type,
                         const char* radio);

#ifdef __cplusplus
}
#endif
