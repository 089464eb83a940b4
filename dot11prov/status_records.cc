/*
 * Fetches records from hostapd and turns them, the ARP table and the driver's station files into
 * property values. walk_hostapd_records passes each raw reply to a callback, where parse_ap_record
 * or parse_station_record can split it into fields and build owned strings. The views used on the
 * way point into the caller's text and must not outlive it. MAC addresses are compared in lower
 * case but reported as received. No results are kept between calls, so each lookup reads its
 * device files again.
 */
#include "dot11prov/status_records.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "device/device.h"
#include "dot11prov/checks.h"
#include "dot11prov/hostapd_ctrl.h"

namespace dot11 {

namespace {

// Removes every trailing "\r" and "\n", so "12\r\n" gives "12". The result is a view into text.
std::string_view trim_line_end(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Joins the fields from..to-1 and puts back the tabs that record_fields split at, empty fields
// included, so an SSID comes out octet for octet as it went in.
std::string join(const std::vector<std::string_view>& fields, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (i > from) out += '\t';
        out += fields[i];
    }
    return out;
}

// A plain substring search. The flags are passed with their brackets, because "AUTH" alone would
// also be found in "[AUTHORIZED]".
const char* yes_or_dash(std::string_view flags, std::string_view flag) {
    return flags.find(flag) != std::string_view::npos ? "Yes" : "-";
}

}  // namespace

std::string lower_case(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string escape_octets(std::string_view raw) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        // The backslash is escaped although it is printable; otherwise an SSID holding the four
        // characters \x09 would look the same as one holding a tab.
        if (c >= 0x20 && c <= 0x7e && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            // High half first, then low half: 0xe9 gives "e" and "9". c is unsigned, so both
            // indexes stay within 0..15.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

const char* capability_type(long capability) {
    // Bit 0 is tested first, so a capability of 3, with both bits set, is "AP".
    if (capability & 1) return "AP";
    if (capability & 2) return "Ad hoc";
    return "Other";
}

const char* capability_privacy(long capability) { return capability & 16 ? "On" : "Off"; }

// The copy supplies the terminator strtol needs, since a view may end in the middle of a record.
// Reading stops at the first character that does not fit: "x" gives 0 and "020" gives 16. A value
// out of range is clamped to the limits of long.
long integer_text(std::string_view text) {
    std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 0);
}

// Compares the text and not a number, so only these exact spellings are recognised.
const char* band_of_phy(std::string_view phy) {
    if (phy == "4" || phy == "7") return "2.4";
    if (phy == "8") return "5";
    if (phy == "256") return "5 Turbo";
    return "Unknown";
}

std::string rate_text(long rate) {
    long whole = rate / 10, tenth = rate % 10;
    if (tenth == 0) return std::to_string(whole);
    // The remainder has the sign of the rate. Without the change of sign, -55 would read "-5.-5"
    // and not "-5.5".
    return std::to_string(whole) + "." + std::to_string(tenth < 0 ? -tenth : tenth);
}

std::string calendar_text(std::time_t seconds) {
    std::tm local{};
    // Fails when the year cannot be represented; the result is then an empty text.
    if (!localtime_r(&seconds, &local)) return {};
    char text[64];
    // %e pads the day with a space, which keeps the length at 24 for four-digit years.
    size_t n = std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return std::string(text, n);
}

// A record with n tabs gives n + 1 fields. Adjacent tabs give empty fields and an empty record
// gives one, so the positions the parsers count on never shift.
std::vector<std::string_view> record_fields(std::string_view record) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t tab = record.find('\t', start);
        fields.push_back(record.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::optional<ApRecord> parse_ap_record(std::string_view record, const std::string& radio) {
    std::vector<std::string_view> f = record_fields(trim_line_end(record));
    // The count is checked first, as the unsigned subtractions n - 13 and n - 9 below would wrap
    // for a shorter record.
    if (f.size() < 13 || !is_mac(f[0])) return std::nullopt;
    // Fields 1-3 count from the front, 5-13 from the back: what lies
    // between is the SSID, tabs and all.
    const size_t n = f.size();
    // back(k) is field k of a record without tabs in its SSID. With 13 fields back(5) is f[4];
    // with 16, three tabs in the SSID, it is f[7], and the SSID is joined from f[3] to f[6].
    auto back = [&](int field) { return f[n - 13 + static_cast<size_t>(field) - 1]; };
    const std::string ssid = join(f, 3, n - 9);

    ApRecord ap;
    ap.mac = std::string(f[0]);
    ap.capability = integer_text(f[2]);
    ap.ssid = escape_octets(ssid);
    ap.band = band_of_phy(back(6));
    ap.channel = integer_text(back(7));
    ap.signal = integer_text(back(9));
    std::string_view rates = back(13);
    // The last character of the rates is dropped: "[82]x" gives "[82]". The line end is already
    // gone at this point, or it would be cut instead. remove_suffix on an empty view is undefined,
    // hence the test.
    if (!rates.empty()) rates.remove_suffix(1);
    std::string_view erp = back(10);
    auto& p = ap.properties;
    p.emplace_back("mac", escape_octets(f[0]));
    p.emplace_back("radio", escape_octets(radio));
    p.emplace_back("beacon-interval", escape_octets(f[1]));
    p.emplace_back("capability", escape_octets(f[2]));
    p.emplace_back("type", capability_type(ap.capability));
    p.emplace_back("privacy", capability_privacy(ap.capability));
    p.emplace_back("ssid", ap.ssid);
    // Everything but exactly "0" counts as "On", an empty field included.
    p.emplace_back("wpa", back(5) == "0" ? "Off" : "On");
    p.emplace_back("phy-type", escape_octets(back(6)));
    p.emplace_back("band", ap.band);
    p.emplace_back("channel", escape_octets(back(7)));
    p.emplace_back("rate", rate_text(integer_text(back(8))));
    p.emplace_back("signal", escape_octets(back(9)));
    p.emplace_back("erp", erp.empty() ? std::string("-") : escape_octets(erp));
    p.emplace_back("beacons", escape_octets(back(11)));
    p.emplace_back("last-beacon", calendar_text(static_cast<std::time_t>(integer_text(back(12)))));
    p.emplace_back("supported-rates", escape_octets(rates));
    return ap;
}

std::optional<StationRecord> parse_station_record(std::string_view record, const std::string& interface) {
    std::vector<std::string_view> f = record_fields(trim_line_end(record));
    // Fields are counted from the front here, and those after the eighth are ignored.
    if (f.size() < 6 || !is_mac(f[0])) return std::nullopt;
    // The transmit rate and listen interval are optional; present but
    // empty counts as absent.
    auto optional_field = [&](size_t i) {
        return i < f.size() && !f[i].empty() ? escape_octets(f[i]) : std::string("-");
    };
    StationRecord station;
    station.mac = std::string(f[0]);
    auto& p = station.properties;
    p.emplace_back("interface", escape_octets(interface));
    p.emplace_back("station", station.mac);
    // "[AUTH]" does not occur in "[AUTHORIZED]", because the closing bracket is part of the
    // search. A station with only the latter gets "-" here and "Yes" further down.
    p.emplace_back("authenticated", yes_or_dash(f[1], "[AUTH]"));
    p.emplace_back("associated", yes_or_dash(f[1], "[ASSOC]"));
    p.emplace_back("rx-packets", escape_octets(f[2]));
    p.emplace_back("tx-packets", escape_octets(f[3]));
    p.emplace_back("rx-bytes", escape_octets(f[4]));
    p.emplace_back("tx-bytes", escape_octets(f[5]));
    p.emplace_back("tx-rate", optional_field(6));
    p.emplace_back("listen-interval", optional_field(7));
    p.emplace_back("authorized", yes_or_dash(f[1], "[AUTHORIZED]"));
    return station;
}

ArpTable read_arp_table() {
    ArpTable table;
    std::ifstream in(device::path("/proc/net/arp"));
    std::string line;
    // A file that cannot be opened, or an empty one, gives an empty table and no error.
    if (!in || !std::getline(in, line)) return table;   // the header
    while (std::getline(in, line)) {
        // Columns: IP address, hardware type, flags, hardware address, mask, device.
        std::vector<std::string_view> columns;
        std::string_view rest(line);
        // Only the first four columns are split off. When the line ends early, rest becomes empty
        // and the next search leaves the loop with fewer than four.
        while (columns.size() < 4) {
            size_t start = rest.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            size_t end = rest.find_first_of(" \t", start);
            columns.push_back(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        }
        if (columns.size() < 4 || !is_ip(columns[0])) continue;
        table.emplace(lower_case(columns[3]), std::string(columns[0]));   // the first entry of an address wins
    }
    return table;
}

// Lowers the MAC to match the keys read_arp_table stores; a table filled in another way must use
// lower-case keys as well.
std::optional<std::string> ip_of_mac(const std::string& mac, const ArpTable& table) {
    if (!is_mac(mac)) return std::nullopt;
    auto it = table.find(lower_case(mac));
    return it == table.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Reads the ARP file on each call. For several stations, read the table once and use the overload
// above.
std::optional<std::string> ip_of_mac(const std::string& mac) { return ip_of_mac(mac, read_arp_table()); }

// Property and file key differ only for last-rssi, which the file spells with an underscore.
const StationFileValue station_file_values[7] = {
    {"last-rssi", "last_rssi"},       {"rx-duplicates", "rx-duplicates"},   {"rx-fragments", "rx-fragments"},
    {"tx-fragments", "tx-fragments"}, {"tx-retry-count", "tx-retry-count"}, {"tx-retry-failed", "tx-retry-failed"},
    {"inactive-msec", "inactive-msec"},
};

std::vector<std::optional<std::string>> station_values(const std::string& mac, const std::vector<std::string_view>& keys) {
    std::vector<std::optional<std::string>> values(keys.size());
    // The MAC becomes a file name: only a MAC may.
    if (!is_mac(mac)) return values;
    namespace fs = std::filesystem;
    std::error_code ec;
    size_t found = 0;
    // With the error code, a directory that cannot be opened gives an empty loop, and all values
    // stay unset.
    for (const auto& entry : fs::directory_iterator(device::path("/proc/net/ieee80211"), ec)) {
        // The stream is simply not open when this entry has no file for the station, and the line
        // loop is skipped.
        std::ifstream in(entry.path() / "sta" / mac);
        for (std::string line; in && found < keys.size() && std::getline(in, line);) {
            for (size_t i = 0; i < keys.size(); ++i) {
                // The size test comes before the character test, so the index is within the line.
                // Asking for "=" right behind the key keeps "last_rssi_avg=7" from matching
                // "last_rssi". A value already found is kept, also against later files.
                if (values[i] || line.size() <= keys[i].size() || line[keys[i].size()] != '=' ||
                    line.compare(0, keys[i].size(), keys[i]) != 0) {
                    continue;
                }
                values[i] = escape_octets(trim_line_end(std::string_view(line).substr(keys[i].size() + 1)));
                ++found;
            }
        }
        if (found == keys.size()) break;
    }
    return values;
}

std::optional<std::string> station_value(const std::string& mac, std::string_view key) {
    return station_values(mac, {key}).front();
}

int walk_hostapd_records(const std::string& name, const char* first_command, const char* next_prefix, size_t room,
                         const std::function<bool(std::string_view record)>& handle) {
    // At least one octet for the reply and one for the terminator are needed.
    if (room < 2) return -1;
    int sock = hostapd_api_connect(("hostapd-" + name).c_str());
    if (sock < 0) return -1;
    // The buffer is reused for each reply, so the view given to handle is valid only during that
    // call.
    std::vector<char> buffer(room);
    std::set<std::string> seen;
    std::string command = first_command;
    int records = 0;
    while (records < max_walk_records) {
        int n = hostapd_api_cmd(sock, command.c_str(), buffer.data(), room - 1, 1);
        if (n <= 0) break;
        buffer[static_cast<size_t>(n)] = '\0';
        std::string_view record(buffer.data(), static_cast<size_t>(n));
        std::string_view key = record.substr(0, record.find('\t'));
        key = trim_line_end(key);
        // The lower-case copy makes a MAC repeated in other letters count as seen. The test stands
        // before the count and the callback, so a repeated record is neither counted nor handled.
        if (!is_mac(key) || !seen.insert(lower_case(key)).second) break;
        // Counted before the callback, so the record on which handle answers false is part of the
        // result.
        ++records;
        if (!handle(record)) break;
        // The MAC goes back to hostapd as it spelled it. It is copied here, before the next reply
        // overwrites the buffer that key points into.
        command = std::string(next_prefix) + std::string(key);
    }
    hostapd_api_close(sock);
    return records;
}

}  // namespace dot11
