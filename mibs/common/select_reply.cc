#include "mibs/common/select_reply.h"

#include <array>
#include <iterator>
#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace mibtable {
namespace {

using Rows = std::vector<std::vector<ModelRow>>;

// Each object goes to the selectors that name it.
void place(ModelRow row, std::string_view cls, const std::vector<Selector>& selectors, Rows* out) {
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
// The scanner of the daemon's shape. Every method answers false for what it
// does not know, and the answer then goes to libxml2.

class Scanner {
public:
    explicit Scanner(std::string_view text) : in_(text) {}

    // The answer's rows; false: not of the daemon's shape.
    bool read(const std::vector<Selector>& selectors, std::optional<Rows>* out);

private:
    struct Tag {
        std::string_view name;
        std::optional<std::string> name_attribute;
        bool empty = false;  // <x/>
    };

    bool at_end() const { return at_ >= in_.size(); }
    char peek() const { return in_[at_]; }
    bool starts(std::string_view s) const { return in_.substr(at_, s.size()) == s; }
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skip_blanks() {
        while (!at_end() && blank(peek())) ++at_;
    }

    bool element_name(std::string_view* name);
    bool start_tag(Tag* tag);
    bool end_tag(std::string_view name);
    bool text(std::string* out, char stop);
    bool reference(std::string* out);
    bool character(std::string* out);
    bool text_element(const Tag& tag, std::string* out);
    bool object(const Tag& tag, const std::vector<Selector>& selectors, Rows* out);

    std::string_view in_;
    size_t at_ = 0;
};

// What a byte may be in a name: 1 its first byte (a letter or '_'), 2 a
// later one (also a digit, '-' or '.').
constexpr std::array<unsigned char, 256> name_bytes = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool first = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        t[c] = first ? 3 : (c >= '0' && c <= '9') || c == '-' || c == '.' ? 2 : 0;
    }
    return t;
}();

bool Scanner::element_name(std::string_view* name) {
    const size_t start = at_;
    if (at_end() || !(name_bytes[static_cast<unsigned char>(peek())] & 1)) return false;
    while (++at_ < in_.size() && name_bytes[static_cast<unsigned char>(in_[at_])]) {
    }
    *name = in_.substr(start, at_ - start);
    return true;
}

// "<name attr='v' ...>" or "<name .../>"; only the "name" attribute is kept.
bool Scanner::start_tag(Tag* tag) {
    if (!starts("<")) return false;
    ++at_;
    if (!element_name(&tag->name)) return false;
    std::string_view seen[4];
    size_t attributes = 0;
    for (;;) {
        const size_t before = at_;
        skip_blanks();
        if (starts("/>")) {
            at_ += 2;
            tag->empty = true;
            return true;
        }
        if (starts(">")) {
            ++at_;
            return true;
        }
        std::string_view attribute;
        if (at_ == before || !element_name(&attribute)) return false;
        if (attributes == std::size(seen)) return false;
        for (size_t i = 0; i < attributes; ++i) {
            if (seen[i] == attribute) return false;
        }
        seen[attributes++] = attribute;
        skip_blanks();
        if (!starts("=")) return false;
        ++at_;
        skip_blanks();
        if (at_end() || (peek() != '"' && peek() != '\'')) return false;
        const char quote = in_[at_++];
        std::string value;
        if (!text(&value, quote)) return false;
        ++at_;  // the closing quote
        if (attribute == "name") tag->name_attribute = std::move(value);
    }
}

bool Scanner::end_tag(std::string_view name) {
    if (!starts("</") || in_.substr(at_ + 2, name.size()) != name) return false;
    at_ += 2 + name.size();
    if (!starts(">")) return false;
    ++at_;
    return true;
}

// Characters up to `stop` ('<' in content, the quote in an attribute),
// references decoded. Line ends and tabs in an attribute, a carriage
// return anywhere and "]]>" in content are left to libxml2, which
// normalises or refuses them.
bool Scanner::text(std::string* out, char stop) {
    for (;;) {
        // A run of printable ASCII goes over as it stands.
        const size_t run = at_;
        while (at_ < in_.size()) {
            const auto c = static_cast<unsigned char>(in_[at_]);
            if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == ']' || c == static_cast<unsigned char>(stop))
                break;
            ++at_;
        }
        out->append(in_.data() + run, at_ - run);
        if (at_end()) return false;
        const char c = peek();
        if (c == stop) return true;
        if (c == '&') {
            if (!reference(out)) return false;
        } else if (c == '<' || c == '\r' || (stop != '<' && (c == '\t' || c == '\n'))) {
            return false;
        } else if (c == ']') {
            if (starts("]]>")) return false;
            *out += c;
            ++at_;
        } else if (!character(out)) {
            return false;
        }
    }
}

