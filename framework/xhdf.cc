#include "framework/xhdf.h"

#include <libxml/xpath.h>

#include <cstdlib>
#include <cstring>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/kxhdf.h"
#include "framework/name_table.h"
#include "framework/neo.h"
#include "framework/qerl_eval.h"
#include "framework/result_reader.h"

namespace {

constexpr const char* kUnit = "xhdf";

// Without blanks and tabs at either end; none for a text of only those.
std::optional<std::string_view> trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t start = 0, end = s.size();
    while (start < end && blank(s[start])) ++start;
    if (start == end) return std::nullopt;
    while (blank(s[end - 1])) --end;
    return s.substr(start, end - start);
}

std::string clean_name(std::string_view text) {
    std::string name(trimmed(text).value_or(std::string_view()));
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] == '-') name[i] = '_';
    }
    return name;
}

// The clean names of the last few names met at one level: the elements of
// a long list share a handful of names.
class NameCache {
public:
    const std::string& clean(std::string_view raw) {
        for (Entry& e : entries_) {
            if (e.used && e.raw == raw) return e.clean;
        }
        Entry& e = entries_[next_++ % entries_.size()];
        e.used = true;
        e.raw.assign(raw);
        e.clean = clean_name(raw);
        return e.clean;
    }

private:
    struct Entry {
        bool used = false;
        std::string raw;
        std::string clean;
    };
    std::array<Entry, 4> entries_;
    size_t next_ = 0;
};

// An XPath string literal of any text.
std::string xpath_literal(const std::string& text) {
    if (text.find('\'') == std::string::npos) return "'" + text + "'";
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    std::string out = "concat(";
    size_t start = 0;
    while (true) {
        size_t quote = text.find('\'', start);
        out += "'" + text.substr(start, quote - start) + "'";
        if (quote == std::string::npos) break;
        out += ",\"'\",";
        start = quote + 1;
    }
    return out + ")";
}

// Replaces each "[...]" by a name predicate and each "(...)" by a string
// predicate, in one pass; an opening without its closing is closed at the
// end of the text.
kx_err* predicates(const std::string& text, const char* path, std::string* out) {
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c != '[' && c != '(') {
            *out += c;
            ++pos;
            continue;
        }
        char close = c == '[' ? ']' : ')';
        if (text.find_first_not_of(close, pos + 1) == std::string::npos) {
            return kx_err_raise("xhdf_translate_query", kUnit, __LINE__, "unmatched %c in %s\n", c, path);
        }
        size_t end = text.find(close, pos + 1);
        std::string inside = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        *out += std::string("[") + (c == '[' ? "@name=" : "") + xpath_literal(inside) + "]";
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return nullptr;
}

