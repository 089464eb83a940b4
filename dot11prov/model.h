// The configuration the plug-in reads: instances of classes, each with text
// properties. The daemon's configurations are one implementation
// (pavo_model.h); plain in-memory data are the other (plain_model.h), for
// tests and benchmarks. Writers and marks read through this seam only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dot11 {

class Model;

// One instance of a configuration, or none (false).
class Object {
public:
    Object() = default;
    Object(const Model* model, void* handle) : model_(model), handle_(handle) {}

    explicit operator bool() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }

    // The value, or null when the property has none.
    const char* get(const char* property) const;
    // The value, empty when absent.
    std::string str(const char* property) const;
    // Present (possibly empty).
    bool has(const char* property) const { return get(property) != nullptr; }
    // Present and not empty.
    bool filled(const char* property) const;
    // Present and equal to the text.
    bool is(const char* property, std::string_view text) const;
    // The instance name (the group's name for a group member), or null.
    const char* name() const;
    std::string name_str() const;
    // The daemon's instance status: in use in its configuration.
    bool in_use() const;

    bool operator==(const Object& other) const { return handle_ == other.handle_; }

private:
    const Model* model_ = nullptr;
    void* handle_ = nullptr;
};

class Model {
public:
    virtual ~Model() = default;
    // Lookups and listings of a class reach the instances of its subclasses.
    virtual Object get(const char* class_name, const char* name) const = 0;
    virtual Object singleton(const char* class_name) const = 0;
    virtual std::vector<Object> all(const char* class_name) const = 0;
    virtual std::vector<Object> group(const char* class_name, const char* group) const = 0;

    virtual const char* value_of(void* handle, const char* property) const = 0;
    virtual const char* name_of(void* handle) const = 0;
    virtual bool in_use(void* handle) const = 0;
};

}  // namespace dot11
