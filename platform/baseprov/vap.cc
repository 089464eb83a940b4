// vap: a virtual access point is carried by the BSS "<radio>bss<vap name>"
// ("wlan0bssvap1" for vap1 of wlan0). When a commit changes a VAP's status,
// its BSS takes the same status, and the providers after this one (the
// 802.11 plug-in's) see that BSS as changed. The start-up configuration is
// taken as it stands.
#include "platform/baseprov/baseprov.h"

#include <string>
#include <string_view>

namespace baseprov {

namespace {

bool same(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

void vap_change(pavo_instance_t* vap, pavo_instance_t*, pavo_commit_info_t* info) {
    // The start-up commit has an empty before-configuration.
    if (!pavo_instances_get_singleton(pavo_commit_info_get_before(info), "system")) return;
    pavo_changes_t* changes = pavo_commit_info_get_changes(info);
    if (!pavo_changes_contains_property(changes, vap, "status")) return;
    const char* name = pavo_instance_get_name(vap);
    const char* radio = pavo_instance_get_value(vap, "radio");
    const char* status = pavo_instance_get_value(vap, "status");
    if (!name || !radio || !status) return;
    // Only a BSS the unit has follows its VAP.
    const std::string bss_name = std::string(radio) + "bss" + name;
    pavo_instance_t* bss = pavo_instances_get(pavo_commit_info_get_after(info), "bss", bss_name.c_str());
    if (!bss || same(pavo_instance_get_value(bss, "status"), status)) return;
    pavo_instance_set_value(bss, "status", status);
    pavo_changes_instance_updated(changes, bss);
}

}  // namespace

int setup_vap() {
    pavo_committer_t* committer = pavo_committer_new();
    pavo_provider_t* provider = pavo_provider_new("vap");
    if (!committer || !provider) return 1;
    return pavo_committer_set_instance_change_fn(committer, "vap", vap_change, 0) |
           pavo_provider_set_commit_fn(provider, pavo_committer_fn, committer) | pavo_providers_add(provider);
}

}  // namespace baseprov
