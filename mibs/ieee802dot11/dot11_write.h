// What a SET of a dot11mib column does to the device model. The instance
// is found at the time of the request: the interface named by the row's
// ifIndex, its "bss", that bss's "radio". RESERVE2 reads them and the undo
// copy in one request to the model and keeps them on the request's copy of
// the row, so ACTION writes (and UNDO writes back) the instance copied from.
#pragma once

#include <optional>

#include "mibs/common/model.h"
#include "mibs/ieee802dot11/dot11_tables.h"

namespace dot11 {

// ACTION: writes the value; on success the row copy takes it too. 0, or
// commitFailed when the model refused it or there is nothing to write to.
int write_column(const ColumnDef& col, Row& row, const Value& value, mibtable::Model& model);

// RESERVE2: the model's current text of the column's property, kept for
// UNDO ("" when empty, an absent value when it has none); nothing when the
// model could not be read.
std::optional<Value> save_column(const ColumnDef& col, const Row& row, mibtable::Model& model);

// UNDO: writes the saved text back as it was, or takes the value away again.
int restore_column(const ColumnDef& col, const Row& row, const Value& saved, mibtable::Model& model);

}  // namespace dot11
