// Small C++ helpers over ClearSilver used inside the framework: owning
// handles, error conversion, and node walks.
#pragma once

#include <ClearSilver.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kx_err.h"

namespace kx {

struct HdfDeleter {
    void operator()(HDF* hdf) const { hdf_destroy(&hdf); }
};
using HdfPtr = std::unique_ptr<HDF, HdfDeleter>;

// A fresh, empty data set (never null: allocation failure aborts).
HdfPtr new_hdf();

// ClearSilver's traceback text of an error (the error is left as it is).
std::string neo_traceback(NEOERR* err);
// ClearSilver's one-line description of an error.
std::string neo_description(NEOERR* err);

// Turns a library error into a kx_err whose message is format_neo_error's
// text for `message`; the library error is released.
kx_err* neo_raise(NEOERR* err, const char* function, const char* unit, int line,
                  const char* message);

// Value of a node's child (or the node itself for an empty name), "" when missing.
std::string value_of(HDF* hdf, const char* name);
bool has_value(HDF* hdf, const char* name);

std::vector<HDF*> children(HDF* node);

// Lists the errors under KX.err (_add_errors) and releases them: the page
// keeps their text.
void list_errors(HDF* page, kx_err* err);

// Splits at blanks and tabs, dropping empty words.
std::vector<std::string> split_words(const std::string& text);

}  // namespace kx

#define KX_NEO_RAISE(neo, unit, message) kx::neo_raise(neo, __func__, unit, __LINE__, message)
