// The error record of webadmin. Every operation that can fail returns a
// kx_err*; NULL means success. A record is raised once where the failure
// happens and either passed up unchanged or wrapped by kx_err_reraise, so its
// text reads like a traceback, newest context first. `next` lists
// independent failures reported together.
#pragma once

#include <ClearSilver.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kx_err {
    char* message;
    char* file;
    char* function;
    int line;
    struct kx_err* cause;
    struct kx_err* next;
} kx_err;

kx_err* kx_err_raise(const char* function, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
kx_err* kx_err_reraise(kx_err* cause, const char* function, const char* file, int line,
                       const char* format, ...) __attribute__((format(printf, 5, 6)));
void kx_err_free(kx_err* err);
// One line per record of the cause chain, joined by "\n   "; caller frees.
char* kx_err_asstring(kx_err* err);
void kx_err_print(kx_err* err);
// "<message> ...\n<ClearSilver traceback>" into *result (caller frees).
void format_neo_error(NEOERR* neo, const char* message, char** result);
// Lists every record of the next chain under KX.err, KX.err.0, KX.err.1 ...
void _add_errors(HDF* page, kx_err* err);

// Appends err at the end of list's next chain; returns the list (err when
// list is NULL).
kx_err* kx_err_append(kx_err* list, kx_err* err);

#ifdef __cplusplus
}
#endif

// Raise with the caller's own function name; `unit` is the source name
// without extension ("controller", "kxcs_cgi").
#define KX_RAISE(unit, ...) kx_err_raise(__func__, unit, __LINE__, __VA_ARGS__)
#define KX_RERAISE(cause, unit, ...) kx_err_reraise(cause, __func__, unit, __LINE__, __VA_ARGS__)
