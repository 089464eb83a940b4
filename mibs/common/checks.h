// The value check of a settable column, as data: the ASN type the column
// takes, then one test (a range, a list of values, a length, an IPv4
// address, a RowStatus transition) and the status a failed test answers. One function runs them
// all, in the order every check of these modules follows: a value at all
// (genErr), its type (wrongType), a number within the type's 32 bits
// (wrongValue), the column's own test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "mibs/common/value.h"

namespace mibtable {

struct Check {
    enum class Kind { any, range, one_of, length, ip_address, row_status };

    u_char type = ASN_INTEGER;
    Kind kind = Kind::any;
    int64_t low = 0;       // range and length bounds, inclusive
    int64_t high = 0;
    std::vector<int64_t> values;  // one_of: every value the column takes; length: every length, when given
    int fail = SNMP_ERR_WRONGVALUE;
    // Octet strings: control octets (below 0x20, and 0x7f) and octets that
    // are not UTF-8, which the model's text cannot carry, answer `fail`; a
    // NUL answers wrongValue whatever `fail` is.
    bool text_only = false;
    // Octet strings: blanks (0x20) answer `fail` too.
    bool no_blanks = false;

    static Check any(u_char type);
    static Check range(u_char type, int64_t low, int64_t high);
    static Check one_of(std::initializer_list<int64_t> values);   // INTEGER; inconsistentValue
    static Check truth_value();                                    // 1 or 2
    static Check length(int64_t low, int64_t high);                // OCTET STRING
    static Check text(int64_t low, int64_t high);                  // OCTET STRING of UTF-8 text, no control octets
    static Check lengths(std::initializer_list<int64_t> lengths);  // OCTET STRING of one of these lengths
    static Check ip_address();                                     // IpAddress: exactly 4 octets
    static Check row_status();
};

// 0, or the SNMP error status for the varbind. `old` is the column's value
// before the SET (RowStatus transitions only).
int run_check(const Check& check, const Value& value, const std::optional<Value>& old);

}  // namespace mibtable
