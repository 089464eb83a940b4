/*
 * Loads one country's channel ranges from a sectioned text file into process-wide data and answers
 * channel queries from it. A load first finds the country's line, turns its first word into a
 * numeric code, then scans the file again for each domain named after it and appends the matching
 * ranges to a linked list. The channel list and entry lookups read only that list, so a load has
 * to come before them. A record of the file's identity, size and times lets an unchanged file be
 * skipped, both for loads and for checks of whether a country is listed.
 */
#include "dot11prov/reg_domain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "device/device.h"
#include "dot11prov/diag.h"

int32_t regulatory_domain = -1;
reg_domain_entry* reg_domains = nullptr;

namespace {

struct NamedCode {
    const char* name;
    int code;
};

// Several names share a code (FCC and FCC1_FCCA are both 0x10), so a code cannot be turned back
// into one name.
const NamedCode atheros_domains[] = {
    {"NO_ENUMRD", 0x00},  {"NULL1_WORLD", 0x03}, {"NULL1_ETSIC", 0x08}, {"FCC", 0x10},
    {"FCC1_FCCA", 0x10},  {"FCC1_WORLD", 0x11},  {"FCC2_FCCA", 0x20},   {"FCC2", 0x21},
    {"FCC2_ETSIC", 0x22}, {"ETSI", 0x30},        {"ETSI4", 0x30},       {"ETSI6", 0x34},
    {"ETSI2", 0x35},      {"ETSI3", 0x36},       {"ETSI1", 0x37},       {"ETSI5", 0x39},
    {"FCC3_FCCA", 0x3a},  {"MKK", 0x40},         {"APL4", 0x42},        {"APL2", 0x45},
    {"APL3", 0x47},       {"APL1", 0x52},        {"APL1_ETSIC", 0x55},  {"APL2_ETSIC", 0x56},
    {"APL5_WORLD", 0x58}, {"APL6_WORLD", 0x5b},  {"NO_CTL", 0xff},
};

// The index of a name is its REG_MODE_ value, so the order must follow the enum and the length
// must equal reg_mode_count.
const char* const mode_names[] = {"11A", "11B", "TURBO", "11G", "TURBOG", "PRIME", "PRIMEG"};

// Which country's data is loaded, from which file as it was then.
struct LoadedFrom {
    std::string country;
    std::string path;
    dev_t device;
    // A file renamed into place can match the old one in size, but its inode tells them apart.
    ino_t inode;
    off_t size;
    timespec modified;
    // The change time also moves when the modification time is set back by hand.
    timespec changed;
    bool operator==(const LoadedFrom& o) const {
        return country == o.country && path == o.path && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};
// Empty when nothing is loaded, when the last load failed, or when the file changed during it; the
// next initialize then reads the file.
std::optional<LoadedFrom> loaded_from;

// Gives nothing when the file cannot be examined. The country is kept as spelled, so "us" and "US"
// count as different loads.
std::optional<LoadedFrom> loaded_from_now(const char* country, const char* path) {
    struct stat st;
    if (stat(device::path(path).c_str(), &st) != 0) return std::nullopt;
    return LoadedFrom{country, path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}


void free_entries() {
    while (reg_domains) {
        reg_domain_entry* next = reg_domains->next;
        delete reg_domains;
        reg_domains = next;
    }
}

// Walking the links by address treats an empty list like any other. Adding at the end keeps load
// order, which decides the range hostapd_get_rd_entry finds first.
void append(reg_domain_entry* entry) {
    reg_domain_entry** tail = &reg_domains;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
}

// Opens the file; failures go to the standard error stream.
bool open_file(const char* path, std::ifstream* in) {
    in->open(device::path(path));
    if (*in) return true;
    // The stream may fail without setting errno, and ENOENT then stands in for a zero that would
    // read as success.
    std::fprintf(stderr, "fopen: %s\n", std::strerror(errno ? errno : ENOENT));
    std::fprintf(stderr, "Failed to open regulatory domain file '%s'.\n", path);
    return false;
}

// The whole line must equal the header, so a trailing blank prevents a match. On success the
// stream stands at the first line of the section.
bool skip_to_header(std::ifstream& in, const char* header) {
    for (std::string line; std::getline(in, line);) {
        if (line == header) return true;
    }
    return false;
}

// The line of the country in the "[country codes]" section, or nothing.
bool find_country(std::ifstream& in, const char* country, std::string* found) {
    if (!skip_to_header(in, "[country codes]")) {
        dot11::lprintf(1, "EOF found looking for [country code] section\n");
        return false;
    }
    if (std::strlen(country) < 2) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') return false;
        if (!line.empty() && line[0] == '#') continue;
        // Only two characters count, in either case, so "US " finds the "US" line. The size test
        // also keeps substr(2) in load_country within range.
        if (line.size() >= 2 && strncasecmp(line.c_str(), country, 2) == 0) {
            *found = line;
            return true;
        }
    }
    return false;
}

// Opens the file afresh for each domain, so the two sections may come in either order. A domain
// without any line still gives 0; entries appended before a failure stay in the list.
int load_entries(const char* path, const std::string& domain) {
    std::ifstream in;
    if (!open_file(path, &in)) return -1;
    if (!skip_to_header(in, "[regulatory domains]")) return 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts from the section header, so the first line after it is number 1 in the messages.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') return 0;
        std::istringstream fields(line);
        std::string name, mode, environment;
        int first = 0, count = 0, sixth = 0, seventh = 0;
        fields >> name >> mode >> environment >> first >> count >> sixth >> seventh;
        // This comes before the domain comparison, so a malformed line fails the load even when it
        // belongs to another domain. Mode and environment values are checked for matching lines
        // only.
        if (!fields || name.size() > 32 || mode.size() > 32 || environment.size() > 32) {
            dot11::lprintf(1, "invalid config, line #%d in '%s' ('%s\n')\n", number, path, line.c_str());
            return -1;
        }
        if (strcasecmp(name.c_str(), domain.c_str()) != 0) continue;
        // Only the first letter counts, so "Both" equals "B"; it is stored as a blank below.
        char env = environment[0];
        if (env != 'B' && env != 'I' && env != 'O') {
            dot11::lprintf(1, "bad environment '%c', line #%d in '%s'\n", env, number, path);
            return -1;
        }
        int code = -1;
        for (int m = 0; m < dot11::reg_mode_count; ++m) {
            if (mode == mode_names[m]) code = m;
        }
        if (code < 0) {
            dot11::lprintf(1, "unknown mode, line #%d in '%s'\n", number, path);
            return -1;
        }
        append(new reg_domain_entry{env == 'B' ? ' ' : env, static_cast<int16_t>(code), static_cast<int16_t>(first),
                                    static_cast<int16_t>(count), static_cast<int16_t>(sixth),
                                    static_cast<int16_t>(seventh), nullptr});
    }
    return 0;
}

// The country's line, then each of its domains' entries.
int load_country(const char* country, const char* path) {
    std::ifstream in;
    if (!country || !open_file(path, &in)) return -1;
    std::string line;
    if (!find_country(in, country, &line)) {
        dot11::lprintf(1, "Country lookup failed.\n");
        return -1;
    }
    // For "US FCC1_FCCA one two" the first word gives code 0x10, and "one" and "two" are then
    // loaded as domains.
    std::istringstream tokens(line.substr(2));
    std::string token;
    if (!(tokens >> token)) return -1;
    int code = get_atheros_reg_domain(token.c_str());
    if (code < 0) return -1;
    // Set before the ranges are read, so a failure in a later domain leaves the code and the
    // earlier ranges in place.
    regulatory_domain = code;
    while (tokens >> token) {
        if (load_entries(path, token) != 0) return -1;
    }
    return 0;
}


}  // namespace

