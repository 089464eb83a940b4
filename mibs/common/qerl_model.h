// The device model through the query library libqerlquery.so.0. Every call
// is one request to the daemon; each is traced under the agent's debug
// token "<module>:model" (snmpd -D<module>:model), which is how a walk's
// requests are counted.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "mibs/common/model.h"

namespace mibtable {

// The statements as one QERL document holding a <write-transaction>;
// nothing when a name is no model name or a text holds a control character
// (a value never becomes markup).
std::optional<std::string> transaction_document(const std::vector<Statement>& statements);

// A daemon that does not answer a read costs one short time-out (2 s,
// unless QERLQUERY_TIMEOUT says otherwise): a read that timed out pauses
// the model, and every request within the pause fails at once, so a walk
// ends quickly, no column waits on its own, and the agent goes on
// answering its other subtrees. The first request after the pause asks the
// daemon again. A write waits as long as a commit may (60 s): a slow
// commit that is answered, even with a failure, pauses nothing. Every
// write is one QERL document, whose answer tells a refusal from writes
// that stand though they failed (last_failure), and may carry the save.
class QerlModel : public Model {
public:
    explicit QerlModel(std::string debug_token, std::chrono::seconds pause = std::chrono::seconds(10));

    std::optional<std::vector<ModelRow>> grid(const std::string& class_name,
                                              const std::vector<std::string>& properties,
                                              const std::optional<Where>& where, int flag) override;
    std::vector<ModelNode> get(const std::string& class_name, const std::optional<std::string>& instance,
                               const std::string& property) override;
    bool set(const std::string& class_name, const std::optional<std::string>& instance,
             const std::string& property, const std::string& value) override;
    bool remove_value(const std::string& class_name, const std::optional<std::string>& instance,
                      const std::string& property) override;
    std::vector<ModelNode> get_where(const std::string& class_name, const std::optional<std::string>& instance,
                                     const std::string& property, const std::vector<Where>& where) override;
    bool write(const std::vector<Statement>& statements) override;
    // Every selector in one <select> document.
    std::optional<std::vector<std::vector<ModelRow>>> select(const std::vector<Selector>& selectors) override;
    bool save() override;

private:
    using Clock = std::chrono::steady_clock;

    // One library call unless the model is paused (then `paused_answer`).
    template <class Result, class Call, class Silent>
    Result guarded(Result paused_answer, Call call, Silent silent);

    std::optional<std::vector<ModelRow>> grid_call(const std::string& class_name,
                                                   const std::vector<std::string>& properties,
                                                   const std::optional<Where>& where, int flag);
    std::vector<ModelNode> get_call(const std::string& class_name, const std::optional<std::string>& instance,
                                    const std::string& property);
    bool set_call(const std::string& class_name, const std::optional<std::string>& instance,
                  const std::string& property, const std::string& value);
    bool remove_value_call(const std::string& class_name, const std::optional<std::string>& instance,
                           const std::string& property);
    std::vector<ModelNode> get_where_call(const std::string& class_name, const std::optional<std::string>& instance,
                                          const std::string& property, const std::vector<Where>& where);
    bool write_call(const std::vector<Statement>& statements);
    std::optional<std::vector<std::vector<ModelRow>>> select_call(const std::vector<Selector>& selectors);

    std::string token_;
    std::chrono::seconds pause_;
    Clock::time_point paused_until_{};
    bool silent_ = false;  // the last write got no answer in time
};

}  // namespace mibtable
