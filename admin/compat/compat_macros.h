// The template functions through which the older templates show the legacy
// form's fields: "compat_sub" (a field's text, HTML-escaped), and
// "compat_checked" / "compat_selected" ("<field>, <value>": the attribute
// word when the field's text is that value); and "compat_fields", the rows
// of one section of the settings page's form ("system", "lan", "radios",
// "queues", "security", "vwn", "wds"): each field as a text box, read-only
// where no post takes it, or as a list of the words a post takes.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Back ends, for handler plug-ins: new heap texts (or NULL where stated).
char* apc_sub_macro(const char* field);        // the getter's text; NULL without row or value
char* apc_checked_macro(const char* argument); // "checked", "" or an error text
char* apc_selected_macro(const char* argument);
// 1 equal, 0 different, -1 no compare value, -2 no row or no value.
int compare_macro_argument(const char* argument);

// The template functions (never an error; errors go to the page's KX.err).
NEOERR* compat_sub_function(const char* in, char** out);
NEOERR* compat_fields_function(const char* in, char** out);
NEOERR* compat_checked_function(const char* in, char** out);
NEOERR* compat_selected_function(const char* in, char** out);

// Registers the four template functions; a new request starts with no
// snapshot of the model.
kx_err* compat_register_template_functions(void);

#ifdef __cplusplus
}
#endif
