/*
 * Builds typed values and carries them between net-snmp varbinds and the form the table code uses.
 * The factories narrow numbers to 32 bits, while from_varbind keeps the agent's full width and
 * clears present when the data is missing or too short. On the way out, answer_varbind chooses the
 * representation by type, and set_index_varbind hands non-numeric values to it.
 */
#include "mibs/common/value.h"

namespace mibtable {

Value Value::integer(int64_t v) {
    Value out;
    out.type = ASN_INTEGER;
    // The low 32 bits are read as signed, so 4294967295 is stored as -1.
    out.number = static_cast<int32_t>(v);
    return out;
}

Value Value::unsigned32(uint64_t v) {
    Value out;
    out.type = ASN_UNSIGNED;
    out.number = static_cast<uint32_t>(v);
    return out;
}

Value Value::counter32(uint64_t v) {
    Value out;
    out.type = ASN_COUNTER;
    out.number = static_cast<uint32_t>(v);
    return out;
}

Value Value::octet_string(std::string octets) {
    Value out;
    out.type = ASN_OCTET_STR;
    out.octets = std::move(octets);
    return out;
}

bool Value::is_number() const {
    switch (type) {
    case ASN_INTEGER:
    case ASN_UNSIGNED:
    case ASN_COUNTER:
    case ASN_TIMETICKS:
        return true;
    default:
        return false;
    }
}

Value from_varbind(const netsnmp_variable_list& vb) {
    Value out;
    out.type = vb.type;
    switch (vb.type) {
    case ASN_INTEGER:
        // Both tests must pass before the pointer is read as a long; otherwise number stays 0 and
        // present tells the two cases apart.
        if (!vb.val.integer || vb.val_len < sizeof(long)) {
            out.present = false;
            break;
        }
        // The agent holds every INTEGER in a long: kept whole, so a value
        // wider than the MIB's 32 bits is refused by the check, never cut.
        out.number = *vb.val.integer;
        break;
    case ASN_UNSIGNED:
    case ASN_COUNTER:
    case ASN_TIMETICKS:
        if (!vb.val.integer || vb.val_len < sizeof(long)) {
            out.present = false;
            break;
        }
        out.number = static_cast<int64_t>(*reinterpret_cast<const u_long*>(vb.val.integer));
        break;
    case ASN_OCTET_STR:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
        // A null pointer with length 0 is a valid empty string and stays present; only a null
        // pointer with a claimed length counts as missing.
        if (!vb.val.string && vb.val_len > 0) {
            out.present = false;
            break;
        }
        if (vb.val_len > 0) out.octets.assign(reinterpret_cast<const char*>(vb.val.string), vb.val_len);
        break;
    default:
        // Other types keep just their tag and whether any data was attached; the content is not
        // copied.
        out.present = vb.val.string != nullptr;
        break;
    }
    return out;
}

int answer_varbind(netsnmp_variable_list* vb, const Value& value) {
    if (value.type == ASN_INTEGER) {
        // The library holds integers as long, so the 64-bit number is copied into a variable of
        // that type and its size is passed along.
        long v = static_cast<long>(value.number);
        return snmp_set_var_typed_value(vb, value.type, &v, sizeof v);
    }
    if (value.is_number()) {
        u_long v = static_cast<u_long>(value.number);
        return snmp_set_var_typed_value(vb, value.type, &v, sizeof v);
    }
    // Gives an empty string a non-null data pointer; the length passed is still 0, so this byte
    // does not become part of the value.
    static const u_char empty = 0;
    const u_char* data = value.octets.empty() ? &empty : reinterpret_cast<const u_char*>(value.octets.data());
    return snmp_set_var_typed_value(vb, value.type, data, value.octets.size());
}

void set_index_varbind(netsnmp_variable_list* vb, const Value& value) {
    if (value.is_number()) {
        long v = static_cast<long>(value.number);
        snmp_set_var_typed_value(vb, value.type, &v, sizeof v);
    } else {
        answer_varbind(vb, value);
    }
}

}  // namespace mibtable
