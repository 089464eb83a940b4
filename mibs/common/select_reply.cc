/*
 * Turns the daemon's reply to a select into one list of rows per selector. select_rows() first
 * walks the result reader's tree; at the first shape that walk does not accept, it drops what it
 * gathered and the whole reply is parsed again by libxml2. Both paths build a row as a name node
 * followed by the property nodes in document order, and place() hands it to the matching
 * selectors. A reply whose rc is not 0 gives no value at all, which callers can tell from
 * selectors that matched nothing.
 */
#include "mibs/common/select_reply.h"

#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "framework/result_reader.h"

namespace mibtable {
namespace {

using Rows = std::vector<std::vector<ModelRow>>;

// Each object goes to the selectors that name it.
void place(ModelRow row, std::string_view cls, const std::vector<Selector>& selectors, Rows* out) {
    // The latest match not yet served; selectors.size() means none. Each further match gives the
    // one before it a copy, so the final one can take the row by move: with matches at 0 and 2,
    // selector 0 gets a copy and selector 2 the original. An object that no selector names is
    // dropped.
    size_t last = selectors.size();
    for (size_t i = 0; i < selectors.size(); ++i) {
        const Selector& s = selectors[i];
        if (s.class_name == cls && (!s.instance || s.instance == row.name())) {
            if (last < selectors.size()) (*out)[last].push_back(row);
            last = i;
        }
    }
    if (last < selectors.size()) (*out)[last].push_back(std::move(row));
}

// ---------------------------------------------------------------------------
// The daemon's plain form, through the result reader. It declines what it
// does not read as libxml2 would; this reading declines, in turn, what
// libxml2's reading below takes differently: text beside elements (which
// it drops as blanks), an element inside a property, a repeated rc or
// dataset. Whatever either declines goes to libxml2.

// The texts of an element that holds no element.
bool leaf_text(const kx::ResultNode* element, std::string* out) {
    // A child with an empty name is text. Several pieces are joined, and on false the output may
    // already hold some of them, so callers discard it.
    for (const kx::ResultNode* c = element->children; c; c = c->next) {
        if (!c->name.empty()) return false;
        out->append(c->text);
    }
    return true;
}

bool only_elements(const kx::ResultNode* element) {
    for (const kx::ResultNode* c = element->children; c; c = c->next) {
        if (c->name.empty()) return false;
    }
    return true;
}

// <class name="instance"><property>text</property>...</class>
bool read_object(const kx::ResultNode* object, const std::vector<Selector>& selectors, Rows* out) {
    if (!only_elements(object)) return false;
    ModelRow row;
    row.nodes.reserve(8);
    ModelNode name{"name", std::nullopt};
    // A missing name attribute leaves the value unset, which keeps it apart from an empty name.
    for (const kx::ResultAttribute* a = object->attributes; a; a = a->next) {
        if (a->name == "name") {
            name.value.emplace(a->value);
            break;
        }
    }
    row.nodes.push_back(std::move(name));
    for (const kx::ResultNode* p = object->children; p; p = p->next) {
        std::string value;
        if (!leaf_text(p, &value)) return false;
        row.nodes.push_back(ModelNode{std::string(p->name), std::move(value)});
    }
    place(std::move(row), object->name, selectors, out);
    return true;
}

// The answer's rows; false: not of the plain form.
bool read_plain(std::string_view reply, const std::vector<Selector>& selectors, std::optional<Rows>* out) {
    kx::ResultReader reader;
    if (!reader.read(reply)) return false;
    const kx::ResultNode* root = reader.root();
    if (!only_elements(root)) return false;
    std::optional<std::string> rc;
    bool dataset = false;
    // Rows gather in a local, so a refusal at a later object leaves the caller's output untouched
    // and libxml2 starts afresh.
    Rows rows(selectors.size());
    for (const kx::ResultNode* child = root->children; child; child = child->next) {
        if (child->name == "dataset") {
            // libxml2's path reads the first dataset alone, while going on here would add the rows
            // of a second one.
            if (dataset || !only_elements(child)) return false;
            dataset = true;
            for (const kx::ResultNode* object = child->children; object; object = object->next) {
                if (!read_object(object, selectors, &rows)) return false;
            }
        } else if (child->name == "rc") {
            if (rc) return false;
            // Set before its text is read, so even an empty rc element counts as seen and a second
            // one is noticed.
            rc.emplace();
            if (!leaf_text(child, &*rc)) return false;
        } else if (child->name == "counter" || child->name == "error") {
            // The text is not used; the call only makes sure that no element is nested in it.
            std::string ignored;
            if (!leaf_text(child, &ignored)) return false;
        } else {
            return false;
        }
    }
    // An absent rc compares unequal to "0" and so counts as a failure too. With rc 5 the result is
    // empty but the return is still true: the reply was understood, and a second parse would find
    // the same.
    if (rc == "0") *out = std::move(rows);
    else out->reset();
    return true;
}

// ---------------------------------------------------------------------------
// libxml2, for every other answer.

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string text_of(const xmlNode* element) {
    std::string out;
    for (const xmlNode* c = element->children; c; c = c->next) {
        // Only direct text and CDATA children count; text inside a nested element is left out.
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            out += reinterpret_cast<const char*>(c->content);
    }
    return out;
}

const xmlNode* child_named(const xmlNode* parent, const char* name) {
    // A null parent is accepted, so a reply that did not parse simply has no rc.
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) return c;
    }
    return nullptr;
}

}  // namespace

