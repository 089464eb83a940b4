#include "mibs/common/model_save.h"

namespace mibtable {

// What one SET request did, on the agent's request under one name for every
// module (each module's copy of this code has the same layout).
struct SetPhaseCall::State {
    int action_seen = 0;    // varbinds given to ACTION calls so far
    int undo_seen = 0;      // and to UNDO calls
    bool wrote = false;     // ACTION wrote the model (or may have)
    bool saved = false;     // and that was saved
    bool save_sent = false; // a save went out in ACTION: the file may hold what UNDO takes back
    bool undone = false;    // UNDO wrote back
    Model* model = nullptr; // a model that wrote, for a save of its own
};

namespace {

constexpr const char* kMark = "model:set-save";

void free_state(void* data) { delete static_cast<SetPhaseCall::State*>(data); }

SetPhaseCall::State* state_of(netsnmp_agent_request_info* reqinfo) {
    if (!reqinfo) return nullptr;
    if (void* found = netsnmp_agent_get_list_data(reqinfo, kMark)) return static_cast<SetPhaseCall::State*>(found);
    auto* state = new SetPhaseCall::State;
    netsnmp_agent_add_list_data(reqinfo, netsnmp_create_data_list(kMark, state, free_state));
    return state;
}

int varbinds_of(const netsnmp_agent_request_info* reqinfo) {
    int n = 0;
    if (reqinfo && reqinfo->asp && reqinfo->asp->pdu)
        for (const netsnmp_variable_list* vb = reqinfo->asp->pdu->variables; vb; vb = vb->next_variable) ++n;
    return n;
}

// Whether a varbind of the request already answers an error: then the
// agent undoes the request, and nothing of it is saved.
bool request_failed(const netsnmp_agent_request_info* reqinfo) {
    const netsnmp_agent_session* asp = reqinfo->asp;
    if (!asp) return false;
    if (asp->status != SNMP_ERR_NOERROR) return true;
    for (int i = 0; asp->requests && i < asp->vbcount; ++i) {
        if (asp->requests[i].status != SNMP_ERR_NOERROR) return true;
    }
    return false;
}

bool save_by(Model* model) {
    if (model && model->save()) return true;
    snmp_log(LOG_ERR, "the running configuration could not be saved after a SET\n");
    return false;
}

}  // namespace

SetPhaseCall::SetPhaseCall(netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests, Model* model)
    : model_(model ? &model->writer() : nullptr), mode_(reqinfo ? reqinfo->mode : 0) {
    if (mode_ != MODE_SET_ACTION && mode_ != MODE_SET_UNDO) return;
    state_ = state_of(reqinfo);
    if (!state_) return;
    int n = 0;
    for (netsnmp_request_info* r = requests; r; r = r->next) {
        last_ = r;
        ++n;
    }
    int& seen = mode_ == MODE_SET_ACTION ? state_->action_seen : state_->undo_seen;
    seen += n;
    ends_phase_ = seen == varbinds_of(reqinfo);
    if (ends_phase_ && mode_ == MODE_SET_ACTION && request_failed(reqinfo)) ends_phase_ = false;
    reqinfo_ = reqinfo;
}

void SetPhaseCall::before(netsnmp_request_info* request) {
    if (!state_ || !model_) return;
    model_->forget_failure();
    if (ends_phase_ && mode_ == MODE_SET_ACTION && request == last_ && !request_failed(reqinfo_)) {
        model_->save_with_next_write(true);
        save_given_ = true;
    }
}

void SetPhaseCall::wrote() {
    if (!state_ || !model_) return;  // a handler without a model writes none
    if (mode_ == MODE_SET_UNDO) {
        state_->undone = true;
        return;
    }
    state_->wrote = true;
    if (!state_->model) state_->model = model_;
    // A write that took the save and stands may have saved.
    if (save_given_ && !model_->save_pending()) state_->save_sent = true;
    if (model_->took_save()) state_->saved = true;
}

int SetPhaseCall::finish() {
    // A save no write took does not go with a later one.
    if (save_given_ && model_) model_->save_with_next_write(false);
    if (!state_ || !ends_phase_) return SNMP_ERR_NOERROR;
    Model* model = model_ ? model_ : state_->model;
    if (mode_ == MODE_SET_ACTION) {
        if (!state_->wrote || state_->saved || request_failed(reqinfo_)) return SNMP_ERR_NOERROR;
        state_->save_sent = true;
        state_->saved = save_by(model);
        return state_->saved ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
    }
    // The file follows the model back. When this save fails too, the file
    // still holds what the failed one left, which was what it held before
    // (a save that fails writes nothing) or, after a save that went through
    // with writes the device could not carry out, those writes: logged.
    if (state_->undone && state_->save_sent) save_by(model);
    return SNMP_ERR_NOERROR;
}

int save_at_commit(netsnmp_agent_request_info* reqinfo, Model* model, bool hook_wrote) {
    auto* state = state_of(reqinfo);
    if (!state) return SNMP_ERR_NOERROR;
    if (hook_wrote) {
        state->wrote = true;
        state->saved = false;
    }
    if (!state->wrote || state->saved) return SNMP_ERR_NOERROR;
    state->saved = save_by(model ? model : state->model);
    return state->saved ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
}

}  // namespace mibtable
