/*
 * Maps the texts held for a property to the MIB value to answer, one stateless function per
 * mapping. Most look only at the first text; rate_set walks the list. None reports an error: an
 * empty list gets a default, and bad numbers are mostly caught by range checks that rely on
 * alphabetic_to_numeric returning -1.
 */
#include "mibs/ieee802dot11/dot11_convert.h"

#include <cctype>

namespace dot11::convert {

using mibtable::alphabetic_to_numeric;

Answer counter(const Texts& t) {
    if (t.empty()) return Value::counter32(0);
    auto v = mibtable::parse_unsigned32(t.front());
    return Value::counter32(v ? *v : 0);
}

Answer mac(const Texts& t) {
    return Value::octet_string(t.empty() ? std::string(6, '\0') : mibtable::mac_text_to_octets(t.front()));
}

// 1 and 2 are the SNMP TruthValue codes for true and false. The match is exact, so "01" gives 2.
Answer truth_if_one(const Texts& t) { return Value::integer(!t.empty() && t.front() == "1" ? 1 : 2); }

Answer truth_if_on(const Texts& t) { return Value::integer(!t.empty() && t.front() == "on" ? 1 : 2); }

Answer privacy_option(const Texts& t) {
    // Only an empty list or this exact text gives 2; any other text, even an empty one, gives 1.
    return Value::integer(t.empty() || t.front() == "plain-text" ? 2 : 1);
}

// The "0" stands in for an empty list only; an empty first text is answered as a zero-length
// string.
Answer ssid(const Texts& t) { return Value::octet_string(t.empty() ? std::string("0") : t.front()); }

Answer rate_set(const Texts& t) {
    std::string octets;
    for (const std::string& rate : t) {
        if (octets.size() == 8) break;
        // One octet per rate in 500 kb/s units: "5.5" gives 11 and "54" gives 108. An unreadable
        // rate still takes up one of the eight places, as 0.
        octets.push_back(static_cast<char>(mibtable::rate_text_to_units(rate) & 0xff));
    }
    if (octets.empty()) octets.assign(1, '\0');
    return Value::octet_string(octets);
}

// Presence alone decides here; the content matters only to dot11d_enabled.
Answer dot11d_implemented(const Texts& t) { return Value::integer(t.empty() ? 2 : 1); }

Answer dot11d_enabled(const Texts& t) { return Value::integer(!t.empty() && t.front() == "up" ? 1 : 2); }

// The MIB's country string begins with the ISO 3166-1 code, which is upper
// case; the model keeps the code as the administrator entered it ("us").
Answer country(const Texts& t) {
    if (t.empty() || t.front().size() != 2) return Value::octet_string("???");
    std::string code = t.front();
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Value::octet_string(code + " ");
}

Answer key_id(const Texts& t) {
    int32_t key = t.empty() ? 0 : alphabetic_to_numeric(t.front());
    // Shifts a key number counted from 1 to an index counted from 0, so "4" gives 3. Anything
    // outside 1 to 4 gives 0, the same answer as "1".
    return Value::integer(key >= 1 && key <= 4 ? key - 1 : 0);
}

Answer wep_key(const Texts& t) { return Value::octet_string(t.empty() ? std::string(5, '\0') : t.front()); }

Answer text_or_nul(const Texts& t) { return Value::octet_string(t.empty() ? std::string(1, '\0') : t.front()); }

Answer oui(const Texts& t) { return Value::octet_string(t.empty() ? std::string("XYZ") : t.front()); }

Answer phy_type(const Texts& t) {
    int32_t v = t.empty() ? 1 : alphabetic_to_numeric(t.front());
    return Value::integer(v >= 1 && v <= 6 ? v : 1);
}

Answer tx_power_level1(const Texts& t) {
    int32_t v = t.empty() ? 100 : alphabetic_to_numeric(t.front());
    // Bad text gives the same 100 as an empty list, whereas tx_power_level answers 0 for it.
    return Value::integer(v < 0 ? 100 : v);
}

Answer tx_power_level(const Texts& t) {
    int32_t v = t.empty() ? 100 : alphabetic_to_numeric(t.front());
    return Value::integer(v < 0 ? 0 : v);
}

Answer ed_threshold(const Texts& t) {
    if (t.empty()) return Value::integer(0);
    const std::string& s = t.front();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    bool digits = false;
    // Stops after nine significant digits, so the result fits 32 bits: "12345678901" reads as
    // 123456789. Trailing text is ignored, so "-62dBm" gives -62.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000000; ++i) {
        v = v * 10 + (s[i] - '0');
        digits = true;
    }
    if (!digits) return Value::integer(0);
    return Value::integer(negative ? -v : v);
}

Answer reg_domain_supported(const Texts& t) {
    if (t.empty()) return Value::integer(16);
    int32_t v = alphabetic_to_numeric(t.front());
    // An unreadable text gives 0, distinct from the 16 for an empty list.
    return Value::integer(v < 0 ? 0 : v);
}

}  // namespace dot11::convert
