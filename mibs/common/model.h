// The device model as the MIB modules see it: class grids, property
// values and one-property writes. QerlModel (qerl_model.h) reaches the real
// model through the query library; tests put a model of their own in its
// place.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mibtable {

struct ModelNode {
    std::string name;
    std::optional<std::string> value;
};

// One instance of a grid: the nodes of its row, the first named "name".
struct ModelRow {
    std::vector<ModelNode> nodes;

    // The instance name (the "name" node's value).
    std::optional<std::string> name() const;
    // The first node of that name; nothing when absent or empty.
    std::optional<std::string> find(const std::string& property) const;
};

struct Where {
    std::string property;
    std::string value;
};

class Model {
public:
    virtual ~Model() = default;

    // The instances of a class, restricted by where; `properties` empty asks
    // for all. Nothing when the library answered none.
    virtual std::optional<std::vector<ModelRow>> grid(const std::string& class_name,
                                                      const std::vector<std::string>& properties,
                                                      const std::optional<Where>& where, int flag) = 0;
    // The nodes answered for a property of an instance (a singleton when
    // instance is empty); for a group one node per member. Empty: no answer.
    virtual std::vector<ModelNode> get(const std::string& class_name,
                                       const std::optional<std::string>& instance,
                                       const std::string& property) = 0;
    // Writes one property; true when the model took it.
    virtual bool set(const std::string& class_name, const std::optional<std::string>& instance,
                     const std::string& property, const std::string& value) = 0;

    // The value of a property by the tag test: the first answered node must
    // carry the property's name and a non-empty value.
    std::optional<std::string> value(const std::string& class_name,
                                     const std::optional<std::string>& instance,
                                     const std::string& property);
};

}  // namespace mibtable
