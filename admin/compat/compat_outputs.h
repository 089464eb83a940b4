// The reading half of the legacy settings form: every field the older
// templates show, by name, with the getter that gives its current text.
// Exported for handler plug-ins.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// A getter returns a new heap text (the caller frees it) or NULL when the
// model gives no value and the field has no default. A failed read shows
// its error's text.
typedef char* (*output_getter_fn)(void);

typedef struct output_record {
    const char* field;
    output_getter_fn getter;
} output_record;

#define OUTPUT_RECORD_COUNT 295

// OUTPUT_RECORD_COUNT rows, then a row of two NULLs.
extern const output_record output_records[OUTPUT_RECORD_COUNT + 1];

#ifdef __cplusplus
}

#include <optional>
#include <string>

#include "admin/compat/compat_model.h"

namespace compat {

// The VLAN interface of a role (type vlan, role <role>) among the
// interfaces one read gave, or NULL.
const Instance* vlan_of_role(const ClassData& interfaces, const std::string& role);
// The bridge of the internal network that a WDS link joins: "brtrunk" on a
// unit with VLANs, else the LAN interface; nullopt when the unit names none.
std::optional<std::string> internal_bridge();

// The row of that exact field name, or NULL.
const output_record* find_record(const char* field);
// The two fields whose text is markup of its own (escaped cell by cell).
bool field_is_markup(const char* field);
// The i-th row's text, as its getter gives it.
std::optional<std::string> run_output_row(int i);

}  // namespace compat
#endif
