#include "framework/kxcgi.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <deque>
#include <optional>
#include <strings.h>
#include <string>
#include <string_view>
#include <utility>

#include "device/device.h"
#include "framework/controller.h"
#include "framework/localize.h"
#include "framework/neo.h"
#include "framework/secrets.h"

namespace {

constexpr const char* kUnit = "kxcs_cgi";

HDF* g_request = nullptr;

struct TemplateFunction {
    std::string name;
    CSSTRFUNC function;
};
// A deque keeps each name's storage in place while others are added.
std::deque<TemplateFunction>& registry() {
    static std::deque<TemplateFunction> functions;
    return functions;
}

NEOERR* html_escape_strfunc(const char* in, char** out) {
    return html_escape_alloc(in, static_cast<int>(std::strlen(in)), out);
}

// Stripping markup also turns entities back into characters, so what it
// leaves is escaped again: "&lt;script&gt;" must not come out as a tag.
NEOERR* html_strip_strfunc(const char* in, char** out) {
    char* stripped = nullptr;
    NEOERR* err = html_strip_alloc(in, static_cast<int>(std::strlen(in)), &stripped);
    if (err) return err;
    err = html_escape_strfunc(stripped, out);
    std::free(stripped);
    return err;
}

NEOERR* text_html_strfunc(const char* in, char** out) {
    return convert_text_html_alloc(in, static_cast<int>(std::strlen(in)), out);
}

NEOERR* url_escape_strfunc(const char* in, char** out) {
    std::string escaped;
    kx::append_url_escaped(&escaped, in ? in : "");
    *out = strdup(escaped.c_str());
    if (!*out) return nerr_raise(NERR_NOMEM, "Unable to allocate memory to escape %s", in);
    return STATUS_OK;
}

const std::pair<const char*, CSSTRFUNC> kBuiltinFunctions[] = {
    {"url_escape", url_escape_strfunc},
    {"html_escape", html_escape_strfunc},
    {"text_html", text_html_strfunc},
    {"js_escape", kx_js_escape},
    {"html_strip", html_strip_strfunc},
    {"localize", _localize_strfunc},
    {"localize_vars", _localize_vars_strfunc},
};

constexpr size_t kPageRoom = 32 * 1024;

NEOERR* render_callback(void* ctx, char* text) {
    static_cast<std::string*>(ctx)->append(text);
    return STATUS_OK;
}

// ClearSilver's output filters would change the page (white-space
// stripping, a timing comment, compression, its own debug output); the page
// is written exactly as rendered.
void plain_output(CGI* cgi) {
    for (const char* key : {"Config.WhiteSpaceStrip", "Config.TimeFooter",
                            "Config.CompressionEnabled", "Config.DebugEnabled"}) {
        NEOERR* err = hdf_set_value(cgi->hdf, key, "0");
        nerr_ignore(&err);
    }
}

NEOERR* write_body(std::string_view text) {
    constexpr size_t kPiece = 1 << 30;
    for (size_t done = 0; done < text.size();) {
        size_t n = std::min(kPiece, text.size() - done);
        if (NEOERR* err = cgiwrap_write(text.data() + done, static_cast<int>(n))) return err;
        done += n;
    }
    return STATUS_OK;
}

// The header through ClearSilver, then the body as it stands: handing the
// body to ClearSilver would copy it into a buffer ten times its size.
NEOERR* write_string(CGI* cgi, std::string_view text) {
    plain_output(cgi);
    // Browsers take every answer as the type it names, never as a guess.
    NEOERR* nosniff = hdf_set_value(cgi->hdf, "cgiout.other.nosniff", "X-Content-Type-Options: nosniff");
    nerr_ignore(&nosniff);
    STRING none;
    string_init(&none);
    NEOERR* err = cgi_output(cgi, &none);
    string_clear(&none);
    if (!err) err = write_body(text);
    return err;
}

bool debug_dump_requested(HDF* hdf) {
    const char* debug = hdf_get_value(hdf, "Query.debug", nullptr);
    const char* password = hdf_get_value(hdf, "Config.DumpPassword", nullptr);
    return debug && password && std::strcmp(debug, password) == 0;
}

bool cookie_text(const char* text, bool name_or_value) {
    for (const char* p = text; p && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || (name_or_value && (c == ';' || c == ','))) return false;
    }
    return true;
}

kx_err* register_functions(CSPARSE* cs) {
    for (const auto& [name, function] : kBuiltinFunctions) {
        NEOERR* err = cs_register_strfunc(cs, const_cast<char*>(name), function);
        if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    }
    for (TemplateFunction& f : registry()) {
        NEOERR* err = cs_register_strfunc(cs, f.name.data(), f.function);
        if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    }
    return nullptr;
}

