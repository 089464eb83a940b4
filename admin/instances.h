// The names of a class's instances in the model, as the model spells them
// (the page's node names change "-" to "_").
#pragma once

#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/kx_err.h"

namespace admin {

kx_err* instance_names(handler_context* context, const char* cls, std::vector<std::string>* names);

}  // namespace admin
