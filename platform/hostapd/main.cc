// hostapd stand-in: reads one configuration file per radio, answers the
// control commands dot11prov sends, and keeps the driver's files. See
// scenario.h for the scenario file and DESIGN.md for the whole picture.
//
//   hostapd [-d|-dd|-ddd] <configuration file>...
//
// Environment: DEVICE_ROOT (all paths are device paths under it),
// HOSTAPD_SCENARIO (default /etc/hostapd.scenario), HOSTAPD_LOG (default
// /var/log/hostapd.commands).
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/hostapd/server.h"

int main(int argc, char** argv) {
    standin::Options options;
    const char* scenario = std::getenv("HOSTAPD_SCENARIO");
    const char* log = std::getenv("HOSTAPD_LOG");
    options.scenario = scenario && *scenario ? scenario : "/etc/hostapd.scenario";
    options.log = log && *log ? log : "/var/log/hostapd.commands";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-' && arg.find_first_not_of('d', 1) == std::string::npos) {
            options.debug = static_cast<int>(arg.size() - 1);
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "usage: hostapd [-d|-dd|-ddd] <configuration file>...\n";
            return 1;
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.files.empty()) {
        std::cerr << "usage: hostapd [-d|-dd|-ddd] <configuration file>...\n";
        return 1;
    }
    standin::Server server(options);
    std::string error;
    if (!server.start(&error)) {
        std::cerr << "hostapd: " << error << "\n";
        return 1;
    }
    return server.run();
}
