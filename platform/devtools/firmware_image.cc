/*
 * Packs files into a ustar archive together with a manifest of their SHA-256 digests, and checks
 * such an archive. make_image() builds the manifest and hands the set to write_tar();
 * check_image() goes the other way, with read_tar() turning the archive into a map of names to
 * contents before the manifest is compared with it. Problems travel as text: an empty string from
 * check_image() means the image is accepted, and the first problem found ends the check.
 */
#include "platform/devtools/firmware_image.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace devtools {
namespace {

constexpr size_t kBlock = 512;

// Sums the header with its own checksum field counted as eight spaces, so the result doesn't
// depend on what that field holds. Bytes are taken as unsigned; where char is signed, a name with
// bytes above 127 would otherwise give another sum.
unsigned header_checksum(const char* header) {
    unsigned sum = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        bool in_field = i >= 148 && i < 156;
        sum += in_field ? ' ' : static_cast<unsigned char>(header[i]);
    }
    return sum;
}

// Skips leading spaces and stops at the first character that isn't an octal digit: "0000017" gives
// 15. A field without digits gives no value rather than zero.
std::optional<unsigned long> octal(const char* field, size_t width) {
    unsigned long value = 0;
    size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        value = value * 8 + static_cast<unsigned long>(field[i] - '0');
        digits = true;
    }
    if (!digits) return std::nullopt;
    return value;
}

// A field filled to its full width has no closing NUL, hence the bounded length.
std::string field(const char* header, size_t offset, size_t width) {
    const char* start = header + offset;
    return std::string(start, strnlen(start, width));
}

// Compares whole path parts, so "a/../b" fails while "a..b" passes.
bool plain_name(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    std::istringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace

std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::optional<std::map<std::string, std::string>> read_tar(const std::string& archive, std::string* problem) {
    auto refuse = [problem](std::string why) -> std::optional<std::map<std::string, std::string>> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    std::map<std::string, std::string> files;
    size_t at = 0;
    while (at + kBlock <= archive.size()) {
        const char* header = archive.data() + at;
        // A zero block ends the archive. It is tested before the number fields, which hold no
        // digits in such a block and would get it refused.
        if (std::all_of(header, header + kBlock, [](char c) { return c == 0; })) return files;
        std::optional<unsigned long> sum = octal(header + 148, 8);
        std::optional<unsigned long> size = octal(header + 124, 12);
        if (!sum || !size || *sum != header_checksum(header)) return refuse("not a tar archive");
        std::string name = field(header, 0, 100);
        std::string prefix = std::memcmp(header + 257, "ustar", 5) == 0 ? field(header, 345, 155) : "";
        if (!prefix.empty()) name = prefix + "/" + name;
        at += kBlock;
        // The loop condition keeps at within the archive here, so the subtraction can't wrap,
        // while adding a huge size to at could.
        if (*size > archive.size() - at) return refuse("not a tar archive");
        // Only regular files: a link, device or FIFO would reach past the
        // image when it is unpacked, and an extended header renames members.
        char type = header[156];
        if (type != '0' && type != '\0') return refuse("not a regular file: " + name);
        if (!plain_name(name)) return refuse("a name outside the image: " + name);
        if (files.count(name)) return refuse("a name given twice: " + name);
        files[name] = archive.substr(at, *size);
        // Contents are padded to whole blocks: 15 and 512 bytes both advance by 512, zero bytes by
        // none.
        at += (*size + kBlock - 1) / kBlock * kBlock;
    }
    return refuse("not a tar archive");   // no end-of-archive blocks
}

std::string write_tar(const std::vector<TarMember>& members) {
    std::string out;
    for (const TarMember& m : members) {
        char header[kBlock] = {};
        std::snprintf(header, 100, "%s", m.name.c_str());
        std::snprintf(header + 100, 8, "%07o", 0644u);
        std::snprintf(header + 108, 8, "%07o", 0u);
        std::snprintf(header + 116, 8, "%07o", 0u);
        std::snprintf(header + 124, 12, "%011lo", static_cast<unsigned long>(m.content.size()));
        std::snprintf(header + 136, 12, "%011o", 0u);
        header[156] = m.type;
        std::snprintf(header + 157, 100, "%s", m.link.c_str());
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        // Comes after the other fields are filled, as the sum covers them.
        std::snprintf(header + 148, 8, "%06o", header_checksum(header));
        header[155] = ' ';
        out.append(header, kBlock);
        out += m.content;
        // The outer remainder turns a full 512 of padding into none for content that ends on a
        // block border; 15 bytes get 497.
        out.append((kBlock - m.content.size() % kBlock) % kBlock, '\0');
    }
    out.append(2 * kBlock, '\0');
    return out;
}

std::string write_tar(const std::map<std::string, std::string>& files) {
    std::vector<TarMember> members;
    for (const auto& [name, content] : files) members.emplace_back(name, content);
    return write_tar(members);
}

std::string check_image(const std::string& archive) {
    std::string problem;
    std::optional<std::map<std::string, std::string>> files = read_tar(archive, &problem);
    if (!files) return problem;
    auto manifest = files->find(kManifest);
    if (manifest == files->end()) return std::string("no ") + kManifest;
    std::map<std::string, std::string> listed;
    std::istringstream lines(manifest->second);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // 64 digest characters, two spaces and at least one character of the name make 67.
        if (line.size() < 67 || line.compare(64, 2, "  ") != 0) return "malformed manifest line: " + line;
        std::string name = line.substr(66);
        if (listed.count(name)) return "listed twice: " + name;
        listed[name] = line.substr(0, 64);
    }
    if (listed.empty()) return "empty manifest";
    for (const auto& [name, content] : *files) {
        if (name == kManifest) continue;
        auto entry = listed.find(name);
        if (entry == listed.end()) return "not in the manifest: " + name;
        if (entry->second != sha256_hex(content)) return "checksum mismatch: " + name;
        // Matched entries are removed, so what remains after the loop is listed but absent.
        listed.erase(entry);
    }
    if (!listed.empty()) return "missing from the image: " + listed.begin()->first;
    return "";
}

std::string make_image(const std::map<std::string, std::string>& files) {
    std::map<std::string, std::string> all = files;
    std::string manifest;
    // The manifest gets no line for itself, and check_image() passes over it when comparing.
    for (const auto& [name, content] : files) manifest += sha256_hex(content) + "  " + name + "\n";
    all[kManifest] = manifest;
    return write_tar(all);
}

}  // namespace devtools
