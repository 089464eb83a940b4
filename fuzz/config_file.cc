// A configuration file as the daemon loads it: checked, as config-file's
// restore has it checked (pavo --check), and taken to start from, mending
// what it can; against the base classes and dot11prov's, their validators
// and whole-configuration checks. What a check accepts a start takes as it
// stands, and what a start made of a file carries no value the write road
// refuses for its form (a control character, a value too long).
//
// Input: the file's bytes.
#include <cstdlib>
#include <string>

#include "fuzz/inprocess_daemon.h"
#include "fuzz/support.h"
#include "platform/pavo/daemon.h"
#include "platform/pavo/store.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_daemon();
    g_file = fuzz::device_root() + "/restore.conf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::restore_running();
    check(fuzz::write_file(g_file, std::string(reinterpret_cast<const char*>(data), size)));
    const pavo::Config* factory = pavo::daemon().factory.get();
    pavo::Loaded checked = pavo::load_config(g_file, pavo::LoadMode::check, factory);
    check(!checked.config || checked.problems.empty());
    pavo::Loaded started = pavo::load_config(g_file, pavo::LoadMode::start, factory);
    check(!checked.config || (started.config && started.problems.empty()));
    if (!started.config) return 0;
    check(fuzz::write_file(g_file, pavo::config_document(*started.config, true)));
    pavo::Loaded again = pavo::load_config(g_file, pavo::LoadMode::start, factory);
    check(again.config != nullptr);
    for (const std::string& problem : again.problems) {
        check(problem.find("holds control characters") == std::string::npos && problem.find("is too long") == std::string::npos);
    }
    return 0;
}
