/*
 * Builds table rows from the device model's class instances. For an interface table a ModelView
 * takes the interface list, then the other classes its columns need, and hands each column's texts
 * to its convert function; rate tables turn runs of supported-rate instances into rows directly.
 * Both go through SharedReads::grid, which asks the model for the properties of all tables at
 * once, so that one table's read can serve the next. ModelView::load_related has to run before
 * texts, which looks only at the maps it filled.
 */
#include "mibs/ieee802dot11/dot11_rows.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "device/device.h"
#include "mibs/common/textconv.h"

namespace dot11 {
namespace {

using mibtable::Model;
using mibtable::ModelRow;

// Sub-indexes count from 1 and select the property at sub - 1; a number past the list takes the
// last one. With two properties, sub 1 gives the first and sub 2 and 3 the second, so a column
// with a single property serves all sub-rows. A column without properties gives "".
const char* property_for(const ColumnDef& col, unsigned sub) {
    if (col.properties.empty()) return "";
    size_t i = sub > 0 ? sub - 1 : 0;
    return col.properties[i < col.properties.size() ? i : col.properties.size() - 1];
}

std::vector<std::string> sorted(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

// Of several instances with the same name the first in model order is kept; instances without a
// name are left out. A failed read gives an empty map, so later lookups find no text.
std::map<std::string, ModelRow> by_name(const std::optional<std::vector<ModelRow>>& rows) {
    std::map<std::string, ModelRow> out;
    if (!rows) return out;
    for (const ModelRow& r : *rows) {
        if (auto name = r.name(); name && !out.count(*name)) out.emplace(*name, r);
    }
    return out;
}

// An absent name passes through as an absent result, which lets calls be nested: a missing "bss"
// on the interface makes the radio lookup come out empty without a check at each step.
std::optional<std::string> find_in(const std::map<std::string, ModelRow>& rows, const std::optional<std::string>& name,
                                   const std::string& property) {
    if (!name) return std::nullopt;
    auto it = rows.find(*name);
    return it == rows.end() ? std::nullopt : it->second.find(property);
}

bool qualifies(const std::string& name) { return name.size() <= 5 && device::interface_index(name).has_value(); }

// What a table's columns read of each class.
struct TableReads {
    std::set<std::string> iface{"type"}, bss, radio;
    std::map<std::string, std::set<std::string>> singletons;
    bool rates = false;

    // Records the links as well as the properties themselves. A radio column is reached through
    // the interface's "bss" and that instance's "radio", so both are added to the classes they are
    // read from; leaving one out would keep it from being requested on this column's account.
    // Holder::radio_named is looked up by interface name and needs no link.
    explicit TableReads(const TableDef& table) {
        for (const ColumnDef& col : table.columns) {
            for (const char* p : col.properties) {
                switch (col.holder) {
                case Holder::interface: iface.insert(p); break;
                case Holder::bss: iface.insert("bss"); bss.insert(p); break;
                case Holder::radio: iface.insert("bss"); bss.insert("radio"); radio.insert(p); break;
                case Holder::radio_named: radio.insert(p); break;
                case Holder::dot11: singletons["dot11"].insert(p); break;
                case Holder::system: singletons["system"].insert(p); break;
                case Holder::rate_group: rates = true; break;
                default: break;
                }
            }
        }
    }
};

// Per class, the properties every table together reads of it.
const std::map<std::string, std::vector<std::string>>& shared_properties() {
    // Computed once, on first use, and kept for the life of the process, since tables() does not
    // change. The sets merge properties named by several tables, so none is requested twice.
    static const std::map<std::string, std::vector<std::string>> all = [] {
        std::map<std::string, std::set<std::string>> props;
        for (const TableDef& table : tables()) {
            TableReads reads(table);
            props["interface"].insert(reads.iface.begin(), reads.iface.end());
            if (!reads.bss.empty()) props["bss"].insert(reads.bss.begin(), reads.bss.end());
            if (!reads.radio.empty()) props["radio"].insert(reads.radio.begin(), reads.radio.end());
            for (const auto& [cls, p] : reads.singletons) props[cls].insert(p.begin(), p.end());
        }
        // Added by hand because TableReads notes rate groups only as a flag, while both rate
        // readers look for this property.
        props["supported-rate"].insert("rate");
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& [cls, p] : props) out[cls] = sorted(p);
        return out;
    }();
    return all;
}

// What one load reads: the classes a table's columns name, from the reads
// all tables share.
class ModelView {
public:
    ModelView(const TableDef& table, SharedReads& reads) : reads_(reads), reader_(table.name), wanted_(table) {}

    // The service-set interfaces, in model order; nothing when the model
    // gave no list.
    std::optional<std::vector<ModelRow>> interfaces() { return reads_.grid("interface", reader_); }

