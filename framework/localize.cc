#include "framework/localize.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config.h"
#include "framework/kxcgi.h"
#include "framework/neo.h"

namespace {

constexpr const char kErrorPrefix[] = "resource error: ";

// The texts are the loaded resource files taken as layers, each over the
// ones loaded before it, as if merged into one data set: a key's text is
// the one of the last layer that has it. The files stay where the
// directory walk keeps them, read once per process, and are not copied.
struct Resources {
    std::vector<HDF*> layers;
    std::vector<std::string> load_paths{"resources"};
    std::set<std::string> loaded;
    std::set<std::string> loaded_types;   // type and locale codes, NUL-separated
    std::string last_key;                 // the last of them asked for
    std::string key;                      // room to make one in
};

Resources*& resources_ptr() {
    static Resources* r = nullptr;
    return r;
}

Resources& resources() {
    Resources*& r = resources_ptr();
    if (!r) r = new Resources;
    return *r;
}

char* error_value(const std::string& message) { return strdup((kErrorPrefix + message).c_str()); }

bool valid_code(const char* code) { return !code || !*code || std::strlen(code) == 2; }

// General to specific: T.hdf, T_<l>.hdf, T_<l>_<c>.hdf, T_<l>_<c>_<v>.hdf.
std::vector<std::string> candidates(const std::string& type, const char* language,
                                    const char* country, const char* variant) {
    std::vector<std::string> out{type + ".hdf"};
    std::string stem = type;
    for (const char* code : {language, country, variant}) {
        if (!code) break;
        stem += "_";
        stem += code;
        out.push_back(stem + ".hdf");
    }
    return out;
}

// Adds a resource file as the top layer. The search directories also hold
// action files, which can share a resource file's name; a file that
// defines actions is no text resource and is left out.
void add_resource_file(std::vector<HDF*>& layers, const std::string& dir, const std::string& file) {
    HDF* resource = kx::directory_hdf_file(dir, file);
    if (!resource || hdf_get_obj(resource, "actions")) return;
    layers.push_back(resource);
}

const char* text_of(const Resources& r, const char* key) {
    for (auto layer = r.layers.rbegin(); layer != r.layers.rend(); ++layer) {
        if (const char* value = hdf_get_value(*layer, key, nullptr)) return value;
    }
    return nullptr;
}

std::string load_type(const std::string& type, const char* language, const char* country,
                      const char* variant) {
    Resources& r = resources();
    std::string list;
    for (const std::string& file : candidates(type, language, country, variant)) {
        if (!list.empty()) list += ", ";
        list += file;
        if (!r.loaded.insert(file).second) continue;
        for (const std::string& dir : r.load_paths) {
            std::string path = dir.empty() ? file : dir + "/" + file;
            if (path.size() > 254) continue;
            add_resource_file(r.layers, dir, file);
        }
    }
    return list;
}

// The resource text with its one "%s" replaced by the argument ("%%" is a
// percent sign). Any other conversion cannot be applied to a text argument.
bool apply_text_argument(const std::string& format, const std::string& argument, std::string* out) {
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            *out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            *out += '%';
        } else if (i + 1 < format.size() && format[i + 1] == 's' && used == 0) {
            *out += argument;
            ++used;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

// A resource text is data: it may hold the conversions %s (a text
// argument), %d (an int argument) and %%, nothing else, so no resource file
// can make the caller's arguments read as other types or write through %n.
bool format_conversions(const std::string& format, std::vector<char>* conversions) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        char c = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c != 's' && c != 'd' && c != '%') return false;
        if (c != '%') conversions->push_back(c);
        ++i;
    }
    return true;
}

// Checks the conversions first, then formats with the caller's arguments.
bool format_arguments(const std::string& format, va_list ap, std::string* out) {
    std::vector<char> conversions;
    if (!format_conversions(format, &conversions)) return false;
    va_list args;
    va_copy(args, ap);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            *out += format[i];
            continue;
        }
        char c = format[++i];
        if (c == '%') {
            *out += '%';
        } else if (c == 's') {
            const char* text = va_arg(args, const char*);
            *out += text ? text : "(null)";
        } else {
            *out += std::to_string(va_arg(args, int));
        }
    }
    va_end(args);
    return true;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// The argument's key and pieces, cut at its first separator character.
