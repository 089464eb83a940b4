#include "framework/poll.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/controller.h"
#include "framework/name_table.h"
#include "framework/data_service.h"
#include "framework/kxcgi.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/qerl_statement.h"
#include "framework/secrets.h"

namespace {

// Appends value as a JavaScript string literal in single quotes.
void append_js_string(std::string* out, const char* value) {
    *out += '\'';
    kx::append_js_escaped(out, value);
    *out += '\'';
}

bool identifier(std::string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool ok = std::isalpha(c) || c == '_' || c == '$' || (i > 0 && std::isdigit(c));
        if (!ok) return false;
    }
    return true;
}

// Appends the member expression for a JavaScript name under prefix: dotted
// when it is an identifier, else bracketed with the name as an escaped
// string, so no name can break out of the statement.
void append_member(std::string* out, std::string_view prefix, const std::string& js_name) {
    if (prefix.empty()) {
        if (identifier(js_name)) {
            *out += js_name;
            return;
        }
        *out += "this";
    } else {
        *out += prefix;
        if (identifier(js_name)) {
            *out += '.';
            *out += js_name;
            return;
        }
    }
    *out += '[';
    append_js_string(out, js_name.c_str());
    *out += ']';
}

std::string member(std::string_view prefix, const std::string& js_name) {
    std::string out;
    append_member(&out, prefix, js_name);
    return out;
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

// What a name gives in the answer, worked out once per process: its
// JavaScript name, the member text that follows a prefix (".mac" or
// "['...']"), and whether its value is secret.
struct NameFacts {
    std::string js_name;
    std::string suffix;
    bool secret = false;
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

const NameFacts& facts_of(std::string_view name) {
    using Known = std::unordered_map<std::string, NameFacts, NameHash, std::equal_to<>>;
    static Known known;
    // The names of a list repeat from member to member: the last few found
    // are tried first.
    static std::array<const Known::value_type*, 4> recent{};
    static size_t next_recent = 0;
    for (const Known::value_type* r : recent) {
        if (r && r->first == name) return r->second;
    }
    auto it = known.find(name);
    if (it == known.end()) {
        std::string key(name);
        NameFacts facts;
        facts.js_name = _js_name(key);
        std::string probe = "x";
        append_member(&probe, "x", facts.js_name);
        facts.suffix = probe.substr(2);
        facts.secret = kx::is_secret_name(key.c_str());
        it = known.emplace(std::move(key), std::move(facts)).first;
    }
    recent[next_recent++ % recent.size()] = &*it;
    return it->second;
}

// Per name of a sibling list: how many siblings carry it, the next array
// index to give, and its facts. The names are the nodes' own, which outlive
// the table; most lists hold a few names, kept without allocating.
struct SiblingName {
    int count = 0;
    int next_index = 0;
    const NameFacts* facts = nullptr;
};

class SiblingNames {
public:
    // Counts the names of the list that starts at first.
    void reset(HDF* first) {
        first_used_ = 0;
        more_.clear();
        last_name_ = nullptr;
        last_ = nullptr;
        for (HDF* node = first; node; node = hdf_obj_next(node)) {
            if (const char* name = hdf_obj_name(node)) ++(*this)[name].count;
        }
    }
    // The members of a group follow one another: the name of the last
    // lookup is tried first.
    SiblingName& operator[](const char* name) {
        if (last_ && std::strcmp(last_name_, name) == 0) return *last_;
        last_name_ = name;
        last_ = &find_or_add(name);
        return *last_;
    }

private:
    // The first few names are compared in place; the names past them (a
    // list of many names) are looked up in a table.
    SiblingName& find_or_add(const char* name) {
        for (size_t i = 0; i < first_used_; ++i) {
            if (std::strcmp(first_[i].first, name) == 0) return first_[i].second;
        }
        if (first_used_ == first_.size()) {
            if (SiblingName* found = more_.find(name)) return *found;
        }
        SiblingName fresh{0, 0, &facts_of(name)};
        if (first_used_ < first_.size()) {
            first_[first_used_] = {name, fresh};
            return first_[first_used_++].second;
        }
        return *more_.emplace(name, fresh).first;
    }

    std::array<std::pair<const char*, SiblingName>, 8> first_{};
    size_t first_used_ = 0;
    kx::NameTable<SiblingName, std::string_view> more_;
    const char* last_name_ = nullptr;
    SiblingName* last_ = nullptr;
};

// The answer as it is written: with stream set, each filled piece goes out
// at once instead of the whole answer being held.
struct JsAnswer {
    std::string text;
    bool stream = false;
    kx_err* err = nullptr;
    void piece_done() {
        if (!stream || err || text.size() < (64u << 10)) return;
        err = kx::output_more(text);
        text.clear();
    }
};

void write_nodes(std::string_view prefix, HDF* first, bool secret_below, JsAnswer& out);

// One node's statements under the JavaScript place target (the node's own
// member expression, or an element of its group's array).
void write_node(std::string_view prefix, const std::string& target, HDF* node, HDF* previous, bool masked,
                bool fresh, JsAnswer& out) {
    std::string* answer = &out.text;
    const char* name = hdf_obj_name(node);
    if (HDF* child = kxhdf_raw_child(node)) {
        if (fresh) {
            *answer += target;
            *answer += " = new Object();\n";
        } else {
            *answer += guard(target);
        }
        write_nodes(target, child, masked, out);
        return;
    }
    // A leaf without a value is a property the model holds empty.
    const char* value = kxhdf_raw_value(node);
    if (!value) value = "";
    *answer += target;
    *answer += " = ";
    HDF* instance = kxhdf_is_link(node) && previous ? kxhdf_raw_child(previous) : nullptr;
    if (instance && hdf_obj_name(instance)) {
        const char* instance_name = hdf_obj_name(instance);
        append_member(answer, member(prefix, _js_name(std::string(name) + "_s")), _js_name(instance_name));
        // The first instance of a group is the first element of its array.
        for (HDF* other = hdf_obj_next(instance); other; other = hdf_obj_next(other)) {
            if (hdf_obj_name(other) && std::strcmp(hdf_obj_name(other), instance_name) == 0) {
                *answer += "[0]";
                break;
            }
        }
    } else {
        append_js_string(answer, masked ? kx_secret_mask : value);
    }
    *answer += ";\n";
}

// Siblings that share a name (the members of a group, repeated values) are
// answered as one array of all of them, in order, made anew; a name alone
// is answered as itself.
void write_nodes(std::string_view prefix, HDF* first, bool secret_below, JsAnswer& out) {
    std::string* answer = &out.text;
    HDF* previous = nullptr;
    // The member expressions and sibling names of one level are kept for
    // the next list at that level: a long result would otherwise make them
    // anew for every member.
    struct Level {
        std::string object;
        SiblingNames names;
    };
    static std::deque<Level> levels;
    static size_t depth = 0;
    if (depth == levels.size()) levels.emplace_back();
    Level& level = levels[depth++];
    struct Leave {
        ~Leave() { --depth; }
    } leave;
    std::string& object = level.object;
    SiblingNames& names = level.names;
    names.reset(first);
    for (HDF* node = first; node; previous = node, node = hdf_obj_next(node)) {
        const char* name = hdf_obj_name(node);
        if (!name) {
            if (HDF* child = kxhdf_raw_child(node)) write_nodes(prefix, child, secret_below, out);
            continue;
        }
        SiblingName& sibling = names[name];
        bool masked = secret_below || sibling.facts->secret;
        object.clear();
        if (prefix.empty()) {
            append_member(&object, prefix, sibling.facts->js_name);
        } else {
            object += prefix;
            object += sibling.facts->suffix;
        }
        if (sibling.count < 2) {
            write_node(prefix, object, node, previous, masked, false, out);
            out.piece_done();
            continue;
        }
        int index = sibling.next_index++;
        if (index == 0) {
            *answer += object;
            *answer += " = new Array();\n";
        }
        char digits[16];
        object += '[';
        object.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
        object += ']';
        write_node(prefix, object, node, previous, masked, true, out);
        out.piece_done();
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
    JsAnswer out;
    out.text = std::move(*answer);
    write_nodes(prefix, first, false, out);
    *answer = std::move(out.text);
}

kx_err* handle_js_request(controller_request* request, const char* path) {
    if (kx_err* err = refuse_secret_conditions(path)) return err;
    HDF* result = nullptr;
    if (kx_err* err = data_service(path, &result)) {
        if (result) hdf_destroy(&result);
        return err;
    }
    // A process that ends with the request leaves the result to the exit.
    kx::HdfPtr owned(kx::process_ends_with_request() ? nullptr : result);
    std::vector<std::string> names = path_names(path);
    if (names.empty()) return KX_RAISE("poll", "empty poll path");
    JsAnswer answer;
    std::string prefix = "document";
    for (size_t i = 0; i < names.size(); ++i) {
        answer.text += guard(member(prefix, names[i]));
        if (i + 1 < names.size()) prefix = member(prefix, names[i]);
    }
    if (!result || !kxhdf_raw_child(result)) {
        answer.text += member(prefix, names.back()) + " = null;";
        return kx::output_as(request->cgi, "text/javascript", answer.text.c_str());
    }
    // A long result goes out piece by piece after the header.
    if (kx_err* err = kx::output_as(request->cgi, "text/javascript", "")) return err;
    answer.stream = true;
    write_nodes(prefix, kxhdf_raw_child(result), false, answer);
    if (answer.err) return answer.err;
    return kx::output_more(answer.text);
}
