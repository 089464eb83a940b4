// The known-AP list file: MAC addresses of 17 characters, each followed by
// one separator character; blanks and line ends may come before an entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dot11 {

inline constexpr size_t max_known_ap_entries = 1024;

struct KnownApFile {
    std::vector<std::string> macs;   // lower case, each once, in file order
    int invalid = 0;                 // 17-character entries that are no MAC
    bool broken = false;             // an entry cut by a blank or the end of the file
    bool truncated = false;          // entries beyond max_known_ap_entries were left
};

KnownApFile parse_known_ap_file(std::string_view text);

// Every name of 17 characters or more, each followed by a blank, then one line end.
std::string format_known_ap_file(const std::vector<std::string>& names);

}  // namespace dot11
