/*
 * Formats printf-style messages and hands them to the installed sink, or to one that writes errors
 * to stderr and drops the rest. The sink is not owned here, so it must outlive its installation;
 * passing null brings the default back.
 */
#include "dot11prov/diag.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dot11 {

namespace {

class StderrSink : public DiagSink {
public:
    void error(const std::string& text) override { std::fputs(text.c_str(), stderr); }
    void level(int, const std::string&) override {}
    void print(const std::string&) override {}
    int debug_level() override { return 0; }
};

StderrSink default_sink;
DiagSink* current = &default_sink;

std::string format_text(const char* format, va_list args) {
    va_list copy;
    // Measuring the length uses up an argument list, so it works on a copy and leaves args for the
    // real formatting.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A failed or empty format gives an empty text, which still goes to the sink.
    if (n <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace

void set_diag_sink(DiagSink* sink) { current = sink ? sink : &default_sink; }

void eprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    current->error(text);
}

void lprintf(int level, const char* format, ...) {
    // Tested before formatting, so a message above the current level costs no formatting.
    if (current->debug_level() < level) return;
    va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    current->level(level, text);
}

void dprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    current->print(text);
}

void dwrite(const std::string& text) { current->print(text); }

int debug_level() { return current->debug_level(); }

}  // namespace dot11
