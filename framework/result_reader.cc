#include "framework/result_reader.h"

#include <algorithm>
#include <array>

namespace kx {

namespace {

// Well below libxml2's own limits (without XML_PARSE_HUGE: names of 50,000
// characters, texts of 10 MB, 256 levels), so that nothing libxml2 would
// refuse is read here.
constexpr size_t kLongestName = 1000;
constexpr size_t kLongestText = 1000000;
constexpr size_t kDeepest = 128;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// What each byte may be, looked up once per character of a long result.
// kTextChar and kAttributeChar: plain characters that need no further look
// in a text or an attribute value.
enum : unsigned char { kNameChar = 1, kPlainChar = 2, kTextChar = 4, kAttributeChar = 8 };

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.';
        // ASCII without control characters but tab and line break: a
        // carriage return would be a line end to normalize, anything above
        // ASCII UTF-8 to check.
        bool plain = (c >= 0x20 && c < 0x80) || c == '\t' || c == '\n';
        bool text = plain && c != '&' && c != ']';
        bool attribute = plain && c != '&' && c != '\t' && c != '\n' && c != '<';
        classes[static_cast<size_t>(c)] = static_cast<unsigned char>((name ? kNameChar : 0) | (plain ? kPlainChar : 0) |
                                                                     (text ? kTextChar : 0) | (attribute ? kAttributeChar : 0));
    }
    return classes;
}();

bool name_char(char c) { return kClasses[static_cast<unsigned char>(c)] & kNameChar; }
bool plain_char(char c) { return kClasses[static_cast<unsigned char>(c)] & kPlainChar; }

// A text or attribute value with its entities replaced; none when it holds
// anything beyond the plain form. An attribute holds no "<", and no tab or
// line break (libxml2 would turn them into spaces).
std::optional<std::string_view> value_of(std::string_view raw, bool in_attribute, std::deque<std::string>* decoded) {
    if (raw.size() > kLongestText) return std::nullopt;
    const unsigned char safe = in_attribute ? kAttributeChar : kTextChar;
    size_t plain = 0;
    while (plain < raw.size() && (kClasses[static_cast<unsigned char>(raw[plain])] & safe)) ++plain;
    if (plain == raw.size()) return raw;
    size_t amp = std::string_view::npos;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (!plain_char(c)) return std::nullopt;
        if (in_attribute && (c == '\t' || c == '\n' || c == '<')) return std::nullopt;
        if (c == '&' && amp == std::string_view::npos) amp = i;
    }
    if (!in_attribute && raw.find("]]>") != std::string_view::npos) return std::nullopt;
    if (amp == std::string_view::npos) return raw;
    std::string out(raw.substr(0, amp));
    for (size_t i = amp; i < raw.size();) {
        if (raw[i] != '&') {
            out += raw[i++];
            continue;
        }
        size_t semi = raw.find(';', i);
        if (semi == std::string_view::npos) return std::nullopt;
        std::string_view entity = raw.substr(i + 1, semi - i - 1);
        if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "amp") out += '&';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else return std::nullopt;
        i = semi + 1;
    }
    decoded->push_back(std::move(out));
    return decoded->back();
}

size_t name_end(std::string_view s, size_t at) {
    while (at < s.size() && name_char(s[at])) ++at;
    return at;
}

size_t skip_blanks(std::string_view s, size_t at) {
    while (at < s.size() && blank(s[at])) ++at;
    return at;
}

struct Open {
    ResultNode* element;
    ResultNode* last_child;
};

void append(Open* parent, ResultNode* node) {
    (parent->last_child ? parent->last_child->next : parent->element->children) = node;
    parent->last_child = node;
}

// One step of a select: the elements of a name, with that instance name
// when one is given.
struct Step {
    std::string_view name;
    std::vector<std::string_view> instances;
};

// "name[instance](condition)..." with names as libxml2's XPath reads them
// and brackets that hold neither brackets nor parentheses, nor anything but
// plain characters (XPath refuses a literal of a control character or of
// bytes that are no UTF-8); none otherwise.
std::optional<Step> step_of(std::string_view part) {
    Step step;
    size_t end = 0;
    if (part.empty() || !name_start(part[0])) return std::nullopt;
    while (end < part.size() && name_char(part[end]) && part[end] != '.') ++end;
    step.name = part.substr(0, end);
    while (end < part.size()) {
        char open = part[end];
        if (open != '[' && open != '(') return std::nullopt;
        char close = open == '[' ? ']' : ')';
        size_t at = part.find_first_of("[]()", end + 1);
        if (at == std::string_view::npos || part[at] != close || at == end + 1) return std::nullopt;
        std::string_view inside = part.substr(end + 1, at - end - 1);
        if (!std::all_of(inside.begin(), inside.end(), plain_char)) return std::nullopt;
        if (open == '[') step.instances.push_back(inside);
        end = at + 1;
    }
    return step;
}

bool has_instance_name(const ResultNode* element, std::string_view instance) {
    for (const ResultAttribute* a = element->attributes; a; a = a->next) {
        if (a->name == "name") return a->value == instance;
    }
    return false;
}

}  // namespace

