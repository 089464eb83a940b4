/*
 * Builds QERL statements as XML text from dotted object paths, conditions and HDF trees.
 * _command_to_query joins the parts: serialise turns the tree into the inner elements,
 * _path_to_query wraps them in the path's elements and the command, and _where_to_xml adds a
 * translated condition. Element names are checked and values escaped before they enter the text,
 * and the first failure ends the build with a kx_err. The count of kept secrets is process-wide
 * and belongs to the statement being built, so builds may not overlap.
 */
#include "framework/qerl_statement.h"

#include "framework/secrets.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/data_service.h"
#include "framework/kxhdf.h"
#include "framework/secrets.h"

namespace {

constexpr const char* kUnit = "apconf_query";

// ---- names and values ------------------------------------------------------

const char* xml_entity(unsigned char c) {
    switch (c) {
        case '"': return "quot";
        case '&': return "amp";
        case '\'': return "apos";
        case '<': return "lt";
        case '>': return "gt";
        default: return nullptr;
    }
}

// The sign and first digit are checked by hand because strtol would also take text without digits,
// such as "", and leave end at its start. "12" and "-3" pass; "12a" and 3000000000 do not, the
// latter being beyond INT_MAX.
bool is_numeric_name(const char* name) {
    if (!name) return false;
    const char* s = name;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    if (*s == '+' || *s == '-') ++s;
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(name, &end, 10);
    return *end == '\0' && errno == 0 && v >= INT_MIN && v <= INT_MAX;
}

bool instance_ok(std::string_view name) {
    for (char c : name) {
        // strchr also finds the terminating zero of its own list, so a zero byte inside the name
        // is refused too. An empty name passes here; kx_path_instance_ok refuses it separately.
        if (std::strchr("[]()", c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// ---- object paths ----------------------------------------------------------

struct Segment {
    std::string name;
    // Unset when the segment has no brackets, but set and empty for "radio[]", which still gets a
    // name attribute.
    std::optional<std::string> instance;
    std::optional<std::string> condition;
};

// pos marks how far the segment has been accounted for. In "radio[wlan0](a=b)" the name ends at 5,
// the bracket closes at 11 and pos becomes 12, just where the parenthesis opens; that one closes
// at the end, so all is consumed. In "radio[wlan0]x" pos stays at 12 of 13 characters and the
// segment is malformed.
kx_err* parse_segment(const std::string& segment, const char* path, Segment* out) {
    size_t open = segment.find('[');
    size_t paren = segment.find('(');
    if (open != std::string::npos && segment.find(']', open) == std::string::npos) {
        return kx_err_raise("_path_to_query", kUnit, __LINE__, "[ not closed in %s of %s.", segment.c_str(), path);
    }
    // Searching from the end lets a condition hold parentheses of its own.
    size_t last = segment.rfind(')');
    if (paren != std::string::npos && (last == std::string::npos || last < paren)) {
        return kx_err_raise("_path_to_query", kUnit, __LINE__, "( not closed in %s of %s.", segment.c_str(), path);
    }
    // name, then [instance], then (condition), and nothing else.
    size_t pos = std::min(open, paren);
    // npos is the largest value, so min picks whichever bracket exists, and with neither the whole
    // segment is the name. A square bracket inside a condition lies after the parenthesis and is
    // therefore not taken for an instance.
    out->name = segment.substr(0, pos);
    if (pos != std::string::npos && pos == open) {
        size_t close = segment.find(']', open);
        out->instance = segment.substr(open + 1, close - open - 1);
        pos = close + 1;
    }
    if (paren != std::string::npos) {
        out->condition = segment.substr(paren + 1, last - paren - 1);
        if (pos == paren && last + 1 == segment.size()) pos = std::string::npos;
    }
    if (pos != std::string::npos && pos != segment.size()) {
        return kx_err_raise("_path_to_query", kUnit, __LINE__, "malformed segment %s of %s.", segment.c_str(), path);
    }
    // This also refuses an empty segment, since an empty name is not a model name.
    if (!kx_element_name_ok(out->name)) {
        return kx_err_raise("_path_to_query", kUnit, __LINE__, "%s in %s is not a model name.", out->name.c_str(), path);
    }
    if (out->instance && !instance_ok(*out->instance)) {
        return kx_err_raise("_path_to_query", kUnit, __LINE__, "malformed instance name in %s of %s.", segment.c_str(),
                            path);
    }
    return nullptr;
}

// ---- conditions ------------------------------------------------------------

struct Operator {
    // The blanks around the word operators are part of the token, so "and" within a longer word
    // such as "brand" does not split it.
    const char* token;
    // A plus sign separates nested elements, outermost first: "not+eq" is an eq inside a not.
    const char* tag;
    int group;   // 0 binds tighter than 1
};

constexpr Operator where_operators[] = {
    {"=", "eq", 0},
    {"!=", "not+eq", 0},
    {" and ", "and", 1},
    {" or ", "or", 1},
};

// Looks only at the start of text. No token is a prefix of another, so the order of the table does
// not matter.
const Operator* _where_operator(std::string_view text) {
    for (const Operator& op : where_operators) {
        if (text.substr(0, std::strlen(op.token)) == op.token) return &op;
    }
    return nullptr;
}

// An operator owns two operands, each of which may be an operator again.
struct where_node {
    std::string token;
    const Operator* op = nullptr;   // null for an operand
    // Read for operands only, where it chooses between a property and a value element; on an
    // operator it has no effect.
    bool is_property = false;
    std::unique_ptr<where_node> first;
    std::unique_ptr<where_node> second;
};

// Tokens of a condition: operators, and operands that end at a blank or
// where an operator starts.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // Each call moves forward by at least one character, so a loop over it ends. It may return an
    // empty token when blanks come before an operator or at the end: "mode = ap" gives "mode", "",
    // "=" and "ap". Only nullopt means that the text is used up.
    std::optional<std::string> next() {
        if (pos_ >= text_.size()) return std::nullopt;
        if (const Operator* op = _where_operator(text_.substr(pos_))) {
            pos_ += std::strlen(op->token);
            return std::string(op->token);
        }
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && !_where_operator(text_.substr(pos_))) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// 1 when the new operator binds tighter than the root's, -1 when looser or
// when the root is an operand, 0 for the same group.
int _where_precedence(const where_node& root, const where_node& node) {
    if (!root.op) return -1;
    if (node.op->group < root.op->group) return 1;
    if (node.op->group > root.op->group) return -1;
    return 0;
}

// The first empty operand place, depth first; an operand placed first is
// the property of its operator.
std::unique_ptr<where_node>* empty_place(where_node* node, bool* is_first) {
    // is_first is rewritten at each operator visited, so on success it describes the operator that
    // owns the returned place.
    if (!node || !node->op) return nullptr;
    *is_first = !node->first;
    if (!node->first) return &node->first;
    if (!node->second) return &node->second;
    if (auto* place = empty_place(node->first.get(), is_first)) return place;
    return empty_place(node->second.get(), is_first);
}

// False when an operand finds no place.
bool _where_node_insert(std::unique_ptr<where_node>* root, std::unique_ptr<where_node> node) {
    if (!*root) {
        *root = std::move(node);
        return true;
    }
    if (node->op) {
        // An equal or looser operator becomes the new root with the old tree as its first operand,
        // so operators of one group nest to the left: "a=1 or b=2 and c=3" is read as (a=1 or b=2)
        // and c=3.
        if (_where_precedence(**root, *node) <= 0) {
            (*root)->is_property = true;
            node->first = std::move(*root);
            *root = std::move(node);
        } else {
            // A tighter operator takes over the root's second operand. In "a=b and c=d", c first
            // lands as a value beside "a=b"; the second "=" then takes it as its property, and d
            // fills the place left open.
            if ((*root)->second) {
                (*root)->second->is_property = true;
                node->first = std::move((*root)->second);
            }
            (*root)->second = std::move(node);
        }
        return true;
    }
    bool is_first = false;
    std::unique_ptr<where_node>* place = empty_place(root->get(), &is_first);
    if (!place) return false;
    node->is_property = is_first;
    *place = std::move(node);
    return true;
}

// The operator whose operand place is still empty, if any.
const where_node* incomplete(const where_node* node) {
    if (!node || !node->op) return nullptr;
    if (!node->first || !node->second) return node;
    if (const where_node* n = incomplete(node->first.get())) return n;
    return incomplete(node->second.get());
}

// Expects a tree that incomplete has passed. The operator's elements are opened in order and
// closed in reverse, so "mode!=ap" becomes not around eq around the property mode and the value
// ap.
void _where_node_to_xml(const where_node& node, std::string* out) {
    if (!node.op) {
        const char* tag = node.is_property ? "property" : "value";
        *out += std::string("<") + tag + ">" + _xml_escape_value(node.token) + "</" + tag + ">";
        return;
    }
    std::vector<std::string> tags;
    std::string tag = node.op->tag;
    for (size_t start = 0;;) {
        size_t plus = tag.find('+', start);
        tags.push_back(tag.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    for (const std::string& t : tags) *out += "<" + t + ">";
    if (node.first) _where_node_to_xml(*node.first, out);
    if (node.second) _where_node_to_xml(*node.second, out);
    for (auto t = tags.rbegin(); t != tags.rend(); ++t) *out += "</" + *t + ">";
}

// ---- HDF serialisation -----------------------------------------------------

bool has_child_named(HDF* node, const char* name) { return kxhdf_find_child(node, name) != nullptr; }

kx_err* element_name_error(const char* name) {
    return kx_err_raise("_hdf_to_query", kUnit, __LINE__, "%s is not a model name.", name ? name : "(null)");
}

// serialise and serialise_object call each other down the tree. list is the element name that
// numbered members take, and enclosing is the element they sit in, used when no list name is
// known.
kx_err* serialise(HDF* first, std::string* out, std::string list, const std::string& enclosing);

// Secret properties left out of the statement being built because their
// value was the mask.
int g_kept_secrets = 0;

// Opens, fills and closes the element of a node with children.
kx_err* serialise_object(HDF* node, std::string* out, const std::string& list, const std::string& enclosing) {
    const char* name = hdf_obj_name(node);
    std::string element;
    std::optional<std::string> instance;
    if (HDF* instance_node = kxhdf_find_child(node, "name")) {
        const char* value = hdf_obj_value(instance_node);
        instance = value ? value : "";
        // A numbered node has no usable element name of its own: node "0" with name "wlan0" in the
        // list "radio" is written as a radio element named wlan0.
        if (is_numeric_name(name)) {
            element = !list.empty() ? list : enclosing;
            if (element.empty()) {
                return kx_err_raise("_hdf_to_query", kUnit, __LINE__, "numbered node %s outside a list", name);
            }
        } else {
            element = name;
        }
    } else if (const char* open = std::strchr(name, '[')) {
        const char* close = std::strchr(open, ']');
        if (!close) return kx_err_raise("_hdf_to_query", kUnit, __LINE__, "node %s has missing ]", name);
        // Nothing may follow the bracket, so "radio[wlan0]x" is refused instead of losing its
        // tail.
        if (close[1] != '\0') return element_name_error(name);
        element.assign(name, open);
        instance.emplace(open + 1, close);
        // This changes the caller's tree by giving the node a name child. An error from it can be
        // ignored because the instance is already held here, and serialise skips name leaves, so
        // it is not written twice.
        NEOERR* neo = hdf_set_value(node, "name", instance->c_str());
        nerr_ignore(&neo);
    } else {
        element = name;
    }
    // A numbered node without a name child also ends here, because its element would begin with a
    // digit.
    if (!kx_element_name_ok(element)) return element_name_error(element.c_str());
    if (instance && !kx_value_ok(*instance)) {
        return kx_err_raise("_hdf_to_query", kUnit, __LINE__, "instance name of %s holds a control character", name);
    }
    *out += "<" + element;
    if (instance) *out += " name=\"" + _xml_escape_value(*instance) + "\"";
    *out += ">";
    if (kx_err* err = serialise(hdf_obj_child(node), out, list, element)) return err;
    *out += "</" + element + ">";
    return nullptr;
}

kx_err* serialise(HDF* first, std::string* out, std::string list, const std::string& enclosing) {
    for (HDF* node = first; node; node = hdf_obj_next(node)) {
        const char* name = hdf_obj_name(node);
        if (kxhdf_is_link(node)) continue;   // a link repeats data that is written where it stands
        HDF* child = kxhdf_raw_child(node);
        if (child) {
            // A node without a name, such as the root of a tree, adds no element; its children are
            // written at the present level.
            if (!name) {
                if (kx_err* err = serialise(child, out, list, enclosing)) return err;
            } else if (is_numeric_name(hdf_obj_name(child)) && has_child_named(child, "name")) {
                // The list node writes no element itself, so its members come out side by side.
                // Only its first child was tested to recognise it. list is this call's own copy:
                // the new name holds for the rest of this sibling chain and does not reach the
                // caller.
                list = name;
                if (kx_err* err = serialise(child, out, list, enclosing)) return err;
            } else if (kx_err* err = serialise_object(node, out, list, enclosing)) {
                return err;
            }
            continue;
        }
        // A name leaf has already been written as the name attribute of its parent's start tag.
        if (!name || std::strcmp(name, "name") == 0) continue;
        if (!kx_element_name_ok(name)) return element_name_error(name);
        const char* value = kxhdf_raw_value(node);
        // A missing value gives a self-closed element, while an empty string gives an opening and
        // a closing tag with nothing between them.
        if (!value) {
            *out += std::string("<") + name + " />";
            continue;
        }
        // The count lets _command_to_query tell a tree emptied by kept secrets from one that was
        // empty to begin with.
        if (kx::is_unchanged_secret(name, value)) {
            ++g_kept_secrets;   // the stored value stays
            continue;
        }
        if (!kx_value_ok(value)) {
            return kx_err_raise("_hdf_to_query", kUnit, __LINE__, "value of %s holds a control character", name);
        }
        *out += std::string("<") + name + ">" + _xml_escape_value(value) + "</" + name + ">";
    }
    return nullptr;
}

}  // namespace

extern "C" int kx_path_instance_ok(const char* name) {
    if (!name || !*name) return 0;
    // A dot is refused in addition to what instance_ok refuses, because it separates the
    // components of a path.
    return instance_ok(name) && !std::strchr(name, '.') ? 1 : 0;
}

bool kx_model_name_ok(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return true;
}

// The first check refuses an empty name, so name[0] may be read after it. XML does not let an
// element name begin with a digit or a hyphen.
bool kx_element_name_ok(std::string_view name) {
    return kx_model_name_ok(name) && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
}

bool kx_value_ok(std::string_view value) {
    for (char c : value) {
        unsigned char u = static_cast<unsigned char>(c);
        // Tab is the one control character let through; line feed and carriage return are refused.
        // Bytes from 0x80 up pass, so UTF-8 text is accepted.
        if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
    }
    return true;
}

// Both kinds of quote are escaped as well, so the result fits an attribute value as well as
// element text.
std::string _xml_escape_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (const char* entity = xml_entity(static_cast<unsigned char>(c))) {
            out += '&';
            out += entity;
            out += ';';
        } else {
            out += c;
        }
    }
    return out;
}

// An empty or blank condition gives empty xml and no error. "a b" fails because b finds no
// operator to belong to, and "a=" because its second operand is missing.
kx_err* _where_to_xml(const std::string& condition, std::string* xml) {
    xml->clear();
    // XML cannot carry them: the whole document would be refused.
    if (!kx_value_ok(condition)) {
        return kx_err_raise("_where_to_xml", kUnit, __LINE__, "a condition holds a control character");
    }
    std::unique_ptr<where_node> root;
    Tokenizer tokens(condition);
    while (std::optional<std::string> token = tokens.next()) {
        if (token->empty()) continue;
        auto node = std::make_unique<where_node>();
        // Looking the token up again is enough to tell the kinds apart, since an operand ends
        // before an operator and so cannot begin with one.
        node->op = _where_operator(*token);
        node->token = *token;
        if (!_where_node_insert(&root, std::move(node))) {
            return kx_err_raise("_where_to_xml", kUnit, __LINE__, "surplus operand %s in condition %s", token->c_str(),
                                condition.c_str());
        }
    }
    if (const where_node* open = incomplete(root.get())) {
        return kx_err_raise("_where_to_xml", kUnit, __LINE__, "operator \"%s\" lacks an operand in condition %s",
                            open->token.c_str(), condition.c_str());
    }
    if (root) _where_node_to_xml(*root, xml);
    return nullptr;
}

// inner is inserted as it stands, so it must already be escaped XML. The path's elements nest in
// path order with inner in the deepest one, and statement is assigned only at the end, so a
// failure leaves it unchanged.
kx_err* _path_to_query(const std::string& command, const char* path, const std::string* inner,
                       std::string* statement) {
    if (!path) return kx_err_raise("_path_to_query", kUnit, __LINE__, "cannot translate null.");
    if (!kx_model_name_ok(command)) {
        return kx_err_raise("_path_to_query", kUnit, __LINE__, "%s is not a command.", command.c_str());
    }
    std::vector<std::string> parts = kx::split_outside_conditions(path);
    std::vector<Segment> segments(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (kx_err* err = parse_segment(parts[i], path, &segments[i])) return err;
    }
    // Only a select on a path of one segment asks for all properties.
    bool all = command == "select" && segments.size() == 1;
    std::string text = "<" + command + ">";
    std::optional<std::string> condition;
    for (const Segment& s : segments) {
        text += "<" + s.name;
        if (s.instance) text += " name=\"" + _xml_escape_value(*s.instance) + "\"";
        if (all) text += " properties=\"all\"";
        text += ">";
        if (s.condition) condition = s.condition;   // the last one counts
    }
    if (inner) text += *inner;
    for (auto s = segments.rbegin(); s != segments.rend(); ++s) text += "</" + s->name + ">";
    text += "</" + command + ">";
    // The where element follows the closed command element instead of sitting inside it. For an
    // insert the condition is neither translated nor written.
    if (condition && command != "insert") {
        std::string where;
        if (kx_err* err = _where_to_xml(*condition, &where)) return err;
        text += "<where>" + where + "</where>";
    }
    *statement = std::move(text);
    return nullptr;
}

// The enclosing name is empty here, so numbered nodes at the top need list_name or the call fails.
kx_err* _hdf_to_query(HDF* node, std::string* out, const std::string& list_name) {
    return serialise(node, out, list_name, {});
}

// A null error with statement left unset means that there is nothing to send, so callers must test
// both.
kx_err* _command_to_query(const char* command, const char* path, HDF* hdf, std::optional<std::string>* statement) {
    statement->reset();
    if (!command) return kx_err_raise("_command_to_query", kUnit, __LINE__, "command cannot be null for %s", path ? path : "(null)");
    if (!hdf && !path) return nullptr;
    std::string inner;
    bool has_inner = false;
    // The count is global and would otherwise still hold what an earlier statement left.
    g_kept_secrets = 0;
    if (hdf) {
        // When the path exists in hdf, the children found there are the content, and a node
        // without children adds none. When it does not, hdf itself is taken as the content to
        // place under the path.
        HDF* node = path ? hdf_get_obj(hdf, path) : nullptr;
        if (node) {
            if (HDF* child = kxhdf_raw_child(node)) {
                const char* name = hdf_obj_name(node);
                // The node's name may carry an instance or condition, and only the part before it
                // can serve as an element name: "radio[wlan0]" gives "radio".
                std::string enclosing = name ? std::string(name).substr(0, std::strcspn(name, "[(")) : std::string();
                if (kx_err* err = serialise(child, &inner, {}, enclosing)) return err;
                has_inner = true;
            }
        } else {
            if (kx_err* err = serialise(hdf, &inner, {}, {})) return err;
            has_inner = true;
        }
    }
    // Nothing but kept secrets: there is nothing to write.
    if (has_inner && inner.empty() && g_kept_secrets > 0) return nullptr;
    std::string text;
    if (kx_err* err = _path_to_query(command, path, has_inner ? &inner : nullptr, &text)) return err;
    *statement = std::move(text);
    return nullptr;
}
