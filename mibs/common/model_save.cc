#include "mibs/common/model_save.h"

namespace mibtable {
namespace {

// One name for every module, so a request that reached several saves once.
constexpr const char* kMark = "model:save-after-commit";

void save_now(void* data) {
    auto* model = static_cast<Model*>(data);
    if (!model->update("config", std::nullopt, {{"startup", "running"}}))
        snmp_log(LOG_ERR, "the running configuration could not be saved after a SET\n");
}

}  // namespace

void save_after_commit(netsnmp_agent_request_info* reqinfo, Model& model) {
    if (!reqinfo || netsnmp_agent_get_list_data(reqinfo, kMark)) return;
    netsnmp_agent_add_list_data(reqinfo, netsnmp_create_data_list(kMark, &model, save_now));
}

}  // namespace mibtable
