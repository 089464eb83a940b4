// MAC access list files "/tmp/mac_acl.<name>": one member address a line.
#include "dot11prov/checks.h"
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

const char* const mac_acl_prefix = "/tmp/mac_acl.";

}  // namespace

std::optional<std::string> mac_acl_filename(const Model& model, const std::string& name) {
    if (!is_file_name(name) || model.group("mac-acl", name.c_str()).empty()) return std::nullopt;
    return mac_acl_prefix + name;
}

bool mac_acl_write_file(const Model& model, const char* group) {
    if (!group) {
        eprintf("Name of mac-acl must not be null.\n");
        return false;
    }
    if (!is_file_name(group)) {
        eprintf("%s: mac-acl name \"%s\" is not a file name.\n", "mac_acl_write_file", group);
        return false;
    }
    ConfText text;
    for (Object member : model.group("mac-acl", group)) {
        std::string mac = member.str("mac");
        if (has_control_character(mac)) {
            text.refuse("a member holds a control character");
            break;
        }
        text.text(mac + "\n");
    }
    std::string path = mac_acl_prefix + std::string(group);
    if (text.refused() || !write_device_file(path, text.str())) {
        eprintf("%s: Can't create \"%s\".\n", "mac_acl_write_file", path.c_str());
        return false;
    }
    return true;
}

}  // namespace dot11
