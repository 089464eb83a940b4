// webadmin: one process per HTTP request. Nothing is printed for an error
// that ends start-up; a request that ended in error exits with status 1.
#include "admin/admin_cgi.h"

int main() {
    kx_err* err = admin_setup();
    int status = err ? 1 : 0;
    kx_err_free(err);
    return status;
}
