// A scalar object on the same engine as the table columns: one column
// descriptor (get, check, set, save, restore) with nothing for a row, and a
// COMMIT hook. The agent's scalar helper serves the instance ".0" and
// turns GETNEXT into GET of it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include "mibs/common/column.h"
#include "mibs/common/model_save.h"

namespace mibtable {

// What a scalar's column functions take in place of a row.
struct NoRow {};

struct ScalarSpec {
    std::string name;
    std::vector<oid> scalar_oid;  // the object, without the instance ".0"
    Column<NoRow> column;         // its number is not used
    // COMMIT, once per SET that wrote the scalar; a non-zero status is the
    // varbind's error (the agent answers commitFailed).
    std::function<int()> commit;
    // The model whose running configuration a committed SET saves
    // (model_save.h); none: nothing is saved.
    Model* saves = nullptr;
};

class Scalar {
public:
    explicit Scalar(ScalarSpec spec) : spec_(std::move(spec)) {}
    Scalar(const Scalar&) = delete;
    Scalar& operator=(const Scalar&) = delete;

    const ScalarSpec& spec() const { return spec_; }

    // Registers the scalar with the agent (read-write when it has a check).
    bool register_with_agent();

    // Whether a SET's records are held (between requests: none).
    bool holds_records() const { return reserved_ || saved_.has_value() || requested_.has_value(); }

    // One phase of a request on the scalar's varbind: the handler's body,
    // apart from the agent so that tests can drive it. Answers the varbind's
    // error status (0: none) and, for GET, the value.
    int run(int mode, long transaction, const Value& value, std::optional<Value>* answer);

private:
    static int handle(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                      netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);
    void release() {
        reserved_ = false;
        written_ = false;
        saved_.reset();
        requested_.reset();
    }

    ScalarSpec spec_;
    NoRow row_;
    bool reserved_ = false;
    bool written_ = false;
    std::optional<Value> saved_;
    std::optional<Value> requested_;
    long transaction_ = -1;
};

}  // namespace mibtable
