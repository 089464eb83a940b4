/*
 * Carries out SETs against the device model. save_column reads the old text before a change and
 * notes in the row which bss and radio the column leads to; write_column converts the new value to
 * model text and stores it; restore_column writes the saved text back. The latter two find their
 * instance through target_of, which prefers the noted names. That way an undo reaches the instance
 * that was saved, even if the same request has meanwhile changed the links between interface, bss
 * and radio.
 */
#include "mibs/ieee802dot11/dot11_write.h"

#include <algorithm>

#include "device/device.h"
#include "mibs/common/textconv.h"

namespace dot11 {
namespace {

using mibtable::Model;
using mibtable::ModelRow;
using mibtable::Selector;

struct Target {
    std::string class_name;
    std::string instance;
    std::string property;
};

unsigned sub_index(const Row& row) {
    return row.index.size() > 1 ? static_cast<unsigned>(row.index[1].number) : 1;
}

// Index numbers of zero or below are refused before the cast, which would turn a negative one into
// a large unsigned index.
std::optional<std::string> interface_of(const Row& row) {
    if (row.index.empty() || row.index[0].number <= 0) return std::nullopt;
    return device::interface_name(static_cast<unsigned>(row.index[0].number));
}

// Picks by sub-index with the same clamp to the last property as property_for in the loader, so a
// SET writes the property that a GET of that row reads. The two must change together.
std::optional<std::string> property_of(const ColumnDef& col, const Row& row) {
    if (col.properties.empty()) return std::nullopt;
    return col.properties[std::min<size_t>(sub_index(row) - 1, col.properties.size() - 1)];
}

// The instance the column writes: what RESERVE2 found for the row, else
// read now.
std::optional<Target> target_of(const ColumnDef& col, const Row& row, Model& model) {
    auto property = property_of(col, row);
    auto ifname = interface_of(row);
    if (!property || !ifname) return std::nullopt;
    if (col.holder == Holder::interface) return Target{"interface", *ifname, *property};
    // Falls back to the model when the row carries no noted name, as for a row that save_column
    // has not handled.
    auto bss = row.bss ? row.bss : model.value("interface", *ifname, "bss");
    if (!bss) return std::nullopt;
    if (col.holder == Holder::bss) return Target{"bss", *bss, *property};
    if (col.holder != Holder::radio) return std::nullopt;
    auto radio = row.radio ? row.radio : model.value("bss", *bss, "radio");
    if (!radio) return std::nullopt;
    return Target{"radio", *radio, *property};
}

const ModelRow* row_named(const std::vector<ModelRow>& rows, const std::string& name) {
    for (const ModelRow& row : rows)
        if (row.name() == name) return &row;
    return nullptr;
}

bool printable(const std::string& octets) {
    return std::all_of(octets.begin(), octets.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c < 0x7f;
    });
}

// The model's text for a value, or nothing when it cannot be written.
std::optional<std::string> model_text(const ColumnDef& col, const Target& target, const Value& value,
                                      Model& model) {
    switch (col.write) {
    case Write::refused:
        return std::nullopt;
    case Write::unsigned_text:
        return mibtable::unsigned_to_text(static_cast<uint32_t>(value.number));
    case Write::key_id:
        // The MIB counts default keys from 0 and the model from 1: a value of 0 is written as "1"
        // and 3 as "4".
        return mibtable::unsigned_to_text(static_cast<uint32_t>(value.number + 1));
    case Write::on_off:
        return std::string(value.number == 1 ? "on" : "off");
    case Write::mac_text:
        return mibtable::octets_to_mac_text(value.octets);
    case Write::octets:
        return value.octets;
    case Write::wep_key:
        // hostapd takes an ASCII key in quotes and any other as hex digits;
        // either way the key stays one line of its file.
        if (model.value("interface", target.instance, "wep-key-ascii") == std::optional<std::string>("yes"))
            return printable(value.octets) ? std::optional<std::string>(value.octets) : std::nullopt;
        // Reached when "wep-key-ascii" is missing or anything but "yes". The octets of "abcde"
        // then become the digits 6162636465, while in ASCII mode they are written as they stand.
        // An ASCII key with unprintable octets gives no text, and write_column answers
        // commitFailed.
        return mibtable::octets_to_hex(value.octets);
    }
    return std::nullopt;
}

}  // namespace

