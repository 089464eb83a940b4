/*
 * Replaces the web server's side of CGI with memory: input comes from a string, variables from a
 * map, and output is gathered in another string. The constructor registers the static callbacks
 * with the object as their data pointer, and each callback casts that pointer back to reach its
 * state. The wrapper is process-wide, so one emulation can be active at a time, and it has to
 * outlive the request it serves. The free functions at the end build matching environments.
 */
#include "framework/tests/cgi_emulation.h"

#include <ClearSilver.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

extern char** environ;

namespace kxtest {

CgiEmulation::CgiEmulation(std::map<std::string, std::string> env, std::string body)
    : env_(std::move(env)), body_(std::move(body)) {
    cgiwrap_init_emu(this, read, writef, write, getenv, putenv, iterenv);
}

// Hands the wrapper back to the standard streams and the process's own environment, so it no
// longer holds a pointer to this object.
CgiEmulation::~CgiEmulation() { cgiwrap_init_std(0, nullptr, environ); }

// Delivers at most what is left of the body and moves the cursor on. A body of 10 bytes read in
// pieces of 8 gives 8, then 2, then 0 for the end.
int CgiEmulation::read(void* data, char* buffer, int length) {
    auto* self = static_cast<CgiEmulation*>(data);
    size_t n = std::min(static_cast<size_t>(length), self->body_.size() - self->read_);
    std::memcpy(buffer, self->body_.data() + self->read_, n);
    self->read_ += n;
    return static_cast<int>(n);
}

int CgiEmulation::writef(void* data, const char* format, va_list ap) {
    auto* self = static_cast<CgiEmulation*>(data);
    // Formatting takes two passes, one to measure and one to write, and a va_list cannot be walked
    // twice, hence the copy.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, ap);
    self->output_ += text;
    return 0;   // the wrapper takes anything else as a failure
}

int CgiEmulation::write(void* data, const char* buffer, int length) {
    static_cast<CgiEmulation*>(data)->output_.append(buffer, static_cast<size_t>(length));
    return length;
}

// The wrapper's caller frees the result, so it gets a copy and never a pointer into the map.
char* CgiEmulation::getenv(void* data, const char* name) {
    auto* self = static_cast<CgiEmulation*>(data);
    auto it = self->env_.find(name);
    return it == self->env_.end() ? nullptr : strdup(it->second.c_str());
}

int CgiEmulation::putenv(void* data, const char* name, const char* value) {
    static_cast<CgiEmulation*>(data)->env_[name] = value;
    return 0;
}

// Walks the map in key order. Past the last entry both pointers stay null, which marks the end
// although the return value still reports success.
int CgiEmulation::iterenv(void* data, int n, char** name, char** value) {
    auto* self = static_cast<CgiEmulation*>(data);
    *name = *value = nullptr;
    if (n < 0 || static_cast<size_t>(n) >= self->env_.size()) return 0;
    auto it = std::next(self->env_.begin(), n);
    *name = strdup(it->first.c_str());
    *value = strdup(it->second.c_str());
    return 0;
}

std::map<std::string, std::string> get_env(const std::string& query) {
    return {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", query}, {"SCRIPT_NAME", "/webadmin"}};
}

std::map<std::string, std::string> same_origin_get_env(const std::string& query) {
    auto env = get_env(query);
    env["HTTP_HOST"] = "device.test";
    env["HTTP_SEC_FETCH_SITE"] = "same-origin";
    return env;
}

// The length is computed from this body, so the emulation must be given the same one.
std::map<std::string, std::string> post_env(const std::string& body, const std::string& query) {
    return {{"REQUEST_METHOD", "POST"},
            {"QUERY_STRING", query},
            {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
            {"CONTENT_LENGTH", std::to_string(body.size())},
            {"SCRIPT_NAME", "/webadmin"}};
}

}  // namespace kxtest
