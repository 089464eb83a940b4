// Persistence: the configuration document ("<config>" with one element per
// instance, in insertion order), loading it, and saving it atomically.
#pragma once

#include "platform/pavo/model.h"

#include <memory>
#include <string>
#include <vector>

namespace pavo {

// The stored classes and properties of a configuration, and the elements
// kept aside, as a configuration document: for a file with an XML
// declaration and one line per instance, else (get_conf) without blanks.
std::string config_document(const Config& config, bool for_file);

// The largest configuration document that is loaded.
inline constexpr size_t kMaxConfigDocument = 4 * 1024 * 1024;

// How a configuration document is taken: checked, as a restore must be (every
// problem is one), or to start from, mending what it can.
enum class LoadMode { check, start };

struct Loaded {
    // Null when the document is no configuration at all (not readable, too
    // large, not well-formed, another root, a document type, a NUL byte, no
    // instance) and, when checking, when it has any problem.
    std::unique_ptr<Config> config;
    // What is wrong with it, in document order; never a value. When
    // starting, each says how it was mended.
    std::vector<std::string> problems;
};

// Reads a configuration document into a new configuration with the classes,
// validators and whole-configuration checks of every plug-in: one road for
// the daemon's start and for the check of a configuration to restore. What
// counts as a problem: a class no plug-in declares (starting: kept aside and
// written back on every save), a class or property that is not stored, an
// ill-named or repeated instance, an unknown property (starting: dropped), a
// value the write road would refuse (starting: the factory default's value
// of that instance, else none), a singleton of the factory default that is
// missing (starting: the factory default's), and a refusal of the
// whole-configuration checks (starting: only reported; the unit runs what it
// ran before). Checking stops at nothing: the first problem is the refusal.
Loaded load_config(const std::string& host_path, LoadMode mode, const Config* factory);

// Writes a configuration document (config_document(..., true)) to a
// temporary file beside host_path, syncs it and renames it over host_path,
// so the file is always a whole document; a file that holds it already is
// left as it is. Touches nothing of the daemon's state, so the saving
// thread calls it.
bool write_config_file(const std::string& text, const std::string& host_path, std::string* error);

}  // namespace pavo