std::optional<Rows> select_rows_by_libxml2(std::string_view reply, const std::vector<Selector>& selectors) {
    // xmlReadMemory takes its length as an int, so a larger reply is refused before the cast could
    // change its size.
    if (reply.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    // Whitespace between elements is dropped, nothing is fetched from the network, and a malformed
    // reply gives a null document without printing messages. The pointer frees the tree on every
    // return, so rows hold copies of its strings.
    std::unique_ptr<xmlDoc, XmlDocFree> result(xmlReadMemory(reply.data(), static_cast<int>(reply.size()), nullptr,
                                                             nullptr,
                                                             XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                                                 XML_PARSE_NOWARNING));
    const xmlNode* root = result ? xmlDocGetRootElement(result.get()) : nullptr;
    const xmlNode* rc = child_named(root, "rc");
    if (!rc || text_of(rc) != "0") return std::nullopt;
    Rows out(selectors.size());
    const xmlNode* dataset = child_named(root, "dataset");
    // With rc 0 and no dataset the loop does not run, and each selector gets an empty list.
    for (const xmlNode* object = dataset ? dataset->children : nullptr; object; object = object->next) {
        if (object->type != XML_ELEMENT_NODE) continue;
        ModelRow row;
        ModelNode name{"name", std::nullopt};
        // xmlGetProp returns an allocated copy, or null without the attribute; the copy must go
        // back through xmlFree.
        if (xmlChar* n = xmlGetProp(object, reinterpret_cast<const xmlChar*>("name"))) {
            name.value = reinterpret_cast<const char*>(n);
            xmlFree(n);
        }
        row.nodes.push_back(std::move(name));
        for (const xmlNode* p = object->children; p; p = p->next) {
            if (p->type == XML_ELEMENT_NODE)
                row.nodes.push_back(ModelNode{reinterpret_cast<const char*>(p->name), text_of(p)});
        }
        place(std::move(row), reinterpret_cast<const char*>(object->name), selectors, &out);
    }
    return out;
}

std::optional<Rows> select_rows(std::string_view reply, const std::vector<Selector>& selectors) {
    std::optional<Rows> rows;
    // Only false leads to libxml2; true with empty rows is a final answer.
    if (read_plain(reply, selectors, &rows)) return rows;
    return select_rows_by_libxml2(reply, selectors);
}

}  // namespace mibtable
