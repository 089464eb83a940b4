// Configuration tool stand-in, installed as /usr/sbin/config-file:
//
//   config-file validate <file>   exit 0 when the device-model daemon would
//                                 start from the file as it stands: the
//                                 daemon's own check (/usr/sbin/pavo
//                                 --check with the unit's daemon
//                                 configuration /etc/pavo/pavo.conf), which
//                                 loads it into a scratch model with every
//                                 plug-in's classes, validators and
//                                 whole-configuration checks
//   config-file restore <file>    checks it the same way, then makes it the
//                                 daemon's startup configuration
//                                 (/etc/pavo/startup-config.xml of the device
//                                 root, replaced whole, mode 0600: it holds
//                                 keys and the password hash), drops a
//                                 pending factory reset and asks for a reboot
//
// The file is a path of this machine, as the handlers pass it. A refused
// file: exit 1, its problems on standard output one a line, the first one
// first (the one a page shows), and nothing changed. Exit 2 on a usage
// error.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "device/device.h"
#include "platform/devtools/tool_files.h"

namespace {

// The daemon's verdict: "" when it takes the file, else its problems.
std::string check_config(const std::string& file) {
    std::string problems;
    int status = device::run_capture({"/usr/sbin/pavo", "-c", device::path("/etc/pavo/pavo.conf"), "-d", "0",
                                      "--check", file},
                                     &problems);
    if (status == 0) return "";
    if (status != 1 || problems.empty()) return "the device-model daemon cannot check the configuration\n";
    return problems;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "validate") != 0 && std::strcmp(argv[1], "restore") != 0)) {
        std::fprintf(stderr, "usage: config-file validate|restore <file>\n");
        return 2;
    }
    const std::string verb = argv[1];
    std::string problems = check_config(argv[2]);
    std::string first = problems.substr(0, problems.find('\n'));
    devtools::log_line("/var/log/config-file.log", verb + " " + (problems.empty() ? "accepted" : "refused: " + first));
    if (!problems.empty()) {
        std::fputs(problems.c_str(), stdout);
        std::fprintf(stderr, "config-file: invalid configuration: %s\n", first.c_str());
        return 1;
    }
    if (verb == "restore") {
        std::optional<std::string> text = devtools::read_whole(argv[2]);
        if (!text || !devtools::replace_file(device::path("/etc/pavo/startup-config.xml"), *text, 0600)) {
            std::fprintf(stderr, "config-file: cannot store the configuration\n");
            return 1;
        }
        unlink(device::path("/etc/pavo/factory-reset").c_str());
        if (!device::request_reboot()) std::fprintf(stderr, "config-file: cannot ask for a reboot\n");
    }
    std::printf("config-file: configuration %s\n", verb == "restore" ? "restored" : "valid");
    return 0;
}
