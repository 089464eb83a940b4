// A MIB value as the table engine carries it between the agent and a
// module: the ASN type, a number for the integer types and the octets of
// the string types. Agent varbinds are converted at the handler boundary,
// so nothing past it sees the agent's `long` or a raw value length.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace mibtable {

struct Value {
    u_char type = ASN_NULL;
    // INTEGER: a signed 32-bit number; Unsigned32, Counter32, Gauge32,
    // TimeTicks: 0 .. 2^32 - 1.
    int64_t number = 0;
    // OCTET STRING, IpAddress (4 octets, network order), OBJECT IDENTIFIER
    // is not used.
    std::string octets;
    // False for a SET varbind that came without a value, and for an undo
    // copy of a property that had no value (UNDO takes the value away).
    bool present = true;

    static Value integer(int64_t v);
    static Value unsigned32(uint64_t v);
    static Value counter32(uint64_t v);
    static Value octet_string(std::string octets);

    bool is_number() const;
    bool operator==(const Value&) const = default;
    auto operator<=>(const Value&) const = default;
};

// The value of a SET varbind: the numbers as the agent holds them (wider
// than 32 bits when a manager sent more; the checks refuse those), strings
// as their octets.
Value from_varbind(const netsnmp_variable_list& vb);

// Sets a GET answer on the varbind; non-zero when the agent refused it.
int answer_varbind(netsnmp_variable_list* vb, const Value& value);

// Sets an index part of the iterator's index list.
void set_index_varbind(netsnmp_variable_list* vb, const Value& value);

}  // namespace mibtable
