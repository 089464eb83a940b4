/*
 * Converts decimal, MAC and rate texts to numbers and octets, and octets back to text, keeping no
 * state between calls. Callers choose how bad input shows: alphabetic_to_numeric wraps and returns
 * -1, the strict parsers return nothing, and the lenient ones fall back to zero. The two
 * saturating readers share digits_value to collect a magnitude and saturate to apply the sign and
 * the bounds. Both MAC parsers decode through hex_value, and octets_to_mac_text builds on
 * octets_to_hex.
 */
#include "mibs/common/textconv.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace mibtable {

int32_t alphabetic_to_numeric(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return -1;
        // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives
        // 1. The text "-1" also yields -1, so that result alone does not prove the text was bad.
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

namespace {

// Digits from `i` on, as a magnitude that stops growing past 2^31.
uint64_t digits_value(std::string_view text, size_t& i) {
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The test comes before the multiplication, so the value stays near 2^31 * 10 and cannot
        // overflow 64 bits. Later digits are still stepped over, which leaves i after the last
        // digit for the caller's end check.
        if (value <= (1ull << 31)) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return value;
}

int32_t saturate(bool negative, uint64_t magnitude) {
    // A magnitude of 2^31 does not fit int32_t before negation, so the lowest bound is returned
    // directly.
    if (negative) return magnitude >= (1ull << 31) ? INT32_MIN : -static_cast<int32_t>(magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int32_t atoi_like(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return saturate(negative, digits_value(text, i));
}

std::optional<int32_t> parse_int32_saturating(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t start = i;
    uint64_t magnitude = digits_value(text, i);
    // No progress means there was no digit, as in "+"; stopping early means trailing text, as in
    // "12a", where i ends at 2 of 3.
    if (i == start || i != text.size()) return std::nullopt;
    return saturate(negative, magnitude);
}

std::optional<uint32_t> parse_unsigned32(std::string_view text) {
    // Ten characters keep the sum below 10^10, well inside 64 bits, so the range needs checking
    // only once, after the loop. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xffffffffu) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::string unsigned_to_text(uint32_t value) { return std::to_string(value); }

namespace {

unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}

}  // namespace

std::string mac_text_to_octets(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == ':') continue;
        // The cap also keeps i / 2 below 6 when octets is written.
        if (digits.size() == 12) break;
        digits.push_back(c);
    }
    std::string octets(6, '\0');
    for (size_t i = 0; i < digits.size(); i += 2) {
        unsigned high = hex_value(digits[i]);
        // An odd last digit becomes the high half of its octet: "123" gives 0x12, 0x30.
        unsigned low = i + 1 < digits.size() ? hex_value(digits[i + 1]) : 0;
        octets[i / 2] = static_cast<char>(high << 4 | low);
    }
    return octets;
}

std::optional<std::string> strict_mac_text_to_octets(std::string_view text) {
    if (text.size() != 17) return std::nullopt;
    std::string octets;
    for (size_t i = 0; i < text.size(); i += 3) {
        // The last group starts at 15, so its separator position would be 17, past the end, and is
        // not tested.
        if (i + 2 < text.size() && text[i + 2] != ':') return std::nullopt;
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return std::nullopt;
        octets.push_back(static_cast<char>(hex_value(text[i]) << 4 | hex_value(text[i + 1])));
    }
    return octets;
}

std::string octets_to_hex(std::string_view octets) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char ch : octets) {
        // Without the unsigned cast, an octet from 0x80 up could be negative and index outside the
        // digit table.
        auto c = static_cast<unsigned char>(ch);
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xf]);
    }
    return out;
}

std::string octets_to_mac_text(std::string_view octets) {
    std::string hex = octets_to_hex(octets);
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out.push_back(':');
        out.append(hex, i, 2);
    }
    return out;
}

int64_t rate_text_to_units(std::string_view text) {
    // strtod needs a terminated string, which a string_view does not promise.
    std::string copy(text);
    if (copy.empty()) return 0;
    char* end = nullptr;
    double mbps = std::strtod(copy.c_str(), &end);
    // The negated comparison rejects NaN along with negative numbers, and the upper limit keeps
    // the cast below in range.
    if (end == copy.c_str() || *end != '\0' || !(mbps >= 0) || mbps > 1e9) return 0;
    return static_cast<int64_t>(mbps * 2);
}

}  // namespace mibtable