extern "C" {

int get_atheros_reg_domain(const char* name) {
    if (!name) return -1;
    for (const NamedCode& d : atheros_domains) {
        if (std::strcmp(d.name, name) == 0) return d.code;
    }
    return -1;
}

// The distance between neighbouring channel numbers of a range: 36 with four channels in 11A means
// 36, 40, 44, 48. A mode not listed here gets 4 like 11A.
int reg_domain_channel_step(int mode) {
    switch (mode) {
    case REG_MODE_11B:
    case REG_MODE_11G:
    case REG_MODE_TURBOG:
    case REG_MODE_PRIMEG:
        return 1;
    case REG_MODE_TURBO:
    case REG_MODE_PRIME:
        return 8;
    default:
        return 4;
    }
}

// The file record must go together with the list; otherwise the next initialize would take the
// emptied list for loaded data.
void reg_domain_cleanup(void) {
    free_entries();
    regulatory_domain = -1;
    loaded_from.reset();
}

int reg_domain_initialize(const char* country, const char* path) {
    // The data of this country from this file is loaded already, and the
    // file has not changed since: nothing to read.
    std::optional<LoadedFrom> now;
    if (country && path) now = loaded_from_now(country, path);
    if (now && loaded_from && *now == *loaded_from) return 0;
    reg_domain_cleanup();
    if (load_country(country, path) != 0) return -1;
    // A file that changed while it was read is read again next time.
    if (now && loaded_from_now(country, path) == now) loaded_from = now;
    return 0;
}

// The mode must match exactly, so PRIME ranges are not listed under TURBO. When room runs out, the
// array already holds the first channels although the result is -1.
int reg_domain_channel_list(int mode, int16_t* channels, int room) {
    int n = 0;
    int step = reg_domain_channel_step(mode);
    for (const reg_domain_entry* e = reg_domains; e; e = e->next) {
        if (e->mode != mode) continue;
        for (int k = 0; k < e->channel_count; ++k) {
            if (n == room) return -1;
            channels[n++] = static_cast<int16_t>(e->first_channel + k * step);
        }
    }
    return n;
}

// The step of the requested mode also suits the folded entries, since PRIME steps by 8 like TURBO
// and PRIMEG by 1 like TURBOG. The list keeps ownership of the result, which dies with the next
// cleanup or fresh load.
reg_domain_entry* hostapd_get_rd_entry(int mode, int channel) {
    int step = reg_domain_channel_step(mode);
    for (reg_domain_entry* e = reg_domains; e; e = e->next) {
        int m = e->mode;
        if (m == REG_MODE_PRIME) m = REG_MODE_TURBO;
        if (m == REG_MODE_PRIMEG) m = REG_MODE_TURBOG;
        if (m != mode) continue;
        for (int k = 0; k < e->channel_count; ++k) {
            if (e->first_channel + k * step == channel) return e;
        }
    }
    return nullptr;
}

// Stricter than a load, which accepts longer codes. It leaves the loaded ranges and code
// untouched.
int reg_domain_validate_country(const char* country, const char* path) {
    if (!country || std::strlen(country) != 2) return -1;
    // The country's data was loaded from the file as it stands: it is there.
    std::optional<LoadedFrom> now = path ? loaded_from_now(country, path) : std::nullopt;
    if (now && loaded_from && *now == *loaded_from) return 0;
    // The last answer for this country and the file as it stands.
    static std::optional<LoadedFrom> asked;
    // Meaningful only while asked holds a value. There is one slot, so a question about another
    // country replaces it.
    static int answer = -1;
    if (now && asked && *now == *asked) return answer;
    std::ifstream in;
    if (!open_file(path, &in)) return -1;
    std::string line;
    int result = find_country(in, country, &line) ? 0 : -1;
    // The answer is kept only if the file looks the same before and after reading; otherwise it
    // could be tied to contents it did not come from.
    if (now && loaded_from_now(country, path) == now) {
        asked = now;
        answer = result;
    }
    return result;
}

}  // extern "C"
