// The base plug-in of the device-model daemon: the classes that the
// device's other plug-ins own (system, host, interface, bridge-port, SNMP,
// services ...), declared from one table, with the few behaviours they
// carry (password hashing, names of unnamed inserts, status refresh).
#pragma once

#include <pavo.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace baseprov {

enum PropertyFlags : unsigned {
    kReadOnly = 1,   // not writable by clients
    kVolatile = 2,   // not stored in the startup configuration
    kSecret = 4,     // never in logs or error texts
};

struct PropertyRow {
    const char* name;
    unsigned flags = 0;
    pavo_is_valid_fn check = nullptr;
    pavo_write_fn write = nullptr;
};

struct ClassRow {
    const char* name;
    int type;
    bool persistent;
    std::vector<PropertyRow> properties;
    std::vector<std::pair<const char*, const char*>> aliases = {};
    pavo_default_name_fn default_name = nullptr;
};

const std::vector<ClassRow>& class_table();

// system.password: stores the crypt hash in encrypted-password, and whether
// the password differs from the factory default in password-initialized.
int write_password(pavo_instance_t* system, const char* property, const char* value);

// system.password: the rule for administrator passwords.
int password_allowed(const char* value);

// The web server's password file (user name, ":", the stored hash), under
// the device root; rewritten after a commit whenever the hash changed.
inline constexpr const char* kWebPasswordFile = "/etc/webadmin/htpasswd";
inline constexpr const char* kWebUser = "admin";
int setup_web_password();

// interface: a VLAN interface inserted without a name is "vlan<vlan-id>".
const char* interface_default_name(pavo_instances_t* configuration, pavo_instance_t* instance);
// bridge-port: a port inserted without a bridge joins the bridge of its
// interface's role.
const char* bridge_port_default_name(pavo_instances_t* configuration, pavo_instance_t* instance);

// Registers the refresh of interface addresses and counters, of the current
// management address and DNS servers, and of the log.
int setup_refresh();

// vap: a VAP's status changed in a commit reaches its BSS "<radio>bss<name>".
int setup_vap();

}  // namespace baseprov