std::vector<std::string> split_argument(const std::string& argument) {
    size_t sep = argument.find_first_of(", ;:");
    if (sep == std::string::npos) return {argument};
    char c = argument[sep];
    std::vector<std::string> pieces;
    std::string piece;
    for (char ch : argument) {
        if (ch == c) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    if (pieces.empty()) pieces.push_back("");
    return pieces;
}

struct Locale {
    const char* language = nullptr;
    const char* country = nullptr;
    const char* variant = nullptr;
};

// The codes under the request's "locale", each the first child of its name
// (as hdf_get_value finds it in so small a level), in one pass: a page asks
// for this with every text.
Locale request_locale() {
    Locale l;
    HDF* hdf = kxcgi_request_hdf();
    HDF* node = hdf ? hdf_get_obj(hdf, "locale") : nullptr;
    for (HDF* c = node ? hdf_obj_child(node) : nullptr; c; c = hdf_obj_next(c)) {
        const char* name = hdf_obj_name(c);
        const char** slot = std::strcmp(name, "language") == 0  ? &l.language
                            : std::strcmp(name, "country") == 0 ? &l.country
                            : std::strcmp(name, "variant") == 0 ? &l.variant
                                                                : nullptr;
        if (slot && !*slot) *slot = hdf_obj_value(c);
    }
    return l;
}

char* present(char* value) {
    if (!value) return strdup("");
    if (!localize_is_error_value(value)) return value;
    std::string page = std::string("<span><b>??" "?</b></span><span name='loc_err_' class='error' "
                                   "style='position: absolute;' onmouseover='this.style.zIndex = 100;' "
                                   "onmouseout='this.style.zIndex = 99;'>") + kx::html_escape(value) + "</span>";
    std::free(value);
    return strdup(page.c_str());
}

}  // namespace

extern "C" {

kx_err* localize_set_search_path(const char** directories) {
    Resources& r = resources();
    for (const char** d = directories; d && *d; ++d) r.load_paths.emplace_back(*d);
    return nullptr;
}

int localize_is_error_value(const char* text) {
    return text && std::strncmp(text, kErrorPrefix, sizeof kErrorPrefix - 1) == 0 ? 1 : 0;
}

char* localize(const char* key, const char* language, const char* country, const char* variant) {
    if (!key) return error_value("resource key not specified.");
    std::string_view k = key;
    size_t dot = k.find('.');
    std::string_view type = k.substr(0, dot);
    if (type.empty()) return error_value("resource type not specified.");
    if (dot == std::string_view::npos || dot + 1 == k.size()) return error_value("resource key not specified.");
    for (const char* code : {language, country, variant}) {
        if (!valid_code(code)) return error_value("code must be two characters");
    }
    // A page asks for many texts of few types: each type and locale is
    // loaded once, and the list of its files is made only for an error.
    Resources& r = resources();
    std::string& loaded_key = r.key;
    loaded_key.assign(type);
    for (const char* code : {language, country, variant}) {
        loaded_key += '\0';
        if (code) loaded_key += code;
    }
    // Texts mostly come in runs of one type.
    if (loaded_key != r.last_key) {
        if (r.loaded_types.insert(loaded_key).second) load_type(std::string(type), language, country, variant);
        r.last_key = loaded_key;
    }
    const char* value = text_of(r, key);
    if (value) return strdup(value);
    std::string list = load_type(std::string(type), language, country, variant);
    return error_value(std::string("resource ") + key + " not found in: " + list + ".");
}

char* localizev(const char* key, const char* language, const char* country, const char* variant, va_list ap) {
    if (!key) return error_value("resource key not specified.");
    char* text = localize(key, language, country, variant);
    if (localize_is_error_value(text)) return text;
    std::string format = text;
    std::free(text);
    std::string out;
    if (!format_arguments(format, ap, &out)) {
        return error_value("could not apply arguments to formatted resource: " + format + ".");
    }
    return strdup(out.c_str());
}

char* localizef(const char* key, const char* language, const char* country, const char* variant, ...) {
    va_list ap;
    va_start(ap, variant);
    char* out = localizev(key, language, country, variant, ap);
    va_end(ap);
    return out;
}

char* localizep(const char* key, const char* language, const char* country, const char* variant,
                const char** parameters) {
    if (!key) return error_value("resource key not specified.");
    if (!parameters || !parameters[0]) return error_value("resource parameters not specified.");
    char* text = localize(key, language, country, variant);
    if (localize_is_error_value(text)) return text;
    std::string s = text;
    std::free(text);
    for (int i = 1; parameters[i - 1]; ++i) {
        std::string marker = "%" + std::to_string(i);
        size_t at = 0;
        for (;;) {
            at = s.find(marker, at);
            if (at == std::string::npos) break;
            size_t after = at + marker.size();
            if (after < s.size() && s[after] >= '0' && s[after] <= '9') {
                at = after;
                continue;
            }
            break;
        }
        if (at == std::string::npos) break;
        s.replace(at, marker.size(), parameters[i - 1]);
    }
    return strdup(s.c_str());
}

char* _localize_var(const char* argument, const char* language, const char* country, const char* variant) {
    if (!argument) return localize(nullptr, language, country, variant);
    // Most arguments are a key alone.
    if (!std::strpbrk(argument, ", ;:")) return localize(argument, language, country, variant);
    std::vector<std::string> pieces = split_argument(argument);
    if (pieces.size() < 2) return localize(pieces[0].c_str(), language, country, variant);
    std::string arg = trim(pieces[1]);
    if (arg.empty()) return localize(pieces[0].c_str(), language, country, variant);
    char* text = localize(pieces[0].c_str(), language, country, variant);
    if (localize_is_error_value(text)) return text;
    std::string out;
    bool ok = apply_text_argument(text, arg, &out);
    std::string format = text;
    std::free(text);
    if (!ok) return error_value("could not apply arguments to formatted resource: " + format + ".");
    return strdup(out.c_str());
}

char* _localize_vars(const char* argument, const char* language, const char* country, const char* variant) {
    if (!argument) return localize(nullptr, language, country, variant);
    std::vector<std::string> pieces = split_argument(argument);
    if (pieces.size() < 2) return localize(pieces[0].c_str(), language, country, variant);
    std::vector<const char*> parameters;
    for (size_t i = 1; i < pieces.size() && parameters.size() < 32; ++i) parameters.push_back(pieces[i].c_str());
    parameters.push_back(nullptr);
    return localizep(pieces[0].c_str(), language, country, variant, parameters.data());
}

NEOERR* _localize_strfunc(const char* argument, char** result) {
    Locale l = request_locale();
    *result = present(_localize_var(argument, l.language, l.country, l.variant));
    return STATUS_OK;
}

NEOERR* _localize_vars_strfunc(const char* argument, char** result) {
    Locale l = request_locale();
    *result = present(_localize_vars(argument, l.language, l.country, l.variant));
    return STATUS_OK;
}

}  // extern "C"

