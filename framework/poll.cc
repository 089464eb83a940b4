#include "framework/poll.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/data_service.h"
#include "framework/kxcgi.h"
#include "framework/kxhdf.h"
#include "framework/name_table.h"
#include "framework/neo.h"
#include "framework/qerl_statement.h"
#include "framework/secrets.h"

namespace {

std::string js_escaped(const char* value) {
    char* escaped = nullptr;
    NEOERR* neo = kx_js_escape(value, &escaped);
    if (neo) {
        nerr_ignore(&neo);
        return {};
    }
    std::string out = escaped;
    std::free(escaped);
    return out;
}

std::string js_string(const char* value) { return "'" + js_escaped(value) + "'"; }

bool identifier(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool ok = std::isalpha(c) || c == '_' || c == '$' || (i > 0 && std::isdigit(c));
        if (!ok) return false;
    }
    return true;
}

// The member expression for a JavaScript name: dotted when it is an
// identifier, else bracketed with the name as an escaped string, so no
// name can break out of the statement.
std::string member(const std::string& prefix, const std::string& js_name) {
    if (prefix.empty()) return identifier(js_name) ? js_name : "this[" + js_string(js_name.c_str()) + "]";
    if (identifier(js_name)) return prefix + "." + js_name;
    return prefix + "[" + js_string(js_name.c_str()) + "]";
}

std::string guard(const std::string& object) {
    return "if( typeof(" + object + ") == 'undefined' ) { " + object + " = new Object(); }\n";
}

// The JavaScript names of a poll path's components: an instance reads as
// its place in the instance list ("radio[wlan0]" gives radio_s, wlan0), a
// condition is left out.
std::vector<std::string> path_names(const std::string& path) {
    std::vector<char> copy(path.begin(), path.end());
    copy.push_back('\0');
    data_to_hdf_name(copy.data());
    std::vector<std::string> names;
    for (const std::string& c : kx::path_components(copy.data())) {
        size_t open = c.find('[');
        size_t paren = c.find('(');
        std::string name = c.substr(0, std::min(open, paren));
        if (open != std::string::npos && (paren == std::string::npos || open < paren)) {
            size_t close = c.find(']', open);
            names.push_back(_js_name(name + "_s"));
            names.push_back(_js_name(c.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1)));
        } else {
            names.push_back(_js_name(name));
        }
    }
    return names;
}

// How many siblings from first on carry each name.
kx::NameTable<int> name_counts(HDF* first) {
    kx::NameTable<int> counts;
    for (HDF* node = first; node; node = hdf_obj_next(node)) {
        if (const char* name = hdf_obj_name(node)) ++*counts.emplace(name, 0).first;
    }
    return counts;
}

// Whether a name is secret, asked once per name: a long result repeats
// its few names many times.
bool secret(const char* name) {
    static kx::NameTable<bool> known;
    if (bool* found = known.find(name)) return *found;
    return *known.emplace(name, kx::is_secret_name(name)).first;
}

void write_nodes(const std::string& prefix, HDF* first, bool secret_below, std::string* answer);

// One node's statements under the JavaScript place target (the node's own
// member expression, or an element of its group's array).
void write_node(const std::string& prefix, const std::string& target, HDF* node, HDF* previous, bool masked,
                bool fresh, std::string* answer) {
    const char* name = hdf_obj_name(node);
    if (HDF* child = kxhdf_raw_child(node)) {
        *answer += fresh ? target + " = new Object();\n" : guard(target);
        write_nodes(target, child, masked, answer);
        return;
    }
    const char* value = kxhdf_raw_value(node);
    if (!value) return;
    std::string rhs;
    HDF* instance = kxhdf_is_link(node) && previous ? kxhdf_raw_child(previous) : nullptr;
    if (instance && hdf_obj_name(instance)) {
        const char* instance_name = hdf_obj_name(instance);
        rhs = member(member(prefix, _js_name(std::string(name) + "_s")), _js_name(instance_name));
        // The first instance of a group is the first element of its array.
        for (HDF* other = hdf_obj_next(instance); other; other = hdf_obj_next(other)) {
            if (hdf_obj_name(other) && std::strcmp(hdf_obj_name(other), instance_name) == 0) {
                rhs += "[0]";
                break;
            }
        }
    } else {
        rhs = js_string(masked ? kx_secret_mask : value);
    }
    *answer += target + " = " + rhs + ";\n";
}

