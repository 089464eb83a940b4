/*
 * Runs the daemon under a given device root and sends it queries through the query library.
 * start() prepares the root's files and directories, launches the process and returns once the
 * socket accepts; stop(), kill() or the destructor end it. The root outlasts a single process, so
 * a later start() finds what the previous run left there. The query functions at the end take no
 * daemon object and depend on this process's own environment to reach the right root.
 */
#include "testsupport/pavo_daemon.h"

#include "qerlquery.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

PavoDaemon::PavoDaemon(std::string device_root, PavoOptions options)
    : root_(std::move(device_root)), options_(std::move(options)) {}

PavoDaemon::~PavoDaemon() {
    if (running()) stop();
}

std::string PavoDaemon::program() { return binary_dir() + "/platform/pavo/pavo"; }
std::string PavoDaemon::base_plugin_path() { return binary_dir() + "/platform/baseprov/baseprov.so"; }
std::string PavoDaemon::factory_default_path() {
    return source_dir() + "/platform/baseprov/factory-default.xml";
}

std::string PavoDaemon::socket_path() const { return root_ + "/var/run/pavo.socket"; }
std::string PavoDaemon::log() const {
    return file_exists(root_ + "/pavo.log") ? read_file(root_ + "/pavo.log") : std::string();
}

void PavoDaemon::start() {
    const std::string factory = root_ + "/etc/pavo/factory-default.xml";
    // A text given in the options is written again at each start, while the project's default is
    // copied only if the root has no such file, so a restart keeps one already there.
    if (!options_.factory_default.empty()) write_file(factory, options_.factory_default);
    else if (!file_exists(factory)) write_file(factory, read_file(factory_default_path()));
    for (const char* dir : {"/var/run", "/var/log", "/tmp"}) make_dirs(root_ + dir);

    std::vector<std::string> argv{program(), "-f", "-d", std::to_string(options_.debug),
                                  "--refresh-ttl", std::to_string(options_.refresh_ttl_ms)};
    if (options_.base_plugin) argv.insert(argv.end(), {"-p", base_plugin_path()});
    for (const std::string& p : options_.plugins) argv.insert(argv.end(), {"-p", p});
    argv.insert(argv.end(), options_.extra_args.begin(), options_.extra_args.end());

    ProcessOptions po;
    po.env = options_.env;
    po.env.push_back("DEVICE_ROOT=" + root_);
    po.output_file = root_ + "/pavo.log";
    // A killed daemon can leave its socket file behind; removing it makes the wait below depend on
    // a socket created afterwards.
    std::remove((root_ + "/var/run/pavo.socket").c_str());
    process_ = Process(argv, po);
    const std::string socket = socket_path();
    // The wait also ends when the process exits, so a daemon that fails at once is reported
    // without using up the 20 seconds. That is why running() is checked again afterwards.
    bool up = wait_until([&] { return !process_.running() || unix_socket_accepts(socket); },
                         std::chrono::seconds(20));
    if (!up || !process_.running())
        throw std::runtime_error("pavo did not come up; its log:\n" + log());
}

int PavoDaemon::stop() { return process_.stop(15); }

void PavoDaemon::kill() { process_.stop(9); }

bool PavoDaemon::running() { return process_.running(); }

std::string qerl_eval(const std::string& document) {
    char* result = nullptr;
    int length = 0;
    if (qerlquery_qerl_eval(document.c_str(), &result, &length) != 0)
        throw std::runtime_error("qerlquery_qerl_eval failed for " + document);
    // Copied by the returned length, not up to a terminator, before the library's buffer is
    // released with free.
    std::string text(result, static_cast<size_t>(length));
    std::free(result);
    return text;
}

std::string qerl(const std::string& statement) {
    return qerl_eval("<?xml version=\"1.0\"?><qerl>" + statement + "</qerl>");
}

}  // namespace testsupport