    // Reads the other classes once the interface list is known.
    void load_related() {
        if (!wanted_.bss.empty()) bss_ = by_name(reads_.grid("bss", reader_));
        if (!wanted_.radio.empty()) radio_ = by_name(reads_.grid("radio", reader_));
        for (const auto& [cls, props] : wanted_.singletons) {
            auto rows = reads_.grid(cls, reader_);
            for (const std::string& p : props) {
                // Class and property are joined with a newline to form the key, and texts() builds
                // the same key; change both together. A failed or empty read stores an absent
                // value, which texts() turns into an empty list.
                singleton_values_[cls + "\n" + p] = rows && !rows->empty() ? rows->front().find(p) : std::nullopt;
            }
        }
        if (wanted_.rates) rate_groups_ = read_rate_groups(reads_, reader_);
    }

    std::vector<std::string> texts(const ColumnDef& col, const ModelRow& iface, const std::string& ifname,
                                   unsigned sub) const {
        const std::string property = property_for(col, sub);
        std::optional<std::string> text;
        switch (col.holder) {
        case Holder::none:
            break;
        case Holder::sub_index:
            text = std::to_string(sub);
            break;
        case Holder::interface:
            text = iface.find(property);
            break;
        case Holder::bss:
            text = find_in(bss_, iface.find("bss"), property);
            break;
        case Holder::radio:
            text = find_in(radio_, find_in(bss_, iface.find("bss"), "radio"), property);
            break;
        case Holder::radio_named:
            text = find_in(radio_, ifname, property);
            break;
        case Holder::dot11:
        case Holder::system: {
            auto it = singleton_values_.find((col.holder == Holder::dot11 ? "dot11\n" : "system\n") + property);
            if (it != singleton_values_.end()) text = it->second;
            break;
        }
        case Holder::rate_group: {
            auto it = rate_groups_.find(ifname);
            // The one holder that can give more than one text: the whole group is returned here,
            // past the single-text ending below.
            return it == rate_groups_.end() ? std::vector<std::string>{} : it->second;
        }
        case Holder::driver_info:
            text = driver_cca_threshold(ifname);
            break;
        }
        if (!text) return {};
        return {*text};
    }

