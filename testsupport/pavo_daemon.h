// Starts the device-model daemon `pavo` for a test: under a private device
// root, with the base plug-in and the plug-ins a test names, and waits until
// its socket accepts. Target `pavo_testsupport`.
#pragma once

#include "testsupport/testsupport.h"

#include <string>
#include <vector>

namespace testsupport {

struct PavoOptions {
    // Plug-ins (paths of shared objects), loaded after the base plug-in.
    std::vector<std::string> plugins;
    bool base_plugin = true;
    // Factory default configuration installed into the device root before
    // the start: the text of a file; empty installs the project's own.
    std::string factory_default;
    int debug = 1;
    // Milliseconds that a refreshed value may be reused (the daemon's default is 1000).
    int refresh_ttl_ms = 0;
    std::vector<std::string> extra_args;
    std::vector<std::string> env;
};

class PavoDaemon {
public:
    // The device root must exist; the daemon's log goes to <root>/pavo.log.
    PavoDaemon(std::string device_root, PavoOptions options = {});
    ~PavoDaemon();
    PavoDaemon(const PavoDaemon&) = delete;
    PavoDaemon& operator=(const PavoDaemon&) = delete;

    // Starts the daemon and waits (up to 20 s) for its socket; throws
    // std::runtime_error with the log when it does not come up.
    void start();
    // SIGTERM and wait; returns the exit status (-1 when it had to be killed).
    int stop();
    // SIGKILL, as a crash would end it.
    void kill();
    bool running();
    pid_t pid() const { return process_.pid(); }

    const std::string& root() const { return root_; }
    std::string socket_path() const;
    std::string log() const;

    // The built daemon, the built base plug-in, the project's factory default.
    static std::string program();
    static std::string base_plugin_path();
    static std::string factory_default_path();

private:
    std::string root_;
    PavoOptions options_;
    Process process_;
};

// Evaluates a QERL document with the query library (DEVICE_ROOT of this
// process names the daemon's root); throws when the library fails.
std::string qerl_eval(const std::string& document);
// The same for one statement: wraps it into "<?xml version=\"1.0\"?><qerl>...</qerl>".
std::string qerl(const std::string& statement);

}  // namespace testsupport
