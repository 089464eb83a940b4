#include "admin/compat/compat_macros.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "admin/compat/compat_model.h"
#include "admin/compat/compat_outputs.h"
#include "admin/compat/compat_text.h"
#include "framework/kxcgi.h"

namespace {

constexpr const char* kUnit = "src/apc_output";

// The field's text, or none without a row or a value.
std::optional<std::string> field_text(const char* field) {
    const output_record* record = compat::find_record(field);
    if (!record) return std::nullopt;
    char* value = record->getter();
    if (!value) return std::nullopt;
    std::string text = value;
    std::free(value);
    return text;
}

// "<field>, <value>": leading commas skipped, the field up to the next
// comma, the value everything after it; both without blanks and tabs at
// either end. -1 when there is no value; otherwise the comparison.
int compare(const char* argument, std::string* field_out) {
    std::string_view s(argument ? argument : "");
    size_t start = s.find_first_not_of(',');
    s = start == std::string_view::npos ? std::string_view() : s.substr(start);
    size_t comma = s.find(',');
    std::string field(s.substr(0, comma));
    char* trimmed_field = trim_blanks(field.c_str());
    std::string name = trimmed_field ? trimmed_field : "";
    std::free(trimmed_field);
    if (field_out) *field_out = name;
    if (comma == std::string_view::npos) return -1;
    char* value = trim_blanks(std::string(s.substr(comma + 1)).c_str());
    if (!value) return -1;
    std::string compare_value = value;
    std::free(value);
    std::optional<std::string> text = name.empty() ? std::nullopt : field_text(name.c_str());
    if (!text) return -2;
    return *text == compare_value ? 1 : 0;
}

char* attribute_macro(const char* argument, const char* word, const char* null_text, const char* no_value_text) {
    switch (compare_macro_argument(argument)) {
        case 1: return strdup(word);
        case 0: return strdup("");
        case -2: return strdup(null_text);
        default: return strdup(no_value_text);
    }
}

NEOERR* out_text(const std::string& text, char** out) {
    *out = strdup(text.c_str());
    return *out ? STATUS_OK : nerr_raise(NERR_NOMEM, "out of memory");
}

// The attribute word, or "" with the reason listed under KX.err: an
// error's text in the attribute would read as the word itself.
NEOERR* attribute_function(const char* in, char** out, const char* word) {
    int result = compare_macro_argument(in);
    if (result == 1) return out_text(word, out);
    if (result < 0) {
        kx_err* err = kx_err_raise(word[0] == 'c' ? "compat_checked_function" : "compat_selected_function", kUnit,
                                   __LINE__, "%s macro error: %s for macro %s", word,
                                   result == -1 ? "no compare value supplied" : "null value returned", in ? in : "");
        _add_errors(kxcgi_request_hdf(), err);
        kx_err_free(err);
    }
    return out_text("", out);
}

}  // namespace

extern "C" {

char* apc_sub_macro(const char* field) {
    std::optional<std::string> text = field_text(field);
    return text ? strdup(text->c_str()) : nullptr;
}

int compare_macro_argument(const char* argument) { return compare(argument, nullptr); }

char* apc_checked_macro(const char* argument) {
    return attribute_macro(argument, "checked", "checked macro error: null value returned",
                           "checked macro error: no compare value supplied");
}

char* apc_selected_macro(const char* argument) {
    std::string whole = argument ? argument : "";
    return attribute_macro(argument, "selected", ("selected macro error: null value returned for macro " + whole).c_str(),
                           ("selected macro error: no compare value supplied for macro " + whole).c_str());
}

NEOERR* compat_sub_function(const char* in, char** out) {
    std::optional<std::string> text = field_text(in);
    if (!text) return out_text("", out);
    // Every field is shown as text, except the two tables, whose cells are
    // escaped one by one.
    return out_text(compat::field_is_markup(in) ? *text : kx::html_escape(*text), out);
}

NEOERR* compat_checked_function(const char* in, char** out) { return attribute_function(in, out, "checked"); }

NEOERR* compat_selected_function(const char* in, char** out) { return attribute_function(in, out, "selected"); }

kx_err* compat_register_template_functions(void) {
    compat::forget_snapshots();
    if (kx_err* err = kxcgi_register_template_function("compat_sub", compat_sub_function)) return err;
    if (kx_err* err = kxcgi_register_template_function("compat_checked", compat_checked_function)) return err;
    return kxcgi_register_template_function("compat_selected", compat_selected_function);
}

}  // extern "C"
