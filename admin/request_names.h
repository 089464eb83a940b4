// Request text that becomes an instance name or a QERL element name (a
// radio child, a rate object, an interface suffix, a property) is taken
// only when it names a radio of the unit or is a plain model name: letters,
// digits, "-" and "_". Handlers check every such name before they write
// anything.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

namespace admin {

bool request_name_ok(const char* name);
// Every name in node's subtree (not node itself); the first refused one
// raises "<function>, illegal name in request: <name>".
kx_err* check_subtree_names(HDF* node, const char* function);
kx_err* check_request_name(const char* name, const char* function);

}  // namespace admin
