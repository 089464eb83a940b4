// The value checks of the host interface (pavo_input_is_*).
#include "pavo.h"

#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Checks whether a text given as pointer and length has a certain form, such as a number, an
// address or a key, and answers non-zero when it does. The checks first turn their arguments into
// a bounded view, then compare it with fixed words, scan its characters or parse it with the
// helpers of the unnamed namespace. Nothing is kept between calls; the one lasting object is the
// character set, a bit per byte value, which the caller creates, passes to the membership check
// and frees.
struct pavo_input_set {
    std::bitset<256> members;
};

namespace {

// A null value becomes an empty view, so each check decides by its own rules for empty text
// whether null passes.
std::string_view view(const char* value, size_t length) {
    if (!value) return {};
    // The length is the caller's; a NUL inside ends the text all the same.
    return std::string_view(value, strnlen(value, length));
}

bool one_of(std::string_view v, std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        if (v == t) return true;
    }
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// [+-]digits within the range of an int.
bool parse_int(std::string_view v, long* out) {
    if (v.empty()) return false;
    size_t i = (v[0] == '+' || v[0] == '-') ? 1 : 0;
    if (i == v.size()) return false;
    for (size_t k = i; k < v.size(); ++k) {
        if (!is_digit(v[k])) return false;
    }
    // At most ten digits, not counting the sign, which is enough for -2147483648. Leading zeros
    // count too, so 00000000001 is refused.
    if (v.size() - i > 10) return false;
    // The copy supplies the terminating NUL that strtol needs and a view does not guarantee.
    long n = std::strtol(std::string(v).c_str(), nullptr, 10);
    if (n < INT_MIN || n > INT_MAX) return false;
    *out = n;
    return true;
}

bool parse_double(std::string_view v, double* out) {
    if (v.empty() || v.size() > 64) return false;
    std::string s(v);
    // This filter keeps out forms strtod would accept by itself: exponents, hexadecimal, inf, nan
    // and leading blanks.
    for (char c : s) {
        if (!is_digit(c) && c != '.' && c != '-' && c != '+') return false;
    }
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    // Rejects a partly read text: for "1.2.3" strtod stops at the second dot, and for "-" it
    // consumes nothing, so end does not reach the NUL.
    if (errno != 0 || !end || *end != '\0') return false;
    *out = d;
    return true;
}

bool is_ipv4(std::string_view v) {
    int parts = 0;
    size_t i = 0;
    // The bound includes v.size() so that a trailing dot gets one more pass: "1.2.3." then yields
    // an empty part and is refused.
    while (i <= v.size()) {
        size_t dot = v.find('.', i);
        std::string_view part = v.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
        // Three digits at most also keep n below 1000, so the sum cannot overflow.
        if (part.empty() || part.size() > 3) return false;
        int n = 0;
        for (char c : part) {
            if (!is_digit(c)) return false;
            n = n * 10 + (c - '0');
        }
        if (n > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        i = dot + 1;
    }
    return parts == 4;
}

// Host names of letters, digits and hyphens in dot-separated labels.
bool is_domain_name(std::string_view v) {
    if (v.empty() || v.size() > 253) return false;
    size_t i = 0;
    while (true) {
        size_t dot = v.find('.', i);
        std::string_view label = v.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
        // Empty labels are refused, so a leading, doubled or trailing dot fails, as in "host.".
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            bool ok = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!ok) return false;
        }
        if (dot == std::string_view::npos) return true;
        i = dot + 1;
    }
}

}  // namespace

