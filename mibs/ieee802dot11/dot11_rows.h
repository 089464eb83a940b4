// Loading dot11mib's rows from the device model. The rows are the
// service-set interfaces whose names the kernel knows (the radios' first
// service sets "wlan0", "wlan1"; names of more than five characters are not
// rows), indexed by the interface index. The loads of all tables share
// their reads: each class is read once, with every property a table reads.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mibs/common/model.h"
#include "mibs/ieee802dot11/dot11_tables.h"

namespace dot11 {

constexpr size_t max_rows = 128;

// The grids the tables' loads read, shared by every table of the module: a
// class is read once with the properties of all tables, and kept while the
// clock moves on by at most a second for the tables that have not loaded
// from it yet (so a walk that loads table after table reads each class
// once, while a table that loads again reads the model anew); a write
// through the module forgets them.
class SharedReads {
public:
    using Clock = std::function<time_t()>;
    SharedReads(mibtable::Model& model, Clock clock);

    // The instances of the class ("interface": the service-set interfaces)
    // with every property any table reads of it, for the load of the table
    // `reader`; nothing when the model answered none (kept as well: a walk
    // asks a class once either way).
    std::optional<std::vector<mibtable::ModelRow>> grid(const std::string& class_name, const std::string& reader);
    void forget();
    mibtable::Model& model() { return model_; }

private:
    struct Kept {
        std::optional<std::vector<mibtable::ModelRow>> rows;
        time_t at;
        std::set<std::string> readers;
    };
    mibtable::Model& model_;
    Clock clock_;
    std::map<std::string, Kept> kept_;
};

// The rows of a table of Rows::interfaces; nothing when the model answered
// no interface list, or none (or more than 128) interfaces qualify.
std::optional<std::vector<Row>> load_interface_rows(const TableDef& table, SharedReads& reads);
std::optional<std::vector<Row>> load_interface_rows(const TableDef& table, mibtable::Model& model);

// The rows of a supported-data-rates table: per supported-rate group named
// like an interface (at most 10 groups), its first 8 rates as rows
// (ifIndex, 1..8) with the rate in units of 500 kb/s, at least 2.
std::optional<std::vector<Row>> load_rate_rows(SharedReads& reads, const std::string& reader);
std::optional<std::vector<Row>> load_rate_rows(mibtable::Model& model);

// The text after the first '=' of the first line of the driver's
// information file of the interface that contains "caThreshold" (at most
// 16 characters); nothing without such a file or line.
std::optional<std::string> driver_cca_threshold(const std::string& ifname);

}  // namespace dot11
