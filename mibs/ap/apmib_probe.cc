// Which OID set the unit serves: two or more Atheros devices in the
// kernel's PCI listing make a dual-radio unit.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "device/device.h"
#include "mibs/ap/apmib.h"

namespace apmib {
namespace {

bool hex4(std::string_view s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A "vvvv:dddd" word (a trailing punctuation mark aside) whose vendor is
// Atheros'. The kernel writes the identifiers in lower case.
bool atheros_vendor_field(std::string word) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ')')) word.pop_back();
    if (word.size() != 9 || word[4] != ':') return false;
    return hex4(word.substr(0, 4)) && hex4(word.substr(5)) && word.compare(0, 4, "168c") == 0;
}

}  // namespace

std::vector<oid> oid_prefix(bool dual_radio) {
    return {1, 3, 6, 1, 4, 1, 7391, 4, static_cast<oid>(dual_radio ? 7 : 6)};
}

int count_atheros_devices(std::istream& pci) {
    int count = 0;
    std::string line;
    while (std::getline(pci, line)) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (atheros_vendor_field(word)) {
                ++count;
                break;  // one device per line
            }
        }
    }
    return count;
}

bool dual_radio_unit() {
    std::ifstream pci(device::path("/proc/pci"));
    return pci && count_atheros_devices(pci) > 1;
}

}  // namespace apmib
