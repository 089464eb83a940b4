/*
 * Keeps instances in memory and answers the Model interface from an index by class name. add()
 * stores an instance once and lists it under its own class and its superclass; listed() serves the
 * lookups from that index. Handles are pointers to the stored instances, so edits made through the
 * reference from add() show in later reads.
 */
#include "dot11prov/plain_model.h"

namespace dot11 {

PlainModel::PlainModel() {
    superclass_["service-set"] = "interface";
    superclass_["wds"] = "interface";
}

PlainModel::Instance& PlainModel::add(const std::string& class_name, const std::string& name,
                                      std::initializer_list<std::pair<const std::string, std::string>> values) {
    // A deque does not move its elements when it grows at the end, so the pointers kept in
    // by_class_ and in Objects stay valid. A vector would break them.
    instances_.push_back(Instance{class_name, name, values, true});
    Instance* added = &instances_.back();
    by_class_[class_name].push_back(added);
    // Goes up one level: an added "wds" is listed under "wds" and "interface". The index is not
    // updated when class_name is edited later.
    if (auto super = superclass_.find(class_name); super != superclass_.end()) by_class_[super->second].push_back(added);
    return *added;
}

const std::vector<PlainModel::Instance*>& PlainModel::listed(std::string_view class_name) const {
    // An unknown class needs an empty list that outlives the call, since a reference is returned.
    static const std::vector<Instance*> none;
    auto it = by_class_.find(class_name);
    return it == by_class_.end() ? none : it->second;
}

PlainModel::Instance* PlainModel::find(const std::string& class_name, const std::string& name) {
    // With duplicate names the instance added first is found.
    for (Instance* i : listed(class_name)) {
        if (i->name == name) return i;
    }
    return nullptr;
}

Object PlainModel::object(const Instance& instance) const {
    // Object carries a plain void pointer, hence the cast. The model's own readers turn it back
    // into a const Instance.
    return Object(this, const_cast<Instance*>(&instance));
}

Object PlainModel::get(const char* class_name, const char* name) const {
    if (!name) return {};
    for (const Instance* i : listed(class_name)) {
        if (i->name == name) return object(*i);
    }
    return {};
}

Object PlainModel::singleton(const char* class_name) const {
    for (const Instance* i : listed(class_name)) {
        // The list includes subclass instances, so the exact class is compared: asking for
        // "interface" passes over a "wds".
        if (i->class_name == class_name) return object(*i);
    }
    return {};
}

std::vector<Object> PlainModel::all(const char* class_name) const {
    std::vector<Object> out;
    for (const Instance* i : listed(class_name)) out.push_back(object(*i));
    return out;
}

std::vector<Object> PlainModel::group(const char* class_name, const char* group) const {
    std::vector<Object> out;
    if (!group) return out;
    for (const Instance* i : listed(class_name)) {
        // Members of a group are separate instances that share the class and the name, so several
        // can match. Subclass instances are left out.
        if (i->class_name == class_name && i->name == group) out.push_back(object(*i));
    }
    return out;
}

const char* PlainModel::value_of(void* handle, const char* property) const {
    const auto* instance = static_cast<const Instance*>(handle);
    auto it = instance->values.find(std::string_view(property));
    return it == instance->values.end() ? nullptr : it->second.c_str();
}

const char* PlainModel::name_of(void* handle) const {
    const auto* instance = static_cast<const Instance*>(handle);
    // Singletons are stored with an empty name, which is reported as null.
    return instance->name.empty() ? nullptr : instance->name.c_str();
}

bool PlainModel::in_use(void* handle) const { return static_cast<const Instance*>(handle)->in_use; }

}  // namespace dot11
