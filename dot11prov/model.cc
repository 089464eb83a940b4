/*
 * Reads one instance by handing its opaque handle to the model it came from. The text helpers go
 * through get(), so an Object without a handle reads as absent, empty and not in use, and its null
 * model pointer is never followed.
 */
#include "dot11prov/model.h"

#include <cstring>

namespace dot11 {

const char* Object::get(const char* property) const {
    return handle_ ? model_->value_of(handle_, property) : nullptr;
}

std::string Object::str(const char* property) const {
    const char* v = get(property);
    return v ? v : "";
}

bool Object::filled(const char* property) const {
    const char* v = get(property);
    return v && *v;
}

bool Object::is(const char* property, std::string_view text) const {
    const char* v = get(property);
    return v && text == v;
}

const char* Object::name() const { return handle_ ? model_->name_of(handle_) : nullptr; }

std::string Object::name_str() const {
    const char* n = name();
    return n ? n : "";
}

bool Object::in_use() const { return handle_ && model_->in_use(handle_); }

}  // namespace dot11