bool ResultReader::read(std::string_view s) {
    root_ = nullptr;
    nodes_.clear();
    attributes_.clear();
    decoded_.clear();
    std::vector<Open> open;
    auto fail = [this] {
        root_ = nullptr;
        return false;
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            size_t lt = std::min(s.find('<', i), s.size());
            std::string_view raw = s.substr(i, lt - i);
            if (open.empty()) {
                if (!std::all_of(raw.begin(), raw.end(), blank)) return fail();
            } else {
                std::optional<std::string_view> text = value_of(raw, false, &decoded_);
                if (!text) return fail();
                ResultNode& node = nodes_.emplace_back();
                node.text = *text;
                append(&open.back(), &node);
            }
            i = lt;
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '/') {
            size_t end = name_end(s, i + 2);
            if (open.empty() || s.substr(i + 2, end - i - 2) != open.back().element->name) return fail();
            end = skip_blanks(s, end);
            if (end >= s.size() || s[end] != '>') return fail();
            open.pop_back();
            i = end + 1;
            continue;
        }
        // An element; "<!", "<?" and the like are not of the plain form.
        if (i + 1 >= s.size() || !name_start(s[i + 1])) return fail();
        size_t at = name_end(s, i + 1);
        if (at - i - 1 > kLongestName) return fail();
        ResultNode& element = nodes_.emplace_back();
        element.name = s.substr(i + 1, at - i - 1);
        ResultAttribute* last_attribute = nullptr;
        bool empty = false;
        for (;;) {
            size_t before = at;
            at = skip_blanks(s, at);
            if (at >= s.size()) return fail();
            if (s[at] == '>' || (s[at] == '/' && at + 1 < s.size() && s[at + 1] == '>')) {
                empty = s[at] == '/';
                at += empty ? 2 : 1;
                break;
            }
            // Attributes stand apart by blanks; a namespace declaration is
            // no attribute to libxml2.
            if (at == before || !name_start(s[at])) return fail();
            size_t name_start_at = at;
            at = name_end(s, at);
            std::string_view name = s.substr(name_start_at, at - name_start_at);
            if (name.size() > kLongestName || name.substr(0, 5) == "xmlns") return fail();
            at = skip_blanks(s, at);
            if (at >= s.size() || s[at] != '=') return fail();
            at = skip_blanks(s, at + 1);
            if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) return fail();
            size_t close = s.find(s[at], at + 1);
            if (close == std::string_view::npos) return fail();
            std::optional<std::string_view> value = value_of(s.substr(at + 1, close - at - 1), true, &decoded_);
            if (!value) return fail();
            for (const ResultAttribute* a = element.attributes; a; a = a->next) {
                if (a->name == name) return fail();
            }
            ResultAttribute& attribute = attributes_.emplace_back();
            attribute.name = name;
            attribute.value = *value;
            (last_attribute ? last_attribute->next : element.attributes) = &attribute;
            last_attribute = &attribute;
            at = close + 1;
        }
        if (open.empty()) {
            if (root_) return fail();   // a second root
            root_ = &element;
        } else {
            append(&open.back(), &element);
        }
        if (!empty) {
            if (open.size() >= kDeepest) return fail();
            open.push_back({&element, nullptr});
        }
        i = at;
    }
    if (!root_ || !open.empty()) return fail();
    return true;
}

bool ResultReader::succeeded() const {
    if (!root_ || root_->name != "qerl_result") return false;
    // The first text of an rc element, as "/qerl_result/rc/text()" finds it.
    for (const ResultNode* c = root_->children; c; c = c->next) {
        if (c->name != "rc") continue;
        for (const ResultNode* t = c->children; t; t = t->next) {
            if (t->name.empty()) return t->text == "0";
        }
    }
    return false;
}

std::optional<std::vector<const ResultNode*>> ResultReader::select(const std::string& path) const {
    std::vector<Step> steps;
    steps.push_back({"dataset", {}});
    std::string_view rest(path);
    for (;;) {
        size_t dot = rest.find('.');
        std::string_view part = rest.substr(0, dot);
        if (!part.empty()) {
            std::optional<Step> step = step_of(part);
            if (!step) return std::nullopt;
            steps.push_back(std::move(*step));
        }
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (steps.size() < 2) return std::nullopt;
    std::vector<const ResultNode*> selected;
    if (root_ && root_->name == "qerl_result") selected.push_back(root_);
    std::vector<const ResultNode*> next;
    for (const Step& step : steps) {
        next.clear();
        for (const ResultNode* parent : selected) {
            for (const ResultNode* c = parent->children; c; c = c->next) {
                if (c->name != step.name) continue;
                bool named = std::all_of(step.instances.begin(), step.instances.end(),
                                         [c](std::string_view instance) { return has_instance_name(c, instance); });
                if (named) next.push_back(c);
            }
        }
        selected.swap(next);
    }
    return selected;
}

}  // namespace kx
