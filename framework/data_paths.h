// Results of configured data paths placed into the page.
#pragma once

#include <string>
#include <vector>

#include "framework/action.h"
#include "framework/controller.h"

bool _data_path_seen(const std::string& path);
kx_err* _exec_data_service(HDF* page, const char* path, HDF** result);
// `once` applies to the whole call, not to a single path of the list.
kx_err* _exec_data_paths(const std::vector<std::string>& paths, HDF* page, bool once);
kx_err* _action_exec_data_paths(controller_request* request, action* a);
kx_err* _globals_exec_data_paths(controller_request* request);

namespace kx {
// Lives in `kx`, while the functions above are declared outside it.
void data_paths_reset();
}
