// Refresh: before a read, the providers' refresh functions bring the values
// of the classes read up to date (status properties, lists rebuilt from the
// radios). A refresh is made once per read, and may be reused for reads of
// the same things within the refresh time-to-live.
#pragma once

#include "platform/pavo/model.h"

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct pavo_refresher {
    std::string class_name;
    pavo_refresh_instance_fn instance_fn = nullptr;
    std::vector<std::pair<std::string, pavo_refresh_property_fn>> property_fns;
};

struct pavo_refresh_info {
    const pavo_class* cls = nullptr;              // the class read
    std::optional<std::string> instance;          // the instance (or group) read; none: all
    std::vector<std::string> properties;          // the properties read; empty: all
    pavo_instances* instances = nullptr;          // the running configuration
    std::uint64_t generation = 0;                 // tells refreshes apart (text tables)

    bool wants_instance(const pavo_instance* i) const;
    bool wants_property(const std::string& property) const;
};

namespace pavo {

class RefreshCache {
public:
    // True when this read was refreshed within the time-to-live; otherwise
    // notes it as refreshed now.
    bool fresh(const pavo_refresh_info& info, std::chrono::milliseconds ttl);
    void clear() { last_.clear(); }

private:
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> last_;
};

// Runs every provider's refresh function for the read described by info.
void refresh(pavo_refresh_info* info);

// Runs a refresher (the body of pavo_refresher_fn).
void run_refresher(pavo_refresher* refresher, pavo_refresh_info* info);

}  // namespace pavo
