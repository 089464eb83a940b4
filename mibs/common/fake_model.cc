/*
 * Answers model reads from a map of classes held in memory and applies writes to it, keeping a log
 * and counters as it goes. get and set are thin fronts for get_where and write, so each call
 * counts as one request. write works on a copy of the classes that replaces the real ones only
 * when every statement has applied, then logs the statements and makes the save if one was asked
 * for. put, drop and stored reach the data directly and count no request.
 */
#include "mibs/common/fake_model.h"

#include <algorithm>

namespace mibtable {
namespace {

using Instance = FakeModel::Instance;

// The first match wins. The pointer leads into the instance's own list and is good only until that
// list changes.
const std::string* property_of(const Instance& i, const std::string& prop) {
    for (const auto& [p, v] : i.props) {
        if (p == prop) return &v;
    }
    return nullptr;
}

// An existing property keeps its position, so the order of properties is that of their first
// setting.
void put_property(Instance& i, const std::string& prop, const std::string& value) {
    for (auto& [p, v] : i.props) {
        if (p == prop) {
            v = value;
            return;
        }
    }
    i.props.emplace_back(prop, value);
}

// An absent instance name matches every instance, and an empty list of conditions holds for each.
// An instance that lacks a property named in a condition does not match.
bool selected(const Instance& i, const std::optional<std::string>& instance, const std::vector<Where>& where) {
    if (instance && i.name != *instance) return false;
    return std::all_of(where.begin(), where.end(), [&](const Where& w) {
        const std::string* v = property_of(i, w.property);
        return v && *v == w.value;
    });
}

std::string describe(const Statement& s) {
    // Indexed by the numeric value of Statement::Op, so the order here must follow that enum. A
    // statement without an instance shows "-", as in "update bss - status=up where radio=wlan0".
    static const char* const ops[] = {"update", "insert", "remove"};
    std::string out = std::string(ops[static_cast<int>(s.op)]) + " " + s.class_name + " " + s.instance.value_or("-");
    for (const auto& [p, v] : s.values) out += " " + p + "=" + v;
    for (const std::string& p : s.removes) out += " -" + p;
    for (const Where& w : s.where) out += " where " + w.property + "=" + w.value;
    return out;
}

}  // namespace

void FakeModel::put(const std::string& cls, const std::string& name, const std::string& prop,
                    const std::string& value) {
    for (Instance& i : classes[cls]) {
        if (i.name == name) {
            put_property(i, prop, value);
            return;
        }
    }
    classes[cls].push_back({name, {{prop, value}}});
}

void FakeModel::drop(const std::string& cls, const std::string& name, const std::string& prop) {
    for (Instance& i : classes[cls]) {
        if (i.name != name) continue;
        i.props.erase(std::remove_if(i.props.begin(), i.props.end(), [&](const auto& p) { return p.first == prop; }),
                      i.props.end());
    }
}

std::optional<std::string> FakeModel::stored(const std::string& cls, const std::string& name,
                                             const std::string& prop) const {
    // Looks up with find, because the method is const and operator[] would add an empty class.
    auto it = classes.find(cls);
    if (it == classes.end()) return std::nullopt;
    for (const Instance& i : it->second) {
        if (i.name != name) continue;
        const std::string* v = property_of(i, prop);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<ModelRow>> FakeModel::grid(const std::string& cls, const std::vector<std::string>& properties,
                                                     const std::optional<Where>& where, int) {
    ++requests;
    std::vector<ModelRow> rows;
    std::vector<Where> conditions;
    if (where) conditions.push_back(*where);
    for (const Instance& i : classes[cls]) {
        if (!selected(i, std::nullopt, conditions)) continue;
        // The name always comes first, whatever properties were asked for; a requested property
        // the instance lacks simply gets no node.
        ModelRow row{{{"name", i.name}}};
        for (const auto& [p, v] : i.props) {
            if (properties.empty() || std::find(properties.begin(), properties.end(), p) != properties.end())
                row.nodes.push_back({p, v});
        }
        rows.push_back(std::move(row));
    }
    // The library answers no grid for a class without instances.
    if (rows.empty()) return std::nullopt;
    return rows;
}

std::vector<ModelNode> FakeModel::get(const std::string& cls, const std::optional<std::string>& instance,
                                      const std::string& prop) {
    return get_where(cls, instance, prop, {});
}

std::vector<ModelNode> FakeModel::get_where(const std::string& cls, const std::optional<std::string>& instance,
                                            const std::string& prop, const std::vector<Where>& where) {
    ++requests;
    std::vector<ModelNode> out;
    for (const Instance& i : classes[cls]) {
        if (!selected(i, instance, where)) continue;
        // Instances without the property are passed over, so the answer can be shorter than the
        // number of instances matched, or empty.
        if (const std::string* v = property_of(i, prop)) out.push_back({prop, *v});
    }
    return out;
}

bool FakeModel::set(const std::string& cls, const std::optional<std::string>& instance, const std::string& prop,
                    const std::string& value) {
    return write({Statement{Statement::Op::update, cls, instance, {{prop, value}}, {}}});
}

// Looks for both forms of refusal: with "bss.status=up" listed, setting status to down is still
// taken.
bool FakeModel::takes(const std::string& cls, const std::string& prop, const std::string& value) const {
    return !refused.count(cls + "." + prop) && !refused.count(cls + "." + prop + "=" + value);
}

// Changes the data it is handed, which may be left half done by a list of statements that fails
// later; write therefore passes a copy. Values are tested before anything is touched.
bool FakeModel::apply(Classes& data, const Statement& s) {
    for (const auto& [p, v] : s.values) {
        if (!takes(s.class_name, p, v)) return false;
    }
    std::vector<Instance>& instances = data[s.class_name];
    switch (s.op) {
    case Statement::Op::update: {
        // An update that selects no instance fails, and with it the whole write. Without an
        // instance name it changes every instance that meets the conditions.
        bool any = false;
        for (Instance& i : instances) {
            if (!selected(i, s.instance, s.where)) continue;
            for (const auto& [p, v] : s.values) put_property(i, p, v);
            for (const std::string& p : s.removes) {
                i.props.erase(std::remove_if(i.props.begin(), i.props.end(), [&](const auto& kv) { return kv.first == p; }),
                              i.props.end());
            }
            any = true;
        }
        return any;
    }
    case Statement::Op::insert: {
        // An insert needs a name that is new in its class and takes no conditions.
        if (!s.where.empty() || !s.instance) return false;
        if (std::any_of(instances.begin(), instances.end(), [&](const Instance& i) { return i.name == *s.instance; }))
            return false;
        instances.push_back({*s.instance, s.values});
        return true;
    }
    case Statement::Op::remove: {
        size_t before = instances.size();
        instances.erase(std::remove_if(instances.begin(), instances.end(),
                                       [&](const Instance& i) { return selected(i, s.instance, s.where); }),
                        instances.end());
        // Removing nothing counts as a failure, like an update without a match.
        return instances.size() < before;
    }
    }
    return false;
}

bool FakeModel::remove_value(const std::string& cls, const std::optional<std::string>& instance,
                             const std::string& prop) {
    ++requests;
    if (refused.count(cls + "." + prop)) return false;
    bool any = false;
    for (Instance& i : classes[cls]) {
        if (instance && i.name != *instance) continue;
        // drop erases properties and never instances, so this loop over the same list stays valid.
        // A matching instance counts as success even if it did not have the property.
        drop(cls, i.name, prop);
        any = true;
    }
    if (any) writes.push_back("remove " + cls + " " + instance.value_or("-") + " " + prop);
    return any;
}

bool FakeModel::write(const std::vector<Statement>& statements) {
    ++requests;
    // The request for a save is used up here, before anything can fail, so a refused write does
    // not pass it on to the next one.
    const bool saves = std::exchange(save_next_, false);
    // Set ahead of the loop so that the early return already carries the right reason.
    last_failure_ = Failure::refused;
    Classes copy = classes;
    for (const Statement& s : statements) {
        // If the second of two statements fails, the first is lost with the copy: classes, the log
        // and writes_made_ stay as they were.
        if (!apply(copy, s)) return false;
    }
    classes = std::move(copy);
    ++writes_made_;
    for (const Statement& s : statements) writes.push_back(describe(s));
    // The increment yields at least 1, so it counts the save without changing the outcome of the
    // condition.
    if (saves && !(save_now() && ++saves_with_writes)) {
        // As the daemon: the writes stand, the answer is a failure.
        last_failure_ = Failure::stood;
        return false;
    }
    last_failure_ = Failure::none;
    took_save_ = saves;
    return true;
}

bool FakeModel::save() {
    ++requests;
    return save_now() && ++saves_alone;
}

// Shared by write and save, which each keep their own count. A failing save leaves the log and the
// previously saved classes untouched; a successful one replaces the saved classes whole.
bool FakeModel::save_now() {
    if (save_fails) return false;
    writes.push_back("save");
    saved_classes = classes;
    return true;
}

}  // namespace mibtable
