// The one table of secret names: page and model nodes whose values are
// passwords, keys, pre-shared keys, RADIUS secrets or SNMP communities. No
// dump, debug page or poll answer shows such a value; it shows the mask.
#pragma once

#include <ClearSilver.h>

#ifdef __cplusplus
#include <string>
#include <string_view>
extern "C" {
#endif

// What a secret value is shown as.
extern const char kx_secret_mask[];

// 1 when a node of that name holds a secret (model property names with "-"
// or, as placed in the page, with "_"; legacy form field names), else 0.
int kx_secret_name(const char* name);

#ifdef __cplusplus
}

namespace kx {

// A dotted name is secret when its last segment is.
bool is_secret_name(std::string_view name);
// The mask posted back for a secret: "keep the stored value". Such a value
// is never written to the model.
bool is_unchanged_secret(std::string_view name, const char* value);
// Replaces, in place, the values of every secret node of the tree (and of
// everything below such a node) with the mask.
void mask_secrets(HDF* hdf);
// ClearSilver's dump of the data set (no prefix, given dump type) with
// secret values masked; the data set itself is left unchanged. False when
// the dump cannot be made.
bool masked_dump(HDF* hdf, int dump_type, std::string* out);

// A QERL statement or result text with the text of every secret property
// element (and the value compared with a secret property in a where clause)
// replaced by the mask, for error messages.
std::string mask_secret_elements(std::string_view xml);

// ClearSilver's dump forms.
constexpr int kDumpDotted = 0;
constexpr int kDumpPretty = 2;

}  // namespace kx
#endif
