// The stand-in's control interface: one abstract Unix datagram socket per
// name ("hostapd-all", "hostapd-<radio>", "hostapd-<interface>"), one text
// command per datagram and one reply datagram to the sender, dispatched by a
// table of command prefixes. Every command is recorded in the command log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/hostapd/driver.h"
#include "platform/hostapd/hostapd_conf.h"
#include "platform/hostapd/private_requests.h"
#include "platform/hostapd/scenario.h"

namespace standin {

struct Options {
    std::vector<std::string> files;   // device paths of the configuration files
    std::string scenario;             // device path of the scenario file
    std::string log;                  // device path of the command log
    int debug = 0;                    // number of "d" in -d, -dd, -ddd
};

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Reads every file, binds the sockets and brings the interfaces up.
    bool start(std::string* error);
    // Serves commands until SIGTERM or SIGINT; returns the exit status.
    int run();

private:
    struct Endpoint {
        std::string name;     // "all", a radio or an interface
        int fd = -1;
    };
    // What a command sees: the endpoint it came on and its radio (or null).
    struct Context {
        const Endpoint* endpoint;
        RadioConf* radio;
    };
    using Handler = std::string (Server::*)(const Context&, const std::string& argument, bool* silent);

    bool load_radio(const std::string& file, RadioConf* radio, std::string* error);
    bool bind_endpoints(std::string* error);
    void serve(Endpoint& endpoint);
    void serve_driver();
    void log(const std::string& endpoint, const std::string& text);
    void refresh_scenario();
    RadioConf* radio_of(const std::string& endpoint_name);

    std::string ping(const Context&, const std::string&, bool*);
    std::string reload(const Context&, const std::string&, bool*);
    std::string stats(const Context&, const std::string&, bool*);
    std::string ap_first(const Context&, const std::string&, bool*);
    std::string ap_next(const Context&, const std::string&, bool*);
    std::string station_first(const Context&, const std::string&, bool*);
    std::string station_next(const Context&, const std::string&, bool*);
    std::string snmpget(const Context&, const std::string&, bool*);
    std::string sta(const Context&, const std::string&, bool*);
    std::string get_info_elem(const Context&, const std::string&, bool*);
    std::string set_info_elem(const Context&, const std::string&, bool*);
    std::string ok(const Context&, const std::string&, bool*);

    static std::string next_record(const std::vector<std::vector<std::string>>* records, const std::string& after);

    Options options_;
    std::vector<RadioConf> radios_;
    std::map<std::string, Endpoint> endpoints_;
    std::map<std::string, std::string> info_elems_;   // by interface
    Scenario scenario_;
    long long scenario_stamp_ = -1;
    Driver driver_;
    int log_fd_ = -1;
    int signal_fd_ = -1;
    int driver_fd_ = -1;   // the driver's private requests (wireless_driver.h)
    PrivateRequests private_requests_;

    struct Command {
        const char* prefix;
        bool exact;
        Handler handler;
    };
    static const Command commands_[];
};

}  // namespace standin
