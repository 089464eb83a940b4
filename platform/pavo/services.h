// Services: programs the plug-ins start and stop by name, and the exits the
// daemon reports back to them.
#pragma once

#include "pavo.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pavo {

class Services {
public:
    // Starts argv[0] (a device path) in `directory`; output to `output_fd`
    // (-1: discarded). False when it cannot start or already runs.
    bool start(const std::string& name, const std::vector<std::string>& argv,
               const std::string& directory, int output_fd);
    bool running(const std::string& name);
    void set_exited_fn(const std::string& name, pavo_service_exited_fn fn);
    // Signal, wait up to the time given, then kill; no exit callback.
    void stop(std::string name, int signal, long wait_usec);
    void stop_all();
    // Reaps ended children and calls the exit callbacks of services that
    // ended on their own.
    void reap();

private:
    struct Service {
        pid_t pid = -1;
        pavo_service_exited_fn exited = nullptr;
    };
    void ended(const std::string& name, int status);

    std::map<std::string, Service> services_;
    std::map<std::string, pavo_service_exited_fn> exit_fns_;
    struct Exit {
        std::string name;
        int status;
        pavo_service_exited_fn fn;
    };
    std::vector<Exit> pending_exits_;
};

}  // namespace pavo
