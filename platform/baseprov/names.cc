/*
 * Works out default names for two kinds of instance from their own properties and the
 * configuration around them: a VLAN interface from its id, a bridge port from the role of the
 * interface it refers to. Both functions return null when no name can be derived. A name found is
 * kept in a string static to the function, so the pointer holds only until the next call that
 * stores another name there.
 */
#include "platform/baseprov/baseprov.h"

#include <cstring>
#include <string>

namespace baseprov {

namespace {

std::string value_of(pavo_instance_t* instance, const char* property) {
    const char* v = pavo_instance_get_value(instance, property);
    return v ? v : "";
}

// One to four decimal digits; an empty id or a fifth digit fails, so neither "vlan" nor
// "vlan12345" is built.
bool digits(const std::string& s) {
    if (s.empty() || s.size() > 4) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

const char* interface_default_name(pavo_instances_t* /*configuration*/, pavo_instance_t* instance) {
    static std::string name;
    std::string id = value_of(instance, "vlan-id");
    if (value_of(instance, "type") != "vlan" || !digits(id)) return nullptr;
    name = "vlan" + id;
    return name.c_str();
}

// The bridge whose role is the role of the port's interface; a virtual
// wireless network "vwn<n>" without such a bridge goes to "brvwn<n>".
const char* bridge_port_default_name(pavo_instances_t* configuration, pavo_instance_t* instance) {
    static std::string name;
    std::string interface = value_of(instance, "interface");
    pavo_instance_t* port_interface = pavo_instances_get(configuration, "interface", interface.c_str());
    if (!port_interface) return nullptr;
    std::string role = value_of(port_interface, "role");
    if (role.empty()) return nullptr;
    pavo_iterator_t* it = pavo_instances_new_class_iterator(configuration, "interface");
    const char* found = nullptr;
    while (pavo_instances_iterator_has_next(it)) {
        pavo_instance_t* candidate = pavo_instances_iterator_next(it);
        if (value_of(candidate, "type") == "bridge" && value_of(candidate, "role") == role) {
            name = pavo_instance_get_name(candidate);
            found = name.c_str();
            break;
        }
    }
    pavo_instances_delete_iterator(it);
    // Role "vwn3" gives "brvwn3"; a bare "vwn" leaves an empty rest, which digits() turns down.
    if (!found && role.rfind("vwn", 0) == 0 && digits(role.substr(3))) {
        name = "br" + role;
        found = name.c_str();
    }
    return found;
}

}  // namespace baseprov
