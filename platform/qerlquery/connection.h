// The library's connection to the daemon: one socket per process, opened on
// first use, reopened after the daemon restarted or the process forked.
#pragma once

#include <string>
#include <string_view>

#include "platform/pavo/wire/wire.h"

namespace qerlquery {

// Sends one document and receives its result. False when the daemon cannot
// be reached or does not answer in time; *error then says why.
bool exchange(std::string_view request, std::string* reply, std::string* error);
// The same with the reply received where place puts it (wire.h); place may
// be called again when the request is sent anew.
bool exchange(std::string_view request, const pavo::wire::Placement& place, std::string* error);

// A request on a connection of its own: send_alone sends it and gives the
// connection (-1 when the daemon cannot be reached); receive_alone waits
// for the reply and closes the connection.
int send_alone(std::string_view request, std::string* error);
bool receive_alone(int fd, std::string* reply, std::string* error);

}  // namespace qerlquery
