/*
 * Supplies row lookups and the default behaviour of a device model, built on the pure virtual
 * reads and the single-property write. Whole-selection reads become one grid call per selector,
 * filtered here by instance name. The update, insert and remove helpers, and the save, each wrap
 * their arguments in one statement and pass it to the virtual write(), whose default forwards a
 * lone property change to set() or remove_value(). An override of write() therefore changes all of
 * them at once.
 */
#include "mibs/common/model.h"

namespace mibtable {

std::optional<std::string> ModelRow::name() const {
    if (nodes.empty() || nodes.front().name != "name") return std::nullopt;
    return nodes.front().value;
}

bool ModelRow::named(const std::string& instance) const {
    return !nodes.empty() && nodes.front().name == "name" && nodes.front().value == instance;
}

// Folds an empty value into "absent"; callers that must tell the two apart use text().
std::optional<std::string> ModelRow::find(const std::string& property) const {
    std::optional<std::string> t = text(property);
    if (!t || t->empty()) return std::nullopt;
    return t;
}

std::optional<std::string> ModelRow::text(const std::string& property) const {
    for (const ModelNode& node : nodes) {
        if (node.name == property) return node.value.value_or("");
    }
    return std::nullopt;
}

std::vector<ModelNode> Model::get_where(const std::string& class_name, const std::optional<std::string>& instance,
                                        const std::string& property, const std::vector<Where>& where) {
    // Conditions cannot be applied here, so the answer is empty; ignoring them would return nodes
    // of instances the caller meant to exclude.
    if (!where.empty()) return {};
    return get(class_name, instance, property);
}

std::optional<std::vector<std::vector<ModelRow>>> Model::select(const std::vector<Selector>& selectors) {
    std::vector<std::vector<ModelRow>> out;
    for (const Selector& s : selectors) {
        std::optional<std::vector<ModelRow>> rows = grid(s.class_name, s.properties, std::nullopt, 1);
        // One failed read discards the rows already gathered, so a caller never gets a partial
        // result.
        if (!rows) return std::nullopt;
        // A row without a name compares unequal and is dropped too. An unknown instance leaves an
        // empty list, which keeps the results aligned with the selectors.
        if (s.instance) std::erase_if(*rows, [&](const ModelRow& row) { return row.name() != s.instance; });
        out.push_back(std::move(*rows));
    }
    return out;
}

bool Model::write(const std::vector<Statement>& statements) {
    // Cleared before any return, so a pending save cannot slip to a later write. took_save_ stays
    // untouched, which leaves SetPhaseCall::finish() to save on its own.
    save_next_ = false;
    last_failure_ = Failure::refused;
    if (statements.size() != 1) return false;
    const Statement& s = statements.front();
    // Exactly one change may pass: one value plus one removal sums to 2 and is refused. This also
    // guarantees that the front() calls below have an element.
    if (s.op != Statement::Op::update || s.values.size() + s.removes.size() != 1 || !s.where.empty()) return false;
    bool ok = s.removes.empty() ? set(s.class_name, s.instance, s.values.front().first, s.values.front().second)
                                : remove_value(s.class_name, s.instance, s.removes.front());
    if (ok) {
        last_failure_ = Failure::none;
        ++writes_made_;
    }
    return ok;
}

bool Model::save() { return update("config", std::nullopt, {{"startup", "running"}}); }

bool Model::update(const std::string& class_name, const std::optional<std::string>& instance,
                   std::vector<std::pair<std::string, std::string>> values, std::vector<Where> where) {
    return write({Statement{Statement::Op::update, class_name, instance, std::move(values), std::move(where)}});
}

bool Model::insert(const std::string& class_name, const std::optional<std::string>& instance,
                   std::vector<std::pair<std::string, std::string>> values) {
    return write({Statement{Statement::Op::insert, class_name, instance, std::move(values), {}}});
}

bool Model::remove(const std::string& class_name, const std::optional<std::string>& instance,
                   std::vector<Where> where) {
    return write({Statement{Statement::Op::remove, class_name, instance, {}, std::move(where)}});
}

std::optional<std::string> Model::value(const std::string& class_name,
                                        const std::optional<std::string>& instance,
                                        const std::string& property) {
    std::optional<std::string> t = text(class_name, instance, property);
    if (!t || t->empty()) return std::nullopt;
    return t;
}

// With this default, write() reports a lone removal as refused, and write_back() cannot restore an
// absent value.
bool Model::remove_value(const std::string&, const std::optional<std::string>&, const std::string&) { return false; }

std::optional<Value> Model::undo_copy(const std::string& class_name, const std::optional<std::string>& instance,
                                      const std::string& property) {
    std::optional<std::vector<ModelRow>> rows = grid(class_name, {property}, std::nullopt, 1);
    if (!rows) return std::nullopt;
    for (const ModelRow& row : *rows) {
        // A singleton's one row; else the named instance's.
        if (instance && row.name() != instance) continue;
        // An empty value still yields a present copy of length zero, so write_back() sets ""
        // instead of removing the property.
        if (std::optional<std::string> t = row.text(property)) return Value::octet_string(*t);
        Value absent = Value::octet_string({});
        absent.present = false;
        return absent;
    }
    // No row matched: the result is the same as for a failed read, not an absent value.
    return std::nullopt;
}

bool Model::write_back(const std::string& class_name, const std::optional<std::string>& instance,
                       const std::string& property, const Value& saved) {
    if (!saved.present) return remove_value(class_name, instance, property);
    return set(class_name, instance, property, saved.octets);
}

std::optional<std::string> Model::text(const std::string& class_name, const std::optional<std::string>& instance,
                                       const std::string& property) {
    std::vector<ModelNode> nodes = get(class_name, instance, property);
    // The name check rejects an answer whose first node is something other than the requested
    // property.
    if (nodes.empty() || nodes.front().name != property) return std::nullopt;
    return nodes.front().value.value_or("");
}

}  // namespace mibtable
