// The two tables of radiobssmib as descriptors: kxRadioTable, one row per
// instance of the model class "radio", and kxBssTable, one per "bss". Per
// column its property, the form of the property's text (which gives the
// GET conversion and what a SET writes), the value check of RESERVE2 and
// the values the write takes. radiobss_columns.cc is the one engine behind
// all of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mibs/common/checks.h"
#include "mibs/common/model.h"
#include "mibs/common/value.h"

namespace radiobss {

using mibtable::Check;
using mibtable::Value;

// One row: its number (stable for the agent's life) as the 4-octet index,
// the instance and the properties the load asked for.
struct Row {
    std::vector<Value> index;
    uint32_t number = 0;
    std::string instance;
    mibtable::ModelRow data;
};

// The form of a column's property.
enum class Form {
    text,            // OCTET STRING, the text as stored
    count_text,      // OCTET STRING; a SET takes a text whose leading number is 0 or more
    number,          // INTEGER, the text's leading decimal number
    on_off,          // INTEGER 1 "on", 2 "off"
    yes_no,          // INTEGER 1 "yes", 2 "no"
    link,            // INTEGER 1 "up", 2 "down", 3 "unknown" (a SET takes 1 and 2)
    static_mac,      // OCTET STRING: 6 octets for a MAC text, zero length for the empty text
    radius_ip_type,  // INTEGER InetAddressType: 1 (ipv4) with a "radius-ip", 0 (unknown) without
};

struct ColumnDef {
    unsigned number = 0;
    const char* name = "";
    const char* property = "";
    Form form = Form::text;
    // Settable when present: the SNMP form of the value (RESERVE2).
    std::optional<Check> check{};
    // What the write takes beyond the check (ACTION); a value outside
    // answers badValue and writes nothing. Numbers: this range.
    std::optional<Check> takes{};
    bool even = false;                 // numbers: only even values
    std::vector<const char*> words{};  // text: only these words, exactly
    bool secret = false;               // GET answers a zero-length OCTET STRING
    bool names_radio = false;          // the value must name a "radio" of the model
};

struct TableDef {
    const char* name;
    std::vector<oid> table_oid;
    const char* class_name;
    unsigned min_column;
    unsigned max_column;
    time_t max_age;  // seconds a snapshot is used, counted from its load
    std::vector<ColumnDef> columns;
};

const TableDef& radio_table();
const TableDef& bss_table();
const ColumnDef* find_column(const TableDef& table, unsigned number);

// The properties a load asks for, in column order, each once.
std::vector<std::string> table_properties(const TableDef& table);

// The column's GET value on a row; nothing answers noSuchInstance.
std::optional<Value> column_value(const ColumnDef& col, const Row& row);

// ACTION: writes the value to the row's instance. 0; badValue for a value
// the column does not take; inconsistentValue for a radio the model does
// not have; commitFailed when the model refused the write.
int write_column(const TableDef& table, const ColumnDef& col, const Row& row, const Value& value,
                 mibtable::Model& model);

// RESERVE2: the model's text of the property now, kept for UNDO ("" when
// empty, an absent value when it has none); nothing when the column writes
// nothing or the model could not be read.
std::optional<Value> save_column(const TableDef& table, const ColumnDef& col, const Row& row,
                                 mibtable::Model& model);

// UNDO: writes the saved text back as it was, or takes the value away
// again; 0 or undoFailed.
int restore_column(const TableDef& table, const ColumnDef& col, const Row& row, const Value& saved,
                   mibtable::Model& model);

// Row numbers by instance name: a name keeps the number it was first given
// for the agent's life, so a SET prepared from an earlier walk never
// reaches another instance after instances come and go.
class RowNumbers {
public:
    uint32_t number(const std::string& instance);

private:
    std::map<std::string, uint32_t> numbers_;
    uint32_t next_ = 1;
};

// A load of the table's class: one grid with just the table's properties,
// rows in ascending number. Nothing when the model answered none.
std::optional<std::vector<Row>> load_rows(const TableDef& table, mibtable::Model& model, RowNumbers& numbers);

// The 4-octet index of a row number, most significant octet first.
Value index_of(uint32_t number);

}  // namespace radiobss
