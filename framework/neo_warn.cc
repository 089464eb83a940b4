// ClearSilver reports what it could not take from a request (a query or
// cookie name it cannot store, with its value) through ne_warn, on the
// standard error stream, which the web server keeps as its error log. The
// link routes ClearSilver's calls here (--wrap=ne_warn): each message becomes
// exactly one line, its control characters escaped, so no request can write
// lines of its own into that log.
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string one_line(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

extern "C" void __wrap_ne_warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    while (!text.empty() && text.back() == '\n') text.pop_back();

    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%m/%d %H:%M:%S", &local);
    std::fprintf(stderr, "[%s] %s\n", stamp, one_line(text).c_str());
}
