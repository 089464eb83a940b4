// How the device model's texts become the values of dot11mib's columns. A
// missing or empty property arrives as no text; every conversion gives the
// column's default then.
#pragma once

#include "mibs/common/textconv.h"
#include "mibs/ieee802dot11/dot11_tables.h"

namespace dot11::convert {

using Texts = std::vector<std::string>;
using Answer = std::optional<Value>;

// Constants.
template <int N>
Answer integer(const Texts&) { return Value::integer(N); }
template <unsigned N>
Answer counter_const(const Texts&) { return Value::counter32(N); }

// Decimal, the default when missing; a text that is no number gives -1.
template <int Default>
Answer decimal(const Texts& t) {
    return Value::integer(t.empty() ? Default : mibtable::alphabetic_to_numeric(t.front()));
}
// Decimal, the default when missing; negative or no number gives 0.
template <int Default>
Answer decimal_non_negative(const Texts& t) {
    if (t.empty()) return Value::integer(Default);
    int32_t v = mibtable::alphabetic_to_numeric(t.front());
    return Value::integer(v < 0 ? 0 : v);
}
// Unsigned32 from unsigned decimal, the default when missing, `bad` for a
// text that is not an unsigned 32-bit number.
template <unsigned Default, unsigned Bad>
Answer unsigned32(const Texts& t) {
    if (t.empty()) return Value::unsigned32(Default);
    auto v = mibtable::parse_unsigned32(t.front());
    return Value::unsigned32(v ? *v : Bad);
}

Answer counter(const Texts& t);              // Counter32; missing or no number: 0
Answer mac(const Texts& t);                  // 6 octets; missing: six zero octets
Answer truth_if_one(const Texts& t);         // "1": 1, else 2
Answer truth_if_on(const Texts& t);          // "on": 1, else 2
Answer privacy_option(const Texts& t);       // "plain-text" or missing: 2, else 1
Answer ssid(const Texts& t);                 // the octets; missing: "0"
Answer rate_set(const Texts& t);             // up to 8 rates, one octet each; none: one zero octet
Answer dot11d_implemented(const Texts& t);   // any value: 1, missing: 2
Answer dot11d_enabled(const Texts& t);       // "up": 1, else 2
Answer country(const Texts& t);              // "us" or "US" gives "US "; anything else "???"
Answer key_id(const Texts& t);               // model key 1..4 as 0..3; else 0
Answer wep_key(const Texts& t);              // the key octets; missing: five zero octets
Answer text_or_nul(const Texts& t);          // the text; missing: one zero octet
Answer oui(const Texts& t);                  // the text's octets; missing: "XYZ"
Answer phy_type(const Texts& t);             // 1..6 (the MIB's enumeration); else 1
Answer tx_power_level1(const Texts& t);      // missing or negative: 100
Answer tx_power_level(const Texts& t);       // missing: 100; negative: 0
Answer ed_threshold(const Texts& t);         // leading decimal number; none: 0
Answer reg_domain_supported(const Texts& t); // missing: 16 (FCC); negative or no number: 0

}  // namespace dot11::convert
