#include "admin/instances.h"

#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace admin {

kx_err* instance_names(handler_context* context, const char* cls, std::vector<std::string>* names) {
    HDF* result = nullptr;
    kx_err* err = ui_get_data_objectf(context, "device.%s", &result, cls);
    kx::HdfPtr owned(result);
    if (err) return err;
    std::string list_name = std::string(cls) + "_s";
    for (size_t i = 1; i < list_name.size(); ++i) list_name[i] = list_name[i] == '-' ? '_' : list_name[i];
    HDF* list = result ? kxhdf_find_child(result, list_name.c_str()) : nullptr;
    for (HDF* i = list ? hdf_obj_child(list) : nullptr; i; i = hdf_obj_next(i)) {
        names->push_back(hdf_get_value(i, "name", hdf_obj_name(i)));
    }
    return nullptr;
}

}  // namespace admin
