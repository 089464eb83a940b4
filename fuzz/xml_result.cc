// The daemon's result documents into the page: a read of a data path
// turns what the path selects into HDF (values, instance lists `<x>_s`
// and their links, repeated siblings), which is answered as a poll's
// JavaScript and placed into the page the way an action's data paths are,
// alone and read ahead beside another path.
// Afterwards the page is walked whole, links followed. A document the
// result reader reads must convert as libxml2's tree converts it.
//
// Input: data path behind "device." NUL result document.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/controller.h"
#include "framework/data_paths.h"
#include "framework/data_service.h"
#include "framework/kxcgi.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/poll.h"
#include "framework/qerl_eval.h"
#include "framework/result_reader.h"
#include "framework/xhdf.h"
#include "framework/tests/cgi_emulation.h"
#include "framework/tests/hdf_text.h"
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

void compare_readers(const std::string& reply, const std::string& path) {
    kx::ResultReader reader;
    if (!reader.read(reply)) return;
    auto selected = reader.select(path);
    if (!selected) return;
    kx::HdfPtr converted(kx::convert_result(*selected));
    kx::XmlDoc doc = kx::parse_xml(reply.data(), static_cast<int>(reply.size()));
    if (!doc) {
        std::fprintf(stderr, "the result reader read a document libxml2 refuses\n");
        std::abort();
    }
    char* xpath = nullptr;
    kx_err_free(xhdf_translate_query(("qerl_result.dataset." + path).c_str(), &xpath));
    HDF* parsed = nullptr;
    if (xpath) xhdf_execute_query(doc.get(), xpath, &parsed);
    std::free(xpath);
    kx::HdfPtr owned(parsed);
    std::string a = kxtest::hdf_text(converted.get()), b = kxtest::hdf_text(parsed);
    if (a != b) {
        std::fprintf(stderr, "the result reader converts otherwise:\n%s\nlibxml2:\n%s\n", a.c_str(), b.c_str());
        std::abort();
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
    compare_readers(p[1], p[0]);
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
            // Beside a second read: both read ahead in one document.
            kx_err_free(_exec_data_paths({path, "device.interface"}, page, false));
            size_t budget = 100000;
            walk(page, 0, &budget);
        }
        kxcgi_destroy(cgi);
    }
    kx::framework_reset();
    return 0;
}
