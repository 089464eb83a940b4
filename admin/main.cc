// webadmin: one process per HTTP request. Nothing is printed for an error
// that ends start-up; a request that ended in error exits with status 1.
#include <cstdio>
#include <unistd.h>

#include "admin/admin_cgi.h"
#include "framework/controller.h"

int main() {
#ifndef WEBADMIN_TIDY_EXIT
    // What the request built goes with the process; taking it apart node by
    // node first costs a tenth of a page. (Leak-checked builds tidy up.)
    kx::set_process_ends_with_request(true);
#endif
    kx_err* err = admin_setup();
    int status = err ? 1 : 0;
    kx_err_free(err);
#ifndef WEBADMIN_TIDY_EXIT
    std::fflush(nullptr);
    _exit(status);
#endif
    return status;
}
