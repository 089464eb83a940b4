// The daemon's one event loop: the socket of the model, signals and service
// exits. Clients are served one request at a time.
#pragma once

#include <string>

namespace pavo {

// Serves until SIGTERM, SIGINT or SIGHUP; returns the exit status.
int serve(const std::string& socket_device_path);

}  // namespace pavo
