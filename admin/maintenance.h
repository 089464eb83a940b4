// The maintenance pages: restoring a saved configuration, upgrading the
// firmware (an uploaded image or one fetched by TFTP), resetting to the
// factory configuration and rebooting, and the reboot countdown. Each acts
// on the device only for a request that may change it. Exported for handler
// plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Action "config_restore".
kx_err* config_upload_handler(handler_context* context);
// Action "upgrade_handler".
kx_err* upgrade_handler(handler_context* context);
// Action "reset_reboot".
kx_err* reset_reboot_handler(handler_context* context);
// Action "rebootCountdown".
kx_err* _rebootCountdown(handler_context* context);

#ifdef __cplusplus
}
#endif
