// The regulatory domain file ("/etc/reg_domains.conf") as dot11prov reads
// it when hostapd starts and when a country is checked: a country's
// domains loaded, its channel lists per mode and the range of a channel.
//
// Input: country NUL file text.
#include <cstdint>

#include "dot11prov/reg_domain.h"
#include "fuzz/support.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::device_root();
    g_file = "/etc/reg_domains.conf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 2);
    fuzz::write_file(fuzz::device_root() + g_file, p[1]);
    reg_domain_validate_country(p[0].c_str(), g_file.c_str());
    if (reg_domain_initialize(p[0].c_str(), g_file.c_str()) == 0) {
        int16_t channels[256];
        for (int mode = 0; mode < dot11::reg_mode_count; ++mode) {
            int n = reg_domain_channel_list(mode, channels, 256);
            for (int i = 0; i < n; ++i) hostapd_get_rd_entry(mode, channels[i]);
        }
    }
    reg_domain_cleanup();
    return 0;
}
