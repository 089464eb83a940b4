// The features tree of every page (see features.cc).
#pragma once

#include "framework/controller.h"

kx_err* _get_features(HDF** features);
kx_err* _load_features(controller_request* request);
kx_err* _load_search_dir_features(controller_request* request);
// Merges the entries of the source features node into target's `features`
// (made when missing); the source is not changed.
kx_err* _merge_features(HDF* target, HDF* source);