extern "C" {

int pavo_input_is_up_down(const char* value, size_t length) {
    return one_of(view(value, length), {"up", "down"});
}

int pavo_input_is_on_off(const char* value, size_t length) {
    return one_of(view(value, length), {"on", "off"});
}

int pavo_input_is_yes_no(const char* value, size_t length) {
    return one_of(view(value, length), {"yes", "no"});
}

int pavo_input_is_int(const char* value, size_t length) {
    long n;
    return parse_int(view(value, length), &n);
}

int pavo_input_is_int_in_range(const char* value, size_t length, int low, int high) {
    long n;
    // Both limits are inclusive. The parse must come first, since n is set only when it succeeds.
    return parse_int(view(value, length), &n) && n >= low && n <= high;
}

int pavo_input_is_double_in_range(const char* value, size_t length, double low, double high) {
    double d;
    return parse_double(view(value, length), &d) && d >= low && d <= high;
}

int pavo_input_is_even(const char* value, size_t length) {
    long n;
    // Holds for negative numbers as well: -3 % 2 is -1, which is not 0.
    return parse_int(view(value, length), &n) && n % 2 == 0;
}

int pavo_input_is_percent(const char* value, size_t length) {
    return pavo_input_is_int_in_range(value, length, 0, 100);
}

int pavo_input_is_mac(const char* value, size_t length) {
    std::string_view v = view(value, length);
    if (v.size() != 17) return 0;
    for (size_t i = 0; i < 17; ++i) {
        // Indexes 2, 5, 8, 11 and 14 must hold colons, the others hex digits of either case.
        bool ok = (i % 3 == 2) ? v[i] == ':' : is_hex(v[i]);
        if (!ok) return 0;
    }
    return 1;
}

int pavo_input_is_ip(const char* value, size_t length) { return is_ipv4(view(value, length)); }

int pavo_input_is_ip_or_domain_name(const char* value, size_t length) {
    std::string_view v = view(value, length);
    return is_ipv4(v) || is_domain_name(v);
}

int pavo_input_is_mode(const char* value, size_t length) {
    return one_of(view(value, length),
                  {"a", "b", "g", "turbo-a", "dynamic-turbo-a", "turbo-g", "dynamic-turbo-g"});
}

int pavo_input_is_ssid(const char* value, size_t length) {
    std::string_view v = view(value, length);
    if (v.size() > 32) return 0;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass instead of comparing as
    // negative. Empty text passes too.
    for (unsigned char c : v) {
        if (c < 0x20 || c == 0x7f) return 0;
    }
    return 1;
}

int pavo_input_is_wpa_psk_key(const char* value, size_t length) {
    std::string_view v = view(value, length);
    // Length 64 is decided here alone: a 64-character text with a non-hex character does not fall
    // through to the passphrase rule.
    if (v.size() == 64) {
        for (char c : v) {
            if (!is_hex(c)) return 0;
        }
        return 1;
    }
    if (v.size() < 8 || v.size() > 63) return 0;
    for (unsigned char c : v) {
        if (c < 32 || c > 126) return 0;
    }
    return 1;
}

int pavo_input_is_wep_key_length(const char* value, size_t length) {
    return one_of(view(value, length), {"40", "104", "128"});
}

int pavo_input_is_string_in_array(const char* value, size_t length, const char* const* array) {
    if (!array) return 0;
    std::string_view v = view(value, length);
    // Without this, a null value would look empty and match an empty entry in the list.
    if (!value) return 0;
    for (const char* const* a = array; *a; ++a) {
        if (v == *a) return 1;
    }
    return 0;
}

int pavo_input_is_string_in_set(const char* value, size_t length, const pavo_input_set_t* set) {
    if (!value || !set) return 0;
    // Unsigned bytes keep the index within 0..255. An empty text passes, having no character
    // outside the set.
    for (unsigned char c : view(value, length)) {
        if (!set->members[c]) return 0;
    }
    return 1;
}

pavo_input_set_t* pavo_input_get_set_from_range(int low, int high, int invert) {
    auto* set = new pavo_input_set;
    // Code 0 is never a member, even when inverted. With 48..57 the set holds the digits;
    // inverted, it holds 1..47 and 58..255. If low exceeds high, the plain set is empty.
    for (int c = 1; c < 256; ++c) {
        bool in = c >= low && c <= high;
        set->members[static_cast<size_t>(c)] = invert ? !in : in;
    }
    return set;
}

void pavo_input_free_set(pavo_input_set_t* set) { delete set; }

}  // extern "C"
