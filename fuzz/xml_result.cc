// The daemon's result documents into the page: a read of a data path
// turns what the path selects into HDF (values, instance lists `<x>_s`
// and their links, repeated siblings), which is answered as a poll's
// JavaScript and placed into the page the way an action's data paths are.
// Afterwards the page is walked whole, links followed.
//
// Input: data path behind "device." NUL result document.
#include <cstring>

#include "framework/controller.h"
#include "framework/data_paths.h"
#include "framework/data_service.h"
#include "framework/kxcgi.h"
#include "framework/model_services.h"
#include "framework/poll.h"
#include "framework/tests/cgi_emulation.h"
#include "fuzz/daemon_reply.h"
#include "fuzz/support.h"

namespace {

// Reads every node's value, through links (ClearSilver follows them when it
// takes a child), down to a depth that a cycle of links cannot pass.
size_t g_read = 0;

// A budget of nodes keeps links into a parent from multiplying the walk.
void walk(HDF* node, int depth, size_t* budget) {
    for (HDF* n = node ? hdf_obj_child(node) : nullptr; n && depth < 12 && *budget > 0; n = hdf_obj_next(n)) {
        --*budget;
        if (const char* value = hdf_obj_value(n)) g_read += std::strlen(value);
        walk(n, depth + 1, budget);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::device_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 2);
    const std::string path = "device." + p[0];
    fuzz::set_daemon_reply(p[1]);
    kx::framework_reset();
    {
        kxtest::CgiEmulation emulation(kxtest::get_env(""));
        CGI* cgi = nullptr;
        HDF* page = nullptr;
        kx_err_free(kxcgi_init(&cgi, &page));
        if (cgi) {
            data_init();
            kx_err_free(data_register_service("device", ap_service));
            controller_request request{};
            request.cgi = cgi;
            request.page = page;
            kx_err_free(handle_js_request(&request, path.c_str()));
            kx_err_free(_exec_data_paths({path}, page, false));
            size_t budget = 100000;
            walk(page, 0, &budget);
        }
        kxcgi_destroy(cgi);
    }
    kx::framework_reset();
    return 0;
}
