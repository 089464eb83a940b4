#include "mibs/common/qerl_model.h"

#include <memory>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "qerlquery.h"

namespace mibtable {
namespace {

struct PvDelete {
    void operator()(query_pv* pv) const { qerlquery_destroy_pv(pv); }
};
using PvPtr = std::unique_ptr<query_pv, PvDelete>;

std::vector<ModelNode> nodes_of(const query_pv* row) {
    std::vector<ModelNode> out;
    for (const query_pv* n = row; n; n = n->next_prop) {
        ModelNode node;
        if (n->name) node.name = n->name;
        if (n->value) node.value = std::string(n->value);
        out.push_back(std::move(node));
    }
    return out;
}

const char* c_str_or_null(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

}  // namespace

std::optional<std::vector<ModelRow>> QerlModel::grid(const std::string& class_name,
                                                     const std::vector<std::string>& properties,
                                                     const std::optional<Where>& where, int flag) {
    PvPtr wanted;
    query_pv* last = nullptr;
    for (const std::string& p : properties) {
        query_pv* node = qerlquery_new_pv(p.c_str(), nullptr, last);
        if (!node) return std::nullopt;
        if (!wanted) wanted.reset(node);
        last = node;
    }
    PvPtr where_node;
    if (where) {
        where_node.reset(qerlquery_new_pv_solo(where->property.c_str(), where->value.c_str()));
        if (!where_node) return std::nullopt;
    }
    DEBUGMSGTL((token_.c_str(), "grid %s\n", class_name.c_str()));
    PvPtr grid(qerlquery_get_grid(class_name.c_str(), nullptr, wanted.get(), where_node.get(), flag));
    if (!grid) return std::nullopt;
    std::vector<ModelRow> rows;
    for (const query_pv* row = grid.get(); row; row = row->next_row) rows.push_back(ModelRow{nodes_of(row)});
    return rows;
}

std::vector<ModelNode> QerlModel::get(const std::string& class_name, const std::optional<std::string>& instance,
                                      const std::string& property) {
    DEBUGMSGTL((token_.c_str(), "get %s %s %s\n", class_name.c_str(), instance ? instance->c_str() : "-",
                property.c_str()));
    PvPtr result(qerlquery_get_pv(class_name.c_str(), c_str_or_null(instance), property.c_str()));
    return nodes_of(result.get());
}

bool QerlModel::set(const std::string& class_name, const std::optional<std::string>& instance,
                    const std::string& property, const std::string& value) {
    PvPtr list(qerlquery_new_pv_solo(property.c_str(), value.c_str()));
    if (!list) return false;
    DEBUGMSGTL((token_.c_str(), "set %s %s %s\n", class_name.c_str(), instance ? instance->c_str() : "-",
                property.c_str()));
    return qerlquery_set_pv(class_name.c_str(), c_str_or_null(instance), list.get(), nullptr) == 0;
}

}  // namespace mibtable
