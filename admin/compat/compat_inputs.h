// The writing half of the legacy settings form: every field the older
// form posts, by name, with the setter that applies it. The action
// "apc_compat" applies a posted form: every present field is planned first
// (its conversions, targets and checks), and only a form whose every field
// passes is written. Exported for handler plug-ins.
#pragma once

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// A setter applies its field of the request (planned and written at once).
typedef kx_err* (*input_setter_fn)(handler_context* context, const char* field);

typedef struct input_record {
    const char* field;
    input_setter_fn setter;
} input_record;

#define INPUT_RECORD_COUNT 213

// INPUT_RECORD_COUNT rows in the order a form is applied, then two NULLs.
extern const input_record input_records[INPUT_RECORD_COUNT + 1];

// Action "apc_compat": applies a posted form; a GET writes nothing.
kx_err* apc_compat_handler(handler_context* context);

// "up" for the input "on", "down" for any other value; NULL when absent.
// New texts, the caller frees them.
char* _get_cgi_up_down_value(handler_context* context, const char* field);
// "yes" for "on", "no" for any other value; NULL when absent.
char* _get_cgi_yes_no_value(handler_context* context, const char* field);
// The request node of the input (borrowed), or NULL when absent.
HDF* _get_input_values(handler_context* context, const char* field);

#ifdef __cplusplus
}

#include <optional>
#include <string>
#include <vector>

namespace compat {

// The dotted address joined from the inputs <prefix>0 to <prefix>3: the
// empty text when all four are empty, nullopt when one is missing or only
// some are empty.
std::optional<std::string> ip_input(handler_context* context, const std::string& prefix);

// The posted values of a field that may repeat: the numbered children's
// non-empty values in order, else the node's own value when not empty.
std::vector<std::string> posted_list(handler_context* context, const char* field);

// One write each, into the request's write transaction. Updates and
// inserts refuse a null value; a where field needs its where value.
kx_err* _set_value_where(handler_context* context, const char* cls, const char* instance, const char* property,
                         const char* value, const char* where_field, const char* where_value);
kx_err* _set_value(handler_context* context, const char* cls, const char* instance, const char* property,
                   const char* value);
kx_err* _insert_value(handler_context* context, const char* cls, const char* instance, const char* property,
                      const char* value);
kx_err* _delete_value(handler_context* context, const char* cls, const char* instance, const char* where_field,
                      const char* where_value);

// Plans the row and, when it passes, writes it.
kx_err* apply_input_row(handler_context* context, int row);

// The mode keyword of a legacy mode label ("IEEE 802.11g" gives "g"), or
// nullopt for any other text.
std::optional<std::string> mode_of_label(const std::string& label);

// What a post takes for a field: nullopt when no row takes it (the form
// only shows it), an empty list for any text, else the words it takes.
std::optional<std::vector<std::string>> field_words(const std::string& field);

}  // namespace compat
#endif
