#include "admin/settings.h"

#include <ClearSilver.h>

#include "framework/config.h"

namespace {

const char* setting(const char* key, const char* fallback) {
    HDF* config = _get_config();
    return config ? hdf_get_value(config, key, fallback) : fallback;
}

}  // namespace

extern "C" {

const char* admin_internal_radius_key(void) { return setting("settings.internal_radius_key", "kobvar"); }

const char* admin_factory_admin_password(void) { return setting("settings.factory_admin_password", "velkiton"); }

}  // extern "C"
