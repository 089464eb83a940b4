// MAC group: operation, counters and group addresses.
#include "mibs/ieee802dot11/table_shorthand.h"

namespace dot11 {
namespace {

using namespace shorthand;

// Describes each column by where its text lives, how it is converted for a read and, if it can be
// written, how a SET is checked and stored. The number given to decimal_non_negative is the answer
// for an unset property, and negative texts become 0: an unset rts-threshold reads 2347 and "-4"
// reads 0. Thresholds are held by the radio, so a SET through one interface shows on every row
// that leads to the same radio. Designated initializers must keep the order of the fields in
// ColumnDef.
TableDef operation() {
    return {"dot11OperationTable", {1, 2, 840, 10036, 2, 1}, 1, 1, 9, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11MACAddress", .type = S, .holder = H::interface, .properties = {"mac"},
         .convert = c::mac},
        {.number = 2, .name = "dot11RTSThreshold", .type = I, .holder = H::radio, .properties = {"rts-threshold"},
         .convert = c::decimal_non_negative<2347>, .check = Check::range(I, 0, 2347), .write = W::unsigned_text},
        {.number = 3, .name = "dot11ShortRetryLimit", .type = I, .holder = H::interface,
         .properties = {"dot11-short-retry-limit"}, .convert = c::decimal_non_negative<7>,
         .check = Check::range(I, 1, 255), .write = W::unsigned_text},
        {.number = 4, .name = "dot11LongRetryLimit", .type = I, .holder = H::interface,
         .properties = {"dot11-long-retry-limit"}, .convert = c::decimal_non_negative<4>,
         .check = Check::range(I, 1, 255), .write = W::unsigned_text},
        {.number = 5, .name = "dot11FragmentationThreshold", .type = I, .holder = H::radio,
         .properties = {"fragmentation-threshold"}, .convert = c::decimal_non_negative<2346>,
         .check = Check::range(I, 256, 2346), .write = W::unsigned_text},
        {.number = 6, .name = "dot11MaxTransmitMSDULifetime", .type = U, .holder = H::interface,
         .properties = {"dot11-max-transmit-msdu-lifetime"}, .convert = c::unsigned32<512, 0>,
         .check = Check::range(U, 1, u32_max), .write = W::unsigned_text},
        {.number = 7, .name = "dot11MaxReceiveLifetime", .type = U, .holder = H::interface,
         .properties = {"dot11-max-receive-lifetime"}, .convert = c::unsigned32<512, 0>,
         .check = Check::range(U, 1, u32_max), .write = W::unsigned_text},
        {.number = 8, .name = "dot11ManufacturerID", .type = S, .holder = H::radio,
         .properties = {"manufacturer-id"}, .convert = c::text_or_nul},
        {.number = 9, .name = "dot11ProductID", .type = S, .holder = H::radio,
         .properties = {"manufacturer-product-name"}, .convert = c::text_or_nul},
    }};
}

// Counters differ only in number, name and property, so the rest is fixed here: held by the
// interface, with no check and no write. A text of "3000000000" is returned in full as a
// Counter32, and "-1" becomes 0.
ColumnDef counter_column(unsigned number, const char* name, const char* property) {
    return {.number = number, .name = name, .type = C, .holder = H::interface, .properties = {property},
            .convert = c::counter};
}

// The 14 is the highest column of the table and has to grow with the list, since the tests hold
// each column number against the table's range.
TableDef counters() {
    return {"dot11CountersTable", {1, 2, 840, 10036, 2, 2}, 1, 1, 14, Rows::interfaces, 1, 15, {
        counter_column(1, "dot11TransmittedFragmentCount", "transmitted-fragment-count"),
        counter_column(2, "dot11MulticastTransmittedFrameCount", "multicast-transmitted-frame-count"),
        counter_column(3, "dot11FailedCount", "failed-count"),
        counter_column(4, "dot11RetryCount", "retry-count"),
        counter_column(5, "dot11MultipleRetryCount", "multiple-retry-count"),
        counter_column(6, "dot11FrameDuplicateCount", "frame-duplicate-count"),
        counter_column(7, "dot11RTSSuccessCount", "rts-success-count"),
        counter_column(8, "dot11RTSFailureCount", "rts-failure-count"),
        counter_column(9, "dot11ACKFailureCount", "ack-failure-count"),
        counter_column(10, "dot11ReceivedFragmentCount", "received-fragment-count"),
        counter_column(11, "dot11MulticastReceivedFrameCount", "multicast-received-frame-count"),
        counter_column(12, "dot11FCSErrorCount", "fcs-error-count"),
        counter_column(13, "dot11TransmittedFrameCount", "transmitted-frame-count"),
        counter_column(14, "dot11WEPUndecryptableCount", "wep-undecryptable-count"),
    }};
}

// The table has no source of rows and its columns name no property, converter or write. Their
// checks still apply to the values of a SET: an address must be exactly 6 octets long. The range
// starts at 2 because column 1 is the index, which the 802.11 MIB does not make accessible.
TableDef group_addresses() {
    return {"dot11GroupAddressesTable", {1, 2, 840, 10036, 2, 3}, 2, 2, 3, Rows::none, 1, 15, {
        {.number = 2, .name = "dot11Address", .type = S, .check = Check::length(6, 6)},
        {.number = 3, .name = "dot11GroupAddressesStatus", .type = I, .check = Check::row_status()},
    }};
}

}  // namespace

// Builds the descriptors anew on each call and returns them by value, in the order of their OIDs:
// 2.1, 2.2, 2.3.
std::vector<TableDef> mac_tables() { return {operation(), counters(), group_addresses()}; }

}  // namespace dot11
