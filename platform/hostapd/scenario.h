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
//   reply    <command> <text>                     fixed answer to a command: "-"
//                                                 sends nothing, an empty text an
//                                                 empty datagram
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
    std::map<std::string, std::string> replies;                             // by command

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

}  // namespace standin
