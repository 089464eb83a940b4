// The module entry that snmpd calls after `dlmod tarvo <path>`.
#include <memory>
#include <vector>

#include "mibs/ap/apmib.h"
#include "mibs/common/qerl_model.h"
#include "mibs/common/request_reads.h"

namespace {

// Live as long as the agent: the registrations point at them.
mibtable::QerlModel* model;
mibtable::RequestReads* reads;
std::vector<std::unique_ptr<mibtable::Scalar>>* scalars;
std::vector<std::unique_ptr<apmib::Table>>* tables;

}  // namespace

extern "C" __attribute__((visibility("default"))) void init_tarvo(void) {
    if (tables) return;
    // The unit's kind is probed once and picks the OID set for good.
    const bool dual_radio = apmib::dual_radio_unit();
    model = new mibtable::QerlModel("apmib:model");
    // The scalars and cells of one request come from one read of their
    // classes, not one read each.
    reads = new mibtable::RequestReads(*model, apmib::request_documents());
    scalars = new std::vector<std::unique_ptr<mibtable::Scalar>>(apmib::make_scalars(*reads, dual_radio));
    tables = new std::vector<std::unique_ptr<apmib::Table>>(apmib::make_tables(*reads, dual_radio));
    // Every scalar before the first table; an object the agent refuses
    // does not keep the others out.
    for (auto& scalar : *scalars) scalar->register_with_agent();
    for (auto& table : *tables) table->register_with_agent();
}
