/*
 * Turns the radio and BSS descriptors into tables ready for registration with the agent. Each
 * descriptor column becomes a set of callbacks into the column engine, bound to one shared model.
 * Rows come from a snapshot that reloads through load_rows, while the instance numbers live beside
 * it and survive reloads. The callbacks hold references, so the descriptors and the model must
 * outlive the tables.
 */
#include "mibs/radiobss/radiobss_module.h"

namespace radiobss {
namespace {

using mibtable::Model;
using mibtable::Snapshot;

mibtable::Column<Row> bind_column(const TableDef& table, const ColumnDef& def, Model& model) {
    mibtable::Column<Row> col;
    col.number = def.number;
    col.name = def.name;
    col.type = def.form == Form::text || def.form == Form::count_text || def.form == Form::static_mac
                   ? ASN_OCTET_STR
                   : ASN_INTEGER;
    col.secret = def.secret;
    col.get = [&def](const Row& row) { return column_value(def, row); };
    col.check = def.check;
    // A column without a check gets no set, save or restore callback and stays read-only.
    if (def.check) {
        col.set = [&table, &def, &model](Row& row, const Value& v) { return write_column(table, def, row, v, model); };
        col.save = [&table, &def, &model](const Row& row) { return save_column(table, def, row, model); };
        col.restore = [&table, &def, &model](Row& row, const Value& v) {
            return restore_column(table, def, row, v, model);
        };
    }
    return col;
}

// A table's rows and the numbers its instances keep. A class without
// instances (or a failed load) is asked again only when the age has passed.
struct Rows {
    // The loader captures this, so the object must not be copied or moved; make_tables holds it
    // through a shared pointer.
    Rows(const TableDef& table, Model& model, Snapshot<Row>::Clock clock)
        : snapshot(table.max_age, [&table, &model, this] { return load_rows(table, model, numbers); },
                   std::move(clock), Snapshot<Row>::Failure::waits) {}
    RowNumbers numbers;
    Snapshot<Row> snapshot;
};

}  // namespace

std::vector<std::unique_ptr<Table>> make_tables(Model& model, Snapshot<Row>::Clock clock) {
    std::vector<std::unique_ptr<Table>> out;
    for (const TableDef* def : {&radio_table(), &bss_table()}) {
        mibtable::TableSpec<Row> spec;
        spec.name = def->name;
        spec.table_oid = def->table_oid;
        spec.index_types = {ASN_OCTET_STR};
        spec.min_column = def->min_column;
        spec.max_column = def->max_column;
        for (const ColumnDef& c : def->columns) spec.columns.push_back(bind_column(*def, c, model));
        spec.saves = &model;
        auto rows = std::make_shared<Rows>(*def, model, clock);
        // The captured shared pointer keeps the snapshot and numbers alive after this function
        // returns.
        spec.rows = [rows](mibtable::PassKind kind) { return rows->snapshot.pass(kind); };
        out.push_back(std::make_unique<Table>(std::move(spec)));
    }
    return out;
}

}  // namespace radiobss
