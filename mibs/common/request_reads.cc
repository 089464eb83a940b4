/*
 * Answers property reads within one agent request from rows already fetched, so that many cell
 * reads cost few selects. A read reaches rows(), which looks in read_ and otherwise selects a
 * whole document or column through model_ and keeps the result. The request number and the current
 * column document are file-wide state that enter_request and ColumnDocument set before the reads.
 * Rows last until a read under another request number or a write through this object; where rows()
 * has no answer, the read goes straight to the model.
 */
#include "mibs/common/request_reads.h"

#include <algorithm>

namespace mibtable {

namespace {

// Negative means no request is running, and then nothing is kept or answered from read_.
long request_in_progress = -1;
const std::vector<Selector>* document_in_progress = nullptr;

// Whether the selector read the instance with every property asked for.
bool covers(const Selector& s, const std::string& class_name, const std::optional<std::string>& instance,
            const std::vector<std::string>& properties) {
    // A selector without an instance covers every instance, but one naming an instance does not
    // cover a question about the whole class.
    if (s.class_name != class_name || (s.instance && s.instance != instance)) return false;
    // An empty property list in the selector stands for every property.
    return s.properties.empty() || std::all_of(properties.begin(), properties.end(), [&](const std::string& p) {
               return std::find(s.properties.begin(), s.properties.end(), p) != s.properties.end();
           });
}

}  // namespace

void enter_request(long transaction) { request_in_progress = transaction; }
long current_request() { return request_in_progress; }

// Only the address is kept, so the vector must outlive this object. An empty document hides an
// outer one until the destructor restores it, which lets scopes nest.
ColumnDocument::ColumnDocument(const std::vector<Selector>& document) : was_(document_in_progress) {
    document_in_progress = document.empty() ? nullptr : &document;
}
ColumnDocument::~ColumnDocument() { document_in_progress = was_; }
const std::vector<Selector>* current_document() { return document_in_progress; }

void merge_reads(std::vector<Selector>* document, const std::vector<Selector>& more) {
    for (const Selector& m : more) {
        auto s = std::find_if(document->begin(), document->end(), [&](const Selector& s) {
            return s.class_name == m.class_name && s.instance == m.instance;
        });
        // The insertion may move the elements, so s is taken anew from its result.
        if (s == document->end()) s = document->insert(document->end(), Selector{m.class_name, m.instance, {}});
        for (const std::string& p : m.properties) {
            if (std::find(s->properties.begin(), s->properties.end(), p) == s->properties.end()) s->properties.push_back(p);
        }
    }
}

// The result points into read_, so it must be used before the next read or write. Null means no
// request is running or the select failed.
const std::vector<ModelRow>* RequestReads::rows(const std::string& class_name,
                                                const std::optional<std::string>& instance,
                                                const std::vector<std::string>& properties) {
    const long request = current_request();
    if (request < 0) return nullptr;
    // Only a changed number drops the old rows, so successive requests need different numbers.
    if (request != request_) {
        read_.clear();
        request_ = request;
    }
    for (const auto& [selector, rows] : read_) {
        if (covers(selector, class_name, instance, properties)) return &rows;
    }
    auto holds = [&](const std::vector<Selector>* d) {
        return d && std::any_of(d->begin(), d->end(),
                                [&](const Selector& s) { return covers(s, class_name, instance, properties); });
    };
    // Else this property (and those the conditions test) of every instance:
    // a walk's next cells in the request read the same column.
    const std::vector<Selector> column{Selector{class_name, std::nullopt, properties}};
    // The running column's document comes first, then the first of documents_ that covers the
    // read, then the bare column. With none covering it, the description of wlan0bssvap0 fetches
    // that of every bss, and wlan1bssvap0 then costs no select.
    const std::vector<Selector>* chosen = current_document();
    if (!holds(chosen)) {
        chosen = &column;
        for (const std::vector<Selector>& d : documents_) {
            if (holds(&d)) {
                chosen = &d;
                break;
            }
        }
    }
    const std::vector<Selector>& document = *chosen;
    std::optional<std::vector<std::vector<ModelRow>>> answer = model_.select(document);
    // Rows are matched to selectors by position, so an answer of another length is unusable.
    // Nothing is kept on failure, and the next read tries again.
    if (!answer || answer->size() != document.size()) return nullptr;
    for (size_t i = 0; i < document.size(); ++i) read_.emplace_back(document[i], std::move((*answer)[i]));
    for (const auto& [selector, rows] : read_) {
        if (covers(selector, class_name, instance, properties)) return &rows;
    }
    return nullptr;
}

std::optional<std::vector<ModelRow>> RequestReads::grid(const std::string& class_name,
                                                        const std::vector<std::string>& properties,
                                                        const std::optional<Where>& where, int flag) {
    // An empty property list is excluded because covers() would accept any selector of the class
    // for it, whatever that selector had read.
    const bool listed = !where && flag == 1 && !properties.empty() &&
                        std::any_of(documents_.begin(), documents_.end(), [&](const std::vector<Selector>& d) {
                            return std::any_of(d.begin(), d.end(), [&](const Selector& s) {
                                return covers(s, class_name, std::nullopt, properties);
                            });
                        });
    if (listed) {
        if (const std::vector<ModelRow>* read = rows(class_name, std::nullopt, properties)) return *read;
    }
    return model_.grid(class_name, properties, where, flag);
}

std::vector<ModelNode> RequestReads::get_where(const std::string& class_name, const std::optional<std::string>& instance,
                                               const std::string& property, const std::vector<Where>& where) {
    std::vector<std::string> properties{property};
    // The tested properties must be in the rows too: status where radio is wlan1 asks for both
    // status and radio.
    for (const Where& w : where) properties.push_back(w.property);
    const std::vector<ModelRow>* read = rows(class_name, instance, properties);
    if (!read) return where.empty() ? model_.get(class_name, instance, property)
                                    : model_.get_where(class_name, instance, property, where);
    // As the daemon answers a select of the property: a node for every
    // selected instance that has it.
    std::vector<ModelNode> out;
    for (const ModelRow& row : *read) {
        if (instance && !row.named(*instance)) continue;
        // A row without the tested property has no text, which equals no value, so it is left out.
        if (!std::all_of(where.begin(), where.end(), [&](const Where& w) { return row.text(w.property) == w.value; }))
            continue;
        // An empty text still yields a node; only an absent value yields none.
        if (std::optional<std::string> t = row.text(property)) out.push_back(ModelNode{property, std::move(*t)});
    }
    return out;
}

bool RequestReads::set(const std::string& class_name, const std::optional<std::string>& instance,
                       const std::string& property, const std::string& value) {
    // Dropped before the outcome is known, so even after a failed write the next read asks the
    // model again.
    read_.clear();
    return model_.set(class_name, instance, property, value);
}

bool RequestReads::remove_value(const std::string& class_name, const std::optional<std::string>& instance,
                                const std::string& property) {
    read_.clear();
    return model_.remove_value(class_name, instance, property);
}

bool RequestReads::write(const std::vector<Statement>& statements) {
    read_.clear();
    return model_.write(statements);
}

}  // namespace mibtable
