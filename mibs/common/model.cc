#include "mibs/common/model.h"

namespace mibtable {

std::optional<std::string> ModelRow::name() const {
    if (nodes.empty() || nodes.front().name != "name") return std::nullopt;
    return nodes.front().value;
}

std::optional<std::string> ModelRow::find(const std::string& property) const {
    for (const ModelNode& node : nodes) {
        if (node.name != property) continue;
        if (!node.value || node.value->empty()) return std::nullopt;
        return node.value;
    }
    return std::nullopt;
}

std::optional<std::string> Model::value(const std::string& class_name,
                                        const std::optional<std::string>& instance,
                                        const std::string& property) {
    std::vector<ModelNode> nodes = get(class_name, instance, property);
    if (nodes.empty() || nodes.front().name != property) return std::nullopt;
    const std::optional<std::string>& v = nodes.front().value;
    if (!v || v->empty()) return std::nullopt;
    return v;
}

}  // namespace mibtable
