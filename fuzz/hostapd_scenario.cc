// The hostapd stand-in's scenario file ("/etc/hostapd.scenario"): what the
// radios hear and count, parsed as the stand-in reads it at start-up, then
// looked up as its answers do.
//
// Input: the file text.
#include "fuzz/support.h"
#include "platform/hostapd/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> warnings;
    standin::Scenario s = standin::parse_scenario(std::string(reinterpret_cast<const char*>(data), size), &warnings);
    for (const char* name : {"wlan0", "wlan0vap0", "*"}) {
        standin::Scenario::find(s.stats, name);
        standin::Scenario::find(s.aps, name);
        standin::Scenario::find(s.stations, name);
        standin::Scenario::find(s.sta_files, name);
    }
    for (const auto& [table, rows] : s.snmp) {
        for (const auto& row : rows) standin::split_fields(row.empty() ? "" : row.front(), '|');
    }
    return 0;
}
