// Station management group: station configuration, authentication
// algorithms, default WEP keys, WEP key mappings and privacy.
#include "mibs/ieee802dot11/table_shorthand.h"

namespace dot11 {
namespace {

using namespace shorthand;

// Columns come in three kinds. Those with a write form can be changed by a SET. Those with a
// holder but no write form are read from the model. Those with just c::integer, such as the
// occupancy limit of 100, report a fixed value; they carry a check, but a value that passes it has
// nowhere to be stored.
TableDef station_config() {
    // The holder picks the object that owns a value, and it is not the interface for each column:
    // the beacon period belongs to the radio and the DTIM period to the BSS, so a SET there
    // changes an object that other interfaces may share. Columns 21 and 22 read one property,
    // "dot11d", through two converters. The timeouts are unsigned with a bound of 4294967295, past
    // the range of a signed 32-bit integer, so they use type U and the 64-bit u32_max.
    return {"dot11StationConfigTable", {1, 2, 840, 10036, 1, 1}, 1, 1, 23, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11StationID", .type = S, .holder = H::interface, .properties = {"mac"},
         .convert = c::mac, .check = Check::length(6, 6), .write = W::mac_text},
        {.number = 2, .name = "dot11MediumOccupancyLimit", .type = I, .convert = c::integer<100>,
         .check = Check::range(I, 0, 1000)},
        {.number = 3, .name = "dot11CFPollable", .type = I, .holder = H::interface,
         .properties = {"dot11-cf-pollable"}, .convert = c::truth_if_one},
        {.number = 4, .name = "dot11CFPPeriod", .type = I, .convert = c::integer<0>, .check = Check::range(I, 0, 255)},
        {.number = 5, .name = "dot11CFPMaxDuration", .type = I, .convert = c::integer<0>,
         .check = Check::range(I, 0, 65535)},
        {.number = 6, .name = "dot11AuthenticationResponseTimeOut", .type = U, .holder = H::interface,
         .properties = {"dot11-authentication-response-time-out"}, .convert = c::unsigned32<1, 4294967295u>,
         .check = Check::range(U, 1, u32_max), .write = W::unsigned_text},
        {.number = 7, .name = "dot11PrivacyOptionImplemented", .type = I, .holder = H::interface,
         .properties = {"security"}, .convert = c::privacy_option},
        {.number = 8, .name = "dot11PowerManagementMode", .type = I, .convert = c::integer<1>,
         .check = Check::one_of({1, 2})},
        {.number = 9, .name = "dot11DesiredSSID", .type = S, .holder = H::interface, .properties = {"ssid"},
         .convert = c::ssid, .check = Check::text(0, 32), .write = W::octets},
        {.number = 10, .name = "dot11DesiredBSSType", .type = I, .convert = c::integer<1>,
         .check = Check::one_of({1, 2, 3})},
        {.number = 11, .name = "dot11OperationalRateSet", .type = S, .holder = H::rate_group,
         .properties = {"rate"}, .convert = c::rate_set, .check = Check::length(1, 126)},
        {.number = 12, .name = "dot11BeaconPeriod", .type = I, .holder = H::radio, .properties = {"beacon-interval"},
         .convert = c::decimal<1>, .check = Check::range(I, 1, 65535), .write = W::unsigned_text},
        {.number = 13, .name = "dot11DTIMPeriod", .type = I, .holder = H::bss, .properties = {"dtim-period"},
         .convert = c::decimal<1>, .check = Check::range(I, 1, 255), .write = W::unsigned_text},
        {.number = 14, .name = "dot11AssociationResponseTimeOut", .type = U, .holder = H::interface,
         .properties = {"dot11-association-response-time-out"}, .convert = c::unsigned32<1, 4294967295u>,
         .check = Check::range(U, 1, u32_max), .write = W::unsigned_text},
        {.number = 15, .name = "dot11DisassociateReason", .type = I, .holder = H::interface,
         .properties = {"dot11-disassociate-reason"}, .convert = c::decimal<0>},
        {.number = 16, .name = "dot11DisassociateStation", .type = S, .holder = H::interface,
         .properties = {"dot11-disassociate-station"}, .convert = c::mac},
        {.number = 17, .name = "dot11DeauthenticateReason", .type = I, .holder = H::interface,
         .properties = {"dot11-deauthenticate-reason"}, .convert = c::decimal<0>},
        {.number = 18, .name = "dot11DeauthenticateStation", .type = S, .holder = H::interface,
         .properties = {"dot11-deauthenticate-station"}, .convert = c::mac},
        {.number = 19, .name = "dot11AuthenticateFailStatus", .type = I, .holder = H::interface,
         .properties = {"dot11-authenticate-fail-status"}, .convert = c::decimal<0>},
        {.number = 20, .name = "dot11AuthenticateFailStation", .type = S, .holder = H::interface,
         .properties = {"dot11-authenticate-fail-station"}, .convert = c::mac},
        {.number = 21, .name = "dot11MultiDomainCapabilityImplemented", .type = I, .holder = H::dot11,
         .properties = {"dot11d"}, .convert = c::dot11d_implemented},
        {.number = 22, .name = "dot11MultiDomainCapabilityEnabled", .type = I, .holder = H::dot11,
         .properties = {"dot11d"}, .convert = c::dot11d_enabled},
        {.number = 23, .name = "dot11CountryString", .type = S, .holder = H::system, .properties = {"country"},
         .convert = c::country},
    }};
}

