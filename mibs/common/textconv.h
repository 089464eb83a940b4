// Conversions between the device model's texts and MIB values: decimal
// numbers, MAC addresses, data rates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mibtable {

// A decimal text as a signed 32-bit number: empty, or an optional sign and
// digits only; more than ten digits wrap as 32-bit arithmetic does. The
// empty text, "+" and "-" give 0; any other text gives -1.
int32_t alphabetic_to_numeric(std::string_view text);

// A decimal text read as the C library's atoi reads it: leading white
// space, an optional sign and the digits that follow; the rest is ignored
// and a text without digits gives 0. Beyond the 32-bit range the number
// stops at the nearest bound instead of overflowing.
int32_t atoi_like(std::string_view text);

// An optional sign and one or more digits, nothing else, as a signed 32-bit
// number that stops at the nearest bound; nothing for any other text.
std::optional<int32_t> parse_int32_saturating(std::string_view text);

// An unsigned decimal text (digits only, at most 2^32 - 1); nothing for any
// other text.
std::optional<uint32_t> parse_unsigned32(std::string_view text);

// Unsigned decimal digits of a 32-bit value, without leading zeros.
std::string unsigned_to_text(uint32_t value);

// A MAC text ("00:0B:6b:aa:01:ff", either case) as its 6 octets: the
// colons are dropped and the first 12 characters read as hexadecimal
// pairs; a character that is no hexadecimal digit counts as 0, and missing
// characters leave zero octets.
std::string mac_text_to_octets(std::string_view text);

// A MAC text of exactly six two-digit hexadecimal groups joined by ":"
// (either case) as its 6 octets; nothing for any other text.
std::optional<std::string> strict_mac_text_to_octets(std::string_view text);

// Octets as lower-case hexadecimal pairs joined by ":" ("00:0b:6b:aa:01:ff").
std::string octets_to_mac_text(std::string_view octets);

// Octets as lower-case hexadecimal digits without separators.
std::string octets_to_hex(std::string_view octets);

// A rate in Mb/s ("54", "5.5") in units of 500 kb/s, truncated; 0 for a
// text that is not a number.
int64_t rate_text_to_units(std::string_view text);

}  // namespace mibtable
