// The names of a class's instances in the model, as the model spells them
// (the page's node names change "-" to "_").
#pragma once

#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/kx_err.h"

namespace admin {

// The page's node name of a model name ("mac-acl" -> "mac_acl").
std::string node_name(std::string name);

kx_err* instance_names(handler_context* context, const char* cls, std::vector<std::string>* names);

// The values of one property over the rows of a list class's group (the
// MACs of an access list, the rates of a radio; a null group: every row
// of the class), in the model's order.
kx_err* group_values(handler_context* context, const char* cls, const char* group, const char* property,
                     std::vector<std::string>* values);

// The rows of a class, each the values of the properties named (an absent
// one empty; the property "name" is the instance's name), in the model's
// order.
kx_err* class_rows(handler_context* context, const char* cls, const std::vector<std::string>& properties,
                   std::vector<std::vector<std::string>>* rows);

// Whether a list posted as wanted holds the same members as the stored one
// (order aside): a list posted back as shown is not written again.
bool same_members(std::vector<std::string> stored, std::vector<std::string> wanted);

}  // namespace admin
