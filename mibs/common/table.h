// The table engine shared by the MIB modules: one request handler for
// every table under the agent's table helper, driven by the table's column
// descriptors; a GET or GETNEXT finds its row by a binary search of the
// rows in index order. Each module compiles its own copy (a static library
// linked into each shared object, none of it exported), so modules share
// no state.
//
// A table owns its SET records. The row records (one per row a SET
// touches) and the undo records (one per settable varbind) are keyed by
// the varbind's row index and column inside the table's own maps, so one
// request may name columns of several tables and each handler only ever
// sees and releases its own records.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include "mibs/common/checks.h"
#include "mibs/common/column.h"
#include "mibs/common/model_save.h"
#include "mibs/common/request_reads.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/value.h"

namespace mibtable {

// Row requirements: copyable, and a member `std::vector<Value> index` with
// the row's index parts in order.
template <class Row>
struct TableSpec {
    std::string name;
    std::vector<oid> table_oid;
    std::vector<u_char> index_types;
    unsigned min_column = 1;
    unsigned max_column = 1;
    std::vector<Column<Row>> columns;
    // The rows of one pass (one call of the handler), reloaded when due;
    // no vector: no rows. The kind tells a walk going on from one entering
    // the table.
    std::function<RowSet<Row>(PassKind kind)> rows;
    // Called when a GETNEXT went past the table's last instance: a walk
    // left the table.
    std::function<void()> walk_ended;
    // A row for an index without one (RESERVE1); nothing: noCreation.
    std::function<std::optional<Row>(const netsnmp_variable_list* indexes)> create;
    // COMMIT, once per row a SET touched; a non-zero status is the
    // varbind's error (the agent answers commitFailed).
    std::function<int(Row&, bool new_row)> commit_row;
    // The model whose running configuration a committed SET saves
    // (model_save.h); none: nothing is saved.
    Model* saves = nullptr;
    // What the objects after the table read at a request, where a GETBULK
    // goes on to from the table's last cells.
    std::vector<Selector> next_reads;
};

template <class Row>
class Table {
public:
    explicit Table(TableSpec<Row> spec) : spec_(std::move(spec)) {}
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableSpec<Row>& spec() const { return spec_; }

    // Registers the table with the agent's table helper; false (and the
    // message the agent logs) when it could not.
    bool register_with_agent();

    // Number of row and undo records held (between requests: none).
    size_t records() const { return commits_.size() + undo_.size(); }

private:
    struct CommitRecord {
        Row row;
        bool new_row = false;
        bool committed = false;
    };
    using RowKey = std::vector<oid>;
    using UndoKey = std::pair<unsigned, RowKey>;
    struct UndoRecord {
        Value requested;             // the value the request sets
        std::optional<Value> saved;  // the copy UNDO writes back, when one was made
        bool written = false;        // ACTION wrote this object: UNDO writes the saved value back
    };

    // The rows of the pass in index order: each row's index as OID
    // sub-identifiers, kept while the rows stay the same, so a GET or
    // GETNEXT finds its row by a binary search.
    struct Ordered {
        const std::vector<Row>* rows = nullptr;
        unsigned long generation = 0;
        std::vector<std::pair<RowKey, size_t>> keys;
    };
    using Key = typename std::vector<std::pair<RowKey, size_t>>::const_iterator;

    static int note_walk(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);
    static int handle(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                      netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);
    void order(const RowSet<Row>& set);
    const Row* row_at(const oid* index, size_t length) const;
    Key after(const oid* index, size_t length) const;
    static bool exact_index(const netsnmp_table_request_info* info);
    const Column<Row>* column(unsigned number) const;
    const std::vector<Selector>& reads_ahead(unsigned number, long rows_left, long cells);
    void handle_one(int mode, netsnmp_request_info* request);
    void answer_get(netsnmp_request_info* request, const Column<Row>* col, const Row& row);
    void answer_next(netsnmp_request_info* request, netsnmp_table_request_info* info);
    void reserve1(netsnmp_request_info* request, const RowKey& key, netsnmp_table_request_info* info);
    void reserve2(netsnmp_request_info* request, const Column<Row>* col, CommitRecord& rec, const UndoKey& key);
    void action(netsnmp_request_info* request, const Column<Row>* col, CommitRecord& rec, const UndoKey& key);
    void undo(netsnmp_request_info* request, const Column<Row>* col, CommitRecord& rec, const UndoKey& key);
    void fail(netsnmp_request_info* request, int status) {
        netsnmp_set_request_error(reqinfo_, request, status);
    }
    void release() {
        commits_.clear();
        undo_.clear();
    }

