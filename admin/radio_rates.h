// The default basic and supported rate sets of each 802.11 mode (rates in
// Mb/s as the model writes them), shared by every page that changes a
// radio's mode.
#pragma once

#include <string>
#include <vector>

namespace admin {

struct RateSets {
    std::vector<std::string> basic;
    std::vector<std::string> supported;
};

// The sets of a mode keyword; any keyword not in the table gets the
// 802.11b sets.
const RateSets& default_rates(const std::string& mode);

}  // namespace admin
