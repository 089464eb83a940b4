#include "platform/baseprov/baseprov.h"

#include <crypt.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace baseprov {

namespace {

// crypt of a phrase with a setting (salt or stored hash); empty on failure.
std::string hash(const char* phrase, const char* setting) {
    crypt_data data{};
    const char* h = crypt_rn(phrase, setting, &data, sizeof data);
    // Failures come back as NULL (or, from other crypt implementations, as
    // a text starting with '*').
    return (h && *h != '*') ? std::string(h) : std::string();
}

}  // namespace

int write_password(pavo_instance_t* system, const char* /*property*/, const char* value) {
    char* salt = crypt_gensalt_ra("$6$", 0, nullptr, 0);
    if (!salt) return 1;
    std::string stored = hash(value, salt);
    std::free(salt);
    if (stored.empty()) return 1;
    // The factory default's hash tells whether this is the factory password.
    const char* factory_hash = nullptr;
    if (pavo_instances_t* factory = pavo_config_get_factory_default()) {
        if (pavo_instance_t* s = pavo_instances_get_singleton(factory, "system"))
            factory_hash = pavo_instance_get_value(s, "encrypted-password");
    }
    bool factory_password = factory_hash && *factory_hash && hash(value, factory_hash) == factory_hash;
    pavo_instance_set_value(system, "encrypted-password", stored.c_str());
    pavo_instance_set_value(system, "password-initialized", factory_password ? "0" : "1");
    return 0;
}

}  // namespace baseprov
