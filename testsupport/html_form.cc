/*
 * Reads the forms of an HTML page with libxml2 and works out what a browser would submit from
 * them, without sending anything. html_forms walks the tree, gathers forms and controls apart, and
 * then gives each control to its form. The caller works on copies: set, tick and attach change the
 * controls, and submit turns them into a list of entries that ends up in the target's query or in
 * the body. Asking for a form, control or choice that does not exist throws std::runtime_error.
 */
#include "testsupport/html_form.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace testsupport {

namespace {

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// These are the five characters HTML counts as whitespace. isspace would also take the vertical
// tab.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string strip(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_ascii_space(text[begin])) ++begin;
    while (end > begin && is_ascii_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A run of spaces is only remembered, and written as one space when the next other character
// comes: " a \n b " gives "a b".
std::string strip_and_collapse(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : strip(text)) {
        if (is_ascii_space(c)) {
            space = true;
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string without_newlines(std::string text) {
    // Line breaks vanish without a space in their place, so "a\r\nb" becomes "ab".
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}

// Line breaks as a browser sends them: every CR, LF and CR LF as CR LF.
std::string crlf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // Steps over the LF of a pair, which would otherwise count as a second break. Text
            // that already has CR LF comes out unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The whole text has to match: "-1.5e3" and ".5" pass, while "5.", "+5", "1e" and " 5" do not.
bool valid_float(const std::string& text) {
    // HTML's "valid floating-point number": -?digits(.digits)?(e[+-]?digits)?
    size_t i = 0;
    // Moves the shared index past a run of digits and tells whether there was at least one.
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    bool whole = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    } else if (!whole) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// Keeps a missing attribute (nullopt) apart from an empty one (""), a difference that option
// values, checkboxes and the submit button's overrides depend on.
std::optional<std::string> attribute(xmlNode* node, const char* name) {
    xmlAttr* attr = xmlHasProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!attr) return std::nullopt;
    xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    // libxml2 hands out a fresh copy of the value, which the caller has to free.
    xmlFree(value);
    return text;
}

// The fallback stands in for a missing attribute only; one that is present but empty gives "".
std::string attribute_or(xmlNode* node, const char* name, const std::string& fallback = {}) {
    return attribute(node, name).value_or(fallback);
}

// Presence alone counts, as for HTML's boolean attributes: disabled="false" still disables.
bool has(xmlNode* node, const char* name) { return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)); }

std::string text_content(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Text, comments and other nodes that are not elements give "", which visit takes as the sign to
// skip them.
std::string tag(xmlNode* node) {
    return node->type == XML_ELEMENT_NODE ? lower(reinterpret_cast<const char*>(node->name)) : "";
}

// A missing or unknown method becomes "get": "POST" gives "post", "put" gives "get".
std::string method_keyword(const std::optional<std::string>& value) {
    std::string method = lower(value.value_or(""));
    return method == "post" || method == "dialog" ? method : "get";
}

// Anything but the two other known encodings, a missing attribute included, falls back to the
// URL-encoded one.
std::string enctype_keyword(const std::optional<std::string>& value) {
    std::string enctype = lower(value.value_or(""));
    return enctype == "multipart/form-data" || enctype == "text/plain" ? enctype
                                                                       : "application/x-www-form-urlencoded";
}

const char* const kInputTypes[] = {"hidden", "text",   "search", "tel",   "url",      "email",
                                   "password", "date", "month",  "week",  "time",     "datetime-local",
                                   "number", "range",  "color",  "checkbox", "radio", "file",
                                   "submit", "image",  "reset",  "button"};

// A missing or unknown type is treated as "text", so later code can compare against the lower-case
// names in the table.
std::string input_type(xmlNode* node) {
    std::string type = lower(attribute_or(node, "type"));
    for (const char* known : kInputTypes)
        if (type == known) return type;
    return "text";
}

// The value an input holds before anyone touches it: its value attribute
// through the type's sanitization.
std::string input_value(const std::string& type, xmlNode* node) {
    std::optional<std::string> written = attribute(node, "value");
    std::string value = written.value_or("");
    if (type == "text" || type == "search" || type == "tel" || type == "password") return without_newlines(value);
    // Line breaks go first, wherever they stand, and then the spaces at both ends.
    if (type == "url" || type == "email") return strip(without_newlines(value));
    // Text that is not a number is emptied, not repaired: "12px" gives "", while "1e3" stays as
    // written.
    if (type == "number") return valid_float(value) ? value : "";
    if (type == "range") {
        // A missing or malformed bound takes the default, 0 here and 100 below.
        double min = valid_float(attribute_or(node, "min")) ? std::atof(attribute_or(node, "min").c_str()) : 0;
        double max = valid_float(attribute_or(node, "max")) ? std::atof(attribute_or(node, "max").c_str()) : 100;
        if (valid_float(value)) return value;
        // Without a usable value the slider stands halfway, or at min if max lies below it: bounds
        // 0 and 5 give 2.5.
        double middle = max < min ? min : min + (max - min) / 2;
        std::string text = std::to_string(middle);
        // to_string writes six decimals, so the trimming of zeros stops at the point at the
        // latest: "50.000000" becomes "50." and then "50", with the zero of 50 kept.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }
    if (type == "color") {
        std::string color = lower(value);
        // Only "#" with six hex digits passes, in lower case; any other value, an empty one too,
        // becomes black.
        bool valid = color.size() == 7 && color[0] == '#' &&
                     std::all_of(color.begin() + 1, color.end(), [](char c) { return std::isxdigit(c); });
        return valid ? color : "#000000";
    }
    // "on" replaces a missing value attribute only. One written as empty stays empty.
    if ((type == "checkbox" || type == "radio") && !written) return "on";
    return value;
}

// Gathers forms and controls in a single pass over the tree. Controls wait in a list of their own
// because a form attribute may name a form that comes later in the page. forms and form_nodes grow
// together, so the same index means the same form in both.
struct Walk {
    std::vector<HtmlForm> forms;
    std::vector<xmlNode*> form_nodes;
    // Controls in tree order with the form they belong to.
    struct Listed {
        HtmlControl control;
        xmlNode* form = nullptr;              // ancestor form
        std::optional<std::string> form_id;   // form attribute
    };
    std::vector<Listed> listed;

    void collect(xmlNode* node, xmlNode* form, bool disabled);
    void visit(xmlNode* node, xmlNode* form, bool disabled);
    void add_control(xmlNode* node, const std::string& name, xmlNode* form, bool disabled);
};

HtmlOption read_option(xmlNode* node, bool group_disabled) {
    HtmlOption option;
    std::optional<std::string> value = attribute(node, "value");
    // A value attribute wins even when it is empty. Otherwise the option's text serves, trimmed
    // and with its inner spaces collapsed.
    option.value = value ? *value : strip_and_collapse(text_content(node));
    option.selected = has(node, "selected");
    option.disabled = group_disabled || has(node, "disabled");
    return option;
}

// Takes options that are direct children of the select or of an optgroup directly inside it, in
// page order.
void read_options(xmlNode* select, HtmlControl& control) {
    for (xmlNode* child = select->children; child; child = child->next) {
        std::string name = tag(child);
        if (name == "option") {
            control.options.push_back(read_option(child, false));
        } else if (name == "optgroup") {
            bool disabled = has(child, "disabled");
            for (xmlNode* option = child->children; option; option = option->next)
                if (tag(option) == "option") control.options.push_back(read_option(option, disabled));
        }
    }
    // A single select shows one option: the last one marked selected, or
    // else the first that is not disabled.
    if (control.type != "select-one") return;
    bool seen = false;
    // Going backwards, the first selected option met is the last one in the page; it stays and the
    // earlier ones are cleared. With a and c marked out of a, b, c, only c remains selected.
    for (auto it = control.options.rbegin(); it != control.options.rend(); ++it) {
        if (seen) it->selected = false;
        seen = seen || it->selected;
    }
    if (seen) return;
    // If every option is disabled, none gets selected and the select submits nothing.
    for (HtmlOption& option : control.options)
        if (!option.disabled) {
            option.selected = true;
            break;
        }
}

// Records the control as the page renders it. Which form it belongs to is settled later, in
// html_forms.
void Walk::add_control(xmlNode* node, const std::string& element, xmlNode* form, bool disabled) {
    Listed item;
    HtmlControl& control = item.control;
    control.tag = element;
    control.name = attribute_or(node, "name");
    control.id = attribute_or(node, "id");
    // Disabled by a surrounding fieldset or by its own attribute, either is enough.
    control.disabled = disabled || has(node, "disabled");
    if (element == "input") {
        control.type = input_type(node);
        control.value = input_value(control.type, node);
        control.checked = has(node, "checked");
    } else if (element == "button") {
        std::string type = lower(attribute_or(node, "type"));
        // A button with a missing or unknown type submits the form.
        control.type = type == "reset" || type == "button" ? type : "submit";
        control.value = attribute_or(node, "value");
    } else if (element == "select") {
        control.type = has(node, "multiple") ? "select-multiple" : "select-one";
        read_options(node, control);
    } else {
        control.type = "textarea";
        std::string text = text_content(node);
        // The parser drops a line break that directly follows the start tag.
        if (text.starts_with("\r\n")) text.erase(0, 2);
        else if (text.starts_with("\n")) text.erase(0, 1);
        // The element's value has its line breaks as LF.
        std::string value;
        for (size_t i = 0; i < text.size(); ++i) {
            // Drops the CR of a CR LF pair, and a lone CR becomes LF below: "a\r\nb\rc" gives
            // "a\nb\nc". submit_by turns the breaks into CR LF again.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            value += text[i] == '\r' ? '\n' : text[i];
        }
        control.value = value;
    }
    // Other types ignore the attribute, so their dirname stays unset.
    if ((control.type == "text" || control.type == "search" || control.type == "textarea") && has(node, "dirname"))
        control.dirname = attribute_or(node, "dirname");
    // is_submit looks at tag and type, so both must be filled in before this. The overrides stay
    // optional so that submit_by can tell a missing one from an empty one.
    if (control.is_submit()) {
        control.formaction = attribute(node, "formaction");
        control.formmethod = attribute(node, "formmethod");
        control.formenctype = attribute(node, "formenctype");
    }
    item.form = form;
    item.form_id = attribute(node, "form");
    listed.push_back(std::move(item));
}

// Goes through the children in page order, which in the end sets the order of the submitted
// entries.
void Walk::collect(xmlNode* node, xmlNode* form, bool disabled) {
    for (xmlNode* child = node->children; child; child = child->next) visit(child, form, disabled);
}

// form is the nearest form that counts, or null outside one. disabled is true below a disabled
// fieldset, its first legend excepted.
void Walk::visit(xmlNode* node, xmlNode* form, bool disabled) {
    std::string name = tag(node);
    if (name.empty()) return;
    if (name == "form") {
        // A browser drops a form start tag inside a form: its controls stay
        // with the outer one.
        if (form) return collect(node, form, disabled);
        HtmlForm found;
        found.id = attribute_or(node, "id");
        found.name = attribute_or(node, "name");
        found.classes = attribute_or(node, "class");
        found.action = attribute_or(node, "action");
        found.method = method_keyword(attribute(node, "method"));
        found.enctype = enctype_keyword(attribute(node, "enctype"));
        // The form is recorded before its children are visited, so html_forms is sure to find the
        // node of each control's enclosing form.
        forms.push_back(std::move(found));
        form_nodes.push_back(node);
        return collect(node, node, disabled);
    }
    if (name == "input" || name == "button" || name == "select" || name == "textarea") {
        add_control(node, name, form, disabled);
        // Controls are not searched further, so nothing nested in a button, for example, is
        // listed.
        return;
    }
    if (name == "fieldset" && has(node, "disabled")) {
        // Everything in a disabled fieldset is disabled but what its first
        // legend holds.
        xmlNode* legend = nullptr;
        // Only a direct child counts, and the search ends at the first one.
        for (xmlNode* child = node->children; child && !legend; child = child->next)
            if (tag(child) == "legend") legend = child;
        // The legend passes on the state from outside, not false: inside another disabled fieldset
        // its controls stay disabled.
        for (xmlNode* child = node->children; child; child = child->next)
            visit(child, form, child == legend ? disabled : true);
        return;
    }
    collect(node, form, disabled);
}

// Keeps a quote or line break from ending the quoted header value: a"b becomes a%22b. A percent
// sign is left as it is.
std::string multipart_name(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "%0A";
        else if (c == '\r') out += "%0D";
        else if (c == '"') out += "%22";
        else out += c;
    }
    return out;
}

// Builds the body and hands the chosen boundary back through the reference, as the content type
// must name the same one.
std::string multipart_body(const std::vector<FormEntry>& entries, std::string& boundary) {
    boundary = "----TestsupportFormBoundary0123456789";
    for (int round = 0;; ++round) {
        // The boundary must not occur in the data, or a reader would split a part there. Each
        // clash adds a letter and checks again, and this ends because the boundary outgrows the
        // longest text.
        bool clash = std::any_of(entries.begin(), entries.end(), [&](const FormEntry& entry) {
            return entry.name.find(boundary) != std::string::npos || entry.value.find(boundary) != std::string::npos ||
                   entry.file_content.find(boundary) != std::string::npos;
        });
        if (!clash) break;
        boundary += static_cast<char>('a' + round % 26);
    }
    std::string body;
    for (const FormEntry& entry : entries) {
        // Every part opens with two dashes and the boundary, and an empty line divides its headers
        // from the content.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + multipart_name(entry.name) + "\"";
        if (entry.is_file) {
            body += "; filename=\"" + multipart_name(entry.value) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                    entry.file_content + "\r\n";
        } else {
            body += "\r\n\r\n" + entry.value + "\r\n";
        }
    }
    // The two extra dashes mark the end. With no entries this line is the whole body.
    body += "--" + boundary + "--\r\n";
    return body;
}

}  // namespace

bool HtmlControl::is_button() const {
    return (tag == "input" || tag == "button") &&
           (type == "submit" || type == "image" || type == "reset" || type == "button");
}

bool HtmlControl::is_submit() const { return (tag == "input" || tag == "button") && (type == "submit" || type == "image"); }

// Keeps order and repeated names. For a file the value is its name, not its content.
std::vector<std::pair<std::string, std::string>> FormSubmission::fields() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const FormEntry& entry : entries) out.emplace_back(entry.name, entry.value);
    return out;
}

