/*
 * Defines the two tables as constant data, with lookups over them. A column entry names the model
 * property behind it; the column can be set only if the entry carries a check, and a second set of
 * limits can narrow what the write accepts. The shared checks stand before the tables because
 * objects in one source file are initialised in order of definition and the tables copy them.
 */
#include "mibs/radiobss/radiobss_tables.h"

#include <algorithm>
#include <limits>

namespace radiobss {
namespace {

using F = Form;
// As the top of a length range this lets any length through; the characters are still checked, so
// a 1000-octet key passes and one with a tab answers wrongValue.
constexpr int64_t kAnyLength = std::numeric_limits<int64_t>::max();
// The largest signed 32-bit INTEGER, so a range ending here in effect sets only a lower bound.
constexpr int64_t kNoUpperBound = std::numeric_limits<int32_t>::max();

const Check truth = Check::truth_value();
// 3 passes because GET can answer it, yet the write refuses it: setting 3 answers badValue, while
// 4 already fails here with inconsistentValue.
const Check link = Check::one_of({1, 2, 3});
// The list has a gap and so cannot be a range: 4 and 16 pass, 5 and 15 answer inconsistentValue.
const Check inet_address_type = Check::one_of({0, 1, 2, 3, 4, 16});
const Check integer = Check::any(ASN_INTEGER);
const Check text255 = Check::text(0, 255);
const Check any_text = Check::text(0, kAnyLength);
// 6 octets set an address and 0 octets clear it; 5 or 7 answer wrongValue.
const Check mac = Check::lengths({0, 6});

// What a write takes, beyond the check: a value outside answers badValue.
Check takes(int64_t low, int64_t high) {
    // Both bounds belong to the range: takes(30, 120) accepts 30 and 120 and refuses 29 and 121.
    Check c = Check::range(ASN_INTEGER, low, high);
    c.fail = SNMP_ERR_BADVALUE;
    return c;
}

// The bounds are the model's where they are narrower than the MIB's: 256
// stations at most, rate limits and bursts above 0, even fragmentation
// thresholds.
const TableDef radio{
    "kxRadioTable", {1, 3, 6, 1, 4, 1, 30518, 2, 12, 1}, "radio", 2, 33, 30,
    {
        {2, "kxRadioStatus", "status", F::link, link},
        {3, "kxRadioDescr", "description", F::text},
        {4, "kxRadioMac", "mac", F::text},
        {5, "kxRadioStaticMac", "static-mac", F::static_mac, mac},
        {6, "kxRadioMaxBss", "max-bss", F::number},
        {7, "kxRadioChannelPolicy", "channel-policy", F::text, text255, {}, false, {"static", "best"}},
        {8, "kxRadioMode", "mode", F::text, text255, {}, false, {"a", "b", "g"}},
        {9, "kxRadioDot11h", "dot11h", F::on_off},
        {10, "kxRadioRadarDetection", "radar-detection", F::on_off, truth},
        {11, "kxRadioBlockTime", "block-time", F::number, integer, takes(30, 120)},
        {12, "kxRadioQuietDuration", "quiet-duration", F::number, integer, takes(0, kNoUpperBound)},
        {13, "kxRadioQuietPeriod", "quiet-period", F::number, integer, takes(0, kNoUpperBound)},
        {14, "kxRadioTxMitigation", "tx-mitigation", F::count_text, text255},
        {15, "kxRadioStaticChannel", "static-channel", F::number, integer, takes(0, kNoUpperBound)},
        {16, "kxRadioChannel", "channel", F::number},
        {17, "kxRadioTxPower", "tx-power", F::number, integer, takes(0, 100)},
        {18, "kxRadioTxRxStatus", "tx-rx-status", F::link, link},
        {19, "kxRadioBeaconInterval", "beacon-interval", F::number, integer, takes(20, 2000)},
        {20, "kxRadioRtsThreshold", "rts-threshold", F::number, integer, takes(0, 2347)},
        {21, "kxRadioFragThreshold", "fragmentation-threshold", F::number, integer, takes(256, 2346), true},
        {22, "kxRadioSuperAg", "super-ag", F::yes_no, truth},
        {23, "kxRadioAtherosXr", "atheros-xr", F::yes_no, truth},
        {24, "kxRadioLbDisassocUtil", "load-balance-disassociation-utilization", F::number, integer, takes(0, 100)},
        {25, "kxRadioLbDisassocSta", "load-balance-disassociation-stations", F::number, integer, takes(0, 256)},
        {26, "kxRadioLbNoAssocUtil", "load-balance-no-association-utilization", F::number, integer, takes(0, 100)},
        {27, "kxRadioApDetection", "ap-detection", F::on_off, truth},
        {28, "kxRadioStationIsolation", "station-isolation", F::on_off, truth},
        {29, "kxRadioFrequency", "frequency", F::number},
        {30, "kxRadioWme", "wme", F::on_off, truth},
        {31, "kxRadioRateLimitEnable", "rate-limit-enable", F::on_off, truth},
        {32, "kxRadioRateLimit", "rate-limit", F::number, integer, takes(1, kNoUpperBound)},
        {33, "kxRadioRateLimitBurst", "rate-limit-burst", F::number, integer, takes(1, kNoUpperBound)},
    }};

// Entries are positional, so columns 4 and 15 spell out defaults to reach the last fields,
// names_radio and secret. Columns 13 and 14 share the property radius-ip: one answers its
// presence, the other its text. Columns 7 and 8 set no limits on the number and leave refusing it
// to the model.
const TableDef bss{
    "kxBssTable", {1, 3, 6, 1, 4, 1, 30518, 2, 12, 2}, "bss", 2, 24, 30,
    {
        {2, "kxBssStatus", "status", F::link, link},
        {3, "kxBssDescr", "description", F::text, text255},
        {4, "kxBssRadio", "radio", F::text, any_text, {}, false, {}, false, true},
        {5, "kxBssBeaconInterface", "beacon-interface", F::text, text255},
        {6, "kxBssMac", "mac", F::text},
        {7, "kxBssDtimPeriod", "dtim-period", F::number, integer},
        {8, "kxBssMaxStations", "max-stations", F::number, integer},
        {9, "kxBssIgnoreBcastSsid", "ignore-broadcast-ssid", F::on_off, truth},
        {10, "kxBssMacAclMode", "mac-acl-mode", F::text, text255},
        {11, "kxBssMacAclName", "mac-acl-name", F::text, text255},
        {12, "kxBssRadiusAccounting", "radius-accounting", F::on_off, truth},
        {13, "kxBssRadiusIpType", "radius-ip", F::radius_ip_type, inet_address_type},
        {14, "kxBssRadiusIp", "radius-ip", F::text, text255},
        {15, "kxBssRadiusKey", "radius-key", F::text, any_text, {}, false, {}, true},
        {16, "kxBssVlanTaggedIf", "vlan-tagged-interface", F::text, text255},
        {17, "kxBssOpenSystemAuth", "open-system-authentication", F::on_off, truth},
        {18, "kxBssSharedKeyAuth", "shared-key-authentication", F::on_off, truth},
        {19, "kxBssWpaAllowNonWpa", "wpa-allow-non-wpa-stations", F::on_off, truth},
        {20, "kxBssWpaCipherTkip", "wpa-cipher-tkip", F::on_off, truth},
        {21, "kxBssWpaCipherCcmp", "wpa-cipher-ccmp", F::on_off, truth},
        {22, "kxBssWpaAllowed", "wpa-allowed", F::on_off, truth},
        {23, "kxBssWpa2Allowed", "wpa2-allowed", F::on_off, truth},
        {24, "kxBssRsnPreauth", "rsn-preauthentication", F::on_off, truth},
    }};

}  // namespace

// The same object comes back on every call, so its address can serve as a key for per-table state.
const TableDef& radio_table() { return radio; }
const TableDef& bss_table() { return bss; }

// Gives a pointer into the table, valid as long as the table is, or null for a number it lacks,
// such as 1: both tables start at column 2.
const ColumnDef* find_column(const TableDef& table, unsigned number) {
    for (const ColumnDef& c : table.columns) {
        if (c.number == number) return &c;
    }
    return nullptr;
}

std::vector<std::string> table_properties(const TableDef& table) {
    std::vector<std::string> out;
    for (const ColumnDef& c : table.columns) {
        // The search compares text, not addresses, because out holds std::string. A property
        // shared by two columns keeps the place of the first.
        if (std::find(out.begin(), out.end(), c.property) == out.end()) out.emplace_back(c.property);
    }
    return out;
}

}  // namespace radiobss
