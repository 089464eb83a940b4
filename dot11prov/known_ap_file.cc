/*
 * Reads and writes a text list of access point MAC addresses, each 17 characters plus a separator.
 * Parsing collects distinct addresses in lower case and flags what it could not take.
 */
#include "dot11prov/known_ap_file.h"

#include <algorithm>

#include "dot11prov/checks.h"
#include "dot11prov/status_records.h"

namespace dot11 {

namespace {

bool is_gap(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

KnownApFile parse_known_ap_file(std::string_view text) {
    KnownApFile file;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && is_gap(text[pos])) ++pos;
        if (pos == text.size()) break;
        std::string_view entry = text.substr(pos, 17);
        // A short entry or one with a gap inside loses the alignment, so parsing stops and keeps
        // the addresses found so far.
        if (entry.size() < 17 || std::any_of(entry.begin(), entry.end(), is_gap)) {
            file.broken = true;
            break;
        }
        if (!is_mac(entry)) {
            ++file.invalid;
            pos += 17;   // the character after it starts the next entry
            continue;
        }
        std::string mac = lower_case(entry);
        // A duplicate is skipped before the limit is tested, so it does not mark a full list as
        // truncated.
        if (std::find(file.macs.begin(), file.macs.end(), mac) == file.macs.end()) {
            if (file.macs.size() == max_known_ap_entries) {
                file.truncated = true;
                break;
            }
            file.macs.push_back(mac);
        }
        pos += 18;   // the entry and its separator, whatever that is
        // When the text ends right after an entry, pos is one past its size.
        if (pos > text.size()) break;
    }
    return file;
}

std::string format_known_ap_file(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (name.size() >= 17) text += name + " ";
    }
    return text + "\n";
}

}  // namespace dot11
