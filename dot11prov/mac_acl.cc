// MAC access list files "/tmp/mac_acl.<name>": one member address a line.
#include <cerrno>
#include <unistd.h>

#include "device/device.h"
#include "dot11prov/checks.h"
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

// The list name is appended straight to this prefix, so both functions below check it with
// is_file_name first.
const char* const mac_acl_prefix = "/tmp/mac_acl.";

}  // namespace

std::optional<std::string> mac_acl_filename(const Model& model, const std::string& name) {
    // A list without members gets no file name, in step with mac_acl_write_file, which removes the
    // file of such a list.
    if (!is_file_name(name) || model.group("mac-acl", name.c_str()).empty()) return std::nullopt;
    return mac_acl_prefix + name;
}

bool mac_acl_write_file(const Model& model, const char* group, bool* changed) {
    // Cleared before the checks, so the early failures report no change.
    if (changed) *changed = false;
    if (!group) {
        eprintf("Name of mac-acl must not be null.\n");
        return false;
    }
    if (!is_file_name(group)) {
        eprintf("%s: mac-acl name \"%s\" is not a file name.\n", "mac_acl_write_file", group);
        return false;
    }
    std::string path = mac_acl_prefix + std::string(group);
    std::vector<Object> members = model.group("mac-acl", group);
    // A list without members was deleted: its file goes with it.
    if (members.empty()) {
        // A file that was already absent counts as success with *changed left false. Other unlink
        // errors fail the write.
        if (unlink(device::path(path).c_str()) == 0) {
            if (changed) *changed = true;
        } else if (errno != ENOENT) {
            eprintf("%s: Can't remove \"%s\".\n", "mac_acl_write_file", path.c_str());
            return false;
        }
        return true;
    }
    ConfText text;
    for (Object member : members) {
        std::string mac = member.str("mac");
        // One member that could break the line format, for example with a newline, rejects the
        // whole list instead of being skipped.
        if (has_control_character(mac)) {
            text.refuse("a member holds a control character");
            break;
        }
        text.text(mac + "\n");
    }
    // The refusal is tested first, so a refused list never reaches write_device_file and the
    // existing file stays as it was.
    if (text.refused() || !write_device_file(path, text.str(), nullptr, changed)) {
        eprintf("%s: Can't create \"%s\".\n", "mac_acl_write_file", path.c_str());
        return false;
    }
    return true;
}

}  // namespace dot11
