// Firmware images of the device: a tar archive (ustar) whose member
// "MANIFEST.sha256" lists every other regular file as "<sha-256 hex>  <name>"
// lines. The flash tools check an image against its manifest; tests build
// images with make_image.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devtools {

constexpr const char* kManifest = "MANIFEST.sha256";

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(const std::string& bytes);

// The files of a tar archive by name; nothing (and *problem, when given,
// says why) when the archive is malformed (a bad header checksum, a size
// past the end, no end blocks) or holds what a firmware image must not: a
// member that is no regular file (a link, hard link, device, FIFO,
// directory or extended header), an absolute name or one with "..", or a
// name that appears twice.
std::optional<std::map<std::string, std::string>> read_tar(const std::string& archive, std::string* problem = nullptr);

// One member of an archive to write: its tar type flag ('0' a regular file,
// '1' a hard link, '2' a symbolic link, '3'/'4' devices, '5' a directory,
// '6' a FIFO) and, for links, the name it links to.
struct TarMember {
    TarMember(std::string n, std::string c, char t = '0', std::string l = {})
        : name(std::move(n)), content(std::move(c)), type(t), link(std::move(l)) {}
    std::string name;
    std::string content;
    char type;
    std::string link;
};

// A tar archive of the members in the order given; of the files in name
// order.
std::string write_tar(const std::vector<TarMember>& members);
std::string write_tar(const std::map<std::string, std::string>& files);

// Why the image is no valid firmware image, or empty when it is one.
std::string check_image(const std::string& archive);

// An image of the files with a manifest that lists them.
std::string make_image(const std::map<std::string, std::string>& files);

}  // namespace devtools