int write_column(const ColumnDef& col, Row& row, const Value& value, Model& model) {
    auto target = target_of(col, row, model);
    if (!target) return SNMP_ERR_COMMITFAILED;
    auto text = model_text(col, *target, value, model);
    if (!text || !model.set(target->class_name, target->instance, target->property, *text))
        return SNMP_ERR_COMMITFAILED;
    // The row is updated only after the model took the value, so a failed write leaves the old
    // column value in place. The type is set from the descriptor, as the loader does.
    Value stored = value;
    stored.type = col.type;
    row.values[col.number] = stored;
    return SNMP_ERR_NOERROR;
}

std::optional<Value> save_column(const ColumnDef& col, const Row& row, Model& model) {
    auto property = property_of(col, row);
    auto ifname = interface_of(row);
    if (!property || !ifname) return std::nullopt;
    if (col.holder != Holder::interface && col.holder != Holder::bss && col.holder != Holder::radio)
        return std::nullopt;
    // One read: the interface's bss, every bss's radio, and the property of
    // every instance of the class that holds it (the one wanted is known
    // only from the others).
    std::vector<Selector> selectors;
    // The order of the selectors is relied on below: the interface comes first, the bss links
    // second for a radio column, and the class holding the property last. For an interface column,
    // first and last are the same result.
    if (col.holder == Holder::interface) {
        selectors.push_back({"interface", *ifname, {*property}});
    } else {
        selectors.push_back({"interface", *ifname, {"bss"}});
        if (col.holder == Holder::radio) selectors.push_back({"bss", std::nullopt, {"radio"}});
        selectors.push_back({col.holder == Holder::bss ? "bss" : "radio", std::nullopt, {*property}});
    }
    auto read = model.select(selectors);
    if (!read) return std::nullopt;
    std::string instance = *ifname;
    if (col.holder != Holder::interface) {
        const ModelRow* interface = row_named(read->front(), *ifname);
        // Assigned even when nothing was found, so a name left from an earlier call cannot be
        // taken for the current one. row is const here, but bss and radio are mutable for this
        // purpose.
        row.bss = interface ? interface->find("bss") : std::nullopt;
        if (!row.bss) return std::nullopt;
        instance = *row.bss;
        if (col.holder == Holder::radio) {
            const ModelRow* bss = row_named((*read)[1], *row.bss);
            row.radio = bss ? bss->find("radio") : std::nullopt;
            if (!row.radio) return std::nullopt;
            instance = *row.radio;
        }
    }
    // The property's text as stored: "" when empty, an absent value when
    // the instance has none.
    const ModelRow* holder = row_named(read->back(), instance);
    if (!holder) return std::nullopt;
    if (std::optional<std::string> text = holder->text(*property)) return Value::octet_string(*text);
    // Absent differs from empty: an empty property is saved as a present, zero-length value, a
    // property the instance lacks as one with present false. write_back receives that flag with
    // the value and so can tell the two apart. Returning nothing is kept for a failed lookup.
    Value absent = Value::octet_string({});
    absent.present = false;
    return absent;
}

int restore_column(const ColumnDef& col, const Row& row, const Value& saved, Model& model) {
    // Writes the saved value without model_text, since save_column kept the model's own text. The
    // row's column values are left untouched.
    auto target = target_of(col, row, model);
    if (!target || !model.write_back(target->class_name, target->instance, target->property, saved))
        return SNMP_ERR_UNDOFAILED;
    return SNMP_ERR_NOERROR;
}

}  // namespace dot11
