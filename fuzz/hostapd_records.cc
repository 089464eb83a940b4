// hostapd's AP and STATION tables as dot11prov walks them inside the
// daemon: AP-FIRST then AP-NEXT-<MAC> on each radio with AP detection on
// (detected, known and unknown APs, the known-AP entries' values), and
// STATION-FIRST then STATION-NEXT-<MAC> on each service set hostapd serves
// (associations). The harness plays hostapd: the first record answers the
// FIRST command, and each later one answers the NEXT command of the record
// before it, so the walk's end rules (a repeated or missing MAC, an empty
// reply, a reply that fills the buffer) all come up.
//
// Input: up to four AP records, then up to three STATION records, NUL
// after each.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/inprocess_daemon.h"
#include "fuzz/support.h"

namespace {

// AP detection on both radios and two known APs, set once: the reads
// below change nothing of the configuration.
const char* const kSetUp[] = {
    "<qerl><update><radio name=\"wlan0\"><ap-detection>on</ap-detection></radio>"
    "<radio name=\"wlan1\"><ap-detection>on</ap-detection></radio></update></qerl>",
    "<qerl><insert><known-ap-config name=\"00:0A:95:9D:68:17\"/><known-ap-config name=\"00:0a:95:9d:68:16\"/>"
    "</insert></qerl>",
};

const char* const kRequests[] = {
    "<qerl><select><detected-ap/></select></qerl>",
    "<qerl><select><known-ap/></select></qerl>",
    "<qerl><select><unknown-ap/></select></qerl>",
    "<qerl><select><known-ap-config/></select></qerl>",
    "<qerl><select><association/></select></qerl>",
};

// The walk's key of a record: its first field without a line end.
std::string key_of(const std::string& record) {
    std::string key = record.substr(0, record.find('\t'));
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

// Answers FIRST with the first record and NEXT-<key> of each record with
// the one after it; a plain NEXT- answers the second record. The prefixes
// set are returned for forgetting.
std::vector<std::string> answer_walk(const std::vector<std::string>& records, const std::string& first,
                                     const std::string& next) {
    std::vector<std::string> prefixes;
    auto set = [&](const std::string& prefix, const std::string& reply) {
        fuzz::set_hostapd_reply(prefix, reply);
        prefixes.push_back(prefix);
    };
    if (records.empty()) return prefixes;
    set(first, records[0]);
    if (records.size() > 1) set(next, records[1]);
    for (size_t i = 1; i + 1 < records.size(); ++i) set(next + key_of(records[i]), records[i + 1]);
    return prefixes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_daemon();
    for (const char* request : kSetUp) {
        if (fuzz::evaluate(request).find("<rc>0</rc>") == std::string::npos) std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 7);
    std::vector<std::string> aps, stations;
    for (size_t i = 0; i < 4 && !p[i].empty(); ++i) aps.push_back(p[i]);
    for (size_t i = 4; i < 7 && !p[i].empty(); ++i) stations.push_back(p[i]);
    std::vector<std::string> set = answer_walk(aps, "AP-FIRST", "AP-NEXT-");
    for (const std::string& prefix : answer_walk(stations, "STATION-FIRST", "STATION-NEXT-")) set.push_back(prefix);

    // Whatever hostapd sent, the daemon's answers are printable ASCII.
    for (const char* request : kRequests) {
        for (unsigned char c : fuzz::evaluate(request)) {
            if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c > 0x7e) std::abort();
        }
    }

    for (const std::string& prefix : set) fuzz::forget_hostapd_reply(prefix);
    return 0;
}
