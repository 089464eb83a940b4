/* A handler plug-in for bench/maintenance.sh: action "bench_layout"
 * rebuilds the bridge and VLAN layout with the inputs guest, guest_vlan,
 * vwn, mgmt and guest_id, and fails when the rebuild does. */
#include <stdlib.h>

typedef struct kx_err kx_err;
typedef struct handler_context handler_context;
char* ui_get_input_value(handler_context* context, const char* name);
int setup_bridge_layout(handler_context* context, int guest_on, int guest_vlan_on, int vwn_on, char* mgmt_vlan_id,
                        char* guest_vlan_id);
kx_err* kx_err_raise(const char* function, const char* file, int line, const char* format, ...);

static int flag(handler_context* context, const char* name) {
    const char* v = ui_get_input_value(context, name);
    return v && *v == '1';
}

kx_err* bench_layout(handler_context* context) {
    char* mgmt = ui_get_input_value(context, "mgmt");
    char* guest = ui_get_input_value(context, "guest_id");
    int code = setup_bridge_layout(context, flag(context, "guest"), flag(context, "guest_vlan"), flag(context, "vwn"),
                                   mgmt ? mgmt : "", guest ? guest : "");
    return code ? kx_err_raise("bench_layout", "bench", __LINE__, "layout rebuild failed: %d", code) : NULL;
}
