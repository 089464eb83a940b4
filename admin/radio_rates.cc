/*
 * Finds the rate sets of a mode by exact, case-sensitive match against a static table built on
 * first use, and returns references that stay valid until the process exits.
 */
#include "admin/radio_rates.h"

namespace admin {

namespace {

// Keywords in one row share its sets: "turbo-g" gets basic rates 48, 24 and 12, not those of "g".
struct ModeRates {
    std::vector<std::string> modes;
    RateSets sets;
};

const std::vector<ModeRates>& table() {
    static const std::vector<ModeRates> rates = {
        {{"a", "dynamic-turbo-a"}, {{"24", "12", "6"}, {"54", "48", "36", "24", "18", "12", "9", "6"}}},
        {{"turbo-a", "turbo-g"}, {{"48", "24", "12"}, {"108", "96", "72", "48", "36", "24", "18", "12"}}},
        {{"g", "dynamic-turbo-g"},
         {{"11", "5.5", "2", "1"}, {"54", "48", "36", "24", "18", "12", "11", "9", "6", "5.5", "2", "1"}}},
    };
    return rates;
}

}  // namespace

const RateSets& default_rates(const std::string& mode) {
    static const RateSets others{{"2", "1"}, {"11", "5.5", "2", "1"}};
    for (const ModeRates& m : table()) {
        for (const std::string& keyword : m.modes) {
            if (keyword == mode) return m.sets;
        }
    }
    return others;
}

}  // namespace admin
