// Stand-in for the device's interface tool and driver scripts
// ("/sbin/ifconfig", "/etc/init.d/atheros-drv", "/etc/init.d/kx-config-ixdpg425"):
// installed under each of those names in the device root, it records every
// call as one line of tab-separated words in /var/log/device-tools.log.
// As the interface tool it also applies "hw ether <mac>" to the interface's
// address in sysfs, as the kernel would.
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/device.h"
#include "platform/hostapd/driver.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const std::string root = device::root();
    if (root != "/" && args[0].rfind(root + "/", 0) == 0) args[0] = args[0].substr(root.size());

    std::string line;
    for (size_t i = 0; i < args.size(); ++i) line += (i ? "\t" : "") + args[i];
    line += "\n";
    int fd = open(device::path("/var/log/device-tools.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }

    if (args[0].ends_with("/ifconfig") && args.size() >= 2) {
        for (size_t i = 2; i + 2 < args.size(); ++i) {
            if (args[i] == "hw" && args[i + 1] == "ether") {
                standin::write_whole_file(device::path("/sys/class/net/" + args[1] + "/address"), args[i + 2] + "\n");
            }
        }
    }
    return 0;
}
