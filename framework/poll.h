// Page polls: a data path read and answered as JavaScript assignments
// under the browser's `document`.
#pragma once

#include <string>

#include "framework/controller.h"

kx_err* handle_js_request(controller_request* request, const char* path);
std::string _js_name(const std::string& name);
void _js_write_hdf(const std::string& prefix, HDF* first, std::string* answer);
