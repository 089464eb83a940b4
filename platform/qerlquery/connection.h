// The library's connection to the daemon: one socket per process, opened on
// first use, reopened after the daemon restarted or the process forked.
#pragma once

#include <string>
#include <string_view>

namespace qerlquery {

// Sends one document and receives its result. False when the daemon cannot
// be reached or does not answer in time; *error then says why.
bool exchange(std::string_view request, std::string* reply, std::string* error);

}  // namespace qerlquery
