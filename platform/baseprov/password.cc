#include "platform/baseprov/baseprov.h"

#include <crypt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "device/device.h"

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

// Writes text to path (mode 0600) as a whole, in a directory made when
// missing.
bool write_atomically(const std::string& path, const std::string& text) {
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    return device::replace_file(path, text, 0600, true) == 0;
}

// After every commit: the web server's password file holds the user
// "admin" with the stored hash (the factory default's until the first
// change). A changed file is announced to the web server, which keeps the
// passwords it has checked: the old one must stop opening pages at once.
void web_password_commit(pavo_commit_info_t* info, void*) {
    static std::string written;
    pavo_instance_t* system = pavo_instances_get_singleton(pavo_commit_info_get_after(info), "system");
    const char* hash = system ? pavo_instance_get_value(system, "encrypted-password") : nullptr;
    // Without a hash nobody can log in: the file holds no user.
    std::string text = hash && *hash ? std::string(kWebUser) + ":" + hash + "\n" : std::string();
    const std::string path = device::path(kWebPasswordFile);
    if (text == written && access(path.c_str(), F_OK) == 0) return;
    if (write_atomically(path, text)) {
        written = text;
        device::reload_web_server();
    } else {
        pavo_debug_eprintf("baseprov: cannot write %s\n", path.c_str());
    }
}

}  // namespace

// The rule of the web pages: not empty, and none of blank, double quote,
// dollar, less-than, greater-than, single quote, ampersand and asterisk.
int password_allowed(const char* value) {
    return value && *value && !std::strpbrk(value, " \"$<>'&*");
}

int setup_web_password() {
    pavo_provider_t* provider = pavo_provider_new("web-password");
    return !provider || pavo_provider_set_commit_fn(provider, web_password_commit, nullptr) != 0 ||
           pavo_providers_add(provider) != 0;
}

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
