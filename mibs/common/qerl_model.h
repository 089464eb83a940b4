// The device model through the query library libqerlquery.so.0. Every call
// is one request to the daemon; each is traced under the agent's debug
// token "<module>:model" (snmpd -D<module>:model), which is how a walk's
// requests are counted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mibs/common/model.h"

namespace mibtable {

// The statements as one QERL document holding a <write-transaction>;
// nothing when a name is no model name or a text holds a control character
// (a value never becomes markup).
std::optional<std::string> transaction_document(const std::vector<Statement>& statements);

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
    std::vector<ModelNode> get_where(const std::string& class_name, const std::optional<std::string>& instance,
                                     const std::string& property, const std::vector<Where>& where) override;
    // One statement through the library's own call; several as one
    // <write-transaction> document.
    bool write(const std::vector<Statement>& statements) override;

private:
    std::string token_;
};

}  // namespace mibtable
