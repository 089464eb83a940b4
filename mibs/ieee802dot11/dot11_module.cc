#include "mibs/ieee802dot11/dot11_module.h"

#include "mibs/ieee802dot11/dot11_rows.h"
#include "mibs/ieee802dot11/dot11_write.h"

namespace dot11 {
namespace {

using mibtable::Model;
using mibtable::Snapshot;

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

// The rate tables also drop their rows when a walk of their column by
// GETNEXT ends: such a walk makes one pass per row and one more. Dropped
// rows are loaded again only by a pass that does not walk on inside the
// table, so the next column's walk still sees the same rows.
struct RateRows {
    explicit RateRows(const std::shared_ptr<SharedReads>& reads, const TableDef& def, Snapshot<Row>::Clock clock)
        : snapshot(def.max_age, [reads, &def] { return load_rate_rows(*reads, def.name); }, std::move(clock)) {}

    void pass_ended() {
        if (++passes == snapshot.size() + 1) {
            snapshot.drop();
            passes = 0;
        }
    }

    Snapshot<Row> snapshot;
    size_t passes = 0;
};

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
        if (def.rows == Rows::interfaces) {
            auto snapshot = std::make_shared<Snapshot<Row>>(
                def.max_age, [&def, reads] { return load_interface_rows(def, *reads); }, clock);
            spec.rows = [snapshot](mibtable::PassKind kind) { return snapshot->rows(kind); };
        } else if (def.rows == Rows::rates) {
            auto rates = std::make_shared<RateRows>(reads, def, clock);
            spec.rows = [rates](mibtable::PassKind kind) { return rates->snapshot.rows(kind); };
            spec.pass_ended = [rates] { rates->pass_ended(); };
        }
        out.push_back(std::make_unique<Table>(std::move(spec)));
    }
    return out;
}

}  // namespace dot11
