// The features tree of every page. The configuration's `features` node is
// its base; entries that "*.hdf" files of the search directories add are
// merged by the features module when it lands.
#include "framework/features.h"

#include "framework/config.h"
#include "framework/neo.h"

namespace {
constexpr const char* kUnit = "controller";
}

kx_err* _get_features(HDF** features) {
    HDF* config = _get_config();
    *features = config ? hdf_get_obj(config, "features") : nullptr;
    return nullptr;
}

kx_err* _load_features(controller_request* request) {
    HDF* features = nullptr;
    _get_features(&features);
    if (!features) return nullptr;
    NEOERR* neo = hdf_copy(request->page, "features", features);
    if (!neo && hdf_obj_value(features)) neo = hdf_set_value(request->page, "features", hdf_obj_value(features));
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while loading features");
    return nullptr;
}
