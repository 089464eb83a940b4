// File steps the device tool stand-ins share.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace devtools {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_whole(const std::string& host_path);
// Writes the bytes to a temporary file of that mode beside host_path, syncs
// it and renames it over host_path, so the file is always whole.
bool replace_file(const std::string& host_path, const std::string& bytes, mode_t mode);
// Appends a line to a device log (a device path), with the time first.
void log_line(const std::string& device_path, const std::string& line);

}  // namespace devtools
