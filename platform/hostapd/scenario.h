// What the radios around the stand-in hear and count: the scenario file.
//
// One statement a line; "#" starts a comment line. A <name> of "*" applies
// to every radio or interface that has no line of its own. Record fields are
// separated by "|" and sent as tab-separated replies.
//
//   stats    <radio> <stations> <utilization>     answer to STATS
//   channel  <radio> <channel>                    channel the driver picks for
//                                                 "channel_policy=2" or no channel
//   mac      <interface> <aa:bb:cc:dd:ee:ff>      hardware address of an interface
//   ap       <radio> <13 fields>                  one AP record (AP-FIRST / AP-NEXT-)
//   station  <interface> <8 fields>               one STATION record
//   sta      <interface> <mac> <key>=<value>...   the driver's file of a station
//   counters <interface> <Key>=<value>...         the driver's counters file
//   info     <interface> <key>=<value>...         the driver's information file
//   snmpget  <n> <interface>|<field>|...          one row of the "snmpget <n>" table
//   reply    <prefix> <text>                      fixed answer to every command that
//                                                 begins with <prefix> (the longest
//                                                 prefix wins): "-" sends nothing, an
//                                                 empty text an empty datagram
//   reply-on <socket> <prefix> <text>             the same, on "hostapd-<socket>" only
//   arp      <ip> <mac> [<device>]                an entry of /proc/net/arp
//   ifstats  <interface> <name>=<value>...        the kernel's statistics of an interface
//                                                 (/sys/class/net/<if>/statistics/<name>)
//   bridge   <bridge> <port>...                   a LAN bridge and its ports under sysfs
//
// In the fields of ap and station records, in reply prefixes and texts,
// "\n", "\t", "\\" and "\xNN" stand for a line end, a tab, a backslash and
// any octet, so hostile SSIDs and exact replies can be written.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace standin {

struct Scenario {
    struct Stats {
        std::string stations = "0";
        std::string utilization = "0";
    };
    std::map<std::string, Stats> stats;
    std::map<std::string, std::string> channels;
    std::map<std::string, std::string> macs;
    std::map<std::string, std::vector<std::vector<std::string>>> aps;       // by radio
    std::map<std::string, std::vector<std::vector<std::string>>> stations;  // by interface
    // interface -> station mac -> lines "key=value"
    std::map<std::string, std::map<std::string, std::vector<std::string>>> sta_files;
    std::map<std::string, std::vector<std::string>> counters;               // lines "Key=value"
    std::map<std::string, std::vector<std::string>> info;                   // lines "key=value"
    std::map<std::string, std::vector<std::vector<std::string>>> snmp;      // by table number
    struct Reply {
        std::string socket;   // empty: every socket
        std::string prefix;
        std::string text;
    };
    std::vector<Reply> replies;
    struct ArpEntry {
        std::string ip, mac, device;
    };
    std::vector<ArpEntry> arp;
    std::map<std::string, std::vector<std::string>> ifstats;                // lines "name=value"
    std::map<std::string, std::vector<std::string>> bridges;                // bridge -> ports

    // The fixed reply for a command on a socket, or null.
    const Reply* reply_for(const std::string& socket, const std::string& command) const;

    // The entry of `name`, else the "*" entry, else null.
    template <typename Map>
    static const typename Map::mapped_type* find(const Map& map, const std::string& name) {
        auto it = map.find(name);
        if (it == map.end()) it = map.find("*");
        return it == map.end() ? nullptr : &it->second;
    }
};

// Unknown statements are reported in *warnings and skipped.
Scenario parse_scenario(const std::string& text, std::vector<std::string>* warnings);

std::vector<std::string> split_fields(const std::string& text, char separator);
// Decodes "\n", "\t", "\\" and "\xNN"; anything else stays as written.
std::string unescape(const std::string& text);

}  // namespace standin
