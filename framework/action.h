// Actions: the chain built from the request's "action" values, each with
// the lists of its entry (a node actions.<id> of the configuration
// or of a "*.hdf" file of the search directories).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"

struct action_handler_node {
    std::string name;
    action_handler_fn fn;
};

struct name_path_pair {
    std::optional<std::string> name;   // none for an item of a node's own value
    std::string value;                 // the template path
};

struct action {
    std::string id;
    std::vector<action_handler_node> handlers;
    std::vector<std::string> data;
    std::vector<name_path_pair> targets;
    std::vector<name_path_pair> parent_templates;
    std::optional<name_path_pair> selected;
    action* next = nullptr;
};

void action_init(action* a);
kx_err* action_alloc(action** a);
// Empties the action (its next link included); actions behind it stay.
void action_clear(action* a);
void action_dealloc(action** a);
// Frees the action and every action behind it.
void action_free_chain(action* first);

std::optional<std::string> _next_input_action(controller_request* request, bool first);
kx_err* _get_action_spec(const std::string& id, HDF** spec);
kx_err* _action_load_input(controller_request* request, action* first);
kx_err* _action_load(action* a);
std::optional<std::string> _action_get_template_path(action* a, const std::string& name);

namespace kx {
void action_reset();
}
