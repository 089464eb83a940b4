#include "mibs/common/model_save.h"

#include <algorithm>
#include <vector>

namespace mibtable {
namespace {

// One name for every module, so a request that reached several saves once.
constexpr const char* kMark = "model:save-after-commit";

// A burst of SETs (several managers writing, or one writing row after row)
// is saved once: the first committed request arms a short alarm and every
// request committed before it fires shares its save. The manager's answer
// goes out before any save, so the wait changes nothing it sees; a pending
// save is made when the agent shuts down.
constexpr long kGatherUs = 100000;

void save(Model* model) {
    if (!model->update("config", std::nullopt, {{"startup", "running"}}))
        snmp_log(LOG_ERR, "the running configuration could not be saved after a SET\n");
}

// The models to save and the alarm that will. Made on the first save, after
// the models, so it goes first when the module ends and saves what is left.
struct Pending {
    std::vector<Model*> models;
    unsigned alarm = 0;
    ~Pending() {
        for (Model* model : models) save(model);
    }
};
Pending& pending() {
    static Pending p;
    return p;
}

void save_pending() {
    Pending& p = pending();
    std::vector<Model*> models;
    models.swap(p.models);
    if (p.alarm) snmp_alarm_unregister(p.alarm);
    p.alarm = 0;
    for (Model* model : models) save(model);
}

void alarm_fired(unsigned, void*) {
    pending().alarm = 0;
    save_pending();
}

void request_freed(void* data) {
    auto* model = static_cast<Model*>(data);
    Pending& p = pending();
    if (std::find(p.models.begin(), p.models.end(), model) == p.models.end()) p.models.push_back(model);
    if (p.alarm) return;
    struct timeval gather {0, kGatherUs};
    p.alarm = snmp_alarm_register_hr(gather, 0, alarm_fired, nullptr);
    if (!p.alarm) save_pending();   // no alarm to be had: save at once
}

}  // namespace

void save_after_commit(netsnmp_agent_request_info* reqinfo, Model& model) {
    if (!reqinfo || netsnmp_agent_get_list_data(reqinfo, kMark)) return;
    netsnmp_agent_add_list_data(reqinfo, netsnmp_create_data_list(kMark, &model, request_freed));
}

}  // namespace mibtable
