// One whole webadmin request, as the web server hands it to the program:
// query string, cookie header, content type and body, through the
// application's start-up, the framework's road (CGI parsing, uploads,
// cookies, actions, the posted write groups, handlers, polls, data paths,
// templates, rendering) with the shipped configuration, action entries and
// templates. The daemon answers every query with the input's last part.
//
// Input: query NUL cookie NUL content-type NUL body NUL daemon-reply.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "admin/admin_cgi.h"
#include "framework/controller.h"
#include "framework/tests/cgi_emulation.h"
#include "fuzz/daemon_reply.h"
#include "fuzz/support.h"

#ifndef ADMIN_WWW
#error "ADMIN_WWW names the application's document directory"
#endif

namespace {

// The application reads its files from the working directory and may
// rewrite its configuration: it runs in a copy inside the device root.
void enter_document_copy() {
    const std::string copy = fuzz::device_root() + "/www";
    std::filesystem::copy(ADMIN_WWW, copy, std::filesystem::copy_options::recursive |
                                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(fuzz::device_root() + "/tmp");
    if (chdir(copy.c_str()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_document_copy();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 5);
    std::map<std::string, std::string> env{{"QUERY_STRING", p[0]}, {"SCRIPT_NAME", "/webadmin"}};
    if (!p[1].empty()) env["HTTP_COOKIE"] = p[1];
    if (p[3].empty() && p[2].empty()) {
        env["REQUEST_METHOD"] = "GET";
    } else {
        env["REQUEST_METHOD"] = "POST";
        env["CONTENT_TYPE"] = p[2].empty() ? "application/x-www-form-urlencoded" : p[2];
        env["CONTENT_LENGTH"] = std::to_string(p[3].size());
    }
    fuzz::set_daemon_reply(p[4]);
    kx::framework_reset();
    {
        kxtest::CgiEmulation cgi(std::move(env), p[3]);
        kx_err_free(admin_setup());
        // FUZZ_SHOW=1 prints each response, to look at what a corpus input does.
        static const bool show = std::getenv("FUZZ_SHOW") != nullptr;
        if (show) std::printf("%s\n", cgi.output().c_str());
    }
    kx::framework_reset();
    return 0;
}
