/*
 * Reads, replaces and appends files for the command-line tools. Reading and replacing take host
 * paths as they are, while logging maps a device path under the device root first. Both writers
 * ignore a failed directory creation, because the write after it then fails too.
 */
#include "platform/devtools/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/device.h"

namespace devtools {

std::optional<std::string> read_whole(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    // An empty file still comes back as an empty string, so only a failed open gives nothing.
    data << in.rdbuf();
    return data.str();
}

bool replace_file(const std::string& host_path, const std::string& bytes, mode_t mode) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path(), ignored);
    return device::replace_file(host_path, bytes, mode, true) == 0;
}

void log_line(const std::string& device_path, const std::string& line) {
    const std::string file = device::path(device_path);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    std::ofstream out(file, std::ios::app);
    out << static_cast<long>(std::time(nullptr)) << "\t" << line << "\n";
}

}  // namespace devtools
