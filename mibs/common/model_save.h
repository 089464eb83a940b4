// A SET request that wrote the model is saved once it has committed, as a
// web write is saved after its commit, so a clean restart keeps it. The
// first table or scalar of any module whose COMMIT ends a write leaves one
// mark on the agent's request; when the agent frees the request after its
// last phase, the mark has the running configuration saved through the
// model a tenth of a second later, once for all the requests committed in
// between (and at once when the agent shuts down). A request that names
// several tables, or several modules, saves once.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include "mibs/common/model.h"

namespace mibtable {

void save_after_commit(netsnmp_agent_request_info* reqinfo, Model& model);

}  // namespace mibtable
