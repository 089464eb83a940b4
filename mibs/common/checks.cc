/*
 * Builds check records and judges values against them. The narrower builders take the record of a
 * wider one and change its kind, status or flags, so an edit to range reaches length, text,
 * lengths and ip_address too. run_check reads the finished record: presence, type and 32-bit size
 * come first for every kind, then the kind picks the last test. Nothing is kept between calls.
 */
#include "mibs/common/checks.h"

#include <algorithm>
#include <cstdint>

namespace mibtable {

Check Check::any(u_char type) {
    Check c;
    c.type = type;
    return c;
}

Check Check::range(u_char type, int64_t low, int64_t high) {
    Check c;
    c.type = type;
    c.kind = Kind::range;
    c.low = low;
    c.high = high;
    return c;
}

// The type is left at the record's default, ASN_INTEGER.
Check Check::one_of(std::initializer_list<int64_t> values) {
    Check c;
    c.kind = Kind::one_of;
    c.fail = SNMP_ERR_INCONSISTENTVALUE;
    c.values.assign(values.begin(), values.end());
    return c;
}

Check Check::truth_value() { return one_of({1, 2}); }

Check Check::length(int64_t low, int64_t high) {
    Check c = range(ASN_OCTET_STR, low, high);
    c.kind = Kind::length;
    return c;
}

Check Check::text(int64_t low, int64_t high) {
    Check c = length(low, high);
    c.text_only = true;
    return c;
}

// A non-empty list makes run_check ignore the 0 to 0 bounds; an empty list would leave them in
// force, and only an empty string would pass.
Check Check::lengths(std::initializer_list<int64_t> lengths) {
    Check c = length(0, 0);
    c.values.assign(lengths.begin(), lengths.end());
    return c;
}

Check Check::ip_address() {
    Check c = range(ASN_IPADDRESS, 4, 4);
    c.kind = Kind::ip_address;
    c.fail = SNMP_ERR_WRONGLENGTH;
    return c;
}

// Keeps the type, the status and the list of one_of; the changed kind adds the transition test
// after the list.
Check Check::row_status() {
    Check c = one_of({1, 2, 3, 4, 5, 6});
    c.kind = Kind::row_status;
    return c;
}

namespace {

bool has_control_octet(const std::string& octets) {
    return std::any_of(octets.begin(), octets.end(), [](char ch) {
        // Where char is signed, octets from 0x80 up would be negative and count as below 0x20, so
        // all non-ASCII text would be refused without the cast.
        auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7f;
    });
}

// Well-formed UTF-8: no stray continuation octet, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool is_utf8(const std::string& octets) {
    size_t i = 0;
    while (i < octets.size()) {
        auto c = static_cast<unsigned char>(octets[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last octet of the sequence must exist before the loop reads it: a lone 0xc3 at the
        // end has i + 1 equal to the size and fails.
        if (i + extra >= octets.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(octets[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            // Each continuation octet adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac,
            // which is above the 0x800 minimum for three octets and passes.
            cp = cp << 6 | (next & 0x3f);
        }
        static constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return false;
        i += extra + 1;
    }
    return true;
}

bool listed(const Check& check, int64_t v) {
    return std::find(check.values.begin(), check.values.end(), v) != check.values.end();
}

// INTEGER is 32 bits with a sign, the unsigned types 32 bits without.
bool fits_32_bits(const Value& value) {
    if (!value.is_number()) return true;
    if (value.type == ASN_INTEGER) return value.number >= INT32_MIN && value.number <= INT32_MAX;
    return value.number >= 0 && value.number <= UINT32_MAX;
}

}  // namespace

int run_check(const Check& check, const Value& value, const std::optional<Value>& old) {
    if (!value.present) return SNMP_ERR_GENERR;
    if (value.type != check.type) return SNMP_ERR_WRONGTYPE;
    if (!fits_32_bits(value)) return SNMP_ERR_WRONGVALUE;
    switch (check.kind) {
    case Check::Kind::any:
        return SNMP_ERR_NOERROR;
    case Check::Kind::range:
        return value.number >= check.low && value.number <= check.high ? SNMP_ERR_NOERROR : check.fail;
    case Check::Kind::one_of:
        return listed(check, value.number) ? SNMP_ERR_NOERROR : check.fail;
    case Check::Kind::length: {
        auto n = static_cast<int64_t>(value.octets.size());
        // A list of lengths takes the place of the bounds, not a place beside them.
        if (check.values.empty() ? n < check.low || n > check.high : !listed(check, n)) return check.fail;
        // A NUL would cut the model's text short: never taken as text.
        if (check.text_only && value.octets.find('\0') != std::string::npos) return SNMP_ERR_WRONGVALUE;
        // NUL is a control octet as well, so its own test has to run before this one to answer
        // wrongValue.
        if (check.text_only && (has_control_octet(value.octets) || !is_utf8(value.octets))) return check.fail;
        if (check.no_blanks && value.octets.find(' ') != std::string::npos) return check.fail;
        return SNMP_ERR_NOERROR;
    }
    case Check::Kind::ip_address:
        return value.octets.size() == 4 ? SNMP_ERR_NOERROR : check.fail;
    case Check::Kind::row_status: {
        if (!listed(check, value.number)) return check.fail;
        // With no earlier number the previous state is 0, which Net-SNMP's transition check takes
        // as a row that does not exist.
        int previous = old && old->is_number() ? static_cast<int>(old->number) : 0;
        return check_rowstatus_transition(previous, static_cast<int>(value.number));
    }
    }
    return SNMP_ERR_GENERR;
}

}  // namespace mibtable
