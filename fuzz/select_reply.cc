// The daemon's answer to a select as the MIB modules read it: the scanner
// of the daemon's shape must read every answer as libxml2 reads it (rows,
// names, texts, refusals), whatever the bytes.
//
// Input: the answer, read for a selector of every "bss" and one of "radio"
// instance "wlan0".
#include <cstdlib>

#include "mibs/common/select_reply.h"

namespace {

using Rows = std::optional<std::vector<std::vector<mibtable::ModelRow>>>;

bool same(const Rows& a, const Rows& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i].size() != (*b)[i].size()) return false;
        for (size_t r = 0; r < (*a)[i].size(); ++r) {
            const auto& x = (*a)[i][r].nodes;
            const auto& y = (*b)[i][r].nodes;
            if (x.size() != y.size()) return false;
            for (size_t n = 0; n < x.size(); ++n) {
                if (x[n].name != y[n].name || x[n].value != y[n].value) return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<mibtable::Selector> selectors{{"bss", std::nullopt, {}}, {"radio", "wlan0", {}}};
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (!same(mibtable::select_rows(reply, selectors), mibtable::select_rows_by_libxml2(reply, selectors))) std::abort();
    return 0;
}
