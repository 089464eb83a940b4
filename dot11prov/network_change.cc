// Bridges and VLAN interfaces belong to another plug-in, but hostapd's files
// name them (the bridges that are up, tagged VLAN interfaces). When one of
// them, or a bridge's ports, change, every radio whose file would now read
// differently is rewritten and reloaded.
#include <fstream>
#include <sstream>

#include "device/device.h"
#include "dot11prov/hostapd_conf.h"
#include "dot11prov/plugin.h"

namespace dot11 {

namespace {

std::string current_file(const std::string& radio) {
    std::ifstream in(device::path(hostapd_conf_prefix + radio));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void rewrite_affected_radios(pavo_commit_info_t* info) {
    PavoModel after(pavo_commit_info_get_after(info));
    for (Object radio : after.all("radio")) {
        if (!radio_is_match(radio)) continue;
        ConfText text;
        if (radio_conf_text(after, radio, &text) && text.str() != current_file(radio.name_str())) {
            radio_change(PavoModel::instance(radio), nullptr, info);
        }
    }
}

void network_interface_change(pavo_instance_t* interface, pavo_instance_t*, pavo_commit_info_t* info) {
    const char* type = pavo_instance_get_value(interface, "type");
    if (type && (std::string_view(type) == "bridge" || std::string_view(type) == "vlan")) rewrite_affected_radios(info);
}

void network_interface_delete(pavo_instance_t* interface, pavo_commit_info_t* info) {
    network_interface_change(interface, nullptr, info);
}

void bridge_port_change(pavo_instances_t*, const char*, const char*, pavo_commit_info_t* info) {
    rewrite_affected_radios(info);
}

}  // namespace

bool setup_network_change_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    if (!committer) return false;
    int rc = pavo_committer_set_instance_change_fn(committer, "interface", network_interface_change, 0);
    rc |= pavo_committer_set_instance_delete_fn(committer, "interface", network_interface_delete);
    rc |= pavo_committer_set_group_change_fn(committer, "bridge-port", bridge_port_change);
    return rc == 0 && add_provider("network-change", pavo_committer_fn, committer, nullptr, nullptr);
}

}  // namespace dot11
