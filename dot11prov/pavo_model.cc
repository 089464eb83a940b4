/*
 * Answers the Model interface from a daemon configuration set. Lookups and iterators give daemon
 * instances, which wrap() turns into Objects, and those Objects come back here with their handle
 * when a property, name or status is read. A null set behaves as an empty configuration.
 */
#include "dot11prov/pavo_model.h"

namespace dot11 {

Object PavoModel::get(const char* class_name, const char* name) const {
    if (!set_ || !name) return {};
    return wrap(pavo_instances_get(set_, class_name, name));
}

Object PavoModel::singleton(const char* class_name) const {
    if (!set_) return {};
    return wrap(pavo_instances_get_singleton(set_, class_name));
}

std::vector<Object> PavoModel::collect(pavo_iterator_t* iterator) const {
    std::vector<Object> out;
    if (!iterator) return out;
    while (pavo_instances_iterator_has_next(iterator)) out.push_back(wrap(pavo_instances_iterator_next(iterator)));
    // The iterator is used up and released here, so callers pass a fresh one and must not touch it
    // afterwards. The Objects hold pointers to the daemon's instances, not copies.
    pavo_instances_delete_iterator(iterator);
    return out;
}

std::vector<Object> PavoModel::all(const char* class_name) const {
    if (!set_) return {};
    return collect(pavo_instances_new_class_iterator(set_, class_name));
}

std::vector<Object> PavoModel::group(const char* class_name, const char* group) const {
    if (!set_ || !group) return {};
    return collect(pavo_instances_new_group_iterator(set_, class_name, group));
}

const char* PavoModel::value_of(void* handle, const char* property) const {
    return pavo_instance_get_value(static_cast<pavo_instance_t*>(handle), property);
}

const char* PavoModel::name_of(void* handle) const {
    return pavo_instance_get_name(static_cast<pavo_instance_t*>(handle));
}

bool PavoModel::in_use(void* handle) const {
    // Every non-zero status counts as in use.
    return pavo_instance_get_status(static_cast<pavo_instance_t*>(handle)) != 0;
}

}  // namespace dot11
