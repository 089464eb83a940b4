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

const char* property_for(const ColumnDef& col, unsigned sub) {
    if (col.properties.empty()) return "";
    size_t i = sub > 0 ? sub - 1 : 0;
    return col.properties[i < col.properties.size() ? i : col.properties.size() - 1];
}

std::vector<std::string> sorted(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

std::map<std::string, ModelRow> by_name(const std::optional<std::vector<ModelRow>>& rows) {
    std::map<std::string, ModelRow> out;
    if (!rows) return out;
    for (const ModelRow& r : *rows) {
        if (auto name = r.name(); name && !out.count(*name)) out.emplace(*name, r);
    }
    return out;
}

std::optional<std::string> find_in(const std::map<std::string, ModelRow>& rows, const std::optional<std::string>& name,
                                   const std::string& property) {
    if (!name) return std::nullopt;
    auto it = rows.find(*name);
    return it == rows.end() ? std::nullopt : it->second.find(property);
}

bool qualifies(const std::string& name) { return name.size() <= 5 && device::interface_index(name).has_value(); }

// What one load reads: the classes a table's columns name, each once.
class ModelView {
public:
    ModelView(const TableDef& table, Model& model) : model_(model) {
        std::set<std::string> iface{"type"}, bss, radio;
        for (const ColumnDef& col : table.columns) {
            for (const char* p : col.properties) {
                switch (col.holder) {
                case Holder::interface: iface.insert(p); break;
                case Holder::bss: iface.insert("bss"); bss.insert(p); break;
                case Holder::radio: iface.insert("bss"); bss.insert("radio"); radio.insert(p); break;
                case Holder::radio_named: radio.insert(p); break;
                case Holder::dot11: singletons_["dot11"].insert(p); break;
                case Holder::system: singletons_["system"].insert(p); break;
                case Holder::rate_group: rates_wanted_ = true; break;
                default: break;
                }
            }
        }
        iface_props_ = sorted(iface);
        bss_props_ = sorted(bss);
        radio_props_ = sorted(radio);
    }

    // The service-set interfaces, in model order; nothing when the model
    // gave no list.
    std::optional<std::vector<ModelRow>> interfaces() {
        return model_.grid("interface", iface_props_, mibtable::Where{"type", "service-set"}, 1);
    }

    // Reads the other classes once the interface list is known.
    void load_related() {
        if (!bss_props_.empty()) bss_ = by_name(model_.grid("bss", bss_props_, std::nullopt, 1));
        if (!radio_props_.empty()) radio_ = by_name(model_.grid("radio", radio_props_, std::nullopt, 1));
        for (const auto& [cls, props] : singletons_) {
            for (const std::string& p : props) singleton_values_[cls + "\n" + p] = model_.value(cls, std::nullopt, p);
        }
        if (rates_wanted_) rate_groups_ = read_rate_groups(model_);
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
    static std::map<std::string, std::vector<std::string>> read_rate_groups(Model& model) {
        std::map<std::string, std::vector<std::string>> groups;
        auto rows = model.grid("supported-rate", {"rate"}, std::nullopt, 1);
        if (!rows) return groups;
        for (const ModelRow& r : *rows) {
            auto name = r.name();
            auto rate = r.find("rate");
            if (name && rate) groups[*name].push_back(*rate);
        }
        return groups;
    }

private:
    Model& model_;
    std::vector<std::string> iface_props_, bss_props_, radio_props_;
    std::map<std::string, std::set<std::string>> singletons_;
    bool rates_wanted_ = false;
    std::map<std::string, ModelRow> bss_, radio_;
    std::map<std::string, std::optional<std::string>> singleton_values_;
    std::map<std::string, std::vector<std::string>> rate_groups_;
};

}  // namespace

std::optional<std::vector<Row>> load_interface_rows(const TableDef& table, Model& model) {
    ModelView view(table, model);
    auto grid = view.interfaces();
    if (!grid) return std::nullopt;
    std::vector<std::pair<std::string, const ModelRow*>> names;
    for (const ModelRow& r : *grid) {
        auto name = r.name();
        if (name && qualifies(*name)) names.emplace_back(*name, &r);
    }
    if (names.empty() || names.size() > max_rows) return std::nullopt;
    view.load_related();

    const unsigned sub_rows = table.sub_rows ? table.sub_rows : 1;
    const size_t kept = std::min(names.size(), max_rows / sub_rows);
    std::vector<Row> rows;
    for (size_t i = 0; i < kept; ++i) {
        const auto& [ifname, iface] = names[i];
        auto ifindex = device::interface_index(ifname);
        if (!ifindex) continue;
        for (unsigned sub = 1; sub <= sub_rows; ++sub) {
            Row row;
            row.index.push_back(Value::integer(*ifindex));
            if (table.index_parts > 1) row.index.push_back(Value::integer(sub));
            for (const ColumnDef& col : table.columns) {
                if (!col.convert) continue;
                if (auto v = col.convert(view.texts(col, *iface, ifname, sub))) {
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
    auto grid = model.grid("supported-rate", {"rate"}, std::nullopt, 1);
    if (!grid) return std::nullopt;
    // Groups are runs of one name in the model's order.
    struct Group {
        std::string name;
        std::vector<std::string> rates;
    };
    std::vector<Group> groups;
    for (const ModelRow& r : *grid) {
        auto name = r.name();
        if (!name || !qualifies(*name)) continue;
        if (groups.empty() || groups.back().name != *name) {
            if (groups.size() == 10) break;
            groups.push_back({*name, {}});
        }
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
            row.values.emplace(2, Value::integer(units <= 1 ? 2 : units));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::optional<std::string> driver_cca_threshold(const std::string& ifname) {
    size_t digits = ifname.size();
    while (digits > 0 && ifname[digits - 1] >= '0' && ifname[digits - 1] <= '9') --digits;
    if (digits == ifname.size() || ifname.size() - digits > 9) return std::nullopt;
    std::ifstream in(device::path("/proc/net/mirv/wlan" + std::to_string(std::stol(ifname.substr(digits))) + ".11/info"));
    std::string line;
    while (in && std::getline(in, line)) {
        if (line.size() > 511) line.resize(511);
        if (line.find("caThreshold") == std::string::npos) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) return std::string();
        return line.substr(eq + 1, 16);
    }
    return std::nullopt;
}

}  // namespace dot11
