// The daemon with dot11prov and the hostapd stand-in under a private device
// root, for the end-to-end tests of dot11prov.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace dot11test {

// Installs the stand-ins (with the scenario, else the sample) into root,
// starts the daemon on the project's factory default and waits until
// hostapd answers.
inline std::unique_ptr<testsupport::PavoDaemon> start_daemon(const std::string& root,
                                                             const std::optional<std::string>& scenario = {},
                                                             int debug = 4) {
    testsupport::make_dirs(root);
    testsupport::install_wireless_standins(root, scenario);
    testsupport::PavoOptions options;
    options.plugins = {testsupport::binary_dir() + "/dot11prov/dot11prov.so"};
    options.debug = debug;
    auto daemon = std::make_unique<testsupport::PavoDaemon>(root, options);
    daemon->start();
    EXPECT_TRUE(testsupport::wait_until([] { return testsupport::hostapd_command("all", "PING", 200) == "PONG"; }))
        << daemon->log();
    return daemon;
}

inline int rc_of(const std::string& result) {
    auto at = result.find("<rc>");
    return at == std::string::npos ? -1 : std::atoi(result.c_str() + at + 4);
}

}  // namespace dot11test
