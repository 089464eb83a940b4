// A device model in memory for the engine's and the modules' tests:
// instances per class in insertion order, each a name and its properties
// in order; writes that the test marks as refused fail as the daemon's
// would, and a write of several statements is all or nothing.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "mibs/common/model.h"

namespace mibtable {

class FakeModel : public Model {
public:
    struct Instance {
        std::string name;
        std::vector<std::pair<std::string, std::string>> props;
    };
    std::map<std::string, std::vector<Instance>> classes;
    // "class.property" refuses every write of the property,
    // "class.property=value" that one value.
    std::set<std::string> refused;
    // Every statement applied: "update bss wlan0bssvap0 status=up", and
    // "save" for each save of the running configuration.
    std::vector<std::string> writes;
    // Saves fail; a write carrying one stands and answers a failure.
    bool save_fails = false;
    // What the last save saved.
    std::map<std::string, std::vector<Instance>> saved_classes;
    // Saves made: with a write, and on their own.
    int saves_with_writes = 0;
    int saves_alone = 0;
    int requests = 0;

    // Sets a property, adding the instance after the others when new.
    void put(const std::string& cls, const std::string& name, const std::string& prop, const std::string& value);
    // Removes a property of an instance.
    void drop(const std::string& cls, const std::string& name, const std::string& prop);
    // The stored text, or nothing.
    std::optional<std::string> stored(const std::string& cls, const std::string& name, const std::string& prop) const;

    std::optional<std::vector<ModelRow>> grid(const std::string& cls, const std::vector<std::string>& properties,
                                              const std::optional<Where>& where, int flag) override;
    std::vector<ModelNode> get(const std::string& cls, const std::optional<std::string>& instance,
                               const std::string& prop) override;
    bool set(const std::string& cls, const std::optional<std::string>& instance, const std::string& prop,
             const std::string& value) override;
    std::vector<ModelNode> get_where(const std::string& cls, const std::optional<std::string>& instance,
                                     const std::string& prop, const std::vector<Where>& where) override;
    bool write(const std::vector<Statement>& statements) override;
    bool remove_value(const std::string& cls, const std::optional<std::string>& instance,
                      const std::string& prop) override;
    bool save() override;

private:
    bool save_now();
    using Classes = std::map<std::string, std::vector<Instance>>;
    bool apply(Classes& data, const Statement& s);
    bool takes(const std::string& cls, const std::string& prop, const std::string& value) const;
};

}  // namespace mibtable
