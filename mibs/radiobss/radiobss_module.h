// radiobssmib's two tables: the descriptors of radiobss_tables.h bound to
// the table engine, each with its snapshot and its stable row numbers.
#pragma once

#include <memory>
#include <vector>

#include "mibs/common/model.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/table.h"
#include "mibs/radiobss/radiobss_tables.h"

namespace radiobss {

using Table = mibtable::Table<Row>;

// kxRadioTable and kxBssTable, in registration order. The model must
// outlive them.
std::vector<std::unique_ptr<Table>> make_tables(mibtable::Model& model,
                                                mibtable::Snapshot<Row>::Clock clock = mibtable::monotonic_seconds);

}  // namespace radiobss
