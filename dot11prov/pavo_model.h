// The daemon's configurations seen through model.h.
#pragma once

#include <pavo.h>

#include "dot11prov/model.h"

namespace dot11 {

// A view of a configuration set that it does not own: nothing here frees the set. Objects made by
// it keep a pointer to this model, so it must outlive them.
class PavoModel : public Model {
public:
    explicit PavoModel(pavo_instances_t* set) : set_(set) {}
    pavo_instances_t* set() const { return set_; }

    Object get(const char* class_name, const char* name) const override;
    Object singleton(const char* class_name) const override;
    std::vector<Object> all(const char* class_name) const override;
    std::vector<Object> group(const char* class_name, const char* group) const override;
    const char* value_of(void* handle, const char* property) const override;
    const char* name_of(void* handle) const override;
    bool in_use(void* handle) const override;

    // An object of this model for a daemon instance.
    Object wrap(pavo_instance_t* instance) const { return Object(this, instance); }
    // The reverse of wrap(). The cast is unchecked, so the Object must come from a PavoModel; a
    // PlainModel handle points to a different type.
    static pavo_instance_t* instance(Object object) { return static_cast<pavo_instance_t*>(object.handle()); }

private:
    std::vector<Object> collect(pavo_iterator_t* iterator) const;
    pavo_instances_t* set_;
};

}  // namespace dot11
