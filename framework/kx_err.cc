/*
 * Builds, links, prints and frees error records that form a tree: cause leads to the failure
 * beneath a record, next to an independent failure beside it. Raising and reraising both format
 * their text through one helper, which copies every string, so callers may pass temporaries.
 * Linking a record hands it over, and freeing the head releases everything reachable from it.
 */
#include "framework/kx_err.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/neo.h"

namespace {

std::string vformat(const char* format, va_list ap) {
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and leaves ap for the real write.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return format;
    std::string out(static_cast<size_t>(n), '\0');
    // n leaves out the closing NUL; the extra byte lands on the string's own terminator.
    std::vsnprintf(out.data(), out.size() + 1, format, ap);
    return out;
}

kx_err* make(kx_err* cause, const char* function, const char* file, int line,
             const char* format, va_list ap) {
    // Zeroed memory leaves next null, so a new record stands alone until it is appended.
    auto* err = static_cast<kx_err*>(std::calloc(1, sizeof(kx_err)));
    if (!err) return nullptr;
    err->message = strdup(vformat(format ? format : "", ap).c_str());
    err->function = strdup(function ? function : "");
    err->file = strdup(file ? file : "");
    err->line = line;
    err->cause = cause;
    return err;
}

}  // namespace

extern "C" {

kx_err* kx_err_raise(const char* function, const char* file, int line, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    kx_err* err = make(nullptr, function, file, line, format, ap);
    va_end(ap);
    return err;
}

kx_err* kx_err_reraise(kx_err* cause, const char* function, const char* file, int line,
                       const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    kx_err* err = make(cause, function, file, line, format, ap);
    va_end(ap);
    return err;
}

void kx_err_free(kx_err* err) {
    while (err) {
        kx_err* next = err->next;
        std::free(err->message);
        std::free(err->file);
        std::free(err->function);
        // Recursion goes only as deep as the causes; siblings are handled by the loop, so a long
        // list costs no stack.
        kx_err_free(err->cause);
        std::free(err);
        err = next;
    }
}

char* kx_err_asstring(kx_err* err) {
    if (!err) return nullptr;
    std::string text;
    for (kx_err* e = err; e; e = e->cause) {
        if (e != err) text += "\n   ";
        text += e->message;
        text += " (function: ";
        text += e->function;
        text += ", file: ";
        text += e->file;
        text += ", line: " + std::to_string(e->line) + ")";
    }
    return strdup(text.c_str());
}

void kx_err_print(kx_err* err) {
    if (!err) return;
    char* text = kx_err_asstring(err);
    std::printf("KX error: %s\n", text);
    std::free(text);
}

void format_neo_error(NEOERR* neo, const char* message, char** result) {
    std::string text = std::string(message ? message : "") + " ...\n" + kx::neo_traceback(neo);
    *result = strdup(text.c_str());
}

void _add_errors(HDF* page, kx_err* err) {
    if (!page) return;
    for (kx_err* e = err; e; e = e->next) {
        char* text = kx_err_asstring(e);
        HDF* list = hdf_get_obj(page, "KX.err");
        NEOERR* neo;
        if (!list || !hdf_obj_value(list)) {
            // The first text becomes the node's own value, later ones its children: with two
            // children present, the next goes to KX.err.2.
            neo = hdf_set_value(page, "KX.err", text);
        } else {
            int children = 0;
            for (HDF* c = hdf_obj_child(list); c; c = hdf_obj_next(c)) ++children;
            neo = hdf_set_value(page, ("KX.err." + std::to_string(children)).c_str(), text);
        }
        // A failed store is dropped so that the remaining records still get listed.
        nerr_ignore(&neo);
        std::free(text);
    }
}

kx_err* kx_err_append(kx_err* list, kx_err* err) {
    if (!list) return err;
    kx_err* last = list;
    while (last->next) last = last->next;
    // err may itself head a chain, which is joined whole; it must not already be in list, or the
    // walk would never end.
    last->next = err;
    return list;
}

}  // extern "C"