kx_err* write_debug_dump(CSPARSE* cs, HDF* hdf) {
    std::string out = "Content-Type: text/plain\n\n";
    std::string dump;
    if (!kx::masked_dump(hdf, kx::kDumpDotted, &dump)) {
        return kx_err_raise("_cs_render", kUnit, __LINE__, "A CGI error has occurred while rendering");
    }
    out += dump;
    NEOERR* err = cs_dump(cs, &out, render_callback);
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    kxcgi_write(out.c_str());
    return nullptr;
}

kx_err* _cs_render(CGI* cgi, const char* text, kx_err* (*late_errors)(), bool (*withhold)() = nullptr) {
    if (!text) return KX_RAISE(kUnit, "null buffer");
    if (!*text) return KX_RAISE(kUnit, "empty buffer");
    CSPARSE* cs = nullptr;
    NEOERR* err = cs_init(&cs, cgi->hdf);
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    struct Guard {
        CSPARSE*& cs;
        ~Guard() {
            if (!kx::process_ends_with_request()) cs_destroy(&cs);
        }
    } guard{cs};
    if (kx_err* e = register_functions(cs)) return e;
    // The parser takes the buffer over.
    char* buffer = strdup(text);
    err = cs_parse_string(cs, buffer, std::strlen(buffer));
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    if (debug_dump_requested(cgi->hdf)) return write_debug_dump(cs, cgi->hdf);
    // Room for a common page from the start: the text does not move as it
    // grows, and only the pages it is written into are ever touched.
    std::string page;
    page.reserve(kPageRoom);
    err = cs_render(cs, &page, render_callback);
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    if (kx_err* late = late_errors ? late_errors() : nullptr) {
        kx::list_errors(cgi->hdf, late);
        page.clear();
        err = cs_render(cs, &page, render_callback);
        if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    }
    if (page.empty()) return KX_RAISE(kUnit, "parsed buffer is empty");
    if (withhold && withhold()) return KX_RAISE(kUnit, "the rendered page was withheld");
    err = write_string(cgi, page);
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while rendering");
    return nullptr;
}

