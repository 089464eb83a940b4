/*
 * Wraps ClearSilver's C calls so that callers get C++ strings, vectors and owning handles, and a
 * null node reads as empty. Ownership of errors differs: the text helpers leave the error to the
 * caller, while raising or listing one consumes it.
 */
#include "framework/neo.h"

#include <cstdlib>

namespace kx {

HdfPtr new_hdf() {
    HDF* hdf = nullptr;
    NEOERR* err = hdf_init(&hdf);
    if (err) {
        nerr_ignore(&err);
        std::abort();
    }
    return HdfPtr(hdf);
}

namespace {

std::string neo_text(NEOERR* err, void (*describe)(NEOERR*, STRING*)) {
    STRING str;
    string_init(&str);
    describe(err, &str);
    // The buffer stays null when nothing was appended, and a std::string can't be built from null.
    std::string out = str.buf ? str.buf : "";
    string_clear(&str);
    return out;
}

}  // namespace

std::string neo_traceback(NEOERR* err) { return neo_text(err, nerr_error_traceback); }

std::string neo_description(NEOERR* err) { return neo_text(err, nerr_error_string); }

kx_err* neo_raise(NEOERR* err, const char* function, const char* unit, int line, const char* message) {
    char* text = nullptr;
    format_neo_error(err, message, &text);
    // Released only after its text is formatted; err is unusable from here on.
    nerr_ignore(&err);
    kx_err* out = kx_err_raise(function, unit, line, "%s", text);
    std::free(text);
    return out;
}

std::string value_of(HDF* hdf, const char* name) {
    if (!hdf) return {};
    const char* v = (name && *name) ? hdf_get_value(hdf, name, nullptr) : hdf_obj_value(hdf);
    return v ? v : "";
}

bool has_value(HDF* hdf, const char* name) {
    // A node that has only children counts as having no value; an empty string counts as one.
    return hdf && hdf_get_value(hdf, name, nullptr) != nullptr;
}

std::vector<HDF*> children(HDF* node) {
    std::vector<HDF*> out;
    for (HDF* c = node ? hdf_obj_child(node) : nullptr; c; c = hdf_obj_next(c)) out.push_back(c);
    return out;
}

void list_errors(HDF* page, kx_err* err) {
    _add_errors(page, err);
    kx_err_free(err);
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            // Gives the moved-from string a known empty state; "a  b" yields "a", "b".
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace kx
