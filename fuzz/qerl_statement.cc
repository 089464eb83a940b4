// Writes as a page posts them: a form's delete, insert and update groups
// (names are data paths, values the properties) become QERL statements in
// the request's write transaction, which the sync commits as one document.
// The document must stay well-formed whatever the names and values hold
// (the daemon stand-in of daemon_reply.cc checks it), and so must every
// select a data path makes.
//
// Input: posted form body NUL data path to read.
#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/model_services.h"
#include "framework/tests/cgi_emulation.h"
#include "framework/kxcgi.h"
#include "fuzz/daemon_reply.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::device_root();
    fuzz::set_daemon_reply("<qerl_result><rc>0</rc><counter>1</counter><dataset/></qerl_result>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 2);
    kx::framework_reset();
    {
        kxtest::CgiEmulation emulation(kxtest::post_env(p[0]), p[0]);
        CGI* cgi = nullptr;
        HDF* hdf = nullptr;
        kx_err_free(kxcgi_init(&cgi, &hdf));
        kx_err* parsed = cgi ? kxcgi_parse(cgi) : nullptr;
        if (cgi && !parsed) {
            data_init();
            kx_err_free(data_register_service("device", ap_service));
            // Each group on a root of its own, as the controller runs it.
            for (const char* group : {"delete", "insert", "update"}) {
                HDF* node = hdf_get_obj(hdf, (std::string("Query.") + group).c_str());
                if (!node) continue;
                HDF* copy = nullptr;
                hdf_init(&copy);
                NEOERR* neo = hdf_copy(copy, group, node);
                nerr_ignore(&neo);
                kx_err_free(data_service_commands(hdf_get_obj(copy, group)));
                hdf_destroy(&copy);
            }
            kx_err_free(data_send_sync());
            HDF* result = nullptr;
            kx_err_free(data_service(("device." + p[1]).c_str(), &result));
            if (result) hdf_destroy(&result);
        }
        kx_err_free(parsed);
        kxcgi_destroy(cgi);
    }
    kx::framework_reset();
    return 0;
}
