// A known-AP list transfer by the TFTP client, run beside the daemon's one
// thread: the client is the daemon's service "known-ap-tftp", so the commit
// that asks for the transfer starts it and returns, and the daemon answers
// other clients while the server takes its time. The client's exit asks for
// a commit of the action "known-ap-list"/"tftp-done", in which the transfer
// is finished (the import added to the configuration) and its result set.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dot11 {

// Finishes a transfer once the client ended with its exit status, inside
// the commit that follows; returns the transfer's result.
using TftpFinish = std::function<std::string(int status)>;

// Starts the client (argv[0] a device path); "" when it runs, else why not:
// one transfer runs at a time, and one over its time limit is stopped.
std::string start_tftp_transfer(const std::vector<std::string>& argv, TftpFinish finish);

// The provider that finishes transfers and sets the known-AP list's result.
bool setup_tftp_transfer_provider();

}  // namespace dot11
