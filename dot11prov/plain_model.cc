#include "dot11prov/plain_model.h"

namespace dot11 {

PlainModel::PlainModel() {
    superclass_["service-set"] = "interface";
    superclass_["wds"] = "interface";
}

PlainModel::Instance& PlainModel::add(const std::string& class_name, const std::string& name,
                                      std::initializer_list<std::pair<const std::string, std::string>> values) {
    instances_.push_back(Instance{class_name, name, values, true});
    return instances_.back();
}

PlainModel::Instance* PlainModel::find(const std::string& class_name, const std::string& name) {
    for (Instance& i : instances_) {
        if (is_a(i.class_name, class_name) && i.name == name) return &i;
    }
    return nullptr;
}

void PlainModel::set_superclass(const std::string& class_name, const std::string& superclass) {
    superclass_[class_name] = superclass;
}

bool PlainModel::is_a(const std::string& class_name, const std::string& wanted) const {
    if (class_name == wanted) return true;
    auto it = superclass_.find(class_name);
    return it != superclass_.end() && it->second == wanted;
}

Object PlainModel::object(const Instance& instance) const {
    return Object(this, const_cast<Instance*>(&instance));
}

Object PlainModel::get(const char* class_name, const char* name) const {
    if (!name) return {};
    for (const Instance& i : instances_) {
        if (is_a(i.class_name, class_name) && i.name == name) return object(i);
    }
    return {};
}

Object PlainModel::singleton(const char* class_name) const {
    for (const Instance& i : instances_) {
        if (i.class_name == class_name) return object(i);
    }
    return {};
}

std::vector<Object> PlainModel::all(const char* class_name) const {
    std::vector<Object> out;
    for (const Instance& i : instances_) {
        if (is_a(i.class_name, class_name)) out.push_back(object(i));
    }
    return out;
}

std::vector<Object> PlainModel::group(const char* class_name, const char* group) const {
    std::vector<Object> out;
    for (const Instance& i : instances_) {
        if (i.class_name == class_name && group && i.name == group) out.push_back(object(i));
    }
    return out;
}

const char* PlainModel::value_of(void* handle, const char* property) const {
    const auto* instance = static_cast<const Instance*>(handle);
    auto it = instance->values.find(property);
    return it == instance->values.end() ? nullptr : it->second.c_str();
}

const char* PlainModel::name_of(void* handle) const {
    const auto* instance = static_cast<const Instance*>(handle);
    return instance->name.empty() ? nullptr : instance->name.c_str();
}

bool PlainModel::in_use(void* handle) const { return static_cast<const Instance*>(handle)->in_use; }

}  // namespace dot11
