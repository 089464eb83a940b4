// A real lighttpd serving a document root with webadmin as its CGI program,
// on a free loopback port, for end-to-end tests. The CGI environment holds
// DEVICE_ROOT, the given variables and the sanitizer options of the test.
#pragma once

#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace testsupport {

struct LighttpdOptions {
    std::string document_root;              // holds the CGI program and its files
    std::string device_root;                // DEVICE_ROOT for the CGI program
    std::vector<std::string> cgi_programs{"webadmin"};   // file names run as CGI
    std::vector<std::string> cgi_env;       // extra "NAME=value" for the CGI program
    // When set, every request needs HTTP basic authentication as "admin"
    // against this password file, as `make run` asks.
    std::string password_file;
};

class Lighttpd {
public:
    explicit Lighttpd(const LighttpdOptions& options);
    ~Lighttpd();
    Lighttpd(const Lighttpd&) = delete;
    Lighttpd& operator=(const Lighttpd&) = delete;

    int port() const { return port_; }
    HttpResponse request(const std::string& method, const std::string& target,
                         const std::map<std::string, std::string>& headers = {},
                         const std::string& body = {}) const;
    // lighttpd's error log (CGI standard error lands here too).
    std::string error_log() const;
    const std::string& config_file() const { return config_; }

private:
    TempDir dir_;
    std::string config_;
    int port_ = 0;
    Process process_;
};

// The lighttpd configuration text for a document root, port and state
// directory; `make run` writes the same shape.
std::string lighttpd_config(const LighttpdOptions& options, int port, const std::string& state_dir);

}  // namespace testsupport