// The boundary parameter of a multipart content type (quoted or plain), or
// nothing when it is missing or empty.
std::optional<std::string> multipart_boundary(const std::string& type) {
    for (size_t semi = type.find(';'); semi != std::string::npos; semi = type.find(';', semi + 1)) {
        size_t name = type.find_first_not_of(" \t", semi + 1);
        if (name == std::string::npos) break;
        size_t eq = type.find('=', name);
        std::string key = type.substr(name, eq == std::string::npos ? std::string::npos : eq - name);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (eq == std::string::npos || strcasecmp(key.c_str(), "boundary") != 0) continue;
        size_t start = type.find_first_not_of(" \t", eq + 1);
        if (start == std::string::npos) return std::nullopt;
        std::string value;
        if (type[start] == '"') {
            size_t close = type.find('"', start + 1);
            value = type.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
        } else {
            value = type.substr(start, type.find_first_of(" \t;", start) - start);
        }
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// ClearSilver reads a multipart body only with a boundary and fails hard
// without one; it is handed the boundary in one plain form, or the request
// is refused.
kx_err* check_multipart(CGI* cgi) {
    const char* type = hdf_get_value(cgi->hdf, "CGI.ContentType", nullptr);
    if (!type || strncasecmp(type, "multipart/form-data", 19) != 0) return nullptr;
    std::optional<std::string> boundary = multipart_boundary(type);
    if (!boundary || boundary->find('"') != std::string::npos) {
        return KX_RAISE(kUnit, "A multipart request without a boundary cannot be parsed");
    }
    NEOERR* err = hdf_set_value(cgi->hdf, "CGI.ContentType",
                                ("multipart/form-data; boundary=\"" + *boundary + "\"").c_str());
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while parsing");
    return nullptr;
}

// A "%00" escape of URL-encoded text: ClearSilver would cut the value (or
// the name) there, so the program would take another text than was sent.
bool holds_nul_escape(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') return true;
        if (text[i] != '%' || i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            continue;
        }
        if (text[i + 1] == '0' && text[i + 2] == '0') return true;
        i += 2;
    }
    return false;
}

kx_err* nul_refusal() {
    return kx_err_raise("kxcgi_parse", kUnit, __LINE__,
                        "A request value holds a NUL byte (%%00); the request was refused and nothing was read or written");
}

// One name=value pair of a form body into Query, as ClearSilver files the
// query string: "+" and %HH unescaped, a leading "." made "_", an empty name
// numbered "_<n>", and a repeated name made a list whose children 0, 1, ...
// hold every value while the node holds the last.
NEOERR* add_form_value(CGI* cgi, std::string name, std::string value, int* unnamed) {
    if (name.empty()) {
        name = "_" + std::to_string((*unnamed)++);
    } else if (name[0] == '.') {
        name[0] = '_';
    }
    std::string key = "Query." + std::string(cgi_url_unescape(name.data()));
    if (key.size() > 255) key.resize(255);
    if (cgi->ignore_empty_form_vars && value.empty()) return STATUS_OK;
    const char* v = cgi_url_unescape(value.data());
    if (HDF* node = hdf_get_obj(cgi->hdf, key.c_str())) {
        int i = 0;
        if (!hdf_obj_child(node)) {
            if (NEOERR* err = hdf_set_value(node, "0", hdf_obj_value(node))) return err;
            i = 1;
        } else {
            for (HDF* c = hdf_obj_child(node); c; c = hdf_obj_next(c)) ++i;
        }
        if (NEOERR* err = hdf_set_value(node, std::to_string(i).c_str(), v)) return err;
    }
    NEOERR* err = hdf_set_value(cgi->hdf, key.c_str(), v);
    if (nerr_match(err, NERR_ASSERT)) {
        std::string why = kx::neo_description(err);
        ne_warn("Unable to set Query value: %s = %s: %s", key.c_str(), v, why.c_str());
        nerr_ignore(&err);
    }
    return err;
}

// ClearSilver parses a body after any callback that took it, unless the
// callback fails: a body filed here ends the parse with this "error".
NERR_TYPE form_filed() {
    static NERR_TYPE type = 0;
    if (!type) nerr_register(&type, "FormFiled");
    return type;
}

NEOERR* body_filed() { return nerr_raise(form_filed(), "%s", "form body filed"); }

// The body of a form POST, read and filed here rather than by ClearSilver so
// that a NUL byte in it refuses the request instead of cutting a value.
NEOERR* parse_form_body(CGI* cgi, char*, char* type, void* refused) {
    if (!type || std::strcmp(type, "application/x-www-form-urlencoded") != 0) {
        return nerr_raise(CGIParseNotHandled, "%s", "not a form body");
    }
    const char* length_text = hdf_get_value(cgi->hdf, "CGI.ContentLength", nullptr);
    long length = length_text ? std::atol(length_text) : 0;
    std::string body;
    while (length > 0 && body.size() < static_cast<size_t>(length)) {
        char chunk[4096];
        int want = static_cast<int>(std::min<long>(sizeof chunk, length - static_cast<long>(body.size())));
        int got = 0;
        cgiwrap_read(chunk, want, &got);
        if (got <= 0) break;
        body.append(chunk, static_cast<size_t>(got));
    }
    if (length > 0 && body.size() < static_cast<size_t>(length)) {
        return nerr_raise(NERR_IO, "Short read on CGI POST input (%zu < %ld)", body.size(), length);
    }
    if (holds_nul_escape(body)) {
        *static_cast<bool*>(refused) = true;
        return body_filed();
    }
    int unnamed = 0;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = std::min(body.find('&', start), body.size());
        std::string_view pair(body.data() + start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string name(pair.substr(0, eq));
        std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (NEOERR* err = add_form_value(cgi, std::move(name), std::move(value), &unnamed)) return nerr_pass(err);
    }
    return body_filed();
}

// While a multipart body is parsed: whether a text ClearSilver collected
// (a field's value, a part's header line; file contents go to their file)
// held a NUL byte, at which it would be cut.
bool g_watch_multipart = false;
bool g_multipart_nul = false;

// ClearSilver's cgi_destroy leaves registered parse callbacks behind.
void forget_parse_callbacks(CGI* cgi) {
    while (_cgi_parse_cb* callback = cgi->parse_callbacks) {
        cgi->parse_callbacks = callback->next;
        std::free(callback->method);
        std::free(callback->ctype);
        std::free(callback);
    }
}

}  // namespace

