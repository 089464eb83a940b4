// The seventeen tables of the IEEE 802.11 MIB that dot11mib serves, as
// descriptors: for each table its OID, index and kind of rows, and for each
// column where its value lives in the device model, how the model's text
// becomes the MIB value, the value check of a SET and what the SET writes.
// The loader (dot11_rows.h) and the writer (dot11_write.h) are the one
// engine behind all of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mibs/common/checks.h"
#include "mibs/common/value.h"

namespace dot11 {

using mibtable::Check;
using mibtable::Value;

// One row: its index parts (ifIndex and, in two-part tables, the second
// number) and its column values. Columns without a value are absent.
struct Row {
    std::vector<Value> index;
    std::map<unsigned, Value> values;
    // The "bss" and "radio" a SET of the row writes, found in RESERVE2 on
    // the request's own copy of the row: ACTION and UNDO write the
    // instance whose text RESERVE2 kept (dot11_write.h).
    mutable std::optional<std::string> bss{}, radio{};
};

// Where a column's value lives, for the row's service-set interface I.
enum class Holder {
    none,          // a constant, or the second index number (`sub_index`)
    sub_index,     // the row's second index number, as text
    interface,     // "interface" I
    bss,           // "bss" B, B = I's "bss"
    radio,         // "radio" R, R = B's "radio"
    radio_named,   // "radio" named like I
    dot11,         // the "dot11" singleton
    system,        // the "system" singleton
    rate_group,    // the "supported-rate" group named like I: all its "rate" values
    driver_info,   // the driver's information file of I: the text after "caThreshold...="
};

// The model's texts for a column (none: missing or empty; a rate group:
// one text per rate) to the MIB value; nothing means no value.
using Convert = std::optional<Value> (*)(const std::vector<std::string>& texts);

// What a SET of a settable column does after its check passed.
enum class Write {
    refused,        // answers notWritable: there is nothing to write it to
    unsigned_text,  // the value as unsigned decimal text
    key_id,         // dot11WEPDefaultKeyID 0..3 as the model's key number 1..4
    on_off,         // TruthValue 1/2 as "on"/"off"
    mac_text,       // 6 octets as "xx:xx:xx:xx:xx:xx"
    octets,         // the octets as they are (the SSID: its check refuses control octets)
    wep_key,        // 5 key octets: as text when the set uses ASCII keys, else as hex digits
};

struct ColumnDef {
    unsigned number = 0;
    const char* name = "";
    u_char type = ASN_INTEGER;
    Holder holder = Holder::none;
    // The property; with more than one, the one of the row's second index.
    std::vector<const char*> properties{};
    Convert convert = nullptr;
    std::optional<Check> check{};  // settable when present
    Write write = Write::refused;
    bool secret = false;          // GET answers a zero-length OCTET STRING
};

enum class Rows {
    interfaces,  // one or more rows per service-set interface (`sub_rows`)
    rates,       // the supported-rate groups: one row per rate, at most 8 per group
    none,        // registered, never a row
};

struct TableDef {
    const char* name;
    std::vector<oid> table_oid;
    unsigned index_parts;     // 1 or 2, all INTEGER
    unsigned min_column;
    unsigned max_column;
    Rows rows;
    unsigned sub_rows = 1;    // rows per interface; the second index runs 1..sub_rows
    time_t max_age = 15;      // seconds a snapshot is used, counted from its load
    std::vector<ColumnDef> columns;
};

// The tables in the order the module registers them.
const std::vector<TableDef>& tables();
const TableDef* find_table(const std::string& name);
const ColumnDef* find_column(const TableDef& table, unsigned number);

// The table groups, one file each.
std::vector<TableDef> station_tables();   // station config, auth algorithms, WEP keys, key mappings, privacy
std::vector<TableDef> mac_tables();       // operation, counters, group addresses
std::vector<TableDef> phy_tables();       // PHY operation, tx power, DSSS, HR/DSSS, ERP
std::vector<TableDef> resource_tables();  // resource info, regulatory domains, supported rates

}  // namespace dot11
