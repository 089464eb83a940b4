// Runs the framework in the test process as if a web server had started
// it: ClearSilver's CGI layer reads the given environment and body and
// writes into a string. Process-wide framework state is reset around each
// request.
#pragma once

#include <map>
#include <string>

namespace kxtest {

class CgiEmulation {
public:
    CgiEmulation(std::map<std::string, std::string> env, std::string body = {});
    ~CgiEmulation();
    CgiEmulation(const CgiEmulation&) = delete;
    CgiEmulation& operator=(const CgiEmulation&) = delete;

    const std::string& output() const { return output_; }

    // Callbacks of ClearSilver's CGI wrapper.
    static int read(void* data, char* buffer, int length);
    static int writef(void* data, const char* format, va_list ap);
    static int write(void* data, const char* buffer, int length);
    static char* getenv(void* data, const char* name);
    static int putenv(void* data, const char* name, const char* value);
    static int iterenv(void* data, int n, char** name, char** value);

private:
    std::map<std::string, std::string> env_;
    std::string body_;
    size_t read_ = 0;
    std::string output_;
};

// A GET request for a query string.
std::map<std::string, std::string> get_env(const std::string& query);
// A GET as a page of the device itself sends it (a poll of its own page).
std::map<std::string, std::string> same_origin_get_env(const std::string& query);
// A form-urlencoded POST of a body.
std::map<std::string, std::string> post_env(const std::string& body, const std::string& query = {});

}  // namespace kxtest
