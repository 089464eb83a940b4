/*
 * Splits raw fuzzer bytes into strings and manages the files a harness works on. The first
 * device_root() call creates the directory and stores its path in g_root, which later calls return
 * and the exit handler deletes.
 */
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
        // Without a NUL, start stays at size, so later parts come out empty: "a\0b" with count 3
        // gives "a", "b", "".
        start = end < size ? end + 1 : size;
    }
    out.emplace_back(text + start, text + size);
    return out;
}

namespace {

std::string g_root;

// A run that ends normally takes its device root with it; one that crashed
// leaves it for a look.
void remove_root() {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

}  // namespace

const std::string& device_root() {
    if (g_root.empty()) {
        std::string pattern = std::filesystem::temp_directory_path() / "fuzz-root-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real path from here on.
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("DEVICE_ROOT", pattern.c_str(), 1);
        g_root = pattern;
        std::atexit(remove_root);
    }
    return g_root;
}

bool write_file(const std::string& path, const std::string& text) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first brings buffered write errors into the result; a failed directory creation
    // shows up here too, as a stream that never opened.
    return static_cast<bool>(out.flush());
}

}  // namespace fuzz
