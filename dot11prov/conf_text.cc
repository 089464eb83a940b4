/*
 * Builds the key=value text of a hostapd configuration, gives a copy of it with the secrets
 * hidden, and writes files on the device. Lines gather in text_; a refused line is left out while
 * later ones are still appended, so the refusal has to be looked at before the text is used.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "device/device.h"
#include "dot11prov/checks.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

// Matched by exact key: a new secret written through line() must be added here, or masked() shows
// it.
const std::set<std::string_view> secret_keys = {
    "wep_key0",       "wep_key1",       "wep_key2",           "wep_key3",
    "multi_wep_key0", "multi_wep_key1", "multi_wep_key2",     "multi_wep_key3",
    "wds_wep_key",    "wpa_psk_ascii",  "multi_wpa_psk_ascii", "wds_wpa_psk_ascii",
    "auth_server_shared_secret", "acct_server_shared_secret",
};

}  // namespace

void ConfText::line(std::string_view key, std::string_view value) {
    // A line feed would let a value start a setting of its own, as "office\nwpa=0" would. The
    // reason names the key only, so a secret value stays out of it.
    if (has_control_character(value)) {
        refuse("value of " + std::string(key) + " holds a control character");
        return;
    }
    text_.append(key).append("=").append(value).append("\n");
}

void ConfText::refuse(const std::string& reason) {
    // The first reason is kept, as later refusals may only follow from it.
    if (refused_) return;
    refused_ = true;
    reason_ = reason;
}

std::string ConfText::masked() const {
    std::string out;
    size_t start = 0;
    while (start < text_.size()) {
        size_t end = text_.find('\n', start);
        if (end == std::string::npos) end = text_.size();
        std::string_view line(text_.data() + start, end - start);
        size_t eq = line.find('=');
        // The key ends at the first "=", so a secret that itself contains "=" is hidden whole.
        if (eq != std::string_view::npos && secret_keys.count(line.substr(0, eq))) {
            out.append(line.substr(0, eq + 1)).append("********");
        } else {
            out.append(line);
        }
        if (end < text_.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

bool write_device_file(const std::string& device_path, const std::string& content, std::string* error, bool* changed) {
    const std::string path = device::path(device_path);
    // Mode 0600 because these files can hold keys. The code is an errno value, and *error is
    // touched only on failure.
    int code = device::update_file(path, content, 0600, false, changed);
    if (code != 0 && error) *error = std::strerror(code);
    return code == 0;
}

void write_wep_key(ConfText& out, const char* key, const char* value, bool ascii) {
    if (!value || !*value) return;
    // hostapd takes a quoted key as text and a bare one as hexadecimal digits.
    if (ascii) {
        out.line(key, "\"" + std::string(value) + "\"");
    } else {
        out.line(key, value);
    }
}

}  // namespace dot11
