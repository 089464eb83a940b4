// Firmware images of the device: a tar archive (ustar) whose member
// "MANIFEST.sha256" lists every other regular file as "<sha-256 hex>  <name>"
// lines. The flash tools check an image against its manifest; tests build
// images with make_image.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace devtools {

constexpr const char* kManifest = "MANIFEST.sha256";

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(const std::string& bytes);

// The regular files of a tar archive by name; nothing when the archive is
// malformed (a bad header checksum, a size past the end, a name with "..",
// an absolute name, or a name that appears twice).
std::optional<std::map<std::string, std::string>> read_tar(const std::string& archive);

// A tar archive of the files, in name order.
std::string write_tar(const std::map<std::string, std::string>& files);

// Why the image is no valid firmware image, or empty when it is one.
std::string check_image(const std::string& archive);

// An image of the files with a manifest that lists them.
std::string make_image(const std::map<std::string, std::string>& files);

}  // namespace devtools
