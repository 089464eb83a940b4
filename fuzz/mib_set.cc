// A SET of a dot11mib column as the agent hands it to the table engine: a
// varbind of any type and value, read into the engine's value, the
// column's check, and when it passes the conversion to the model's text and
// the write (then the undo's write back). The model's texts of the GET side
// go through every column's conversion and the engine's text readers, whose
// round trips (MAC octets to text and back, unsigned numbers) must hold.
//
// Input: table byte, column byte, type byte, value octets NUL model text.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "fuzz/support.h"
#include "mibs/common/textconv.h"
#include "mibs/ieee802dot11/dot11_tables.h"
#include "mibs/ieee802dot11/dot11_write.h"

namespace {

using mibtable::ModelNode;
using mibtable::ModelRow;

// One service-set interface of ifIndex 5 in its BSS on radio wlan0; writes
// are kept, so a restore reads back what a write stored.
class Model : public mibtable::Model {
public:
    std::map<std::string, std::string> values{
        {"interface wlan0vap0 bss", "wlan0bss0"}, {"bss wlan0bss0 radio", "wlan0"},
        {"interface wlan0vap0 wep-key-ascii", "yes"}};
    std::optional<std::vector<ModelRow>> grid(const std::string&, const std::vector<std::string>&,
                                              const std::optional<mibtable::Where>&, int) override {
        return std::nullopt;
    }
    std::vector<ModelNode> get(const std::string& cls, const std::optional<std::string>& instance,
                               const std::string& property) override {
        auto it = values.find(cls + " " + instance.value_or("") + " " + property);
        if (it == values.end()) return {};
        return {{property, it->second}};
    }
    bool set(const std::string& cls, const std::optional<std::string>& instance, const std::string& property,
             const std::string& value) override {
        values[cls + " " + instance.value_or("") + " " + property] = value;
        return true;
    }
};

const u_char kTypes[] = {ASN_INTEGER, ASN_OCTET_STR, ASN_UNSIGNED, ASN_COUNTER, ASN_TIMETICKS,
                         ASN_IPADDRESS, ASN_OPAQUE, ASN_GAUGE, ASN_NULL, ASN_OBJECT_ID};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzz::device_root();
    fuzz::write_file(root + "/sys/class/net/wlan0vap0/ifindex", "5\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const auto& tables = dot11::tables();
    const dot11::TableDef& table = tables[data[0] % tables.size()];
    if (table.columns.empty()) return 0;
    const dot11::ColumnDef& col = table.columns[data[1] % table.columns.size()];
    u_char type = kTypes[data[2] % (sizeof kTypes)];
    auto p = fuzz::parts(data + 3, size - 3, 2);

    // The GET side: the model's text through the column's conversion.
    if (col.convert) {
        col.convert({});
        col.convert({p[1]});
        col.convert({p[1], p[0]});
    }

    // The text readers, and what must hold of them whatever the text.
    mibtable::alphabetic_to_numeric(p[1]);
    mibtable::rate_text_to_units(p[1]);
    if (auto n = mibtable::parse_unsigned32(p[1]); n && mibtable::parse_unsigned32(mibtable::unsigned_to_text(*n)) != n)
        std::abort();
    if (mibtable::mac_text_to_octets(p[1]).size() != 6) std::abort();
    if (p[0].size() >= 6) {
        std::string octets = p[0].substr(0, 6);
        if (mibtable::mac_text_to_octets(mibtable::octets_to_mac_text(octets)) != octets) std::abort();
    }

    // The SET side, from a varbind as the agent builds it.
    netsnmp_variable_list vb{};
    if (type == ASN_INTEGER || type == ASN_UNSIGNED || type == ASN_COUNTER || type == ASN_TIMETICKS ||
        type == ASN_GAUGE) {
        long number = 0;
        std::memcpy(&number, p[0].data(), std::min(p[0].size(), sizeof number));
        snmp_set_var_typed_value(&vb, type, &number, sizeof number);
    } else {
        snmp_set_var_typed_value(&vb, type, p[0].data(), p[0].size());
    }
    mibtable::Value value = mibtable::from_varbind(vb);
    snmp_free_var_internals(&vb);

    Model model;
    dot11::Row row;
    row.index.push_back(mibtable::Value::integer(5));
    if (table.index_parts > 1) row.index.push_back(mibtable::Value::integer(1 + data[1] % 4));
    std::optional<mibtable::Value> old;
    if (auto saved = dot11::save_column(col, row, model)) old = saved;
    if (col.check && mibtable::run_check(*col.check, value, old) == 0) {
        dot11::write_column(col, row, value, model);
        if (old) dot11::restore_column(col, row, *old, model);
    }
    return 0;
}
