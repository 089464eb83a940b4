// Where dot11prov's messages go. Inside the daemon they go to its debug
// output (pavo_debug_*); unit tests capture them. Messages are tagged with
// the reporting function's own name, as the daemon's other plug-ins do.
#pragma once

#include <string>

namespace dot11 {

class DiagSink {
public:
    virtual ~DiagSink() = default;
    virtual void error(const std::string& text) = 0;             // always shown
    virtual void level(int level, const std::string& text) = 0;  // shown at that debug level and above
    virtual void print(const std::string& text) = 0;             // unconditional debug text
    virtual int debug_level() = 0;
};

// Installs a sink (null: the default one, which writes errors to stderr).
void set_diag_sink(DiagSink* sink);

void eprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lprintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void dprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dwrite(const std::string& text);
int debug_level();

}  // namespace dot11
