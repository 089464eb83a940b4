#include "fuzz/support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> out;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (out.size() + 1 < count) {
        size_t end = start;
        while (end < size && text[end] != '\0') ++end;
        out.emplace_back(text + std::min(start, size), text + end);
        start = end < size ? end + 1 : size;
    }
    out.emplace_back(text + start, text + size);
    return out;
}

const std::string& device_root() {
    static const std::string root = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "fuzz-root-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("DEVICE_ROOT", pattern.c_str(), 1);
        return pattern;
    }();
    return root;
}

bool write_file(const std::string& path, const std::string& text) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace fuzz