    TableSpec<Row> spec_;
    Ordered ordered_;
    std::map<RowKey, CommitRecord> commits_;
    std::map<UndoKey, UndoRecord> undo_;
    long transaction_ = -1;
    // The documents of reads_ahead: by first and last column, and whether
    // they take in what follows the table.
    std::map<std::tuple<unsigned, unsigned, bool>, std::vector<Selector>> ahead_;
    PassKind pass_kind_ = PassKind::other;  // what the request's passes serve
    netsnmp_agent_request_info* reqinfo_ = nullptr;
    SetPhaseCall* phase_ = nullptr;         // the handler's call in ACTION or UNDO
};

// ---------------------------------------------------------------------------

template <class Row>
bool Table<Row>::register_with_agent() {
    netsnmp_handler_registration* reg = netsnmp_create_handler_registration(
        spec_.name.c_str(), &Table::handle, spec_.table_oid.data(), spec_.table_oid.size(), HANDLER_CAN_RWRITE);
    auto* tinfo = SNMP_MALLOC_TYPEDEF(netsnmp_table_registration_info);
    if (!reg || !tinfo) {
        snmp_log(LOG_ERR, "malloc failed in initialize_table_%s", spec_.name.c_str());
        if (reg) netsnmp_handler_registration_free(reg);
        SNMP_FREE(tinfo);
        return false;
    }
    reg->handler->myvoid = this;
    for (u_char type : spec_.index_types) netsnmp_table_helper_add_index(tinfo, type);
    tinfo->min_column = spec_.min_column;
    tinfo->max_column = spec_.max_column;
    if (netsnmp_register_table(reg, tinfo) != MIB_REGISTERED_OK) return false;
    // First in the chain: tells the passes whether the request walks on
    // from inside the table.
    netsnmp_mib_handler* walk = netsnmp_create_handler((spec_.name + "_walk").c_str(), &Table::note_walk);
    if (!walk) return false;
    walk->myvoid = this;
    return netsnmp_inject_handler(reg, walk) == SNMPERR_SUCCESS;
}

template <class Row>
int Table<Row>::note_walk(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                          netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    auto* self = static_cast<Table*>(handler->myvoid);
    const std::vector<oid>& table = self->spec_.table_oid;
    PassKind kind = PassKind::other;
    if (reqinfo->mode == MODE_GETNEXT || reqinfo->mode == MODE_GETBULK) {
        kind = PassKind::walk_on;
        for (netsnmp_request_info* r = requests; r; r = r->next) {
            // <table>.1.<column>.<index...>: an instance the walk was given.
            const netsnmp_variable_list* vb = r->requestvb;
            if (vb->name_length <= table.size() + 2 ||
                snmp_oid_compare(vb->name, table.size(), table.data(), table.size()) != 0)
                kind = PassKind::walk_start;
        }
    }
    self->pass_kind_ = kind;
    enter_request(reqinfo->asp && reqinfo->asp->pdu ? reqinfo->asp->pdu->transid : -1);
    int status = netsnmp_call_next_handler(handler, reginfo, reqinfo, requests);
    enter_request(-1);
    self->pass_kind_ = PassKind::other;
    return status;
}

template <class Row>
void Table<Row>::order(const RowSet<Row>& set) {
    if (set.rows == ordered_.rows && set.generation == ordered_.generation) return;
    ordered_ = Ordered{set.rows, set.generation, {}};
    if (!set.rows) return;
    // The index parts as the agent encodes them (an OCTET STRING with its
    // length first), through a varbind list of the index types.
    netsnmp_variable_list* parts = nullptr;
    for (u_char type : spec_.index_types) snmp_varlist_add_variable(&parts, nullptr, 0, type, nullptr, 0);
    ordered_.keys.reserve(set.rows->size());
    for (size_t i = 0; i < set.rows->size(); ++i) {
        netsnmp_variable_list* vb = parts;
        for (const Value& part : (*set.rows)[i].index) {
            if (!vb) break;
            set_index_varbind(vb, part);
            vb = vb->next_variable;
        }
        oid key[MAX_OID_LEN];
        size_t length = 0;
        if (build_oid_noalloc(key, MAX_OID_LEN, &length, nullptr, 0, parts) != SNMPERR_SUCCESS) continue;
        ordered_.keys.emplace_back(RowKey(key, key + length), i);
    }
    snmp_free_varbind(parts);
    std::sort(ordered_.keys.begin(), ordered_.keys.end());
}

// The row whose index is exactly these sub-identifiers.
template <class Row>
const Row* Table<Row>::row_at(const oid* index, size_t length) const {
    auto found = std::lower_bound(ordered_.keys.begin(), ordered_.keys.end(), 0, [&](const auto& entry, int) {
        return std::lexicographical_compare(entry.first.begin(), entry.first.end(), index, index + length);
    });
    if (found == ordered_.keys.end() || !std::equal(found->first.begin(), found->first.end(), index, index + length))
        return nullptr;
    return &(*ordered_.rows)[found->second];
}

// The first row whose index comes after these sub-identifiers.
template <class Row>
typename Table<Row>::Key Table<Row>::after(const oid* index, size_t length) const {
    return std::upper_bound(ordered_.keys.begin(), ordered_.keys.end(), 0, [&](int, const auto& entry) {
        return std::lexicographical_compare(index, index + length, entry.first.begin(), entry.first.end());
    });
}

template <class Row>
const Column<Row>* Table<Row>::column(unsigned number) const {
    for (const Column<Row>& c : spec_.columns) {
        if (c.number == number) return &c;
    }
    return nullptr;
}

// What a request reads of the model for the cells it may answer from a
// cell of column `number` on, `rows_left` of them in the column (the cell's
// included), `cells` in all: the reads of this column and of the columns
// after it that those cells reach, and the next objects' when they reach
// past the table. One document, so a GETBULK request asks the model once.
template <class Row>
const std::vector<Selector>& Table<Row>::reads_ahead(unsigned number, long rows_left, long cells) {
    unsigned last = number;
    long left = cells - rows_left;
    const long rows = static_cast<long>(ordered_.keys.size());
    for (const Column<Row>& c : spec_.columns) {
        if (left <= 0) break;
        if (c.number <= number) continue;
        last = c.number;
        left -= rows;
    }
    const bool onward = left > 0 && !spec_.next_reads.empty();
    auto [at, made] = ahead_.try_emplace({number, last, onward});
    if (made) {
        for (const Column<Row>& c : spec_.columns) {
            if (c.number >= number && c.number <= last) merge_reads(&at->second, c.reads);
        }
        if (onward) merge_reads(&at->second, spec_.next_reads);
    }
    return at->second;
}

template <class Row>
int Table<Row>::handle(netsnmp_mib_handler* handler, netsnmp_handler_registration*,
                       netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    auto* self = static_cast<Table*>(handler->myvoid);
    const int mode = reqinfo->mode;
    // Records of a transaction that ended without its last phase reaching
    // this table never leak into the next one.
    long transaction = reqinfo->asp && reqinfo->asp->pdu ? reqinfo->asp->pdu->transid : -1;
    if (mode == MODE_SET_RESERVE1 && transaction != self->transaction_) self->release();
    self->transaction_ = transaction;
    self->reqinfo_ = reqinfo;
    SetPhaseCall phase(reqinfo, requests, self->spec_.saves);
    self->phase_ = &phase;
    // The rows of this pass, for the modes that look rows up.
    if (mode == MODE_GET || mode == MODE_GETNEXT || mode == MODE_SET_RESERVE1)
        self->order(self->spec_.rows ? self->spec_.rows(self->pass_kind_) : RowSet<Row>{});

    for (netsnmp_request_info* request = requests; request; request = request->next) {
        if (request->processed) continue;
        phase.before(request);
        self->handle_one(mode, request);
    }
    if (int status = phase.finish(); status != SNMP_ERR_NOERROR) self->fail(phase.last(), status);
    self->phase_ = nullptr;
    self->reqinfo_ = nullptr;
    if (mode == MODE_SET_COMMIT || mode == MODE_SET_FREE || mode == MODE_SET_UNDO) self->release();
    return SNMP_ERR_NOERROR;
}

template <class Row>
bool Table<Row>::exact_index(const netsnmp_table_request_info* info) {
    oid again[MAX_OID_LEN];
    size_t length = 0;
    if (build_oid_noalloc(again, MAX_OID_LEN, &length, nullptr, 0, info->indexes) != SNMPERR_SUCCESS) return false;
    return snmp_oid_compare(again, length, info->index_oid, info->index_oid_len) == 0;
}

template <class Row>
void Table<Row>::handle_one(int mode, netsnmp_request_info* request) {
    netsnmp_table_request_info* info = netsnmp_extract_table_info(request);
    if (!info) return;
    // An index the agent had to cut or pad to parse (a sub-identifier
    // above 255 in an octet, an octet string shorter or longer than its
    // length says) names no row: a SET never reaches one that exists. (A
    // GET finds rows by their own index, which such an index never equals.)
    if (mode == MODE_SET_RESERVE1 && !exact_index(info)) {
        fail(request, SNMP_ERR_NOCREATION);
        return;
    }
    RowKey row_key(info->index_oid, info->index_oid + info->index_oid_len);
    const Column<Row>* col = column(info->colnum);

    if (mode == MODE_GETNEXT) {
        answer_next(request, info);
        return;
    }
    if (mode == MODE_GET) {
        const Row* row = row_at(info->index_oid, info->index_oid_len);
        if (!row) {
            fail(request, SNMP_NOSUCHINSTANCE);
            return;
        }
        answer_get(request, col, *row);
        return;
    }
    if (mode == MODE_SET_RESERVE1) {
        reserve1(request, row_key, info);
        return;
    }
    auto found = commits_.find(row_key);
    if (found == commits_.end()) return;
    CommitRecord& rec = found->second;
    UndoKey undo_key{info->colnum, row_key};
    switch (mode) {
    case MODE_SET_RESERVE2:
        reserve2(request, col, rec, undo_key);
        break;
    case MODE_SET_ACTION:
        action(request, col, rec, undo_key);
        break;
    case MODE_SET_COMMIT:
        if (!rec.committed) {
            rec.committed = true;
            Model* model = spec_.saves ? &spec_.saves->writer() : nullptr;
            const unsigned long writes = model ? model->writes_made() : 0;
            int status = spec_.commit_row ? spec_.commit_row(rec.row, rec.new_row) : SNMP_ERR_NOERROR;
            if (status == SNMP_ERR_NOERROR && model)
                status = save_at_commit(reqinfo_, model, model->writes_made() != writes);
            if (status != SNMP_ERR_NOERROR) fail(request, status);
        }
        break;
    case MODE_SET_FREE:
        break;
    case MODE_SET_UNDO:
        undo(request, col, rec, undo_key);
        break;
    default:
        snmp_log(LOG_ERR, "problem encountered in %s_handler: unsupported mode\n", spec_.name.c_str());
        break;
    }
}

template <class Row>
void Table<Row>::answer_get(netsnmp_request_info* request, const Column<Row>* col, const Row& row) {
    if (!col) {
        snmp_log(LOG_ERR, "problem encountered in %s_handler: unknown column\n", spec_.name.c_str());
        return;
    }
    // A column without a value has no instance; an empty INTEGER would
    // break the whole response.
    std::optional<Value> value = column_answer(*col, row);
    if (!value) {
        fail(request, SNMP_NOSUCHINSTANCE);
        return;
    }
    answer_varbind(request->requestvb, *value);
}

// GETNEXT: the first cell after the varbind's name that has a value, in
// column order and then index order; past the last, the agent goes on
// after the table.
template <class Row>
void Table<Row>::answer_next(netsnmp_request_info* request, netsnmp_table_request_info* info) {
    netsnmp_variable_list* vb = request->requestvb;
    // <table>.1.<column>.<index>
    oid name[MAX_OID_LEN];
    const size_t column_at = spec_.table_oid.size() + 1;
    std::copy(spec_.table_oid.begin(), spec_.table_oid.end(), name);
    name[column_at - 1] = 1;
    // The cells a GETBULK request may answer from here on.
    const netsnmp_pdu* pdu = reqinfo_ && reqinfo_->asp ? reqinfo_->asp->pdu : nullptr;
    const long repetitions = pdu && pdu->command == SNMP_MSG_GETBULK ? pdu->max_repetitions : 1;
    for (unsigned number = info->colnum; number >= spec_.min_column && number <= spec_.max_column; ++number) {
        const Column<Row>* col = column(number);
        if (!col) continue;
        const bool same = number == info->colnum && info->index_oid_len > 0;
        for (Key k = same ? after(info->index_oid, info->index_oid_len) : ordered_.keys.begin();
             k != ordered_.keys.end(); ++k) {
            if (column_at + 1 + k->first.size() > MAX_OID_LEN) continue;
            std::optional<Value> value = column_answer(*col, (*ordered_.rows)[k->second],
                                                       &reads_ahead(number, ordered_.keys.end() - k, repetitions));
            if (!value) continue;
            name[column_at] = number;
            std::copy(k->first.begin(), k->first.end(), name + column_at + 1);
            snmp_set_var_objid(vb, name, column_at + 1 + k->first.size());
            answer_varbind(vb, *value);
            return;
        }
    }
    name[column_at] = spec_.max_column + 1;
    snmp_set_var_objid(vb, name, column_at + 1);
    request->processed = 1;
    if (spec_.walk_ended) spec_.walk_ended();
}

template <class Row>
void Table<Row>::reserve1(netsnmp_request_info* request, const RowKey& key, netsnmp_table_request_info* info) {
    if (commits_.count(key)) return;
    if (const Row* row = row_at(key.data(), key.size())) {
        commits_.emplace(key, CommitRecord{*row, false, false});
        return;
    }
    std::optional<Row> created = spec_.create ? spec_.create(info->indexes) : std::nullopt;
    if (!created) {
        fail(request, SNMP_ERR_NOCREATION);
        return;
    }
    commits_.emplace(key, CommitRecord{std::move(*created), true, false});
}

template <class Row>
void Table<Row>::reserve2(netsnmp_request_info* request, const Column<Row>* col, CommitRecord& rec,
                          const UndoKey& key) {
    std::optional<Value> saved;
    const Value value = from_varbind(*request->requestvb);
    int status = col ? column_prepare(*col, rec.row, value, &saved) : SNMP_ERR_NOTWRITABLE;
    if (status != SNMP_ERR_NOERROR) {
        fail(request, status);
        return;
    }
    // The same object named twice in one request is set once, and keeps
    // its first copy; twice with different values it cannot be set.
    auto [record, added] = undo_.emplace(key, UndoRecord{value, std::move(saved), false});
    if (!added && !(record->second.requested == value)) fail(request, SNMP_ERR_INCONSISTENTVALUE);
}

template <class Row>
void Table<Row>::action(netsnmp_request_info* request, const Column<Row>* col, CommitRecord& rec,
                        const UndoKey& key) {
    if (!col) return;
    auto record = undo_.find(key);
    if (record != undo_.end() && record->second.written) return;  // named before in this request
    int status = column_write(*col, rec.row, from_varbind(*request->requestvb));
    // A failed write that stands in the model (the device could not carry
    // it out, its save failed) is written back by UNDO like any other.
    const bool stood = status != SNMP_ERR_NOERROR && spec_.saves &&
                       spec_.saves->writer().last_failure() == Model::Failure::stood;
    if (status == SNMP_ERR_NOERROR || stood) {
        if (record != undo_.end()) record->second.written = true;
        if (phase_ && col->set) phase_->wrote();
    }
    if (status != SNMP_ERR_NOERROR) fail(request, status);
}

template <class Row>
void Table<Row>::undo(netsnmp_request_info* request, const Column<Row>* col, CommitRecord& rec,
                      const UndoKey& key) {
    if (!col) return;
    // Only what ACTION wrote goes back; a write the model refused changed nothing.
    auto record = undo_.find(key);
    if (record == undo_.end() || !record->second.written || !record->second.saved) return;
    record->second.written = false;
    int status = column_restore(*col, rec.row, *record->second.saved);
    // A write-back the device could not carry out still stands in the model.
    if (status != SNMP_ERR_NOERROR && spec_.saves && spec_.saves->writer().last_failure() == Model::Failure::stood)
        status = SNMP_ERR_NOERROR;
    if (phase_) phase_->wrote();
    if (status != SNMP_ERR_NOERROR) fail(request, status);
}

}  // namespace mibtable
