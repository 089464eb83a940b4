// The features tree copied into every page.
#pragma once

#include "framework/controller.h"

kx_err* _get_features(HDF** features);
kx_err* _load_features(controller_request* request);