extern "C" {

kx_err* kxcgi_init(CGI** cgi, HDF** hdf) {
    *cgi = nullptr;
    NEOERR* err = cgi_init(cgi, nullptr);
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred during initialization");
    // Uploads are spooled in the device's temporary directory, each into a
    // private file that keeps its name, so that a handler can move it where
    // it goes instead of copying it (ClearSilver removes what is left).
    err = hdf_set_value((*cgi)->hdf, "Config.Upload.TmpDir", device::path("/tmp").c_str());
    nerr_ignore(&err);
    err = hdf_set_value((*cgi)->hdf, "Config.Upload.Unlink", "0");
    nerr_ignore(&err);
    if (hdf) *hdf = (*cgi)->hdf;
    g_request = (*cgi)->hdf;
    return nullptr;
}

kx_err* kxcgi_parse(CGI* cgi) {
    if (kx_err* refused = check_multipart(cgi)) return refused;
    // The query string was filed when the CGI object was made; its raw text stays.
    if (holds_nul_escape(hdf_get_value(cgi->hdf, "CGI.QueryString", ""))) return nul_refusal();
    bool refused = false;
    NEOERR* err = cgi_register_parse_cb(cgi, "POST", "*", &refused, parse_form_body);
    g_watch_multipart = true;
    g_multipart_nul = false;
    if (!err) err = cgi_parse(cgi);
    g_watch_multipart = false;
    refused = refused || g_multipart_nul;
    nerr_handle(&err, form_filed());
    forget_parse_callbacks(cgi);
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while parsing");
    if (refused) return nul_refusal();
    return nullptr;
}

kx_err* kxcgi_render(CGI* cgi, const char* text) { return _cs_render(cgi, text, nullptr); }

kx_err* kxcgi_output(CGI* cgi, const char* text) { return kx::output_as(cgi, "text/html", text); }

}  // extern "C"

std::string kx::html_escape(const std::string& text) {
    // Letters, digits, spaces and a few marks are never escaped: most texts
    // of a page (numbers, labels) need no copy through the escaper.
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
               c == '-' || c == '_' || c == ':';
    };
    if (std::all_of(text.begin(), text.end(), plain)) return text;
    char* escaped = nullptr;
    NEOERR* err = html_escape_strfunc(text.c_str(), &escaped);
    if (err || !escaped) {
        nerr_ignore(&err);
        return {};   // nothing rather than unescaped text
    }
    std::string out = escaped;
    std::free(escaped);
    return out;
}

kx_err* kx::render_page(CGI* cgi, const char* text, kx_err* (*late_errors)(), bool (*withhold)()) {
    return _cs_render(cgi, text, late_errors, withhold);
}

kx_err* kx::output_as(CGI* cgi, const char* content_type, const char* text) {
    NEOERR* err = hdf_set_value(cgi->hdf, "cgiout.ContentType", content_type);
    if (!err) err = write_string(cgi, text ? text : "");
    if (err) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while writing output");
    return nullptr;
}

kx_err* kx::output_more(std::string_view text) {
    if (NEOERR* err = write_body(text)) return KX_NEO_RAISE(err, kUnit, "A CGI error has occurred while writing output");
    return nullptr;
}

extern "C" {

int kxcgi_write(const char* text) {
    NEOERR* err = cgiwrap_write(text, static_cast<int>(std::strlen(text)));
    nerr_ignore(&err);
    return 0;
}

void kxcgi_remove_uploads(CGI* cgi) {
    for (int i = 0; cgi && cgi->filenames && i < uListLength(cgi->filenames); ++i) {
        void* name = nullptr;
        NEOERR* err = uListGet(cgi->filenames, i, &name);
        nerr_ignore(&err);
        if (name) unlink(static_cast<const char*>(name));
    }
}

void kxcgi_destroy(CGI* cgi) {
    if (!cgi) return;
    if (g_request == cgi->hdf) g_request = nullptr;
    kxcgi_remove_uploads(cgi);
    cgi_destroy(&cgi);
}

kx_err* kxcgi_filehandle(CGI* cgi, const char* name, FILE** file) {
    *file = cgi && name ? cgi_filehandle(cgi, name) : nullptr;
    return nullptr;
}

kx_err* kxcgi_get_file_content(CGI* cgi, const char* name, char** content) {
    FILE* file = nullptr;
    kxcgi_filehandle(cgi, name, &file);
    if (!file) return KX_RAISE(kUnit, "no file object found for %s", name);
    if (std::fseek(file, 0, SEEK_END) != 0 || std::ferror(file)) {
        return KX_RAISE(kUnit, "Unable to read upload content for %s. Error code: %d", name, std::ferror(file));
    }
    long size = std::ftell(file);
    if (size < 0) return KX_RAISE(kUnit, "Unable to read upload content for %s. Error code: %d", name, std::ferror(file));
    char* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!buffer) return KX_RAISE(kUnit, "Unable to allocate memory for file upload: %s", name);
    std::rewind(file);
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
    if (std::ferror(file) || got != static_cast<size_t>(size)) {
        int code = std::ferror(file);
        std::free(buffer);
        return KX_RAISE(kUnit, "Unable to read upload content for input name %s. Error code: %d", name, code);
    }
    *content = buffer;
    return nullptr;
}

