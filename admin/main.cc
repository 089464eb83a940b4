// webadmin: one process per HTTP request. Start-up configures the
// framework, registers what the application contributes, and hands the
// request to the controller.
#include "framework/ui.h"

namespace {

kx_err* admin_setup() {
    if (kx_err* err = ui_init("admin-config.hdf")) return err;
    return ui_process_request();
}

}  // namespace

int main() {
    kx_err* err = admin_setup();
    int status = err ? 1 : 0;
    kx_err_free(err);
    return status;
}
