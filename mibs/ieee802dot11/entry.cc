// The module entry that snmpd calls after `dlmod ieee802dot11 <path>`.
#include <memory>
#include <vector>

#include "mibs/common/qerl_model.h"
#include "mibs/ieee802dot11/dot11_module.h"

namespace {

// Live as long as the agent: the registrations point at them.
mibtable::QerlModel* model;
std::vector<std::unique_ptr<dot11::Table>>* tables;

}  // namespace

extern "C" __attribute__((visibility("default"))) void init_ieee802dot11(void) {
    if (tables) return;
    model = new mibtable::QerlModel("dot11mib:model");
    tables = new std::vector<std::unique_ptr<dot11::Table>>(dot11::make_tables(*model));
    // A table that cannot be registered does not keep the others out.
    for (auto& table : *tables) table->register_with_agent();
}
