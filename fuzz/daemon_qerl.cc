// A QERL request document as the daemon evaluates what a client sends:
// the base classes and dot11prov's, validators, configuration checks,
// commits through dot11prov's providers (hostapd files, RELOAD and PING
// answered by the harness) and the daemon's own actions. Every input starts
// from the factory default configuration.
//
// Input: the request document.
#include <cstdio>
#include <cstdlib>

#include "fuzz/inprocess_daemon.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_daemon();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::restore_running();
    std::string reply = fuzz::evaluate(std::string_view(reinterpret_cast<const char*>(data), size));
    // FUZZ_SHOW=1 prints each reply, to look at what a corpus input does.
    static const bool show = std::getenv("FUZZ_SHOW") != nullptr;
    if (show) std::printf("%s\n", reply.c_str());
    return 0;
}
