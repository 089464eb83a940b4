/*
 * Loads a page template and the chain of parents it names, and merges them into one page.
 * template_load_paths reads a file, takes the parent from a directive in its text unless the
 * record already has one with a file, and calls itself for that parent, so merging runs from the
 * outermost frame inwards. template_insert_merge sets the lower text into the upper one and stores
 * the page in both records, which leaves the whole page in the record the caller passed.
 */
#include "framework/template.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "framework/config.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "template";
constexpr size_t npos = std::string::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void set_text(char** slot, const std::string& text) {
    std::free(*slot);
    *slot = strdup(text.c_str());
}

// Where a body tag ends: the first ">" after "<body" that does not follow a
// "?" (a "?>" of a template expression inside the tag is passed over).
size_t body_tag_end(std::string_view text, size_t body) {
    // body + 5 is the first character after "<body", so text[i - 1] is in range from the start.
    // With class="<?cs var:x ?>" in the tag, the ">" of "?>" is skipped and the tag's own ">" is
    // returned.
    for (size_t i = body + 5; i < text.size(); ++i) {
        if (text[i] == '>' && text[i - 1] != '?') return i;
    }
    return npos;
}

std::string_view body_attributes(std::string_view text, size_t body, size_t gt) {
    // Skips "<body" and the one character after it. For a bare "<body>" gt is body + 5, below
    // from, and the result is empty; without the test the difference would wrap and substr would
    // run to the end of the text.
    size_t from = body + 6;
    return gt > from ? text.substr(from, gt - from) : std::string_view();
}

struct BodyTag {
    size_t start = npos;   // "<body"
    size_t gt = npos;      // its ">"
    size_t close = npos;   // "</body>"
    std::string_view attributes;
};

// Finds and checks a body tag from `from`; an error names `role` ("client"
// or "parent") and the template file.
kx_err* find_body(std::string_view text, size_t from, const char* role, const char* file, BodyTag* tag) {
    tag->start = text.find("<body", from);
    if (tag->start == npos) return nullptr;
    tag->close = text.find("</body>", tag->start + 6);
    if (tag->close == npos) {
        return kx_err_raise("template_insert_merge", kUnit, __LINE__, "%s body tag missing closing tag: %s", role, file);
    }
    tag->gt = body_tag_end(text, tag->start);
    if (tag->gt == npos) {
        return kx_err_raise("template_insert_merge", kUnit, __LINE__, "%s body tag not closed: %s", role, file);
    }
    tag->attributes = body_attributes(text, tag->start, tag->gt);
    return nullptr;
}

void append_marked(std::string* out, std::string_view piece, const std::string& file) {
    out->append("\n<!--- ").append(file).append("... -->\n").append(piece).append("\n<!--- ...").append(file).append(" -->\n");
}

// Takes over the buffer ne_load_file allocated. The old text is freed only after a successful
// read, so on failure the record keeps what it had.
kx_err* load_file(template_record* t) {
    char* content = nullptr;
    NEOERR* err = ne_load_file(t->file, &content);
    if (err) {
        std::string text = kx::neo_description(err);
        nerr_ignore(&err);
        return kx_err_raise("template_load_paths", kUnit, __LINE__, "load file: %s", text.c_str());
    }
    std::free(t->text);
    t->text = content;
    return nullptr;
}

// The client place in a parent's text: its client directive, else the
// empty span at "</body>", at "</html>", or at the end.
void client_place(const char* page, int* start, int* end) {
    // Must start zeroed, since _template_directive frees the old name and value before filling it.
    // Offset 0 is a valid find, hence the test for >= 0.
    template_directive d{};
    if (_template_directive(page, "client", &d) >= 0) {
        *start = d.start;
        *end = d.end;
        template_directive_clear(&d);
        return;
    }
    std::string_view text = page;
    size_t at = text.find("</body>");
    if (at == npos) at = text.find("</html>");
    if (at == npos) at = text.size();
    *start = *end = static_cast<int>(at);
}

}  // namespace

