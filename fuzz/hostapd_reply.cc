// hostapd's control replies as dot11prov reads them inside the daemon:
// STATS for a radio's station count and utilisation, the "snmpget" tables
// of the service sets' counters, and the RELOAD and PING answers of a
// radio's rewrite. The harness plays hostapd and answers with the input.
//
// Input: STATS reply NUL snmpget reply NUL RELOAD reply NUL PING reply.
#include "fuzz/inprocess_daemon.h"
#include "fuzz/support.h"

namespace {

const char* const kRequests[] = {
    "<qerl><select><radio><num-sta/><wlan-util/></radio></select></qerl>",
    "<qerl><select><interface/></select></qerl>",
    "<qerl><update><radio name=\"wlan0\"><static-channel>11</static-channel></radio></update></qerl>",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_daemon();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 4);
    fuzz::set_hostapd_reply("STATS", p[0]);
    fuzz::set_hostapd_reply("snmpget", p[1]);
    fuzz::set_hostapd_reply("RELOAD", p[2]);
    fuzz::set_hostapd_reply("PING", p[3]);
    fuzz::restore_running();
    for (const char* request : kRequests) fuzz::evaluate(request);
    // The next input finds hostapd answering as it does at start-up.
    fuzz::set_hostapd_reply("RELOAD", "OK");
    fuzz::set_hostapd_reply("PING", "PONG");
    return 0;
}
