// The model's texts of a value that spans several properties or instances
// (a channel with its policy, a security setting over a service set and
// its BSS, the access-list mode of every BSS of a radio), kept as one
// octet string for UNDO and written back verbatim as one transaction; a
// value that was absent is taken away again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mibs/common/model.h"
#include "mibs/common/value.h"

namespace apmib {

// One property of one instance, narrowed by conditions (a VAP by radio).
struct Place {
    std::string cls;
    std::optional<std::string> instance;
    std::string property;
    std::vector<mibtable::Where> where;
};

// The text of one place now; nothing when the instance has no value for it.
std::optional<std::string> read_text(mibtable::Model& model, const Place& place);
// The texts of the places now (an absent value too); nothing when the model
// could not be read or an instance is missing.
std::optional<mibtable::Value> save_texts(mibtable::Model& model, const std::vector<Place>& places);
// Writes the saved texts back as one transaction; true when the model took it.
bool restore_texts(mibtable::Model& model, const mibtable::Value& saved);
// Writes values to places as one transaction, one update statement per
// instance in the order the instances first appear.
bool write_values(mibtable::Model& model, const std::vector<std::pair<Place, std::string>>& values);

}  // namespace apmib