extern "C" {

kx_err* template_init(template_record** record) {
    *record = static_cast<template_record*>(std::calloc(1, sizeof(template_record)));
    if (!*record) return KX_RAISE(kUnit, "memory allocation failed during template initialization.");
    return nullptr;
}

void template_directive_clear(template_directive* d) {
    std::free(d->name);
    std::free(d->value);
    d->name = d->value = nullptr;
}

// Follows only the parent links, so it has to be given the lowest record; clients below the given
// one are not freed.
void template_destroy_chain(template_record* record) {
    while (record) {
        template_record* parent = record->parent;
        std::free(record->file);
        std::free(record->text);
        std::free(record);
        record = parent;
    }
}

// Looks only at the first directive of the text and returns its offset, or -1 with *directive
// untouched. "<?TEMPLATE parent:frame.html ?>" at offset 0, asked for "parent", gives start 0, end
// 31 and value "frame.html"; without the colon the value is null.
int _template_directive(const char* text, const char* kind, template_directive* directive) {
    if (!text || !kind || !directive) return -1;
    std::string_view s = text;
    size_t open = s.find("<?TEMPLATE");
    if (open == npos) return -1;
    size_t body = open + 10;
    while (body < s.size() && is_space(s[body])) ++body;
    size_t close = s.find("?>", body);
    if (close == npos) return -1;
    size_t again = s.find("<?TEMPLATE", open + 1);
    if (again != npos && again < close) return -1;
    std::string_view inside = s.substr(body, close - body);
    size_t word = inside.find(kind);
    if (word == npos) return -1;
    size_t after = word + std::strlen(kind);
    std::optional<std::string> value;
    if (after < inside.size() && inside[after] == ':') {
        std::string joined;
        std::string piece;
        // One step past the end supplies a blank that flushes the last piece. Runs of blanks
        // shrink to one space, and a value of blanks alone counts as none.
        for (size_t i = after + 1; i <= inside.size(); ++i) {
            char c = i < inside.size() ? inside[i] : ' ';
            if (c == ' ' || c == '\t' || c == '\n') {
                if (!piece.empty()) joined += (joined.empty() ? "" : " ") + piece;
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!joined.empty()) value = joined;
    }
    template_directive_clear(directive);
    directive->start = static_cast<int>(open);
    directive->end = static_cast<int>(close + 2);
    directive->name = strdup(kind);
    directive->value = value ? strdup(value->c_str()) : nullptr;
    return directive->start;
}

// start and end are offsets into parent->text, the span the client's body replaces. Both texts are
// first cut into views and checked, then written out in page order. The records are unchanged
// until the two set_text calls, so an error from the checks leaves both texts as they were.
kx_err* template_insert_merge(template_record* parent, template_record* client, int start, int end) {
    if (!parent || !client || !parent->text || !client->text) return KX_RAISE(kUnit, "cannot merge null buffers.");
    // The texts are read where they stand; the merged page is the one copy made.
    const std::string_view c = client->text;
    const std::string_view p = parent->text;
    const std::string cfile = client->file ? client->file : "";
    const std::string pfile = parent->file ? parent->file : "";

    // The client's pieces.
    size_t c_html = c.find("<html>");
    size_t c_head = c.find("<head>");
    size_t c_head_close = c_head == npos ? npos : c.find("</head>", c_head);
    if (c_head != npos && c_head_close == npos) {
        return KX_RAISE(kUnit, "client head tag missing closing tag: %s", cfile.c_str());
    }
    // Absent and empty differ here: an absent piece is left out, while an empty one of the
    // client's is still written between its markers.
    std::optional<std::string_view> client_lead, client_head_lead, client_middle;
    if (c_html != npos) client_lead = c.substr(0, c_html);
    std::string_view client_head;
    if (c_head != npos) {
        size_t from = (c_html != npos && c_html < c_head) ? c_html + 6 : 0;
        client_head_lead = c.substr(from, c_head - from);
        client_head = c.substr(c_head + 6, c_head_close - c_head - 6);
    }
    // The body is searched from the end of the head, so a "<body" inside a head script is not
    // taken for the tag.
    size_t c_head_end = c_head == npos ? 0 : c_head_close;
    BodyTag cb;
    if (kx_err* e = find_body(c, c_head_end, "client", cfile.c_str(), &cb)) return e;
    std::string_view client_body;
    if (cb.start != npos) {
        if (c_head_close != npos) client_middle = c.substr(c_head_close + 7, cb.start - std::min(cb.start, c_head_close + 7));
        client_body = c.substr(cb.gt + 1, cb.close - cb.gt - 1);
    } else {
        client_body = c.substr(c_head_end);
    }

    // The parent's pieces.
    size_t p_head = p.find("<head>");
    size_t p_head_close = p_head == npos ? npos : p.find("</head>", p_head);
    if (p_head != npos && p_head_close == npos) {
        return KX_RAISE(kUnit, "parent head tag missing closing tag: %s", pfile.c_str());
    }
    std::optional<std::string_view> parent_lead, parent_head, parent_middle, parent_body_lead, parent_tail;
    if (p_head != npos) {
        parent_lead = p.substr(0, p_head);
        parent_head = p.substr(p_head + 6, p_head_close - p_head - 6);
    }
    BodyTag pb;
    if (kx_err* e = find_body(p, p_head_close == npos ? 0 : p_head_close, "parent", pfile.c_str(), &pb)) return e;
    bool above_body = false;
    if (pb.start != npos) {
        if (p_head_close != npos) parent_middle = p.substr(p_head_close + 7, pb.start - std::min(pb.start, p_head_close + 7));
        size_t s = static_cast<size_t>(start), e = static_cast<size_t>(end);
        // A place inside the body splits the parent: with gt at 25 and start at 40, the lead is
        // the 14 characters from 26 to 39 and the tail begins at end. A place above the body, or a
        // negative start, which becomes a huge size_t, takes the other branch: the client goes in
        // just before "</body>" and the error is raised after the merge.
        if (s >= pb.gt && s != npos && s <= p.size()) {
            parent_body_lead = p.substr(pb.gt + 1, s > pb.gt ? s - pb.gt - 1 : 0);
            parent_tail = p.substr(std::min(e, p.size()));
        } else {
            parent_body_lead = p.substr(pb.gt + 1, pb.close - pb.gt - 1);
            parent_tail = p.substr(pb.close);
            above_body = true;
        }
    }

    bool any_head = c_head != npos || p_head != npos;
    std::string merged;
    merged.reserve(c.size() + p.size() + 2 * (cfile.size() + 24) * 3);
    if (client_lead) merged += *client_lead;
    if (parent_lead) merged += *parent_lead;
    if (client_head_lead) append_marked(&merged, *client_head_lead, cfile);
    if (any_head) merged += "<head>";
    if (parent_head) merged += *parent_head;
    append_marked(&merged, client_head, cfile);
    if (any_head) merged += "</head>";
    if (parent_middle) merged += *parent_middle;
    if (client_middle) append_marked(&merged, *client_middle, cfile);
    merged += "<body";
    // HTML keeps the first of two attributes with the same name, so with this order the client's
    // value wins over the parent's.
    if (!cb.attributes.empty()) merged.append(" ").append(cb.attributes);
    if (!pb.attributes.empty()) merged.append(" ").append(pb.attributes);
    merged += ">";
    if (parent_body_lead) merged += *parent_body_lead;
    append_marked(&merged, client_body, cfile);
    if (parent_tail) merged += *parent_tail;

    // c, p and the pieces cut from them point into the texts freed here, so nothing may read them
    // from now on. cfile and pfile are copies and stay usable.
    set_text(&parent->text, merged);
    set_text(&client->text, merged);
    if (above_body) return KX_RAISE(kUnit, "template error: %s template's client tag is above body.", pfile.c_str());
    return nullptr;
}

// Loads t, then its parents, and merges on the way back. An error does not mean that there is no
// page: a failed search or a client tag above the body is reported along with a filled t->text.
kx_err* template_load_paths(HDF* searchpath, template_record* t) {
    if (!t || !t->file) return KX_RAISE(kUnit, "template or template path is null");
    kx_err* result = nullptr;
    bool missing = false;
    if (searchpath && t->file[0] != '/') {
        char found[255] = {0};
        kx_err* err = kxhdf_search_path(searchpath, t->file, found);
        if (err) {
            // A template that was not found gets this text in place of a file's. Its text is then
            // not null, so the merge with a template below it still goes on, while the search
            // error is kept in result.
            std::string text = std::string("<div class='error'>failed to find ") + t->file +
                               " on search path.<br><div class='error'><?TEMPLATE client ?></div></div>";
            set_text(&t->text, text);
            result = err;
            missing = true;
        } else {
            set_text(&t->file, found);
        }
    }
    if (!missing) {
        if (kx_err* err = load_file(t)) return err;
    }
    template_record* parent = t->parent && t->parent->file ? t->parent : nullptr;
    if (!parent) {
        template_directive d{};
        if (_template_directive(t->text, "parent", &d) >= 0 && d.value) {
            if (kx_err* err = template_init(&parent)) {
                template_directive_clear(&d);
                kx_err_free(result);
                return err;
            }
            parent->file = strdup(d.value);
            // Linked at once so the chain owns it, merged or not.
            parent->parent = t->parent;
            t->parent = parent;
        }
        template_directive_clear(&d);
    }
    if (!parent) return result;
    // The parent's result replaces a search error of this level.
    kx_err_free(result);
    // The parent comes back merged with its own parents, so this level goes into the finished
    // frame. The client place can only be looked up afterwards, because the call replaces
    // parent->text and earlier offsets would not fit it.
    result = template_load_paths(searchpath, parent);
    // An unreadable parent leaves this template unmerged.
    if (!parent->text) return result;
    int start = 0, end = 0;
    client_place(parent->text, &start, &end);
    t->parent = parent;
    parent->client = t;
    if (kx_err* err = template_insert_merge(parent, t, start, end)) {
        kx_err_free(result);
        result = err;
    }
    return result;
}

kx_err* template_load(template_record* record) { return template_load_paths(nullptr, record); }

}  // extern "C"
