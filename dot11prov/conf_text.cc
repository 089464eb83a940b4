#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "device/device.h"
#include "dot11prov/checks.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

const std::set<std::string_view> secret_keys = {
    "wep_key0",       "wep_key1",       "wep_key2",           "wep_key3",
    "multi_wep_key0", "multi_wep_key1", "multi_wep_key2",     "multi_wep_key3",
    "wds_wep_key",    "wpa_psk_ascii",  "multi_wpa_psk_ascii", "wds_wpa_psk_ascii",
    "auth_server_shared_secret", "acct_server_shared_secret",
};

}  // namespace

void ConfText::line(std::string_view key, std::string_view value) {
    if (has_control_character(value)) {
        refuse("value of " + std::string(key) + " holds a control character");
        return;
    }
    text_.append(key).append("=").append(value).append("\n");
}

void ConfText::refuse(const std::string& reason) {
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

bool write_device_file(const std::string& device_path, const std::string& content, std::string* error) {
    std::string path = device::path(device_path);
    std::string temp = path + ".XXXXXX";
    auto fail = [error](int code) {
        if (error) *error = std::strerror(code);
        return false;
    };
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    bool ok = fchmod(fd, 0600) == 0;
    const char* data = content.data();
    size_t left = content.size();
    while (ok && left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            data += n;
            left -= static_cast<size_t>(n);
        }
    }
    int code = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (ok) return true;
    unlink(temp.c_str());
    return fail(code);
}

void write_wep_key(ConfText& out, const char* key, const char* value, bool ascii) {
    if (!value || !*value) return;
    if (ascii) {
        out.line(key, "\"" + std::string(value) + "\"");
    } else {
        out.line(key, value);
    }
}

}  // namespace dot11
