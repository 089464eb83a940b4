// dot11mib's tables: the descriptors of dot11_tables.h bound to the table
// engine, a snapshot per table and the device model.
#pragma once

#include <memory>
#include <vector>

#include "mibs/common/model.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/table.h"
#include "mibs/ieee802dot11/dot11_tables.h"

namespace dot11 {

using Table = mibtable::Table<Row>;

// The seventeen tables in registration order. The model and the clock must
// outlive them.
std::vector<std::unique_ptr<Table>> make_tables(mibtable::Model& model,
                                                mibtable::Snapshot<Row>::Clock clock = mibtable::monotonic_seconds);

}  // namespace dot11
