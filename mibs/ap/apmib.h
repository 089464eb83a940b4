// apmib: the access point's private MIB, 54 scalars and ten tables under
// 1.3.6.1.4.1.7391.4.7 on a dual-radio unit (.4.6 otherwise), served from
// the device model on the shared table engine. Scalars are rows of
// ScalarDef (apmib_scalars.cc), tables rows of column descriptors
// (apmib_tables.cc); a value that spans several properties or instances
// is written as one transaction and kept for UNDO as the model's texts
// (saved_texts.h).
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mibs/common/model.h"
#include "mibs/common/scalar.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/table.h"

namespace apmib {

using mibtable::Check;
using mibtable::Model;
using mibtable::Value;

// The OID set: the prefix every object's suffix follows.
std::vector<oid> oid_prefix(bool dual_radio);

// The dual-radio probe over the kernel's PCI listing: the number of
// devices whose vendor field is Atheros' (a "vvvv:dddd" vendor and device
// pair whose vendor is 168c).
int count_atheros_devices(std::istream& pci);
// True when "/proc/pci" under the device root lists two or more.
bool dual_radio_unit();

// One row of a table: its index parts, the instance and what the load read.
struct Row {
    std::vector<Value> index;
    std::string name;        // the instance name (a VAP: "vap3")
    std::string radio;       // the radio the row belongs to, when it has one
    mibtable::ModelRow data;
    bool created = false;    // made for a new index by a SET
    bool acted = false;      // a row-status write inserted or removed an instance
};

using Table = mibtable::Table<Row>;
using Clock = mibtable::Snapshot<Row>::Clock;

// The 54 scalars in registration order; the model must outlive them.
std::vector<std::unique_ptr<mibtable::Scalar>> make_scalars(Model& model, bool dual_radio);
// The property each scalar reads of the model, with the scalar's OID
// suffix (the reset and the clock read none).
std::vector<std::pair<std::vector<oid>, mibtable::Selector>> scalar_reads();
// What one agent request reads in one model document (RequestReads), for
// the scalars between two tables each: their properties and those of the
// table after them, where a GETBULK goes on to. A table's cells read their
// columns' documents (make_tables).
std::vector<std::vector<mibtable::Selector>> request_documents();
// The ten tables in registration order.
std::vector<std::unique_ptr<Table>> make_tables(Model& model, bool dual_radio,
                                                Clock clock = mibtable::monotonic_seconds);

// An IpAddress value of a dotted IPv4 text; nothing for any other text.
std::optional<Value> ipv4_value(const std::optional<std::string>& text);

// ISO 3166-1 numeric code of a supported two-letter country code (either
// case, the whole text), and back (upper case).
std::optional<int> country_number(std::string_view code);
std::optional<std::string> country_code(int64_t number);
// Row of the time-zone table whose name is the whole text, and back.
std::optional<int> zone_index(std::string_view name);
std::optional<std::string> zone_name(int64_t index);
constexpr int kZones = 280;

}  // namespace apmib