kx_err* kxcgi_get_query_data(CGI* cgi, const char* name, HDF** node) {
    if (!cgi) return KX_RAISE(kUnit, "null context");
    if (!name) return KX_RAISE(kUnit, "null query param");
    *node = hdf_get_obj(cgi->hdf, (std::string("Query.") + name).c_str());
    return nullptr;
}

kx_err* kxcgi_get_query_value(CGI* cgi, const char* name, char** value) {
    HDF* node = nullptr;
    if (kx_err* err = kxcgi_get_query_data(cgi, name, &node)) return err;
    if (node) *value = hdf_obj_value(node);
    return nullptr;
}

kx_err* kxcgi_set_cookie(CGI* cgi, const char* name, const char* value, const char* path,
                         const char* domain, const char* time_str, int persistent) {
    // The library writes the header line as given: a line break would add
    // header lines of the caller's choosing, a ";" attributes.
    for (const char* text : {name, value}) {
        if (!cookie_text(text, true)) {
            return KX_RAISE(kUnit, "an error occurred while setting the cookie %s: %s", name ? name : "(null)",
                            "invalid character in cookie name or value");
        }
    }
    for (const char* text : {path, domain, time_str}) {
        if (!cookie_text(text, false)) {
            return KX_RAISE(kUnit, "an error occurred while setting the cookie %s: %s", name ? name : "(null)",
                            "invalid character in cookie attribute");
        }
    }
    NEOERR* err = cgi_cookie_set(cgi, name, value, path, domain, time_str, persistent, 0);
    if (err) {
        std::string text = kx::neo_description(err);
        nerr_ignore(&err);
        return KX_RAISE(kUnit, "an error occurred while setting the cookie %s: %s", name, text.c_str());
    }
    return nullptr;
}

kx_err* kxcgi_get_cookie(CGI* cgi, const char* name, char** value) {
    *value = nullptr;
    if (cgi && name) *value = hdf_get_value(cgi->hdf, (std::string("Cookie.") + name).c_str(), nullptr);
    return nullptr;
}

kx_err* kxcgi_set_encoding(CGI* cgi, const char* charset) {
    NEOERR* err = hdf_set_value(cgi->hdf, "cgiout.charset", charset);
    nerr_ignore(&err);
    return nullptr;
}

kx_err* kxcgi_register_template_function(const char* name, CSSTRFUNC function) {
    if (!name || !function) return KX_RAISE(kUnit, "An error occured while registering template function %s", name ? name : "(null)");
    for (TemplateFunction& f : registry()) {
        if (f.name == name) {
            f.function = function;
            return nullptr;
        }
    }
    registry().push_back({name, function});
    return nullptr;
}

NEOERR* kx_js_escape(const char* in, char** out) {
    std::string result;
    kx::append_js_escaped(&result, in);
    *out = strdup(result.c_str());
    if (!*out) return nerr_raise(NERR_NOMEM, "Unable to allocate memory to escape %s", in);
    return STATUS_OK;
}

HDF* kxcgi_request_hdf(void) { return g_request; }

// The link routes every call of ClearSilver's string_appendn here.
NEOERR* __real_string_appendn(STRING* str, const char* buf, int length);
NEOERR* __wrap_string_appendn(STRING* str, const char* buf, int length) {
    if (g_watch_multipart && buf && length > 0 && std::memchr(buf, '\0', static_cast<size_t>(length))) {
        g_multipart_nul = true;
    }
    return __real_string_appendn(str, buf, length);
}

}  // extern "C"

namespace kx {
void append_url_escaped(std::string* out, const char* text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("!()*-._", c)) {
            *out += static_cast<char>(c);
        } else if (c == ' ') {
            *out += '+';
        } else {
            *out += '%';
            *out += hex[c >> 4];
            *out += hex[c & 15];
        }
    }
}

void append_js_escaped(std::string* out, const char* text) {
    static const char hex[] = "0123456789ABCDEF";
    // Control characters and those that could end a string or a script.
    static constexpr std::array<bool, 256> kEscaped = [] {
        std::array<bool, 256> escaped{};
        for (int c = 0; c < 0x20; ++c) escaped[static_cast<size_t>(c)] = true;
        for (unsigned char c : std::string_view("/&\"'\\><")) escaped[c] = true;
        return escaped;
    }();
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!kEscaped[c]) continue;
        out->append(run, static_cast<size_t>(p - run));
        *out += "\\x";
        *out += hex[c >> 4];
        *out += hex[c & 15];
        run = p + 1;
    }
    *out += run;
}

void kxcgi_reset() {
    g_request = nullptr;
    registry().clear();
}
}  // namespace kx
