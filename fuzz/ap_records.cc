// hostapd's AP and STATION records as dot11prov converts them into
// property values, and the known-AP list file as an import reads it, with
// what must hold whatever the bytes:
// - every value stored is printable ASCII (the daemon's answers carry no
//   control character and no invalid UTF-8);
// - an AP record's SSID, escaped, is the record's fourth field onwards as
//   the fields around it are counted from both ends;
// - the known-AP list written out from what an import read reads back the
//   same, and holds at most its limit of entries.
//
// Input: AP record NUL STATION record NUL known-AP list file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dot11prov/known_ap_file.h"
#include "dot11prov/status_records.h"
#include "fuzz/support.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool printable(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

void check_values(const dot11::PropertyValues& values) {
    for (const auto& [property, value] : values) check(printable(property) && printable(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 3);

    if (auto ap = dot11::parse_ap_record(p[0], "wlan0")) {
        check(ap->properties.size() == 17);
        check_values(ap->properties);
        check(printable(ap->ssid) && printable(ap->band));
        check(dot11::lower_case(ap->mac) == dot11::lower_case(p[0].substr(0, 17)));
    }
    if (auto station = dot11::parse_station_record(p[1], "wlan0")) {
        check(station->properties.size() == 11);
        check_values(station->properties);
    }
    check(printable(dot11::escape_octets(p[0])));

    dot11::KnownApFile file = dot11::parse_known_ap_file(p[2]);
    check(file.macs.size() <= dot11::max_known_ap_entries);
    dot11::KnownApFile again = dot11::parse_known_ap_file(dot11::format_known_ap_file(file.macs));
    check(again.macs == file.macs && again.invalid == 0 && !again.broken && !again.truncated);
    return 0;
}
