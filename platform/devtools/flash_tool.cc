// Firmware tool stand-ins, one program built twice:
//
//   flash-validate <image>   exit 0 when the image is a firmware image whose
//                            manifest matches every file (firmware_image.h)
//   flash-upgrade <image>    checks it the same way, then keeps it as the
//                            flashed image /var/lib/firmware/flashed.tar of
//                            the device root, logs it in
//                            /var/log/flash-upgrade.log and asks for a reboot
//
// The image is a path of this machine, as the handlers pass it. Exit 1 when
// the image is refused or cannot be kept, 2 on a usage error. Nothing of
// the host is changed.
#include <cstdio>
#include <string>

#include "device/device.h"
#include "platform/devtools/firmware_image.h"
#include "platform/devtools/tool_files.h"

int main(int argc, char** argv) {
#ifdef FLASH_UPGRADE
    const char* name = "flash-upgrade";
#else
    const char* name = "flash-validate";
#endif
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <image>\n", name);
        return 2;
    }
    std::optional<std::string> image = devtools::read_whole(argv[1]);
    if (!image) {
        std::fprintf(stderr, "%s: cannot read %s\n", name, argv[1]);
        return 1;
    }
    std::string problem = devtools::check_image(*image);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: invalid image: %s\n", name, problem.c_str());
        devtools::log_line("/var/log/flash-upgrade.log", std::string(name) + " refused " + problem);
        return 1;
    }
#ifdef FLASH_UPGRADE
    if (!devtools::replace_file(device::path("/var/lib/firmware/flashed.tar"), *image, 0644)) {
        std::fprintf(stderr, "%s: cannot keep the image\n", name);
        return 1;
    }
    devtools::log_line("/var/log/flash-upgrade.log", "flashed " + devtools::sha256_hex(*image));
    if (!device::request_reboot()) std::fprintf(stderr, "%s: cannot ask for a reboot\n", name);
#endif
    std::printf("%s: image valid\n", name);
    return 0;
}
