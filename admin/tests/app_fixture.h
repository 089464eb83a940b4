// The administration application served in the test process: webadmin's
// files (admin/www) copied into a private directory that is the working
// directory while a test runs (as the web server makes it for the CGI
// program), and whole requests through admin_setup over ClearSilver's CGI
// emulation, the framework and the AP description started afresh for each.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/testsupport.h"

namespace admintest {

class AppFiles {
public:
    AppFiles();
    ~AppFiles();
    AppFiles(const AppFiles&) = delete;
    AppFiles& operator=(const AppFiles&) = delete;

    const std::string& dir() const { return dir_; }
    // Writes a file below the application's directory.
    void write(const std::string& relative, const std::string& text) const;
    void remove(const std::string& relative) const;

private:
    testsupport::TempDir temp_;
    std::string dir_;
    std::string previous_;
};

struct Response {
    std::string text;      // headers and page as written
    bool failed = false;   // admin_setup returned an error
    std::string error;     // its message
};

Response serve(const std::map<std::string, std::string>& env, const std::string& body = {});
Response get(const std::string& query, const std::string& cookie = {});
Response post(const std::vector<std::pair<std::string, std::string>>& form);

// The text between two markers ("(missing <from>)" when from is absent).
std::string between(const std::string& text, const std::string& from, const std::string& to);
// The page's listed errors (the frame's error block), empty when none.
std::string page_errors(const std::string& page);

}  // namespace admintest
