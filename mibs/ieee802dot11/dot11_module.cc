/*
 * Turns the table descriptors into tables of the shared engine. make_tables walks tables() in
 * order, binds the columns to getters and, where they are settable, to write, save and restore
 * handlers, and gives interface and rate tables a snapshot that calls the row loaders. One
 * SharedReads is held by the loaders and the write and restore handlers alike, so a SET clears the
 * grids a following load would otherwise reuse. There are thus two layers: a snapshot reuses a
 * table's rows for max_age, SharedReads reuses class grids between the loads of different tables.
 */
#include "mibs/ieee802dot11/dot11_module.h"

#include "mibs/ieee802dot11/dot11_rows.h"
#include "mibs/ieee802dot11/dot11_write.h"

namespace dot11 {
namespace {

using mibtable::Model;
using mibtable::Snapshot;

// The set, save and restore handlers capture def by reference, so it must come from the static
// list behind tables(); a temporary descriptor would leave them dangling. A column with a check
// but Write::refused gets no handlers here.
mibtable::Column<Row> bind_column(const ColumnDef& def, Model& model, const std::shared_ptr<SharedReads>& reads) {
    mibtable::Column<Row> col;
    col.number = def.number;
    col.name = def.name;
    col.type = def.type;
    col.secret = def.secret;
    col.get = [n = def.number](const Row& row) -> std::optional<Value> {
        auto it = row.values.find(n);
        if (it == row.values.end()) return std::nullopt;
        return it->second;
    };
    col.check = def.check;
    if (def.check && def.write != Write::refused) {
        // A write makes the next load read the model anew.
        col.set = [&def, &model, reads](Row& row, const Value& v) {
            reads->forget();
            return write_column(def, row, v, model);
        };
        col.save = [&def, &model](const Row& row) { return save_column(def, row, model); };
        col.restore = [&def, &model, reads](Row& row, const Value& v) {
            reads->forget();
            return restore_column(def, row, v, model);
        };
    }
    return col;
}

}  // namespace

std::vector<std::unique_ptr<Table>> make_tables(Model& model, Snapshot<Row>::Clock clock) {
    std::vector<std::unique_ptr<Table>> out;
    auto reads = std::make_shared<SharedReads>(model, clock);
    for (const TableDef& def : tables()) {
        mibtable::TableSpec<Row> spec;
        spec.name = def.name;
        spec.table_oid = def.table_oid;
        spec.index_types.assign(def.index_parts, ASN_INTEGER);
        spec.min_column = def.min_column;
        spec.max_column = def.max_column;
        for (const ColumnDef& c : def.columns) spec.columns.push_back(bind_column(c, model, reads));
        spec.saves = &model;
        // A table of Rows::none takes neither branch, so its spec keeps no row source.
        if (def.rows == Rows::interfaces) {
            auto snapshot = std::make_shared<Snapshot<Row>>(
                def.max_age, [&def, reads] { return load_interface_rows(def, *reads); }, clock);
            spec.rows = [snapshot](mibtable::PassKind kind) { return snapshot->pass(kind); };
        } else if (def.rows == Rows::rates) {
            // The rate tables also drop their rows when a walk leaves them;
            // dropped rows are loaded again only by a pass that does not
            // walk on inside the table, so the next walk sees the model.
            auto rates = std::make_shared<Snapshot<Row>>(
                def.max_age, [reads, &def] { return load_rate_rows(*reads, def.name); }, clock);
            spec.rows = [rates](mibtable::PassKind kind) { return rates->pass(kind); };
            spec.walk_ended = [rates] { rates->drop(); };
        }
        out.push_back(std::make_unique<Table>(std::move(spec)));
    }
    return out;
}

}  // namespace dot11
