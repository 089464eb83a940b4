// The radio page: per radio the 802.11 mode with its default rate sets, the
// basic and supported rates, the status, the channel (fixed or "Auto"),
// `super-ag` and `atheros-xr`; and writes of a radio's interfaces. Also the
// small radio operations other pages call. Exported for handler plug-ins.
#pragma once

#include <ClearSilver.h>

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Action "radio".
kx_err* radio_handler(handler_context* context);
// Action "radio_interface_update".
kx_err* radio_interface_update_handler(handler_context* context);
// Replaces the radio's basic and supported rate sets with the defaults of
// the mode keyword.
kx_err* radio_set_default_rates(handler_context* context, const char* radio, const char* mode);
kx_err* radio_set_ssid(handler_context* context, const char* interface, const char* ssid);
// The unit's radio count into *count; never fails (*count keeps its value
// when the count cannot be had).
kx_err* radio_get_num(handler_context* context, int* count);

int _compare_by_name(HDF* a, HDF* b);
// The mode keyword of a page label, or "bad mode".
const char* _radio_mode_of_label(const char* label);

#ifdef __cplusplus
}

namespace admin {
// The radio page's input objects: "radio", "basic-rate", "supported-rate"
// (each null when not posted).
struct RadioInputs {
    HDF* radios = nullptr;
    HDF* basic = nullptr;
    HDF* supported = nullptr;
};
kx_err* get_radio_inputs(handler_context* context, RadioInputs* inputs);
// Replaces the rates of the first radio named under a rate input object
// ("basic-rate", "supported-rate") with the values of its children.
kx_err* replace_posted_rates(handler_context* context, HDF* object, const char* rate_class);
// The end of every action that shows the radio page, whatever the
// handler's outcome: reads the page's data (after the handler's writes are
// committed) and works out what the page shows of each radio
// (radio_page.radio.<radio>). Returns the handler's outcome, or else the
// read's.
kx_err* show_radio_page(handler_context* context, kx_err* outcome);
}  // namespace admin
#endif
