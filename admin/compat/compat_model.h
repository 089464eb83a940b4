// Reading the device model for the legacy settings form. The exported
// readers get_property and get_property_where read one value per call, for
// handler plug-ins. The form's own rows read through a snapshot instead:
// each class the page asks for is read whole, once, and every field of it
// is answered from that read, until the request writes.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// "device.<class>[<instance>].<property>" (no instance: the class-wide
// read). The value (caller frees), NULL without one, the error's text when
// the read fails.
char* get_property(const char* class_name, const char* instance, const char* property);
// As get_property, narrowed by "(<where field>=<where value>)".
char* get_property_where(const char* class_name, const char* instance, const char* property,
                         const char* where_field, const char* where_value);

#ifdef __cplusplus
}

#include <optional>
#include <string>
#include <vector>

namespace compat {

// One read of the model: a value (possibly empty), none, or the failure's text.
struct Read {
    enum State { kNone, kValue, kError } state = kNone;
    std::string text;

    bool none() const { return state == kNone; }
    bool error() const { return state == kError; }
    bool has_text() const { return state != kNone; }
    // The value, the error's text, or nothing.
    std::optional<std::string> shown() const {
        return has_text() ? std::optional<std::string>(text) : std::nullopt;
    }
};

struct Instance {
    std::string name;
    std::vector<std::pair<std::string, std::string>> properties;  // model names, in order

    const std::string* find(const std::string& property) const;
};

// A class as one read gave it: its instances in the model's order, or the
// read's error.
struct ClassData {
    bool failed = false;
    std::string error;
    std::vector<Instance> instances;
};

// The class, read once per request (again after the request wrote).
const ClassData& snapshot(const std::string& class_name);

// A property of a named instance (nullopt: the first instance that has it),
// of those instances whose where field equals the where value when given.
Read snapshot_read(const std::string& class_name, const std::optional<std::string>& instance,
                   const std::string& property, const char* where_field = nullptr,
                   const char* where_value = nullptr);

// Forgets every snapshot (a new request in the same process).
void forget_snapshots();
// Class reads sent to the model since the process started.
int snapshot_class_reads();

}  // namespace compat
#endif
