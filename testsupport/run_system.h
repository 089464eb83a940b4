// The whole system as `make run` lays it out and starts it (scripts/run.sh:
// the device-model daemon with its plug-ins and the hostapd stand-in,
// lighttpd with webadmin, snmpd with the MIB modules), in a private state
// directory on free loopback ports. A second start of one RunSystem keeps
// the state, as a second `make run` does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace testsupport {

class RunSystem {
public:
    RunSystem();
    ~RunSystem();
    RunSystem(const RunSystem&) = delete;
    RunSystem& operator=(const RunSystem&) = delete;

    // Starts scripts/run.sh and waits until webadmin, the daemon and snmpd
    // answer; throws std::runtime_error with the script's output when not.
    void start();
    // Stops the script as Ctrl-C does (it stops every service it started);
    // a service it left behind is killed by its recorded pid.
    void stop();

    int http_port() const { return http_port_; }
    int snmp_port() const { return snmp_port_; }
    const std::string& state() const { return state_.path(); }
    std::string root() const { return state_.path() + "/root"; }
    std::string output() const;

    // Requests as the administrator ("admin" and the password, the factory
    // default's until set_password), as a browser that logged in sends them.
    HttpResponse get(const std::string& target) const;
    HttpResponse post(const std::string& target, const std::string& form) const;
    void set_password(const std::string& password) { password_ = password; }
    const std::string& password() const { return password_; }
    std::map<std::string, std::string> auth_headers() const;
    // One net-snmp tool ("snmpget", "snmpwalk", "snmpset") with numeric
    // OIDs and the community given ("private" writes); the exit status,
    // output into *out.
    int snmp(const std::string& tool, const std::vector<std::string>& oids, std::string* out,
             const std::string& community = "public") const;

private:
    TempDir state_;
    int http_port_ = 0;
    int snmp_port_ = 0;
    std::string password_ = "velkiton";
    Process script_;
};

}  // namespace testsupport
