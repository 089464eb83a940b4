// What the harnesses share: an input cut into the parts a harness feeds to
// the code under test, and a private device root for the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The input cut at each NUL byte into exactly `count` parts: missing parts
// are empty, the last part keeps the rest (NULs included).
std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count);

// A fresh temporary directory made once per process and exported as
// DEVICE_ROOT, so every device path the code resolves lands inside it.
const std::string& device_root();

// Writes a file (parents made); false on failure.
bool write_file(const std::string& path, const std::string& text);

}  // namespace fuzz
