// A SET request that wrote the model is saved before the agent answers it,
// as a web write is saved after its commit: the save is in the daemon's
// hands before the answer (and a stop of the daemon finishes it), so a
// success the manager saw survives a stop; a save the model refuses is the
// request's failure, which the agent then undoes.
//
// Every handler of every module counts, in ACTION and in UNDO, the
// varbinds it was given on one mark on the agent's request (shared by
// name), so the call given the request's last varbinds knows it ends the
// phase. Its last write carries the save in the same request to the model;
// when that write is none of the request's (a column that writes nothing)
// or went without it, the call saves on its own. A failed save answers
// commitFailed on that varbind and the agent runs UNDO; the last call of
// UNDO saves again when ACTION saved and UNDO wrote anything back, so the
// file follows the model back. A request whose varbinds are not all the
// modules' (a foreign writable object) never ends ACTION here: its first
// COMMIT saves, and a failure there can only be answered.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include "mibs/common/model.h"

namespace mibtable {

// One handler's call in ACTION or UNDO (any other mode: nothing to do).
class SetPhaseCall {
public:
    struct State;

    // `model`: the handler's model (none: it writes nothing).
    SetPhaseCall(netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests, Model* model);
    SetPhaseCall(const SetPhaseCall&) = delete;
    SetPhaseCall& operator=(const SetPhaseCall&) = delete;

    // Before a varbind's write: the request's last varbind of ACTION takes
    // the save with its write.
    void before(netsnmp_request_info* request);
    // After it: the model was (or may have been) written.
    void wrote();
    // Ends the call; 0, or commitFailed for the call's last varbind when
    // ACTION's save failed.
    int finish();
    netsnmp_request_info* last() const { return last_; }

private:
    State* state_ = nullptr;
    netsnmp_agent_request_info* reqinfo_ = nullptr;
    Model* model_;
    int mode_;
    netsnmp_request_info* last_ = nullptr;
    bool ends_phase_ = false;
    bool save_given_ = false;  // the last varbind's write was to carry the save
};

// COMMIT of a handler, after its hook: saves what ACTION wrote and could
// not save (see above), and what the hook wrote (`hook_wrote`); 0 or
// commitFailed.
int save_at_commit(netsnmp_agent_request_info* reqinfo, Model* model, bool hook_wrote);

}  // namespace mibtable
