// The model store: classes with their properties, instances, and
// configurations (sets of instances). The C names of pavo.h are the types
// themselves; inside the daemon they go by the aliases below.
#pragma once

#include "pavo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pavo_plugin {
    std::string path;
    std::string version;
};

struct pavo_property {
    std::string name;
    bool writable = true;
    bool persistent = true;
    bool required_on_insert = false;
    bool secret = false;
    pavo_is_valid_fn validator = nullptr;
    pavo_write_fn write_fn = nullptr;
};

struct pavo_class {
    std::string name;
    int type = PAVO_CLASS_NAMED;
    bool persistent = true;
    std::string superclass_name;
    const pavo_plugin* owner = nullptr;
    pavo_default_name_fn default_name = nullptr;
    bool registered = false;

    std::vector<pavo_property*> own;                             // in order of adding
    std::vector<std::pair<std::string, std::string>> aliases;    // alias -> property

    // Resolved by pavo::Registry: the superclass, the effective properties
    // (the superclass's, then the own ones) and the lookup by name or alias.
    const pavo_class* superclass = nullptr;
    std::vector<const pavo_property*> props;
    // Looked up by a string_view without a copy of the name.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> index;

    int find(std::string_view property) const;
    const pavo_property* property(std::string_view name) const;
    // This class or one of its superclasses is `other`.
    bool is_a(const pavo_class* other) const;
};

struct pavo_instance {
    const pavo_class* cls = nullptr;
    std::optional<std::string> name;
    std::vector<std::optional<std::string>> values;  // by the class's property index
    std::uint64_t id = 0;                              // the same in copies of a configuration
    std::uint64_t seq = 0;                             // insertion order in its configuration
    bool live = false;                                 // in use in a configuration

    const std::string* value(int index) const;
    const std::string* value(std::string_view property) const;
    void set(int index, std::optional<std::string> v);
    const char* name_or_null() const { return name ? name->c_str() : nullptr; }
};

// Elements of classes that no plug-in owns, kept from a loaded file.
struct AsideElement {
    std::string class_name;
    std::string xml;
};

// A configuration. A copy shares the instances of the original until it
// changes them (own()), so copying a large model for a write is cheap.
struct pavo_instances {
    pavo_instances() = default;
    pavo_instances(const pavo_instances& other);
    pavo_instances& operator=(const pavo_instances&) = delete;

    // Takes ownership; gives the instance a fresh id unless it has one.
    pavo_instance* add(std::unique_ptr<pavo_instance> instance);
    // The instance as this configuration's own, to be changed: a shared
    // instance is copied first (same id and place).
    pavo_instance* own(pavo_instance* instance);
    // When this configuration holds the instance, it takes a copy in its
    // place, so that the instance can change without this configuration
    // seeing it.
    void detach(const pavo_instance* instance);
    // Retires the instance: it stays readable (status 0) until collect().
    void remove(pavo_instance* instance);
    void remove_class(const pavo_class* cls);
    void collect();

    // Instances of the class and its subclasses, in insertion order.
    std::vector<pavo_instance*> list(const pavo_class* cls) const;
    // Instances of exactly that class.
    const std::vector<std::shared_ptr<pavo_instance>>* exact(const pavo_class* cls) const;
    pavo_instance* find(const pavo_class* cls, std::string_view name) const;
    std::vector<pavo_instance*> group(const pavo_class* cls, std::string_view group) const;
    pavo_instance* singleton(const pavo_class* cls) const;
    pavo_instance* by_id(std::uint64_t id) const;
    // Every instance, in insertion order.
    std::vector<pavo_instance*> all() const;
    // The instances by class, in no particular order of the classes.
    const std::unordered_map<const pavo_class*, std::vector<std::shared_ptr<pavo_instance>>>& by_class() const {
        return by_class_;
    }
    size_t size() const;

    std::vector<AsideElement> aside;

private:
    std::unordered_map<const pavo_class*, std::vector<std::shared_ptr<pavo_instance>>> by_class_;
    std::vector<std::shared_ptr<pavo_instance>> retired_;
    std::uint64_t next_seq_ = 1;
    // Built on the first lookup by id after a change of membership.
    mutable std::unordered_map<std::uint64_t, pavo_instance*> by_id_;
    mutable bool by_id_valid_ = false;
};

namespace pavo {

using Class = pavo_class;
using Property = pavo_property;
using Instance = pavo_instance;
using Config = pavo_instances;

std::uint64_t new_instance_id();
std::unique_ptr<Instance> make_instance(const Class* cls, std::optional<std::string> name);

// Owns the objects that plug-ins create through the host interface for the
// life of the daemon, registered or not, so that none is lost or freed
// under a plug-in's feet.
template <class T>
class Arena {
public:
    template <class... Args>
    T* make(Args&&... args) {
        items_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return items_.back().get();
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};

// Every registered class, by name, in registration order.
class Registry {
public:
    // Non-zero when the name is taken.
    int add(Class* cls);
    const Class* get(std::string_view name) const;
    const std::vector<Class*>& classes() const { return classes_; }
    // Recomputes the effective properties of every class (superclass first).
    void resolve_all();

private:
    std::vector<Class*> classes_;
    std::unordered_map<std::string, Class*> by_name_;
};

// A value that must never appear in logs or error texts.
bool is_secret(const Property& property);

}  // namespace pavo
