// Reads of one agent request from one model document. A module's scalars
// and table cells each read one property, so a GETBULK of ten varbinds
// would ask the daemon ten times; RequestReads answers them from one read
// of their classes, for as long as the same agent request (PDU) is being
// answered. The first read of a request reads the document its class
// belongs to (every selector of it in one request to the daemon): the
// document of the column being read, else the first of the reader's
// documents that holds it; of a class no document names it reads the property asked
// for of every instance, which the next cells of a walk's column read too. The next
// request reads anew, so every answer is as the model stood when its
// request came. A write drops what was read; rows of tables (grid), undo
// copies and writes go to the model as they are, but for a list the
// reader's documents hold.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mibs/common/model.h"

namespace mibtable {

// The engine's handlers say which agent request they answer (its
// transaction id) while they answer it; -1 outside every request, where
// reads go to the model.
void enter_request(long transaction);
long current_request();

// While a column's value is read: what it reads of the model, as one
// document (empty: the reader's own documents).
class ColumnDocument {
public:
    explicit ColumnDocument(const std::vector<Selector>& document);
    ~ColumnDocument();
    ColumnDocument(const ColumnDocument&) = delete;
    ColumnDocument& operator=(const ColumnDocument&) = delete;

private:
    const std::vector<Selector>* was_;
};
const std::vector<Selector>* current_document();

// Adds a document's selectors to another, one selector for each class and
// instance.
void merge_reads(std::vector<Selector>* document, const std::vector<Selector>& more);

class RequestReads : public Model {
public:
    RequestReads(Model& model, std::vector<std::vector<Selector>> documents)
        : model_(model), documents_(std::move(documents)) {}

    // A list one of the reader's documents holds (read as the model keeps
    // it, flag 1, unconditioned) is read with that document.
    std::optional<std::vector<ModelRow>> grid(const std::string& class_name, const std::vector<std::string>& properties,
                                              const std::optional<Where>& where, int flag) override;
    std::vector<ModelNode> get(const std::string& class_name, const std::optional<std::string>& instance,
                               const std::string& property) override {
        return get_where(class_name, instance, property, {});
    }
    std::vector<ModelNode> get_where(const std::string& class_name, const std::optional<std::string>& instance,
                                     const std::string& property, const std::vector<Where>& where) override;
    bool set(const std::string& class_name, const std::optional<std::string>& instance, const std::string& property,
             const std::string& value) override;
    bool remove_value(const std::string& class_name, const std::optional<std::string>& instance,
                      const std::string& property) override;
    bool write(const std::vector<Statement>& statements) override;
    Model& writer() override { return model_.writer(); }
    bool save() override { return model_.save(); }
    std::optional<std::vector<std::vector<ModelRow>>> select(const std::vector<Selector>& selectors) override {
        return model_.select(selectors);
    }

private:
    // The rows read in this request that hold the instance with these
    // properties (nothing: the model could not be read, or no request is
    // being answered).
    const std::vector<ModelRow>* rows(const std::string& class_name, const std::optional<std::string>& instance,
                                      const std::vector<std::string>& properties);

    Model& model_;
    std::vector<std::vector<Selector>> documents_;
    long request_ = -1;
    std::vector<std::pair<Selector, std::vector<ModelRow>>> read_;
};

}  // namespace mibtable
