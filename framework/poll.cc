#include "framework/poll.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/data_service.h"
#include "framework/kxcgi.h"
#include "framework/neo.h"
#include "framework/secrets.h"

namespace {

std::string js_string(const char* value) {
    char* escaped = nullptr;
    NEOERR* neo = kx_js_escape(value, &escaped);
    if (neo) {
        nerr_ignore(&neo);
        return "''";
    }
    std::string out = std::string("'") + escaped + "'";
    std::free(escaped);
    return out;
}

std::string guard(const std::string& object) {
    return "if( typeof(" + object + ") == 'undefined' ) { " + object + " = new Object(); }\n";
}

std::string member(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "." + name;
}

}  // namespace

// A name that reads as a 32-bit decimal integer cannot follow a dot.
std::string _js_name(const std::string& name) {
    const char* s = name.c_str();
    while (*s == ' ') ++s;
    if (*s == '\0') return "$" + name;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (*end == '\0' && end != s && errno == 0 && v >= INT_MIN && v <= INT_MAX) return "$" + name;
    return name;
}

void _js_write_hdf(const std::string& prefix, HDF* first, std::string* answer) {
    for (HDF* node = first; node; node = hdf_obj_next(node)) {
        const char* name = hdf_obj_name(node);
        if (hdf_obj_child(node)) {
            if (name) {
                std::string j = _js_name(name);
                *answer += guard(member(prefix, j));
                _js_write_hdf(member(prefix, j), hdf_obj_child(node), answer);
            } else {
                _js_write_hdf(prefix, hdf_obj_child(node), answer);
            }
        } else if (name && hdf_obj_value(node)) {
            const char* value = kx::is_secret_name(name) ? kx_secret_mask : hdf_obj_value(node);
            *answer += member(prefix, _js_name(name)) + " = " + js_string(value) + ";\n";
        }
    }
}

// Until bracketed and conditional poll paths have a JavaScript form of
// their own, a poll path is a plain dotted path; nothing else is placed
// into the script.
bool plain_poll_path(const char* path) {
    if (!path || !*path) return false;
    for (const char* p = path; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

kx_err* handle_js_request(controller_request* request, const char* path) {
    if (!plain_poll_path(path)) return KX_RAISE("poll", "poll path %s is not a plain data path", path ? path : "(null)");
    HDF* result = nullptr;
    if (kx_err* err = data_service(path, &result)) {
        if (result) hdf_destroy(&result);
        return err;
    }
    kx::HdfPtr owned(result);
    std::vector<char> copy(path, path + std::strlen(path) + 1);
    data_to_hdf_name(copy.data());
    std::vector<std::string> parts = kx::path_components(copy.data());
    std::string answer;
    std::string prefix;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string j = _js_name(parts[i]);
        if (i == 0) {
            answer += guard("document." + j);
            prefix = "document." + j;
        } else {
            answer += guard(prefix + "." + j);
            if (i + 1 < parts.size()) prefix += "." + j;
        }
    }
    if (result && hdf_obj_child(result)) {
        _js_write_hdf(prefix, hdf_obj_child(result), &answer);
    } else {
        answer += prefix + "." + _js_name(parts.back()) + " = null;";
    }
    return kxcgi_output(request->cgi, answer.c_str());
}
