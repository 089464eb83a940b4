// A data set as text for the tests, one line per node in order: "a.b = v"
// for a value, "a.b : target" for a link, "a.b" for a node with neither
// (ClearSilver's own dump leaves those out).
#pragma once

#include <ClearSilver.h>

#include <string>

#include "framework/kxhdf.h"

namespace kxtest {

inline void hdf_lines(HDF* node, const std::string& prefix, std::string* out) {
    for (; node; node = hdf_obj_next(node)) {
        std::string name = prefix + (hdf_obj_name(node) ? hdf_obj_name(node) : "");
        const char* value = kxhdf_raw_value(node);
        HDF* child = kxhdf_raw_child(node);
        if (kxhdf_is_link(node)) *out += name + " : " + value + "\n";
        else if (value) *out += name + " = " + value + "\n";
        else if (!child) *out += name + "\n";
        hdf_lines(child, name + ".", out);
    }
}

// "(none)" for no data set.
inline std::string hdf_text(HDF* hdf) {
    if (!hdf) return "(none)";
    std::string out;
    hdf_lines(kxhdf_raw_child(hdf), "", &out);
    return out;
}

}  // namespace kxtest
