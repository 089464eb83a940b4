// Persistence: the configuration document ("<config>" with one element per
// instance, in insertion order), loading it, and saving it atomically.
#pragma once

#include "platform/pavo/model.h"

#include <memory>
#include <string>

namespace pavo {

// The stored classes and properties of a configuration, and the elements
// kept aside, as a configuration document: for a file with an XML
// declaration and one line per instance, else (get_conf) without blanks.
std::string config_document(const Config& config, bool for_file);

// Reads a configuration document. Instances of unknown classes are kept
// aside and unknown properties dropped, each with a warning. Null (and
// *error set) when the file cannot be read or parsed.
std::unique_ptr<Config> load_config(const std::string& host_path, std::string* error);

// Writes a configuration document (config_document(..., true)) to a
// temporary file beside host_path, syncs it and renames it over host_path,
// so the file is always a whole document; a file that holds it already is
// left as it is. Touches nothing of the daemon's state, so the saving
// thread calls it.
bool write_config_file(const std::string& text, const std::string& host_path, std::string* error);

}  // namespace pavo
