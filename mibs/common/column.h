// A column (or a scalar) as the handlers see it, and the steps of a
// request on one value that tables and scalars share: the GET answer, the
// check and undo copy of RESERVE2, the write of ACTION and the write-back
// of UNDO.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mibs/common/checks.h"
#include "mibs/common/request_reads.h"
#include "mibs/common/value.h"

namespace mibtable {

template <class Row>
struct Column {
    unsigned number = 0;
    std::string name;
    u_char type = ASN_INTEGER;
    // GET answers an OCTET STRING of length zero (secrets are write-only).
    bool secret = false;
    // The value on a row; nothing answers noSuchInstance.
    std::function<std::optional<Value>(const Row&)> get;
    // Settable columns have a check; the others answer notWritable.
    std::optional<Check> check;
    // ACTION: writes the value; 0 or an SNMP error. A settable column
    // without a setter passes its check and then answers notWritable.
    std::function<int(Row&, const Value&)> set;
    // The copy kept for UNDO (default: get) and how UNDO writes it back
    // (default: set).
    std::function<std::optional<Value>(const Row&)> save;
    std::function<int(Row&, const Value&)> restore;
    // What the getter reads of the model beside the row, as one document
    // of a request's reads (request_reads.h); none: one property at a time.
    std::vector<Selector> reads;
};

// The GET answer of a column on a row: the value with the column's type,
// or nothing (noSuchInstance). `reads` stands for the column's own document
// where the request reads more with it.
template <class Row>
std::optional<Value> column_answer(const Column<Row>& col, const Row& row,
                                   const std::vector<Selector>* reads = nullptr) {
    if (col.secret) return Value::octet_string({});
    ColumnDocument document(reads ? *reads : col.reads);
    std::optional<Value> value = col.get ? col.get(row) : std::nullopt;
    if (value) value->type = col.type;
    return value;
}

// RESERVE2: 0 and the undo copy (when there is one), or the error status.
template <class Row>
int column_prepare(const Column<Row>& col, const Row& row, const Value& value, std::optional<Value>* saved) {
    if (!col.check) return SNMP_ERR_NOTWRITABLE;
    std::optional<Value> previous = col.get ? col.get(row) : std::nullopt;
    int status = run_check(*col.check, value, previous);
    if (status == SNMP_ERR_NOERROR && !col.set) status = SNMP_ERR_NOTWRITABLE;
    if (status != SNMP_ERR_NOERROR) return status;
    *saved = col.save ? col.save(row) : previous;
    return SNMP_ERR_NOERROR;
}

// ACTION: 0 or the setter's status.
template <class Row>
int column_write(const Column<Row>& col, Row& row, const Value& value) {
    if (!col.check || !col.set) return SNMP_ERR_NOERROR;
    return col.set(row, value);
}

// UNDO: writes the saved copy back; 0 or undoFailed.
template <class Row>
int column_restore(const Column<Row>& col, Row& row, const Value& saved) {
    if (!col.check || !col.set) return SNMP_ERR_NOERROR;
    const auto& write_back = col.restore ? col.restore : col.set;
    return write_back(row, saved) == SNMP_ERR_NOERROR ? SNMP_ERR_NOERROR : SNMP_ERR_UNDOFAILED;
}

}  // namespace mibtable