// Whether a code point is a character XML carries.
bool xml_char(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void append_utf8(std::string* out, unsigned long c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character as it stands: strict UTF-8 of a character XML carries.
bool Scanner::character(std::string* out) {
    const auto first = static_cast<unsigned char>(peek());
    if (first < 0x80) {
        if (first < 0x20 && first != '\t' && first != '\n') return false;
        *out += static_cast<char>(first);
        ++at_;
        return true;
    }
    const int more = first >= 0xC2 && first <= 0xDF ? 1 : first >= 0xE0 && first <= 0xEF ? 2
                                                      : first >= 0xF0 && first <= 0xF4 ? 3
                                                                                       : -1;
    if (more < 0 || at_ + static_cast<size_t>(more) >= in_.size()) return false;
    unsigned long c = first & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
        const auto b = static_cast<unsigned char>(in_[at_ + i]);
        if ((b & 0xC0) != 0x80) return false;
        c = c << 6 | (b & 0x3F);
    }
    if ((more == 2 && c < 0x800) || (more == 3 && c < 0x10000) || !xml_char(c)) return false;
    out->append(in_.substr(at_, static_cast<size_t>(more) + 1));
    at_ += static_cast<size_t>(more) + 1;
    return true;
}

// &lt; &gt; &amp; &quot; &apos; and character references.
bool Scanner::reference(std::string* out) {
    static const std::pair<std::string_view, char> named[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, c] : named) {
        if (starts(entity)) {
            *out += c;
            at_ += entity.size();
            return true;
        }
    }
    if (!starts("&#")) return false;
    size_t i = at_ + 2;
    const bool hex = i < in_.size() && in_[i] == 'x';
    if (hex) ++i;
    unsigned long c = 0;
    const size_t digits = i;
    for (; i < in_.size() && i - digits < 8; ++i) {
        const char d = in_[i];
        int v = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                             : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                           : -1;
        if (v < 0) break;
        c = c * (hex ? 16 : 10) + static_cast<unsigned long>(v);
    }
    if (i == digits || i >= in_.size() || in_[i] != ';' || !xml_char(c)) return false;
    append_utf8(out, c);
    at_ = i + 1;
    return true;
}

// <x>text</x> or <x/>: its text.
bool Scanner::text_element(const Tag& tag, std::string* out) {
    if (tag.empty) return true;
    return text(out, '<') && end_tag(tag.name);
}

// <class name="instance"><property>text</property>...</class>
bool Scanner::object(const Tag& tag, const std::vector<Selector>& selectors, Rows* out) {
    ModelRow row;
    row.nodes.reserve(8);
    row.nodes.push_back(ModelNode{"name", tag.name_attribute});
    if (!tag.empty) {
        while (!starts("</")) {
            Tag property;
            std::string value;
            if (!start_tag(&property) || !text_element(property, &value)) return false;
            row.nodes.push_back(ModelNode{std::string(property.name), std::move(value)});
        }
        if (!end_tag(tag.name)) return false;
    }
    place(std::move(row), tag.name, selectors, out);
    return true;
}

bool Scanner::read(const std::vector<Selector>& selectors, std::optional<Rows>* out) {
    skip_blanks();
    Tag root;
    if (!start_tag(&root) || root.empty) return false;
    std::optional<std::string> rc;
    bool dataset = false;
    Rows rows(selectors.size());
    while (!starts("</")) {
        Tag child;
        if (!start_tag(&child)) return false;
        if (child.name == "dataset") {
            if (dataset) return false;
            dataset = true;
            if (child.empty) continue;
            while (!starts("</")) {
                Tag object_tag;
                if (!start_tag(&object_tag) || !object(object_tag, selectors, &rows)) return false;
            }
            if (!end_tag(child.name)) return false;
        } else if (child.name == "rc") {
            if (rc) return false;
            rc.emplace();
            if (!text_element(child, &*rc)) return false;
        } else if (child.name == "counter" || child.name == "error") {
            std::string ignored;
            if (!text_element(child, &ignored)) return false;
        } else {
            return false;
        }
    }
    if (!end_tag(root.name)) return false;
    skip_blanks();
    if (!at_end()) return false;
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
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            out += reinterpret_cast<const char*>(c->content);
    }
    return out;
}

const xmlNode* child_named(const xmlNode* parent, const char* name) {
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) return c;
    }
    return nullptr;
}

}  // namespace

std::optional<Rows> select_rows_by_libxml2(std::string_view reply, const std::vector<Selector>& selectors) {
    if (reply.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    std::unique_ptr<xmlDoc, XmlDocFree> result(xmlReadMemory(reply.data(), static_cast<int>(reply.size()), nullptr,
                                                             nullptr,
                                                             XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                                                 XML_PARSE_NOWARNING));
    const xmlNode* root = result ? xmlDocGetRootElement(result.get()) : nullptr;
    const xmlNode* rc = child_named(root, "rc");
    if (!rc || text_of(rc) != "0") return std::nullopt;
    Rows out(selectors.size());
    const xmlNode* dataset = child_named(root, "dataset");
    for (const xmlNode* object = dataset ? dataset->children : nullptr; object; object = object->next) {
        if (object->type != XML_ELEMENT_NODE) continue;
        ModelRow row;
        ModelNode name{"name", std::nullopt};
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
    if (Scanner(reply).read(selectors, &rows)) return rows;
    return select_rows_by_libxml2(reply, selectors);
}

}  // namespace mibtable