    // The "rate" values of every supported-rate group, in the model's order.
    static std::map<std::string, std::vector<std::string>> read_rate_groups(SharedReads& reads,
                                                                            const std::string& reader) {
        std::map<std::string, std::vector<std::string>> groups;
        auto rows = reads.grid("supported-rate", reader);
        if (!rows) return groups;
        for (const ModelRow& r : *rows) {
            auto name = r.name();
            auto rate = r.find("rate");
            if (name && rate) groups[*name].push_back(*rate);
        }
        return groups;
    }

private:
    SharedReads& reads_;
    std::string reader_;
    TableReads wanted_;
    std::map<std::string, ModelRow> bss_, radio_;
    std::map<std::string, std::optional<std::string>> singleton_values_;
    std::map<std::string, std::vector<std::string>> rate_groups_;
};

// The clock of the one-off loads that take a Model. Time stands still at 0, so a kept grid cannot
// age, and since their SharedReads ends with the call, nothing carries over to the next load.
time_t never() { return 0; }

}  // namespace

SharedReads::SharedReads(Model& model, Clock clock) : model_(model), clock_(std::move(clock)) {}

std::optional<std::vector<ModelRow>> SharedReads::grid(const std::string& class_name, const std::string& reader) {
    const time_t now = clock_();
    auto kept = kept_.find(class_name);
    // The order of the tests matters: the reader is entered only after the grid proved fresh, and
    // insert reports false for a table that already used it. If table A reads at 100, table B at
    // 101 shares that grid, but A asking again at 101 fails the insert and reads anew. At 102 the
    // grid is too old for anyone, and a clock that went backwards also forces a read.
    if (kept != kept_.end() && now >= kept->second.at && now - kept->second.at <= 1 &&
        kept->second.readers.insert(reader).second)
        return kept->second.rows;
    const auto& all = shared_properties();
    auto props = all.find(class_name);
    std::optional<mibtable::Where> where;
    if (class_name == "interface") where = mibtable::Where{"type", "service-set"};
    auto rows = model_.grid(class_name, props == all.end() ? std::vector<std::string>{} : props->second, where, 1);
    // The new entry starts with this reader alone, so other tables may share the fresh grid once,
    // even those that used the previous one.
    kept_[class_name] = Kept{rows, now, {reader}};
    return rows;
}

void SharedReads::forget() { kept_.clear(); }

std::optional<std::vector<Row>> load_interface_rows(const TableDef& table, Model& model) {
    SharedReads reads(model, never);
    return load_interface_rows(table, reads);
}

std::optional<std::vector<Row>> load_interface_rows(const TableDef& table, SharedReads& reads) {
    ModelView view(table, reads);
    auto grid = view.interfaces();
    if (!grid) return std::nullopt;
    // The pointers refer to elements of grid, which must stay alive and unchanged until the rows
    // are built.
    std::vector<std::pair<std::string, const ModelRow*>> names;
    for (const ModelRow& r : *grid) {
        auto name = r.name();
        if (name && qualifies(*name)) names.emplace_back(*name, &r);
    }
    if (names.empty() || names.size() > max_rows) return std::nullopt;
    view.load_related();

    const unsigned sub_rows = table.sub_rows ? table.sub_rows : 1;
    // Caps interfaces so that the rows stay within max_rows and no interface is cut off midway.
    // With 4 sub-rows, 128 / 4 allows 32 interfaces, and 40 qualifying ones would give the first
    // 32.
    const size_t kept = std::min(names.size(), max_rows / sub_rows);
    std::vector<Row> rows;
    for (size_t i = 0; i < kept; ++i) {
        const auto& [ifname, iface] = names[i];
        auto ifindex = device::interface_index(ifname);
        // The index is looked up again after qualifies(), so an interface that no longer has one
        // is skipped rather than given a bad index.
        if (!ifindex) continue;
        for (unsigned sub = 1; sub <= sub_rows; ++sub) {
            Row row;
            row.index.push_back(Value::integer(*ifindex));
            if (table.index_parts > 1) row.index.push_back(Value::integer(sub));
            for (const ColumnDef& col : table.columns) {
                if (!col.convert) continue;
                if (auto v = col.convert(view.texts(col, *iface, ifname, sub))) {
                    // The descriptor's type overrides the one the conversion set, so a conversion
                    // can serve columns of different types with the same payload.
                    v->type = col.type;
                    row.values.emplace(col.number, std::move(*v));
                }
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::optional<std::vector<Row>> load_rate_rows(Model& model) {
    SharedReads reads(model, never);
    return load_rate_rows(reads, "rates");
}

std::optional<std::vector<Row>> load_rate_rows(SharedReads& reads, const std::string& reader) {
    auto grid = reads.grid("supported-rate", reader);
    if (!grid) return std::nullopt;
    // Groups are runs of one name in the model's order.
    struct Group {
        std::string name;
        std::vector<std::string> rates;
    };
    std::vector<Group> groups;
    // Whether the run's name qualifies is asked once a run, not once a rate.
    std::optional<std::string> run;
    bool run_qualifies = false;
    for (const ModelRow& r : *grid) {
        auto name = r.name();
        // run starts out absent, so the first named instance always differs from it. An instance
        // without a name leaves the current run as it is.
        if (name && name != run) {
            run = name;
            run_qualifies = qualifies(*name);
        }
        if (!name || !run_qualifies) continue;
        if (groups.empty() || groups.back().name != *name) {
            // An eleventh group ends the scan. Runs whose names do not qualify never get here and
            // do not count towards the ten.
            if (groups.size() == 10) break;
            groups.push_back({*name, {}});
        }
        // A missing rate is kept as an empty text so that later rates hold their positions, which
        // become the second index. ModelView::read_rate_groups, by contrast, drops such instances.
        groups.back().rates.push_back(r.find("rate").value_or(""));
    }
    if (groups.empty()) return std::nullopt;
    std::vector<Row> rows;
    for (const Group& g : groups) {
        auto ifindex = device::interface_index(g.name);
        if (!ifindex) continue;
        for (size_t k = 0; k < g.rates.size() && k < 8; ++k) {
            Row row;
            row.index = {Value::integer(*ifindex), Value::integer(static_cast<int64_t>(k + 1))};
            int64_t units = mibtable::rate_text_to_units(g.rates[k]);
            // Results of 1 or less, zero and negatives included, are raised to 2; a result of 11
            // stays 11. The column number 2 is fixed here, as rate rows do not pass through the
            // column conversions.
            row.values.emplace(2, Value::integer(units <= 1 ? 2 : units));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::optional<std::string> driver_cca_threshold(const std::string& ifname) {
    // Walks back over the trailing digits to find the interface number: "wlan0" has length 5 and
    // stops at 4, leaving "0".
    size_t digits = ifname.size();
    while (digits > 0 && ifname[digits - 1] >= '0' && ifname[digits - 1] <= '9') --digits;
    // A name without trailing digits has no file to look for. More than nine digits are refused
    // because std::stol throws on overflow, and nine fit even a 32-bit long.
    if (digits == ifname.size() || ifname.size() - digits > 9) return std::nullopt;
    std::ifstream in(device::path("/proc/net/mirv/wlan" + std::to_string(std::stol(ifname.substr(digits))) + ".11/info"));
    std::string line;
    while (in && std::getline(in, line)) {
        // The cut comes before the search, so a marker beyond the first 511 characters is not
        // seen.
        if (line.size() > 511) line.resize(511);
        if (line.find("caThreshold") == std::string::npos) continue;
        auto eq = line.find('=');
        // The first line with the marker decides. Without '=' the result is an empty text, which
        // reaches the conversion as one empty string, unlike the absent result that gives it no
        // text.
        if (eq == std::string::npos) return std::string();
        return line.substr(eq + 1, 16);
    }
    return std::nullopt;
}

}  // namespace dot11
