#include "framework/xhdf.h"

#include <libxml/xpath.h>

#include <cstdlib>
#include <cstring>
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

namespace {

constexpr const char* kUnit = "xhdf";

// Without blanks and tabs at either end; none for a text of only those.
std::optional<std::string> _xhdf_trim(const char* text) {
    if (!text) return std::nullopt;
    std::string_view s(text);
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    size_t end = s.find_last_not_of(" \t");
    return std::string(s.substr(start, end - start + 1));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string clean_name(const char* text) {
    if (!text) return {};
    std::string_view s(text);
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(" \t");
    std::string name(s.substr(start, end - start + 1));
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] == '-') name[i] = '_';
    }
    return name;
}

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

bool counted(xmlNodePtr node) { return node->type == XML_ELEMENT_NODE && node->name && node->name[0]; }

const char* text_of(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void convert_list(const std::vector<xmlNodePtr>& nodes, HDF* parent);

// The text of an attribute: a single text child as it stands, else the
// joined children copied into *scratch. Null for an attribute without one.
const char* attribute_text(xmlAttrPtr a, std::string* scratch) {
    if (!a->children) return nullptr;
    if (!a->children->next && a->children->type == XML_TEXT_NODE) return text_of(a->children->content);
    xmlChar* value = xmlNodeListGetString(a->doc, a->children, 1);
    if (!value) return nullptr;
    scratch->assign(text_of(value));
    xmlFree(value);
    return scratch->c_str();
}

// Working storage of one level of conversion, kept for the next element
// at that level: converting a long result would otherwise allocate it
// anew for every instance.
struct Level {
    std::vector<xmlNodePtr> children;
    kx::NameTable<bool> seen;
    kx::NameTable<HDF*> first_child;
    std::string scratch;
};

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
    Level& operator*() { return *level_; }
    Level* operator->() { return level_; }

private:
    static std::deque<Level>& levels() {
        static std::deque<Level> all;
        return all;
    }
    static size_t& depth() {
        static size_t d = 0;
        return d;
    }
    Level* level_;
};

// An object element: its instance node with its children and attributes.
// The list of children handed down is the storage of the level converting
// the element, which it does not use otherwise.
void fill_instance(xmlNodePtr element, HDF* instance, Level& level) {
    std::vector<xmlNodePtr>& children = level.children;
    children.clear();
    for (xmlNodePtr c = element->children; c; c = c->next) children.push_back(c);
    convert_list(children, instance);
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        std::optional<std::string> trimmed = _xhdf_trim(attribute_text(a, &level.scratch));
        if (trimmed) kxhdf_append_child(instance, clean_name(text_of(a->name)).c_str(), trimmed->c_str());
    }
}

// The element's "name" attribute, as an instance name; none when it has
// none or only blanks.
std::optional<std::string> instance_name(xmlNodePtr element) {
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        if (!a->name || std::strcmp(text_of(a->name), "name") != 0) continue;
        std::string scratch;
        const char* value = attribute_text(a, &scratch);
        if (value && _xhdf_trim(value)) return clean_name(value);
        return std::nullopt;
    }
    return std::nullopt;
}

void convert_list(const std::vector<xmlNodePtr>& nodes, HDF* parent) {
    LevelScope level;
    int counter = 0;
    kx::NameTable<bool>& seen = level->seen;   // names of the elements converted so far
    // The first child of each name under parent, kept as children are
    // appended, so finding an earlier instance list costs no walk.
    kx::NameTable<HDF*>& first_child = level->first_child;
    for (HDF* c = kxhdf_raw_child(parent); c; c = hdf_obj_next(c)) {
        if (const char* n = hdf_obj_name(c)) first_child.emplace(n, c);
    }
    auto append = [&](const std::string& name, const char* value) {
        HDF* node = kxhdf_append_child(parent, name.c_str(), value);
        if (node) first_child.emplace(name, node);
        return node;
    };
    for (xmlNodePtr e : nodes) {
        if (!counted(e)) continue;
        std::string name = clean_name(text_of(e->name));
        bool earlier = !seen.emplace(name, true).second;
        if (!e->children) {
            append(name, nullptr);
            continue;
        }
        if (!e->children->next && e->children->type == XML_TEXT_NODE) {
            const char* content = text_of(e->children->content);
            if (content && *content && !is_blank(content[0]) && !is_blank(content[std::strlen(content) - 1])) {
                append(name, content);   // nothing to trim
                continue;
            }
            std::optional<std::string> text = _xhdf_trim(content);
            append(name, text ? text->c_str() : nullptr);
            continue;
        }
        std::string list_name = name + "_s";
        HDF* list = nullptr;
        if (earlier) {
            if (HDF** found = first_child.find(list_name)) list = *found;
        }
        std::optional<std::string> instance = instance_name(e);
        HDF* node = nullptr;
        if (!list) {
            if (!instance) {
                instance = "0";
                counter = 1;
            } else {
                counter = 0;
            }
            list = append(list_name, nullptr);
            node = kxhdf_append_child(list, instance->c_str(), nullptr);
            if (HDF* link = kxhdf_append_link(parent, name.c_str(), (list_name + "." + *instance).c_str())) {
                first_child.emplace(name, link);
            }
        } else {
            if (!instance) instance = std::to_string(counter++);
            node = kxhdf_append_child(list, instance->c_str(), nullptr);
        }
        if (node) fill_instance(e, node, *level);
    }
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
    if (nodes.empty()) return;
    kx::HdfPtr converted = kx::new_hdf();
    convert_list(nodes, converted.get());
    if (hdf_obj_child(converted.get())) *hdf = converted.release();
}

void xhdf_to_hdf(xmlNodePtr first, HDF* parent) {
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr n = first; n; n = n->next) nodes.push_back(n);
    if (parent) convert_list(nodes, parent);
}

}  // extern "C"
