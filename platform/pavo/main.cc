// pavo: the device-model daemon.
//
//   pavo [-f] [-d level] [-c file] [-p plugin.so]... [--factory path]
//        [--startup path] [--refresh-ttl ms] [--idle-timeout ms] [--log file]
//   pavo [-c file] [-p plugin.so]... [--factory path] --check <file>
//
// -f stays in the foreground; -p loads a plug-in (in the order given, after
// those of the configuration file, whose lines are "plugin <path>",
// "debug <level>", "factory <device path>", "startup <device path>").
// --check loads the plug-ins and tells whether the file (a path of this
// machine) is a configuration the daemon would start from as it stands:
// exit 0, or 1 with its problems on standard output, the first one first.
// Nothing is started, written or committed.
#include "platform/pavo/daemon.h"
#include "platform/pavo/server.h"
#include "platform/pavo/wire/wire.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <dlfcn.h>
#include <fstream>
#include <libxml/parser.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: pavo [-f] [-d level] [-c file] [-p plugin.so]... [--factory path]\n"
                 "            [--startup path] [--refresh-ttl ms] [--idle-timeout ms] [--log file]\n"
                 "       pavo [-c file] [-p plugin.so]... [--factory path] --check <file>\n");
}

bool read_config_file(const std::string& file, pavo::Settings* s) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "pavo: cannot read %s\n", file.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key.empty() || key[0] == '#') continue;
        if (key == "plugin") s->plugins.push_back(value);
        else if (key == "debug") s->debug = std::atoi(value.c_str());
        else if (key == "factory") s->factory_default = value;
        else if (key == "startup") s->startup = value;
        else {
            std::fprintf(stderr, "pavo: %s: unknown setting %s\n", file.c_str(), key.c_str());
            return false;
        }
    }
    return true;
}

bool parse_arguments(int argc, char** argv, pavo::Settings* s, bool* foreground, std::string* log_file,
                     std::string* check) {
    std::vector<std::string> plugins;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-f") *foreground = true;
        else if (a == "-d" && next(&v)) s->debug = std::atoi(v.c_str());
        else if (a == "-c" && next(&v)) {
            if (!read_config_file(v, s)) return false;
        } else if (a == "-p" && next(&v)) plugins.push_back(v);
        else if (a == "--factory" && next(&v)) s->factory_default = v;
        else if (a == "--startup" && next(&v)) s->startup = v;
        else if (a == "--refresh-ttl" && next(&v)) s->refresh_ttl = std::chrono::milliseconds(std::atol(v.c_str()));
        else if (a == "--idle-timeout" && next(&v)) s->idle_timeout = std::chrono::milliseconds(std::atol(v.c_str()));
        else if (a == "--log" && next(&v)) *log_file = v;
        else if (a == "--check" && next(&v)) *check = v;
        else {
            usage();
            return false;
        }
    }
    s->plugins.insert(s->plugins.end(), plugins.begin(), plugins.end());
    return true;
}

bool load_plugin(const std::string& path) {
    pavo::Daemon& d = pavo::daemon();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        pavo::log(0, "cannot load plug-in %s: %s\n", path.c_str(), dlerror());
        return false;
    }
    auto init = reinterpret_cast<int (*)()>(dlsym(handle, "pavo_plugin_init"));
    if (!init) {
        pavo::log(0, "plug-in %s has no pavo_plugin_init\n", path.c_str());
        return false;
    }
    d.loading = d.plugins.make();
    d.loading->path = path;
    int rc = init();
    d.loading = nullptr;
    if (rc != 0) {
        pavo::log(0, "plug-in %s failed to set up (%d)\n", path.c_str(), rc);
        return false;
    }
    pavo::log(1, "plug-in %s loaded\n", path.c_str());
    return true;
}

// --check: the configuration file against the plug-ins' classes and checks.
int check_file(const std::string& file) {
    xmlInitParser();
    for (const std::string& p : pavo::daemon().settings.plugins) {
        if (!load_plugin(p)) return 2;
    }
    std::vector<std::string> problems;
    bool valid = pavo::check_config_file(file, &problems);
    for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
    return valid ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    pavo::Daemon& d = pavo::daemon();
    bool foreground = false;
    std::string log_file;
    std::string check;
    if (!parse_arguments(argc, argv, &d.settings, &foreground, &log_file, &check)) return 2;
    if (!check.empty()) return check_file(check);
    if (!log_file.empty()) {
        FILE* f = std::fopen(log_file.c_str(), "a");
        if (!f) {
            std::fprintf(stderr, "pavo: cannot open %s: %s\n", log_file.c_str(), std::strerror(errno));
            return 1;
        }
        d.debug_stream = f;
    }
    if (!foreground && daemon(1, log_file.empty() ? 1 : 0) != 0) {
        std::fprintf(stderr, "pavo: cannot detach: %s\n", std::strerror(errno));
        return 1;
    }
    // Signals arrive through the event loop; children started meanwhile
    // (services of the start-up commit) are reported there too.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Client buffers of a megabyte come and go; with the C library's
    // moving threshold they would stay in its heap once freed, and the
    // daemon would keep every peak it met. Large blocks go to the system
    // and back.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    xmlInitParser();

    for (const std::string& p : d.settings.plugins) {
        if (!load_plugin(p)) return 1;
    }
    pavo::start_model();
    pavo::run_pending_actions();
    int rc = pavo::serve(pavo::wire::kSocketDevicePath);
    d.services.stop_all();
    d.running.reset();
    d.factory.reset();
    pavo::log(1, "stopped\n");
    if (d.debug_stream != stderr) std::fclose(d.debug_stream);
    return rc;
}
