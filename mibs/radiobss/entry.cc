// The module entry that snmpd calls after `dlmod kxRadioBss <path>`.
#include <memory>
#include <vector>

#include "mibs/common/qerl_model.h"
#include "mibs/radiobss/radiobss_module.h"

namespace {

// Live as long as the agent: the registrations point at them.
mibtable::QerlModel* model;
std::vector<std::unique_ptr<radiobss::Table>>* tables;

}  // namespace

extern "C" __attribute__((visibility("default"))) void init_kxRadioBss(void) {
    if (tables) return;
    model = new mibtable::QerlModel("radiobssmib:model");
    tables = new std::vector<std::unique_ptr<radiobss::Table>>(radiobss::make_tables(*model));
    // kxRadioTable first; a table that cannot be registered does not keep
    // the other out.
    for (auto& table : *tables) table->register_with_agent();
}
