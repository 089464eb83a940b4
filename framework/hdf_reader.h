// HDF files read without ClearSilver's line-by-line parser where their text
// keeps to the forms this application's files use: comments, "name = value"
// and "name {" ... "}". A request reads some thirty such files, and
// ClearSilver copies and strips every line of them on the way; this reads
// the text in place and gives the same data set. Text of any other form
// (includes, links, copies, attributes, multi-line values, a line ClearSilver
// refuses) is handed to ClearSilver's parser, so every text reads exactly as
// ClearSilver reads it.
#pragma once

#include <ClearSilver.h>

namespace kx {

// As hdf_read_string.
NEOERR* read_hdf_text(HDF* hdf, const char* text);
// As hdf_read_file.
NEOERR* read_hdf_file(HDF* hdf, const char* path);

}  // namespace kx
