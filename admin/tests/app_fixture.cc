/*
 * Runs whole requests inside the test process: get and post build a CGI environment, serve passes
 * it to admin_setup and gathers the output, and between and page_errors pick text out of the page.
 * AppFiles changes the working directory of the whole process, so it has to outlive the requests
 * that read its files.
 */
#include "admin/tests/app_fixture.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "admin/admin_cgi.h"
#include "admin/ap.h"
#include "framework/controller.h"
#include "framework/tests/cgi_emulation.h"

namespace admintest {

namespace fs = std::filesystem;

AppFiles::AppFiles() : dir_(temp_.path() + "/www"), previous_(fs::current_path()) {
    fs::copy(testsupport::source_dir() + "/admin/www", dir_, fs::copy_options::recursive);
    fs::current_path(dir_);
}

// Runs before the members are destroyed, so the process has left the directory by the time temp_
// goes.
AppFiles::~AppFiles() { fs::current_path(previous_); }

void AppFiles::write(const std::string& relative, const std::string& text) const {
    testsupport::write_file(dir_ + "/" + relative, text);
}

void AppFiles::remove(const std::string& relative) const { fs::remove_all(dir_ + "/" + relative); }

Response serve(const std::map<std::string, std::string>& env, const std::string& body) {
    kx::framework_reset();
    admin::ap_reset();
    Response response;
    {
        kxtest::CgiEmulation cgi(env, body);
        kx_err* err = admin_setup();
        response.failed = err != nullptr;
        if (err) response.error = err->message ? err->message : "";
        kx_err_free(err);
        // Read while cgi still exists; the block ends the emulation before the resets below.
        response.text = cgi.output();
    }
    kx::framework_reset();
    admin::ap_reset();
    return response;
}

Response get(const std::string& query, const std::string& cookie) {
    auto env = kxtest::get_env(query);
    if (!cookie.empty()) env["HTTP_COOKIE"] = cookie;
    return serve(env);
}

Response post(const std::vector<std::pair<std::string, std::string>>& form) {
    std::string body = testsupport::form_encode(form);
    return serve(kxtest::post_env(body), body);
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    size_t start = text.find(from);
    if (start == std::string::npos) return "(missing " + from + ")";
    start += from.size();
    // When the end marker is absent, find gives npos and the count stays huge, so the rest of the
    // text is returned.
    return text.substr(start, text.find(to, start) - start);
}

std::string page_errors(const std::string& page) {
    if (page.find("<div class='errors'") == std::string::npos) return {};
    return between(page, "<div class='errors' role='alert'>", "</div>");
}

}  // namespace admintest