namespace {

bool plain_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

// The plain key of a tag's text `var:localize("<key>") ?>` (from after
// "<?cs " to the tag's end), else empty.
std::string_view localize_key(std::string_view tag) {
    static constexpr std::string_view kCall = "var:localize(\"", kEnd = "\") ?>";
    if (!tag.starts_with(kCall)) return {};
    size_t end = kCall.size();
    while (end < tag.size() && plain_key_char(tag[end])) ++end;
    if (end == kCall.size() || tag.substr(end) != kEnd) return {};
    return tag.substr(kCall.size(), end - kCall.size());
}

// Whether a tag (its text after "<?cs") could make a text other than the
// one known before rendering: a comment (which could hold what looks like a
// call), an escape block, an include, a set of the locale.
bool tag_may_change_texts(std::string_view tag) {
    size_t word = tag.find_first_not_of(" \t\r\n");
    if (word == std::string_view::npos) return false;
    tag.remove_prefix(word);
    switch (tag[0]) {
        case '#': return true;
        case 'e': return tag.starts_with("escape");
        case 'i': return tag.starts_with("include");
        case 'l': return tag.starts_with("linclude");
        case 's': break;
        default: return false;
    }
    if (!tag.starts_with("set")) return false;
    size_t name = tag.find_first_not_of(" \t\r\n:", 3);
    return name != std::string_view::npos && tag.substr(name).starts_with("locale");
}

}  // namespace

namespace kx {

bool put_in_texts(const char* page, HDF* request, std::string* out) {
    if (!page || (request && (hdf_get_obj(request, "Query.debug") ||
                              std::strcmp(hdf_get_value(request, "Config.VarEscapeMode", "none"), "none") != 0))) {
        return false;
    }
    std::string_view text = page;
    // The tags first: where one could change a text, nothing is put in.
    struct Call {
        size_t start, end;
        std::string_view key;
    };
    std::vector<Call> calls;
    for (const char* p = page; (p = std::strchr(p, '<'));) {
        if (p[1] != '?' || p[2] != 'c' || p[3] != 's') {
            ++p;
            continue;
        }
        const char* close = p + 4;
        while ((close = std::strchr(close, '?')) && close[1] != '>') ++close;
        size_t start = static_cast<size_t>(p - page);
        size_t end = close ? static_cast<size_t>(close - page) + 2 : text.size();
        std::string_view tag = text.substr(start + 4, end - start - 4);
        if (tag_may_change_texts(tag)) return false;
        if (!tag.empty() && tag[0] == ' ') {
            std::string_view key = localize_key(tag.substr(1));
            if (!key.empty()) calls.push_back({start, end, key});
        }
        p = page + end;
    }
    if (calls.empty()) return false;
    Locale l = request_locale();
    out->clear();
    out->reserve(text.size());
    size_t done = 0;
    for (const Call& call : calls) {
        std::string key(call.key);
        char* value = _localize_var(key.c_str(), l.language, l.country, l.variant);
        if (value && !localize_is_error_value(value) && !std::strstr(value, "<?")) {
            out->append(text.substr(done, call.start - done)).append(value);
            done = call.end;
        }
        std::free(value);
    }
    if (done == 0) return false;
    out->append(text.substr(done));
    return true;
}

void localize_reset() {
    delete resources_ptr();
    resources_ptr() = nullptr;
}
}  // namespace kx
