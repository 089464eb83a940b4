// The rows of the daemon's answer to a <select> document. An answer of the
// plain form the daemon writes (a result element with rc, counter and error
// texts and a dataset of objects, each a name attribute and property
// elements of text) is read by the result reader that webadmin's data
// services use too, without libxml2's tree; an answer of any other shape (a
// declaration, comments, blanks between elements, nested elements,
// character references) is read by libxml2, which answers it alike. A
// select is answered on every agent request that reads the model.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "mibs/common/model.h"

namespace mibtable {

// The rows of each selector in order (each object goes to every selector
// that names its class and, when the selector names one, its instance);
// nothing when the answer's rc is not 0 or it is no XML document.
std::optional<std::vector<std::vector<ModelRow>>> select_rows(std::string_view reply,
                                                              const std::vector<Selector>& selectors);

// The same read by libxml2 alone, for tests that compare the two.
std::optional<std::vector<std::vector<ModelRow>>> select_rows_by_libxml2(std::string_view reply,
                                                                         const std::vector<Selector>& selectors);

}  // namespace mibtable
