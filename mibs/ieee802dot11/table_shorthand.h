// Short names for the table descriptor files.
#pragma once

#include "mibs/ieee802dot11/dot11_convert.h"

namespace dot11::shorthand {

namespace c = convert;
using H = Holder;
using W = Write;
constexpr u_char I = ASN_INTEGER;
constexpr u_char S = ASN_OCTET_STR;
constexpr u_char U = ASN_UNSIGNED;
constexpr u_char C = ASN_COUNTER;
constexpr int64_t u32_max = 4294967295LL;

}  // namespace dot11::shorthand