const char* text_of(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// What the conversion reads of a document, in libxml2's tree and in the
// result reader's nodes: the one engine below serves both.
struct DomNodes {
    using Node = xmlNodePtr;
    using Attribute = xmlAttrPtr;
    static bool element(Node n) { return n->type == XML_ELEMENT_NODE && n->name && n->name[0]; }
    static std::string_view name(Node n) { return text_of(n->name); }
    static Node first_child(Node n) { return n->children; }
    static Node next(Node n) { return n->next; }
    static bool text(Node n) { return n->type == XML_TEXT_NODE; }
    static std::string_view content(Node n) { return n->content ? text_of(n->content) : ""; }
    static Attribute first_attribute(Node n) { return n->properties; }
    static Attribute next(Attribute a) { return a->next; }
    static std::string_view name(Attribute a) { return a->name ? text_of(a->name) : ""; }
    // A single text child as it stands, else the joined children copied
    // into *scratch.
    static std::string_view value(Attribute a, std::string* scratch) {
        if (!a->children) return "";
        if (!a->children->next && a->children->type == XML_TEXT_NODE) return content(a->children);
        xmlChar* value = xmlNodeListGetString(a->doc, a->children, 1);
        if (!value) return "";
        scratch->assign(text_of(value));
        xmlFree(value);
        return *scratch;
    }
};

struct ReaderNodes {
    using Node = const kx::ResultNode*;
    using Attribute = const kx::ResultAttribute*;
    static bool element(Node n) { return !n->name.empty(); }
    static std::string_view name(Node n) { return n->name; }
    static Node first_child(Node n) { return n->children; }
    static Node next(Node n) { return n->next; }
    static bool text(Node n) { return n->name.empty(); }
    static std::string_view content(Node n) { return n->text; }
    static Attribute first_attribute(Node n) { return n->attributes; }
    static Attribute next(Attribute a) { return a->next; }
    static std::string_view name(Attribute a) { return a->name; }
    static std::string_view value(Attribute a, std::string*) { return a->value; }
};

// Working storage of one level of conversion, kept for the next element
// at that level: converting a long result would otherwise allocate it
// anew for every instance.
template <class Nodes>
struct Level {
    std::vector<typename Nodes::Node> children;
    kx::NameTable<bool> seen;
    kx::NameTable<HDF*> first_child;
    std::string scratch;
    NameCache names;
    NameCache attribute_names;
    NameCache instance_names;   // the members of a group share theirs
};

template <class Nodes>
class LevelScope {
public:
    LevelScope() {
        if (depth() == levels().size()) levels().emplace_back();
        level_ = &levels()[depth()++];
        level_->children.clear();
        level_->seen.clear();
        level_->first_child.clear();
    }
    ~LevelScope() { --depth(); }
    Level<Nodes>& operator*() { return *level_; }
    Level<Nodes>* operator->() { return level_; }

private:
    static std::deque<Level<Nodes>>& levels() {
        static std::deque<Level<Nodes>> all;
        return all;
    }
    static size_t& depth() {
        static size_t d = 0;
        return d;
    }
    Level<Nodes>* level_;
};

template <class Nodes>
void convert_list(const std::vector<typename Nodes::Node>& nodes, HDF* parent);

// An object element: its instance node with its children and attributes.
// The list of children handed down is the storage of the level converting
// the element, which it does not use otherwise.
template <class Nodes>
void fill_instance(typename Nodes::Node element, HDF* instance, Level<Nodes>& level) {
    auto& children = level.children;
    children.clear();
    for (auto c = Nodes::first_child(element); c; c = Nodes::next(c)) children.push_back(c);
    convert_list<Nodes>(children, instance);
    for (auto a = Nodes::first_attribute(element); a; a = Nodes::next(a)) {
        std::optional<std::string_view> value = trimmed(Nodes::value(a, &level.scratch));
        if (value) kx::append_child(instance, level.attribute_names.clean(Nodes::name(a)).c_str(), value);
    }
}

// The element's "name" attribute, as an instance name; none when it has
// none or only blanks.
template <class Nodes>
std::optional<std::string> instance_name(typename Nodes::Node element, Level<Nodes>& level) {
    for (auto a = Nodes::first_attribute(element); a; a = Nodes::next(a)) {
        if (Nodes::name(a) != "name") continue;
        std::string_view value = Nodes::value(a, &level.scratch);
        if (trimmed(value)) return level.instance_names.clean(value);
        return std::nullopt;
    }
    return std::nullopt;
}

template <class Nodes>
void convert_list(const std::vector<typename Nodes::Node>& nodes, HDF* parent) {
    LevelScope<Nodes> level;
    int counter = 0;
    kx::NameTable<bool>& seen = level->seen;   // names of the elements converted so far
    // The first child of each name under parent, kept as children are
    // appended, so finding an earlier instance list costs no walk.
    kx::NameTable<HDF*>& first_child = level->first_child;
    for (HDF* c = kxhdf_raw_child(parent); c; c = hdf_obj_next(c)) {
        if (const char* n = hdf_obj_name(c)) first_child.emplace(n, c);
    }
    auto append = [&](const std::string& name, std::optional<std::string_view> value) {
        HDF* node = kx::append_child(parent, name.c_str(), value);
        if (node) first_child.emplace(name, node);
        return node;
    };
    for (auto e : nodes) {
        if (!Nodes::element(e)) continue;
        const std::string& name = level->names.clean(Nodes::name(e));
        bool earlier = !seen.emplace(name, true).second;
        auto child = Nodes::first_child(e);
        if (!child) {
            append(name, std::nullopt);
            continue;
        }
        if (!Nodes::next(child) && Nodes::text(child)) {
            append(name, trimmed(Nodes::content(child)));
            continue;
        }
        std::string list_name = name + "_s";
        HDF* list = nullptr;
        if (earlier) {
            if (HDF** found = first_child.find(list_name)) list = *found;
        }
        std::optional<std::string> instance = instance_name<Nodes>(e, *level);
        HDF* node = nullptr;
        if (!list) {
            if (!instance) {
                instance = "0";
                counter = 1;
            } else {
                counter = 0;
            }
            list = append(list_name, std::nullopt);
            node = kxhdf_append_child(list, instance->c_str(), nullptr);
            if (HDF* link = kxhdf_append_link(parent, name.c_str(), (list_name + "." + *instance).c_str())) {
                first_child.emplace(name, link);
            }
        } else {
            if (!instance) instance = std::to_string(counter++);
            node = kxhdf_append_child(list, instance->c_str(), nullptr);
        }
        if (node) fill_instance<Nodes>(e, node, *level);
    }
}

// The selected elements into a new root; null when nothing converts.
template <class Nodes>
HDF* convert_selected(const std::vector<typename Nodes::Node>& nodes) {
    if (nodes.empty()) return nullptr;
    kx::HdfPtr converted = kx::new_hdf();
    convert_list<Nodes>(nodes, converted.get());
    return hdf_obj_child(converted.get()) ? converted.release() : nullptr;
}

}  // namespace

extern "C" {

kx_err* xhdf_translate_query(const char* path, char** xpath) {
    *xpath = nullptr;
    if (!path) return kx_err_raise("xhdf_translate_query", kUnit, __LINE__, "cannot translate null query path ");
    std::string text;
    std::string segment;
    auto flush = [&] {
        if (!segment.empty()) text += "/" + segment;
        segment.clear();
    };
    for (const char* p = path; *p; ++p) {
        if (*p == '.') flush();
        else segment += *p;
    }
    flush();
    if (text.empty()) text = "/";
    std::string out;
    if (kx_err* err = predicates(text, path, &out)) return err;
    *xpath = strdup(out.c_str());
    return nullptr;
}

void xhdf_execute_query(xmlDocPtr document, const char* xpath, HDF** hdf) {
    *hdf = nullptr;
    if (!document) return;
    std::vector<xmlNodePtr> nodes;
    kx::XPathObject result;
    if (!xpath || !*xpath) {
        if (xmlNodePtr root = xmlDocGetRootElement(document)) nodes.push_back(root);
    } else {
        result = kx::xpath_eval(document, xpath);
        if (!result || result->type != XPATH_NODESET || !result->nodesetval) return;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.push_back(result->nodesetval->nodeTab[i]);
    }
    *hdf = convert_selected<DomNodes>(nodes);
}

void xhdf_to_hdf(xmlNodePtr first, HDF* parent) {
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr n = first; n; n = n->next) nodes.push_back(n);
    if (parent) convert_list<DomNodes>(nodes, parent);
}

}  // extern "C"

namespace kx {

HDF* convert_result(const std::vector<const ResultNode*>& selected) { return convert_selected<ReaderNodes>(selected); }

}  // namespace kx
