// webadmin: one process per HTTP request. Start-up configures the
// framework, registers what the application contributes, and hands the
// request to the controller.
#include "framework/model_services.h"
#include "framework/ui.h"

namespace {

kx_err* admin_setup() {
    if (kx_err* err = ui_init("admin-config.hdf")) return err;
    if (kx_err* err = data_register_service("config", apconfig_service)) return err;
    if (kx_err* err = data_register_service("device", ap_service)) return err;
    return ui_process_request();
}

}  // namespace

int main() {
    kx_err* err = admin_setup();
    int status = err ? 1 : 0;
    kx_err_free(err);
    return status;
}
