// What the radios report, turned into property values: hostapd's AP and
// STATION records, the kernel's ARP table and the driver's per-station
// files. Pure conversions and device-file lookups, without the daemon, so
// the refreshers (ap_detect.cc, associations.cc) stay thin.
//
// Everything hostapd sends comes from the air or from hostapd: a value is
// stored with every octet outside printable ASCII, and "\", written as
// "\xNN", so no answer of the daemon carries invalid UTF-8 or a control
// character.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dot11 {

using PropertyValues = std::vector<std::pair<std::string, std::string>>;

// ASCII letters in lower case (MAC addresses compare so).
std::string lower_case(std::string_view text);

// Octets outside 0x20..0x7e, and "\", as "\xNN" (lower-case digits).
std::string escape_octets(std::string_view raw);

// "AP" (bit 0), "Ad hoc" (bit 1) or "Other"; privacy "On" for bit 4.
const char* capability_type(long capability);
const char* capability_privacy(long capability);
// An integer text as C reads it: decimal, "0x" hexadecimal or "0" octal; 0 when it is none.
long integer_text(std::string_view text);
// "2.4" for PHY types 4 and 7, "5" for 8, "5 Turbo" for 256, else "Unknown".
const char* band_of_phy(std::string_view phy_type);
// A rate in 100 kbit/s as Mbit/s: 55 gives "5.5", 540 gives "54".
std::string rate_text(long rate_100kbps);
// The local calendar time in the 24-character form "Thu Nov 14 22:13:20 2023".
std::string calendar_text(std::time_t seconds);

// The fields of a tab-separated record.
std::vector<std::string_view> record_fields(std::string_view record);

// One AP record: thirteen tab-separated fields. An SSID may hold tabs
// itself; the fields around it are counted from both ends. Nothing when
// the record has fewer fields or its first field is no MAC address.
struct ApRecord {
    std::string mac;
    PropertyValues properties;   // the seventeen properties, "radio" included, in class order
    // The raw values the known-AP list keeps.
    long capability = 0;
    std::string ssid;
    std::string band;
    long channel = 0;
    long signal = 0;
};
std::optional<ApRecord> parse_ap_record(std::string_view record, const std::string& radio);

// One STATION record: station MAC, flags, rx/tx packets, rx/tx bytes,
// transmit rate, listen interval. Nothing when it has fewer than six
// fields or its first field is no MAC address.
struct StationRecord {
    std::string mac;
    PropertyValues properties;   // interface .. listen-interval, then authorized
};
std::optional<StationRecord> parse_station_record(std::string_view record, const std::string& interface);

// The ARP table (device path "/proc/net/arp"): IPv4 address by hardware
// address in lower case.
using ArpTable = std::map<std::string, std::string>;
ArpTable read_arp_table();
// The IPv4 address of a hardware address, letters compared without regard to case.
std::optional<std::string> ip_of_mac(const std::string& mac, const ArpTable& table);
std::optional<std::string> ip_of_mac(const std::string& mac);

// The driver's per-station values: "/proc/net/ieee80211/<entry>/sta/<mac>"
// for every entry of the directory, in directory order; the first line
// "<key>=<value>" of the key gives the value. The MAC must be a MAC.
std::optional<std::string> station_value(const std::string& mac, std::string_view key);
// The values of several keys, read in one pass over the files, in key order.
std::vector<std::optional<std::string>> station_values(const std::string& mac, const std::vector<std::string_view>& keys);
// The station properties that come from the driver's files, in class
// order, with the key of each in the file.
struct StationFileValue {
    const char* property;
    const char* key;
};
extern const StationFileValue station_file_values[7];

// Walks hostapd's record table on "hostapd-<name>": first_command, then
// next_prefix + the first field (a MAC) of each record. The walk ends at an
// empty reply, a time-out, a first field that is no MAC or was seen before
// in this walk, `handle` answering false, or after max_walk_records
// records; so a hostapd that repeats itself cannot hold the daemon. Each
// reply is received into room - 1 bytes, leaving room for its end.
// Returns the number of records handled, or -1 when the socket cannot be
// reached.
int walk_hostapd_records(const std::string& name, const char* first_command, const char* next_prefix, size_t room,
                         const std::function<bool(std::string_view record)>& handle);
inline constexpr int max_walk_records = 512;

}  // namespace dot11