// Joins the entries as name=value with "&" between them: the name "q" with the value "a b&c" gives
// "q=a+b%26c".
std::string urlencode_entries(const std::vector<FormEntry>& entries) {
    static const char* hex = "0123456789ABCDEF";
    auto encode = [](const std::string& text) {
        std::string out;
        // Read as unsigned, a byte splits into two indexes from 0 to 15. Text beyond ASCII is
        // escaped byte by byte, so a UTF-8 é becomes %C3%A9.
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    std::string out;
    for (const FormEntry& entry : entries) {
        // The first entry leaves at least its "=", so an empty string reliably means that nothing
        // was written yet.
        if (!out.empty()) out += '&';
        out += encode(entry.name) + "=" + encode(entry.value);
    }
    return out;
}

// Returns the first control of that name in page order, or null. The pointer leads into this
// form's controls and is good only as long as they are.
const HtmlControl* HtmlForm::control(const std::string& name) const {
    for (const HtmlControl& control : controls)
        if (control.name == name) return &control;
    return nullptr;
}

// Acts as a user filling in one field. A radio group of that name comes first; otherwise only the
// first control that takes a value is changed.
void HtmlForm::set(const std::string& name, const std::string& value) {
    auto radio = [&](const HtmlControl& control) { return control.name == name && control.type == "radio"; };
    if (std::any_of(controls.begin(), controls.end(), radio)) {
        // Checked before anything changes, so a choice the group does not have leaves its state as
        // it was.
        if (std::none_of(controls.begin(), controls.end(),
                         [&](const HtmlControl& control) { return radio(control) && control.value == value; }))
            throw std::runtime_error("radio group " + name + " has no choice " + value);
        for (HtmlControl& control : controls)
            if (radio(control)) control.checked = control.value == value;
        return;
    }
    for (HtmlControl& control : controls) {
        // Buttons hold no user input, and checkboxes and file inputs have tick and attach instead.
        if (control.name != name || control.is_button() || control.type == "checkbox" || control.type == "file")
            continue;
        if (control.tag == "select") {
            // Matches the option's value, not its visible text.
            auto match = std::find_if(control.options.begin(), control.options.end(),
                                      [&](const HtmlOption& option) { return option.value == value; });
            if (match == control.options.end())
                throw std::runtime_error("select " + name + " has no option " + value);
            // Compares addresses, so of several options with the same value only the first is
            // selected. A multiple select also ends up with just this one.
            for (HtmlOption& option : control.options) option.selected = &option == &*match;
        } else {
            control.value = value;
        }
        return;
    }
    throw std::runtime_error("the form has no control " + name + " taking a value");
}

// Without a value the first checkbox of that name is meant. With one, a single box can be picked
// from several that share the name.
void HtmlForm::tick(const std::string& name, bool on, const std::optional<std::string>& value) {
    for (HtmlControl& control : controls) {
        if (control.name == name && control.type == "checkbox" && (!value || control.value == *value)) {
            control.checked = on;
            return;
        }
    }
    throw std::runtime_error("the form has no checkbox " + name);
}

// The content comes from the caller and no file is read, so the name need not exist on disk.
void HtmlForm::attach(const std::string& name, const std::string& file_name, const std::string& content) {
    for (HtmlControl& control : controls) {
        if (control.name == name && control.type == "file") {
            control.file_name = file_name;
            control.file_content = content;
            return;
        }
    }
    throw std::runtime_error("the form has no file input " + name);
}

// Finds the button by id or name and submits with it. The form itself stays unchanged and can be
// submitted again.
FormSubmission HtmlForm::submit(const std::string& button) const {
    for (const HtmlControl& control : controls) {
        if (!control.is_submit() || (control.id != button && control.name != button)) continue;
        // The first match decides: if it is disabled this throws, even when a later button would
        // match too.
        if (control.disabled) throw std::runtime_error("the button " + button + " is disabled");
        return submit_by(&control);
    }
    throw std::runtime_error("the form has no submit button " + button);
}

// With no submitter, no button adds an entry and the form's own method, action and encoding apply.
FormSubmission HtmlForm::submit_without_button() const { return submit_by(nullptr); }

// Collects the entries in control order, normalizes their line breaks, and then settles method,
// target and encoding before placing the entries in the query or body.
FormSubmission HtmlForm::submit_by(const HtmlControl* submitter) const {
    FormSubmission out;
    std::vector<FormEntry>& entries = out.entries;
    auto add = [&](const std::string& name, const std::string& value) { entries.push_back(FormEntry{name, value, false, {}}); };
    for (const HtmlControl& control : controls) {
        if (control.disabled) continue;
        // Only the button pressed counts, compared by address, so the submitter must point into
        // this form's own controls.
        if (control.is_button() && &control != submitter) continue;
        if ((control.type == "checkbox" || control.type == "radio") && !control.checked) continue;
        // Stands before the check for empty names because an image button without a name still
        // sends its click position: "go" sends go.x and go.y, a nameless one x and y, here always
        // 0.
        if (control.type == "image") {
            std::string prefix = control.name.empty() ? "" : control.name + ".";
            add(prefix + "x", "0");
            add(prefix + "y", "0");
            continue;
        }
        if (control.name.empty()) continue;
        // Each selected option makes an entry of its own, so a multiple select can send several
        // under one name, or none.
        if (control.tag == "select") {
            for (const HtmlOption& option : control.options)
                if (option.selected && !option.disabled) add(control.name, option.value);
        } else if (control.type == "file") {
            entries.push_back(FormEntry{control.name, control.file_name, true, control.file_content});
        } else if (control.type == "hidden" && lower(control.name) == "_charset_") {
            // A hidden field of this name reports the encoding, whatever value the page gave it.
            add(control.name, "UTF-8");
        } else {
            add(control.name, control.value);
        }
        // The text direction follows right after the control's own entry and is always given as
        // left to right.
        if (control.dirname && !control.dirname->empty()) add(*control.dirname, "ltr");
    }
    for (FormEntry& entry : entries) {
        entry.name = crlf(entry.name);
        // For a file entry the value is its name, which stays as given, as does the content.
        if (!entry.is_file) entry.value = crlf(entry.value);
    }

    // The button's override goes through the same keyword rules as the form's attribute, so an
    // unknown formmethod means "get" even in a form that posts.
    out.method = submitter && submitter->formmethod ? method_keyword(submitter->formmethod) : method;
    out.target = submitter && submitter->formaction ? *submitter->formaction : action;
    std::string type = submitter && submitter->formenctype ? enctype_keyword(submitter->formenctype) : enctype;
    if (out.method == "get") {
        std::string query = urlencode_entries(entries);
        size_t fragment = out.target.find('#');
        // The fragment goes first, since it may hold a "?" of its own. Then the new query replaces
        // the old one: "/a?x=1#top" with y=2 becomes "/a?y=2", and with no entries "/a?".
        if (fragment != std::string::npos) out.target.erase(fragment);
        out.target = out.target.substr(0, out.target.find('?')) + "?" + query;
        return out;
    }
    if (type == "multipart/form-data") {
        std::string boundary;
        // Has to run before the content type is put together, because it fills in boundary.
        out.body = multipart_body(entries, boundary);
        out.content_type = "multipart/form-data; boundary=" + boundary;
    } else if (type == "text/plain") {
        // This encoding escapes nothing, so a "=" or line break in a value looks the same as a
        // separator.
        for (const FormEntry& entry : entries) out.body += entry.name + "=" + entry.value + "\r\n";
        out.content_type = type;
    } else {
        out.body = urlencode_entries(entries);
        out.content_type = type;
    }
    return out;
}

// Returns the forms in page order, each with its controls in page order. Controls that belong to
// no form are left out.
std::vector<HtmlForm> html_forms(const std::string& page) {
    // The nodes kept in walk point into this document, so it has to live until the controls are
    // assigned. The forms hold copies of the text and outlive it.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc) throw std::runtime_error("the page is not read as HTML");
    Walk walk;
    // A libxml2 document begins with the same fields as a node, and collect reads only its
    // children, so the cast lets the walk start at the top.
    walk.collect(reinterpret_cast<xmlNode*>(doc.get()), nullptr, false);

    std::map<std::string, size_t> by_id;
    // emplace keeps an entry that is already there, so with a repeated id the first form is the
    // one found.
    for (size_t i = 0; i < walk.forms.size(); ++i)
        if (!walk.forms[i].id.empty()) by_id.emplace(walk.forms[i].id, i);
    for (Walk::Listed& item : walk.listed) {
        std::optional<size_t> owner;
        // The form attribute overrides the enclosing form. If it names no known id the control has
        // no owner, even when it stands inside a form.
        if (item.form_id) {
            auto found = by_id.find(*item.form_id);
            if (found != by_id.end()) owner = found->second;
        } else if (item.form) {
            owner = std::find(walk.form_nodes.begin(), walk.form_nodes.end(), item.form) - walk.form_nodes.begin();
        }
        if (owner) walk.forms[*owner].controls.push_back(std::move(item.control));
    }
    // A radio group keeps one ticked radio: the last one rendered ticked.
    for (HtmlForm& form : walk.forms) {
        // Built per form, so groups of the same name in two forms do not affect each other. The
        // pointers hold because no controls are added any more.
        std::map<std::string, HtmlControl*> ticked;
        for (HtmlControl& control : form.controls) {
            if (control.type != "radio" || !control.checked || control.name.empty()) continue;
            // A name met for the first time gets a null pointer. After that each ticked radio
            // unticks the one before it, which leaves the last.
            HtmlControl*& previous = ticked[control.name];
            if (previous) previous->checked = false;
            previous = &control;
        }
    }
    return walk.forms;
}

// Finds a form by id, name or one of its classes. The first form that matches in any of these ways
// wins, so an early match by class comes before a later one by id.
HtmlForm html_form(const std::string& page, const std::string& key) {
    for (HtmlForm& form : html_forms(page)) {
        if (form.id == key || form.name == key) return form;
        // The spaces at both ends let the search match whole class names only: "edit" is found in
        // "wide edit" but not in "edit-row".
        std::string classes = " " + form.classes + " ";
        for (char& c : classes)
            if (is_ascii_space(c)) c = ' ';
        if (classes.find(" " + key + " ") != std::string::npos) return form;
    }
    throw std::runtime_error("the page has no form " + key);
}

}  // namespace testsupport
