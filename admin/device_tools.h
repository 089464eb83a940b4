// The pages that act through the device's command-line tool (/tovabin/):
// the activity log saved for download, the known access points of the
// rogue AP page with the list's export and import, and the time zone and
// NTP servers of the time page. Exported for handler plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Action "activity_log".
kx_err* _activitylog_handler(handler_context* context);
// Action "rogue_ap".
kx_err* _rogueap_handler(handler_context* context);
// Action "ntp_handler".
kx_err* _ntp_handler(handler_context* context);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace admin {
// The time zones the time page offers, in its order.
const std::vector<std::string>& time_zones();
// One of them.
bool offered_time_zone(const std::string& zone);
}  // namespace admin
#endif