TableDef authentication_algorithms() {
    // Each interface gets two rows, one for each entry in the property list of column 3. The order
    // of that list is therefore part of the table: sub-index 1 goes with
    // "open-system-authentication" and 2 with "shared-key-authentication". Column 2 has no model
    // property and reports the sub-index itself. A further algorithm would need both a third
    // property and a row count of 3.
    return {"dot11AuthenticationAlgorithmsTable", {1, 2, 840, 10036, 1, 2}, 2, 2, 3, Rows::interfaces, 2, 15, {
        {.number = 2, .name = "dot11AuthenticationAlgorithm", .type = I, .holder = H::sub_index,
         .convert = c::decimal<0>},
        {.number = 3, .name = "dot11AuthenticationAlgorithmsEnable", .type = I, .holder = H::bss,
         .properties = {"open-system-authentication", "shared-key-authentication"}, .convert = c::truth_if_on,
         .check = Check::truth_value(), .write = W::on_off},
    }};
}

TableDef wep_default_keys() {
    // Four rows for an interface, matched by position to the four key properties, so row 3 stands
    // for "wep-key-3". A SET must bring exactly 5 octets, the length of a 40-bit WEP key; a
    // 13-octet key fails the check. Keep the secret mark on any column that carries key material.
    return {"dot11WEPDefaultKeysTable", {1, 2, 840, 10036, 1, 3}, 2, 2, 2, Rows::interfaces, 4, 15, {
        {.number = 2, .name = "dot11WEPDefaultKeyValue", .type = S, .holder = H::interface,
         .properties = {"wep-key-1", "wep-key-2", "wep-key-3", "wep-key-4"}, .convert = c::wep_key,
         .check = Check::length(5, 5), .write = W::wep_key, .secret = true},
    }};
}

TableDef wep_key_mappings() {
    // The table has no rows, so no column has a source to read from. The checks still describe
    // valid input: 6 octets for the address, 5 for the key, a truth value for the switch and a
    // RowStatus for the last column. The key column is marked secret here as well.
    return {"dot11WEPKeyMappingsTable", {1, 2, 840, 10036, 1, 4}, 2, 2, 5, Rows::none, 1, 15, {
        {.number = 2, .name = "dot11WEPKeyMappingAddress", .type = S, .check = Check::length(6, 6)},
        {.number = 3, .name = "dot11WEPKeyMappingWEPOn", .type = I, .check = Check::truth_value()},
        {.number = 4, .name = "dot11WEPKeyMappingValue", .type = S, .check = Check::length(5, 5), .secret = true},
        {.number = 5, .name = "dot11WEPKeyMappingStatus", .type = I, .check = Check::row_status()},
    }};
}

// Key numbering differs between the MIB and the model. Column 2 runs from 0 to 3, while the key
// properties are named 1 to 4, so reading and writing go through a key_id pair that has to stay
// inverse: a shift in one without the other would select the neighbouring key.
TableDef privacy() {
    // The lower bound of 10 for the mapping length appears twice, in the converter and in the
    // check, and the two should be changed together. Column 4 reports a fixed 2, which is false as
    // a truth value, and the two counters report a constant 0; none of these three reads the
    // model.
    return {"dot11PrivacyTable", {1, 2, 840, 10036, 1, 5}, 1, 1, 6, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11PrivacyInvoked", .type = I, .holder = H::interface,
         .properties = {"dot11-privacy-invoked"}, .convert = c::truth_if_one, .check = Check::truth_value(),
         .write = W::unsigned_text},
        {.number = 2, .name = "dot11WEPDefaultKeyID", .type = I, .holder = H::interface,
         .properties = {"wep-default-key"}, .convert = c::key_id, .check = Check::range(I, 0, 3), .write = W::key_id},
        {.number = 3, .name = "dot11WEPKeyMappingLength", .type = U, .holder = H::interface,
         .properties = {"wep-key-mapping-length"}, .convert = c::unsigned32<10, 0>,
         .check = Check::range(U, 10, u32_max), .write = W::unsigned_text},
        {.number = 4, .name = "dot11ExcludeUnencrypted", .type = I, .convert = c::integer<2>,
         .check = Check::truth_value()},
        {.number = 5, .name = "dot11WEPICVErrorCount", .type = C, .convert = c::counter_const<0>},
        {.number = 6, .name = "dot11WEPExcludedCount", .type = C, .convert = c::counter_const<0>},
    }};
}

}  // namespace

std::vector<TableDef> station_tables() {
    // The order here is the OID order of the group, arcs 1 to 5 under 10036.1.
    return {station_config(), authentication_algorithms(), wep_default_keys(), wep_key_mappings(), privacy()};
}

}  // namespace dot11
