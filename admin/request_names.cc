/*
 * Tests whether text has an accepted form: a MAC address, a host name or IPv4 address, a plain
 * file name, or a name for the model. The name checks build on one another: one decides, the next
 * turns a refusal into a kx_err, and the last applies that down an HDF tree.
 */
#include "admin/request_names.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>
#include <string>

#include "admin/ap.h"
#include "framework/qerl_statement.h"

namespace admin {

namespace {
constexpr const char* kUnit = "src/admin_common";

bool host_label(const std::string& label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    return true;
}
}  // namespace

bool mac_address_ok(const std::string& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Indexes 2, 5, 8, 11 and 14 must hold colons, the other twelve hex digits of either case.
        bool ok = i % 3 == 2 ? text[i] == ':' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!ok) return false;
    }
    return true;
}

bool host_or_address_ok(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1) return true;
    if (text.empty() || text.size() > 253) return false;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        // An empty label fails, which refuses leading, doubled and trailing dots: "ap." leaves
        // start at 3, the text's end, and the last label is "".
        if (!host_label(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start))) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

bool tftp_file_ok(const std::string& file) {
    // As '/' is refused below, barring a leading '.' also rules out "..".
    if (file.empty() || file.size() > 128 || file.front() == '-' || file.front() == '.') return false;
    for (char c : file) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

bool request_name_ok(const char* name) {
    if (!name) return false;
    if (kx_model_name_ok(name)) return true;
    // Reads R1, R2 and so on up to the first without a value, so a gap hides later radios.
    for (int i = 1;; ++i) {
        const char* radio = ap_get_value(("R" + std::to_string(i)).c_str());
        if (!radio) return false;
        if (std::strcmp(radio, name) == 0) return kx_path_instance_ok(name) != 0;
    }
}

kx_err* check_request_name(const char* name, const char* function) {
    if (request_name_ok(name)) return nullptr;
    return kx_err_raise(function, kUnit, __LINE__, "%s, illegal name in request: %s", function, name ? name : "(null)");
}

kx_err* check_subtree_names(HDF* node, const char* function) {
    // The node's own name is not checked; a null node passes.
    for (HDF* c = node ? hdf_obj_child(node) : nullptr; c; c = hdf_obj_next(c)) {
        if (kx_err* err = check_request_name(hdf_obj_name(c), function)) return err;
        if (kx_err* err = check_subtree_names(c, function)) return err;
    }
    return nullptr;
}

}  // namespace admin
