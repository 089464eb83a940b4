// The section writers and the security policy codes with C linkage, as the
// unit's other programs call them: over a stdio file and the daemon's
// configurations. A section that would be refused writes nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dot11prov/hostapd_conf.h"
#include "dot11prov/pavo_model.h"

namespace {

void put(FILE* file, const dot11::ConfText& text) {
    if (file && !text.refused()) std::fwrite(text.str().data(), 1, text.str().size(), file);
}

}  // namespace

extern "C" {

int get_sec_policy(const char* security) { return dot11::sec_policy(security); }

const char* get_security(int policy) { return dot11::security_text(policy); }

void bss_write_conf(FILE* file, const char* radio, int max_bss, pavo_instances_t* configuration) {
    dot11::PavoModel model(configuration);
    dot11::ConfText text;
    dot11::bss_write_conf(text, radio ? radio : "", max_bss, model);
    put(file, text);
}

void service_set_write_conf(FILE* file, pavo_instance_t* bss, pavo_instances_t* configuration) {
    dot11::PavoModel model(configuration);
    dot11::ConfText text;
    dot11::service_set_write_conf(text, model.wrap(bss), model);
    put(file, text);
}

void wds_write_conf(FILE* file, const char* radio, pavo_instances_t* configuration) {
    dot11::PavoModel model(configuration);
    dot11::ConfText text;
    dot11::wds_write_conf(text, radio ? radio : "", model);
    put(file, text);
}

// "/tmp/mac_acl.<name>" in new memory the caller frees, or NULL.
char* mac_acl_get_filename(pavo_instances_t* configuration, const char* name) {
    if (!name) return nullptr;
    auto path = dot11::mac_acl_filename(dot11::PavoModel(configuration), name);
    return path ? strdup(path->c_str()) : nullptr;
}

}  // extern "C"
