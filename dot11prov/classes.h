// The 802.11 classes of the device model as tables of property descriptors:
// name, value form, and whether the property is written by clients, stored,
// and required when a member is inserted. One engine (plugin.cc) turns each
// table into a class of the daemon.
#pragma once

#include <cstddef>
#include <string_view>

#include "dot11prov/checks.h"

namespace dot11 {

enum PropertyFlags {
    kReadOnly = 1,     // filled by a refresher: not writable, not stored
    kInsertOnly = 2,   // given when the member is inserted: not writable, required on insert
    kNotStored = 4,    // writable, never stored: a request that acts when written
};

struct PropertySpec {
    const char* name;
    Check check;
    int flags = 0;
};

enum ClassType { kSingleton = 1, kRefreshedList = 2, kNamed = 3, kGrouped = 4 };

struct ClassSpec {
    const char* name;
    ClassType type;
    bool stored;
    const char* superclass;        // or null
    const char* clone_of;          // made as a clone of that class, or null
    const PropertySpec* properties;
    size_t count;
};

// Every class, in the order the plug-in registers them.
extern const ClassSpec* const class_specs[];
extern const size_t class_spec_count;

const ClassSpec* find_class_spec(std::string_view name);
const PropertySpec* find_property_spec(std::string_view class_name, std::string_view property);

}  // namespace dot11