// Siblings that share a name (the members of a group, repeated values) are
// answered as one array of all of them, in order, made anew; a name alone
// is answered as itself.
void write_nodes(const std::string& prefix, HDF* first, bool secret_below, std::string* answer) {
    kx::NameTable<int> counts = name_counts(first);
    kx::NameTable<int> next_index;
    HDF* previous = nullptr;
    for (HDF* node = first; node; previous = node, node = hdf_obj_next(node)) {
        const char* name = hdf_obj_name(node);
        bool masked = secret_below || (name && secret(name));
        if (!name) {
            if (HDF* child = kxhdf_raw_child(node)) write_nodes(prefix, child, masked, answer);
            continue;
        }
        std::string object = member(prefix, _js_name(name));
        if (*counts.find(name) < 2) {
            write_node(prefix, object, node, previous, masked, false, answer);
            continue;
        }
        int index = (*next_index.emplace(name, 0).first)++;
        if (index == 0) *answer += object + " = new Array();\n";
        write_node(prefix, object + "[" + std::to_string(index) + "]", node, previous, masked, true, answer);
    }
}

// A condition on a secret property answers whether a guessed secret is
// right, so a poll may not carry one.
kx_err* refuse_secret_conditions(const char* path) {
    for (const std::string& component : kx::path_components(path)) {
        size_t open = component.find('(');
        size_t close = component.rfind(')');
        if (open == std::string::npos) continue;
        std::string condition = component.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                                       : close - open - 1);
        std::string xml;
        if (kx_err* err = _where_to_xml(condition, &xml)) return KX_RERAISE(err, "poll", "poll condition refused");
        const std::string tag = "<property>";
        for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
            size_t start = at + tag.size();
            std::string name = xml.substr(start, xml.find('<', start) - start);
            if (kx::is_secret_name(name)) {
                return KX_RAISE("poll", "poll refused: a condition on the secret property %s", name.c_str());
            }
        }
    }
    return nullptr;
}

}  // namespace

// A name that reads as a 32-bit decimal integer cannot follow a dot.
std::string _js_name(const std::string& name) {
    const char* s = name.c_str();
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    if (*s == '\0') return "$" + name;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (*end == '\0' && end != s && errno == 0 && v >= INT_MIN && v <= INT_MAX) return "$" + name;
    return name;
}

void _js_write_hdf(const std::string& prefix, HDF* first, std::string* answer) {
    write_nodes(prefix, first, false, answer);
}

kx_err* handle_js_request(controller_request* request, const char* path) {
    if (kx_err* err = refuse_secret_conditions(path)) return err;
    HDF* result = nullptr;
    if (kx_err* err = data_service(path, &result)) {
        if (result) hdf_destroy(&result);
        return err;
    }
    kx::HdfPtr owned(result);
    std::vector<std::string> names = path_names(path);
    if (names.empty()) return KX_RAISE("poll", "empty poll path");
    std::string answer;
    std::string prefix = "document";
    for (size_t i = 0; i < names.size(); ++i) {
        answer += guard(member(prefix, names[i]));
        if (i + 1 < names.size()) prefix = member(prefix, names[i]);
    }
    if (result && kxhdf_raw_child(result)) {
        _js_write_hdf(prefix, kxhdf_raw_child(result), &answer);
    } else {
        answer += member(prefix, names.back()) + " = null;";
    }
    return kx::output_as(request->cgi, "text/javascript", answer.c_str());
}
