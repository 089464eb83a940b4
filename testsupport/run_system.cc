/*
 * Starts the whole system through the run script and talks to it over HTTP and SNMP. The
 * constructor picks both ports and the state directory once, so a stop() followed by another
 * start() returns to the same addresses and data. start() hands these to the script by environment
 * variables and polls until the services answer; get(), post() and snmp() then use the same ports.
 * stop() ends the script first and afterwards kills leftovers from its pid list.
 */
#include "testsupport/run_system.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

RunSystem::RunSystem() : http_port_(free_tcp_port()), snmp_port_(free_udp_port()) {}

RunSystem::~RunSystem() { stop(); }

std::string RunSystem::output() const {
    std::string file = state_.path() + "/run.out";
    return file_exists(file) ? read_file(file) : std::string();
}

int RunSystem::snmp(const std::string& tool, const std::vector<std::string>& oids, std::string* out,
                    const std::string& community) const {
    // Numeric output and an empty MIB list keep results independent of MIB files on the machine.
    // The short timeout with one retry limits how long an unanswered request can hold up the
    // polling in start().
    std::vector<std::string> argv{"/usr/bin/" + tool, "-v2c", "-c", community, "-On", "-m", "", "-t", "2", "-r", "1",
                                  "127.0.0.1:" + std::to_string(snmp_port_)};
    argv.insert(argv.end(), oids.begin(), oids.end());
    ProcessOptions options;
    options.env = {"MIBS=", "SNMP_PERSISTENT_DIR=" + state_.path() + "/snmp-tools"};
    return run(argv, out, options);
}

std::map<std::string, std::string> RunSystem::auth_headers() const {
    return {{"Authorization", "Basic " + base64("admin:" + password_)}};
}

HttpResponse RunSystem::get(const std::string& target) const {
    return http_request(http_port_, "GET", target, auth_headers());
}

HttpResponse RunSystem::post(const std::string& target, const std::string& form) const {
    auto headers = auth_headers();
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    return http_request(http_port_, "POST", target, headers, form);
}

void RunSystem::start() {
    std::string foreign;
    // Joined into one variable separated by spaces, for example "A=1 B=2", so a value containing a
    // space would not stay in one piece.
    for (const std::string& e : foreign_sanitizer_env()) foreign += (foreign.empty() ? "" : " ") + e;
    ProcessOptions options;
    options.env = {"RUN_DIR=" + state_.path(), "RUN_HTTP_PORT=" + std::to_string(http_port_),
                   "RUN_SNMP_PORT=" + std::to_string(snmp_port_), "RUN_FOREIGN_ENV=" + foreign};
    options.output_file = state_.path() + "/run.out";
    script_ = Process({"/bin/sh", source_dir() + "/scripts/run.sh", binary_dir()}, options);
    bool up = wait_until(
        [this] {
            // True here means "stop waiting", not success: a script that has exited will never
            // become ready. The check after the wait tells the two apart.
            if (!script_.running()) return true;
            if (output().find("run: ready") == std::string::npos || !tcp_port_open(http_port_)) return false;
            if (!unix_socket_accepts(root() + "/var/run/pavo.socket")) return false;
            std::string ignored;
            // Asked last because it launches a separate tool on each poll, while the earlier
            // checks are cheap and usually fail first during startup.
            return snmp("snmpget", {".1.3.6.1.2.1.1.3.0"}, &ignored) == 0;
        },
        std::chrono::seconds(30));
    if (!up || !script_.running()) throw std::runtime_error("the system did not come up:\n" + output());
}

void RunSystem::stop() {
    // The pid test covers an object that was never started, since the destructor comes through
    // here too. The script gets up to 30 seconds to shut its services down itself.
    if (script_.pid() > 0 && script_.running()) script_.stop(SIGTERM, std::chrono::seconds(30));
    std::ifstream pids(state_.path() + "/pids");
    std::string name;
    pid_t pid = 0;
    // Reads pairs of name and pid; a missing file or a malformed entry simply ends the loop.
    while (pids >> name >> pid) {
        // Signal 0 only tests whether the process exists. The check for a positive pid matters
        // because kill() treats zero and negative values as process groups, and zero would hit the
        // test's own group.
        if (pid > 0 && ::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    }
}

}  // namespace testsupport
