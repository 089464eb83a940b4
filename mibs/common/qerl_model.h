// The device model through the query library libqerlquery.so.0. Every call
// is one request to the daemon; each is traced under the agent's debug
// token "<module>:model" (snmpd -D<module>:model), which is how a walk's
// requests are counted.
#pragma once

#include <string>

#include "mibs/common/model.h"

namespace mibtable {

class QerlModel : public Model {
public:
    explicit QerlModel(std::string debug_token) : token_(std::move(debug_token)) {}

    std::optional<std::vector<ModelRow>> grid(const std::string& class_name,
                                              const std::vector<std::string>& properties,
                                              const std::optional<Where>& where, int flag) override;
    std::vector<ModelNode> get(const std::string& class_name, const std::optional<std::string>& instance,
                               const std::string& property) override;
    bool set(const std::string& class_name, const std::optional<std::string>& instance,
             const std::string& property, const std::string& value) override;

private:
    std::string token_;
};

}  // namespace mibtable
