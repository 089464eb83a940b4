// Request text that becomes an instance name or a QERL element name (a
// radio child, a rate object, an interface suffix, a property) is taken
// only when it names a radio of the unit or is a plain model name: letters,
// digits, "-" and "_". Handlers check every such name before they write
// anything.
#pragma once

#include <ClearSilver.h>

#include <string>

#include "framework/kx_err.h"

namespace admin {

bool request_name_ok(const char* name);
// Every name in node's subtree (not node itself); the first refused one
// raises "<function>, illegal name in request: <name>".
kx_err* check_subtree_names(HDF* node, const char* function);
kx_err* check_request_name(const char* name, const char* function);

// Request text that becomes a word of a device command is checked by its
// kind first, so no word starts with "-" or holds anything but its kind's
// characters.
// A MAC address: six two-digit hexadecimal groups separated by ":".
bool mac_address_ok(const std::string& text);
// An IPv4 address, or a host name of at most 253 characters whose labels
// are letters, digits and inner "-".
bool host_or_address_ok(const std::string& text);
// A file on a TFTP server: a plain name of letters, digits, ".", "_" and
// "-", not starting with "-" or ".", at most 128 characters.
bool tftp_file_ok(const std::string& file);

}  // namespace admin
