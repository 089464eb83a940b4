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

bool is_secret_name(std::string_view name);
// Replaces, in place, the values of every secret node of the tree (and of
// everything below such a node) with the mask.
void mask_secrets(HDF* hdf);
// ClearSilver's dump of the data set (no prefix, given dump type) with
// secret values masked; the data set itself is left unchanged. False when
// the dump cannot be made.
bool masked_dump(HDF* hdf, int dump_type, std::string* out);

// ClearSilver's dump forms.
constexpr int kDumpDotted = 0;
constexpr int kDumpPretty = 2;

}  // namespace kx
#endif
