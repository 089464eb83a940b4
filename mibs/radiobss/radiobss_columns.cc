// The one engine behind radiobssmib's column descriptors: the GET
// conversions by form, what a SET writes, the undo copy and the row loads.
#include <algorithm>

#include "mibs/common/textconv.h"
#include "mibs/radiobss/radiobss_tables.h"

namespace radiobss {
namespace {

using mibtable::Model;

// The words of the two-valued forms, for 1 and 2; "unknown" is a third
// word the link form reads and never writes.
struct Words {
    const char* one;
    const char* two;
};

// Gives nothing for forms that are not two-valued, so a caller that dereferences the result must
// have checked the form first.
std::optional<Words> words_of(Form form) {
    switch (form) {
    case Form::on_off:
        return Words{"on", "off"};
    case Form::yes_no:
        return Words{"yes", "no"};
    case Form::link:
        return Words{"up", "down"};
    default:
        return std::nullopt;
    }
}

// A word as its number; an unknown word has none.
std::optional<Value> word_value(Form form, const std::string& text) {
    // Needs one of the three word forms; column_value calls it just for those.
    Words w = *words_of(form);
    if (text == w.one) return Value::integer(1);
    if (text == w.two) return Value::integer(2);
    if (form == Form::link && text == "unknown") return Value::integer(3);
    return std::nullopt;
}

// Applies the column's extra limits in turn: the check, evenness, then the word list. A column
// with a word list is decided by an exact match there, so the count test below is not reached for
// it.
bool takes_value(const ColumnDef& col, const Value& value) {
    if (col.takes && mibtable::run_check(*col.takes, value, std::nullopt) != SNMP_ERR_NOERROR) return false;
    if (col.even && value.number % 2 != 0) return false;
    if (!col.words.empty()) {
        return std::any_of(col.words.begin(), col.words.end(),
                           [&](const char* w) { return value.octets == w; });
    }
    // The count stays text in the model, but its leading number must not be negative.
    if (col.form == Form::count_text) return mibtable::atoi_like(value.octets) >= 0;
    return true;
}

// The model's text for a value, or nothing when the column does not take it.
std::optional<std::string> model_text(const ColumnDef& col, const Value& value) {
    if (!takes_value(col, value)) return std::nullopt;
    switch (col.form) {
    case Form::text:
    case Form::count_text:
        return value.octets;
    case Form::number:
        // The model gets plain decimal text, narrowed to the 32-bit range of an SNMP INTEGER.
        return std::to_string(static_cast<int32_t>(value.number));
    case Form::on_off:
    case Form::yes_no:
    case Form::link: {
        Words w = *words_of(col.form);
        if (value.number == 1) return std::string(w.one);
        if (value.number == 2) return std::string(w.two);
        // A link value of 3 can be read as "unknown" but has no word to write, so it ends here and
        // the SET is answered badValue.
        return std::nullopt;
    }
    case Form::static_mac:
        // An empty value clears the address; otherwise exactly 6 octets are needed.
        if (value.octets.empty()) return std::string();
        if (value.octets.size() != 6) return std::nullopt;
        return mibtable::octets_to_mac_text(value.octets);
    case Form::radius_ip_type:
        return std::nullopt;
    }
    return std::nullopt;
}

// A failed load counts as no such radio, so a SET that names one is then refused.
bool radio_exists(Model& model, const std::string& name) {
    auto radios = model.grid("radio", {"status"}, std::nullopt, 1);
    return radios && std::any_of(radios->begin(), radios->end(),
                                 [&](const mibtable::ModelRow& r) { return r.name() == name; });
}

}  // namespace

// An empty result means the row has no value for this column. Empty text is treated by form: a
// text column returns it as an empty string, a number column has no value, and a static MAC
// becomes zero octets. Malformed MAC text or an unknown word also yields no value.
std::optional<Value> column_value(const ColumnDef& col, const Row& row) {
    std::optional<std::string> text = row.data.text(col.property);
    switch (col.form) {
    case Form::text:
    case Form::count_text:
        if (!text) return std::nullopt;
        return Value::octet_string(*text);
    case Form::number:
        if (!text || text->empty()) return std::nullopt;
        return Value::integer(mibtable::atoi_like(*text));
    case Form::on_off:
    case Form::yes_no:
    case Form::link:
        if (!text) return std::nullopt;
        return word_value(col.form, *text);
    case Form::static_mac: {
        if (!text) return std::nullopt;
        if (text->empty()) return Value::octet_string({});
        auto octets = mibtable::strict_mac_text_to_octets(*text);
        if (!octets) return std::nullopt;
        return Value::octet_string(*octets);
    }
    case Form::radius_ip_type:
        // Depends on whether the property is present, not on its content: present gives 1, even if
        // empty, and absent gives 0.
        return Value::integer(text ? 1 : 0);
    }
    return std::nullopt;
}

// The order sets the error a manager sees. A value the column cannot take is badValue, a
// well-formed name of a radio that does not exist is inconsistentValue, and a refusal by the model
// is commitFailed. The address type must leave first, since model_text has no text for it and
// would turn the SET into badValue.
int write_column(const TableDef& table, const ColumnDef& col, const Row& row, const Value& value, Model& model) {
    // The address type follows "radius-ip": a SET of it writes nothing.
    if (col.form == Form::radius_ip_type) return SNMP_ERR_NOERROR;
    std::optional<std::string> text = model_text(col, value);
    if (!text) return SNMP_ERR_BADVALUE;
    if (col.names_radio && !radio_exists(model, *text)) return SNMP_ERR_INCONSISTENTVALUE;
    if (!model.set(table.class_name, row.instance, col.property, *text)) return SNMP_ERR_COMMITFAILED;
    return SNMP_ERR_NOERROR;
}

std::optional<Value> save_column(const TableDef& table, const ColumnDef& col, const Row& row, Model& model) {
    // Nothing was written for this form, so there is nothing to undo.
    if (col.form == Form::radius_ip_type) return std::nullopt;
    return model.undo_copy(table.class_name, row.instance, col.property);
}

int restore_column(const TableDef& table, const ColumnDef& col, const Row& row, const Value& saved, Model& model) {
    if (!model.write_back(table.class_name, row.instance, col.property, saved)) return SNMP_ERR_UNDOFAILED;
    return SNMP_ERR_NOERROR;
}

// An instance keeps its number for as long as this object lives, even if it disappears and
// returns, so its index stays stable. With next_ at 5, a new name gets 5 and next_ becomes 6;
// asking again returns 5.
uint32_t RowNumbers::number(const std::string& instance) {
    auto [it, added] = numbers_.emplace(instance, next_);
    if (added) ++next_;
    return it->second;
}

// Four octets, most significant first: 258 becomes 0, 0, 1, 2. The fixed width makes octet order
// agree with numeric order, which the sort in load_rows relies on.
Value index_of(uint32_t number) {
    std::string octets;
    for (int shift = 24; shift >= 0; shift -= 8) octets.push_back(static_cast<char>(number >> shift & 0xff));
    return Value::octet_string(octets);
}

std::optional<std::vector<Row>> load_rows(const TableDef& table, Model& model, RowNumbers& numbers) {
    auto grid = model.grid(table.class_name, table_properties(table), std::nullopt, 1);
    // A failed load returns nothing, which differs from a class with no instances, whose result is
    // an empty vector.
    if (!grid) return std::nullopt;
    std::vector<Row> rows;
    for (mibtable::ModelRow& data : *grid) {
        std::optional<std::string> name = data.name();
        if (!name || name->empty()) continue;
        Row row;
        row.number = numbers.number(*name);
        row.index = {index_of(row.number)};
        row.instance = *name;
        // Moves the row out of the grid, so the name is copied first.
        row.data = std::move(data);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
    return rows;
}

}  // namespace radiobss
