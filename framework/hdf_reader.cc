#include "framework/hdf_reader.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kxhdf.h"

namespace {

// Classes of bytes: ClearSilver's white space (isspace in the C locale) and
// the bytes of a name (isalnum in the C locale, "_", ".").
constexpr unsigned char kSpace = 1, kName = 2;
constexpr auto kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = kSpace;
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.') classes[c] = kName;
    }
    return classes;
}();

bool is_space(char c) { return kClasses[static_cast<unsigned char>(c)] == kSpace; }
bool is_name_char(char c) { return kClasses[static_cast<unsigned char>(c)] == kName; }

struct Step {
    enum Kind { set, open, close } kind;
    const char* name;
    const char* value;
};

// The steps of the text, which is cut in place (names and values end in
// NUL bytes); false when a line is of a form left to ClearSilver.
bool plan(char* text, std::vector<Step>* steps) {
    int depth = 0;
    for (char* line = text; *line;) {
        char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        char* next = *end ? end + 1 : end;
        *end = '\0';
        char* s = line;
        line = next;
        while (s < end && is_space(*s)) ++s;
        if (s == end) continue;
        if (*s == '#') {
            if (std::strncmp(s, "#include ", 9) == 0) return false;
            continue;
        }
        // Trailing white space of the line goes, as ClearSilver strips it.
        while (end > s && is_space(end[-1])) --end;
        *end = '\0';
        if (*s == '}') {
            // A "}" at the top ends ClearSilver's reading of the text.
            if (s + 1 != end || depth == 0) return false;
            --depth;
            steps->push_back({Step::close, nullptr, nullptr});
            continue;
        }
        char* name = s;
        while (is_name_char(*s)) ++s;
        char* name_end = s;
        while (s < end && is_space(*s)) ++s;
        if (name_end == name) return false;
        if (*s == '=') {
            char* value = s + 1;
            while (value < end && is_space(*value)) ++value;
            *name_end = '\0';
            steps->push_back({Step::set, name, value});
        } else if (*s == '{') {
            // What follows the brace on its line is passed over, as ClearSilver does.
            *name_end = '\0';
            ++depth;
            steps->push_back({Step::open, name, nullptr});
        } else {
            return false;
        }
    }
    return true;
}

// Whether a node named so is new at the level and can simply go at its
// end: a name of one part, at a level of a few children and no hash.
// ClearSilver walks such a name and the level's children on every setting,
// and gives a level a hash once it grows past ten children: anything else
// is left to it.
bool appendable(const HDF* at, const char* name) {
    constexpr int kFewChildren = 8;
    if (at->link || at->hash || std::strchr(name, '.')) return false;
    int count = 0;
    for (const HDF* c = at->child; c; c = c->next) {
        if (++count > kFewChildren || !c->name || std::strcmp(c->name, name) == 0) return false;
    }
    return true;
}

NEOERR* apply(HDF* hdf, const std::vector<Step>& steps) {
    static std::vector<HDF*> levels;   // kept: a request reads some thirty files
    levels.assign(1, hdf);
    for (const Step& step : steps) {
        HDF* at = levels.back();
        if (step.kind == Step::close) {
            levels.pop_back();
        } else if (step.kind == Step::set) {
            if (appendable(at, step.name) && kx::append_child(at, step.name, std::string_view(step.value))) continue;
            if (NEOERR* err = hdf_set_value(at, step.name, step.value)) return nerr_pass(err);
        } else {
            HDF* lower = appendable(at, step.name) ? kx::append_child(at, step.name, std::nullopt) : hdf_get_obj(at, step.name);
            if (!lower) {
                if (NEOERR* err = hdf_get_node(at, step.name, &lower)) return nerr_pass(err);
            }
            levels.push_back(lower);
        }
    }
    return STATUS_OK;
}

// Reads the text (cut in place) if it keeps to the common forms: true when
// it was read, with *err the outcome.
bool read_common(HDF* hdf, char* text, NEOERR** err) {
    // Kept from file to file: the memory of the largest file's steps serves
    // them all.
    static std::vector<Step> steps;
    steps.clear();
    if (!plan(text, &steps)) return false;
    *err = apply(hdf, steps);
    return true;
}

}  // namespace

namespace kx {

NEOERR* read_hdf_text(HDF* hdf, const char* text) {
    if (hdf && text) {
        std::string copy = text;
        NEOERR* err = STATUS_OK;
        if (read_common(hdf, copy.data(), &err)) return err;
    }
    return nerr_pass(hdf_read_string(hdf, text));
}

NEOERR* read_hdf_file(HDF* hdf, const char* path) {
    // ClearSilver's own reading where it does more than read the path: a
    // load callback, a relative path looked for along the data set's
    // hdf.loadpaths or cut to its path buffer; and a file that cannot be
    // read, which it reports in words of its own.
    bool own = !hdf || !path || hdf->top->fileload ||
               (path[0] != '/' && (hdf_get_child(hdf, "hdf.loadpaths") || std::strlen(path) >= _POSIX_PATH_MAX));
    char* text = nullptr;
    if (!own) {
        NEOERR* load = ne_load_file(path, &text);
        if (load) {
            nerr_ignore(&load);
            text = nullptr;
        }
    }
    if (!text) return nerr_pass(hdf_read_file(hdf, path));
    NEOERR* err = STATUS_OK;
    bool read = read_common(hdf, text, &err);
    std::free(text);
    if (read) return err;
    return nerr_pass(hdf_read_file(hdf, path));
}

}  // namespace kx
