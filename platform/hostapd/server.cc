/*
 * Serves the control sockets, the driver's socket and the signals from one poll loop on one
 * thread, so the handlers share the radios, scenario and endpoints without locks. start() has to
 * succeed before run(), because it loads the configurations and opens the descriptors the loop
 * waits on. A control datagram is logged, the scenario is refreshed, and the answer comes from a
 * fixed reply or else from the first matching entry of the command table. RELOAD changes the
 * radios and the set of endpoints while the loop is running, which is why names and descriptors
 * are looked up again after a handler may have run.
 */
#include "platform/hostapd/server.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "device/device.h"
#include "device/wireless_driver.h"

namespace standin {

// The first match wins, so "SET-GEN_INFO_ELEM " has to stand before "SET-", which would otherwise
// take it. The flag asks for an exact match; without it the entry is a prefix, and the handler
// gets the text behind it.
const Server::Command Server::commands_[] = {
    {"PING", true, &Server::ping},
    {"RELOAD", true, &Server::reload},
    {"STATS", true, &Server::stats},
    {"AP-FIRST", true, &Server::ap_first},
    {"AP-NEXT-", false, &Server::ap_next},
    {"STATION-FIRST", true, &Server::station_first},
    {"STATION-NEXT-", false, &Server::station_next},
    {"snmpget ", false, &Server::snmpget},
    {"STA-", false, &Server::sta},
    {"GET-GEN_INFO_ELEM", true, &Server::get_info_elem},
    {"SET-GEN_INFO_ELEM ", false, &Server::set_info_elem},
    {"MLME-", false, &Server::ok},
    {"SET-", false, &Server::ok},
    {"REGISTER", true, &Server::ok},
    {"UNREGISTER", true, &Server::ok},
};

namespace {

// *found tells a file that could not be opened from an empty one, as both give an empty text.
std::string read_text(const std::string& path, bool* found) {
    std::ifstream in(path);
    *found = static_cast<bool>(in);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string join(const std::vector<std::string>& fields, char separator) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += separator;
        out += fields[i];
    }
    return out;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps octets above 7f from becoming negative indexes: c3 gives digits[12]
    // and digits[3], "c3".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The abstract address of a name: a NUL, the name, NUL fill; bound and
// connected with the full length of the structure on both ends.
sockaddr_un abstract_address(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string qualified = device::abstract_socket_name(name);
    // The two bytes held back are the leading NUL and at least one NUL at the end; a longer name
    // is cut.
    std::memcpy(address.sun_path + 1, qualified.data(), std::min(qualified.size(), sizeof address.sun_path - 2));
    return address;
}

}  // namespace

Server::Server(Options options) : options_(std::move(options)) {}

Server::~Server() {
    for (auto& [name, endpoint] : endpoints_) close(endpoint.fd);
    if (log_fd_ >= 0) close(log_fd_);
    if (signal_fd_ >= 0) close(signal_fd_);
    if (driver_fd_ >= 0) close(driver_fd_);
}

// Builds the whole line first and hands it over in one write to a descriptor opened for appending.
// Nanoseconds are cut to microseconds: 5000000 becomes ".005000". Without an open log it does
// nothing.
void Server::log(const std::string& endpoint, const std::string& text) {
    if (log_fd_ < 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%lld.%06ld\t", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    std::string line = stamp + endpoint + "\t" + text + "\n";
    (void)!write(log_fd_, line.data(), line.size());
}

// Called at start and before each control command is answered, so an edited scenario takes effect
// without a reload. A new scenario replaces the old one as a whole, and pointers into the old one
// must not be kept across this call.
void Server::refresh_scenario() {
    struct stat st {};
    std::string path = device::path(options_.scenario);
    long long stamp = 0;
    if (stat(path.c_str(), &st) == 0) {
        // The size is added so that a rewrite of another length within the same timestamp is still
        // noticed. A missing file leaves the stamp at 0 and, if that is a change, loads as an
        // empty scenario.
        stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec + st.st_size;
    }
    if (stamp == scenario_stamp_) return;
    scenario_stamp_ = stamp;
    bool found = false;
    std::string text = read_text(path, &found);
    std::vector<std::string> warnings;
    scenario_ = parse_scenario(text, &warnings);
    for (const std::string& w : warnings) std::cerr << "hostapd: " << w << "\n";
    driver_.network(scenario_);
}

// *radio is assigned only after the file was read and parsed; on failure it is unchanged and
// *error says why.
bool Server::load_radio(const std::string& file, RadioConf* radio, std::string* error) {
    bool found = false;
    std::string text = read_text(device::path(file), &found);
    if (!found) {
        *error = "Could not open configuration file '" + file + "' for reading.";
        return false;
    }
    auto parsed = parse_radio_conf(file, text, error);
    if (!parsed) return false;
    *radio = std::move(*parsed);
    return true;
}

// Brings the open sockets in line with the names the radios now carry, plus "all". Sockets still
// wanted stay open, along with datagrams queued on them. For example, going from wlan0 and wlan1
// to wlan0 and wlan2 closes wlan1 and binds only wlan2. After a failure the sockets bound so far
// remain in endpoints_, and a further call sorts them out.
bool Server::bind_endpoints(std::string* error) {
    std::map<std::string, bool> wanted{{"all", true}};
    for (const RadioConf& radio : radios_) {
        for (const std::string& name : radio.control_names()) wanted[name] = true;
    }
    for (auto it = endpoints_.begin(); it != endpoints_.end();) {
        if (wanted.count(it->first)) {
            ++it;
        } else {
            close(it->second.fd);
            it = endpoints_.erase(it);
        }
    }
    for (const auto& [name, unused] : wanted) {
        if (endpoints_.count(name)) continue;
        int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = abstract_address("hostapd-" + name);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            *error = "cannot bind control socket hostapd-" + name + ": " + std::strerror(errno);
            // Closed only after the message is built, since close may change errno.
            if (fd >= 0) close(fd);
            return false;
        }
        endpoints_[name] = Endpoint{name, fd};
    }
    return true;
}

// Loads every configuration before any socket is bound, so a bad file fails early. The scenario is
// read ahead of bring_up, which needs it. Descriptors opened before a failure are left to the
// destructor.
bool Server::start(std::string* error) {
    // Failing to open the log is not an error; log() then writes nothing.
    log_fd_ = open(device::path(options_.log).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    refresh_scenario();
    // With debug 2 and two files this reads "start -dd a.conf b.conf"; with debug 0 the option is
    // left out.
    log("-", "start " + (options_.debug ? "-" + std::string(static_cast<size_t>(options_.debug), 'd') + " " : std::string()) +
                 join(options_.files, ' '));
    for (const std::string& file : options_.files) {
        RadioConf radio;
        if (!load_radio(file, &radio, error)) return false;
        radios_.push_back(std::move(radio));
    }
    if (!bind_endpoints(error)) return false;
    for (const RadioConf& radio : radios_) driver_.bring_up(radio, scenario_);
    driver_fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un driver_address = abstract_address(device::driver_socket_name);
    if (driver_fd_ < 0 || bind(driver_fd_, reinterpret_cast<sockaddr*>(&driver_address), sizeof driver_address) != 0) {
        *error = std::string("cannot bind the driver's socket: ") + std::strerror(errno);
        return false;
    }

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // The signals must be blocked, or their default action would end the process instead of making
    // signal_fd_ readable.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);
    return signal_fd_ >= 0;
}

// Returns the exit status: 0 after SIGTERM or SIGINT, 1 when poll fails for a reason other than an
// interruption.
int Server::run() {
    while (true) {
        // Rebuilt each round because a reload can change the endpoints. The signal and driver
        // descriptors take the first two places, so fds[i] belongs to names[i - 2].
        std::vector<pollfd> fds{{signal_fd_, POLLIN, 0}, {driver_fd_, POLLIN, 0}};
        std::vector<std::string> names;
        for (auto& [name, endpoint] : endpoints_) {
            fds.push_back({endpoint.fd, POLLIN, 0});
            names.push_back(name);
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            // SIGHUP is read off the descriptor, which would otherwise stay readable, and the loop
            // goes on.
            if (read(signal_fd_, &info, sizeof info) == sizeof info && info.ssi_signo != SIGHUP) {
                log("-", "exit");
                return 0;
            }
        }
        if (fds[1].revents & POLLIN) serve_driver();
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Both name and descriptor must match, because the number of a closed socket can be
            // reused by a new endpoint.
            auto it = endpoints_.find(names[i - 2]);
            // A reload of an earlier datagram may have closed this endpoint.
            if (it != endpoints_.end() && it->second.fd == fds[i].fd) serve(it->second);
        }
    }
}

// A name that no radio lists falls back to the first radio, so the result is null only when there
// are no radios. The pointer stays valid across a reload, which swaps contents inside radios_
// without moving its elements.
RadioConf* Server::radio_of(const std::string& name) {
    for (RadioConf& radio : radios_) {
        for (const std::string& n : radio.control_names()) {
            if (n == name) return &radio;
        }
    }
    return radios_.empty() ? nullptr : &radios_.front();
}

void Server::serve(Endpoint& endpoint) {
    char buffer[4096];
    sockaddr_un from{};
    socklen_t from_length = sizeof from;
    ssize_t n = recvfrom(endpoint.fd, buffer, sizeof buffer, MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &from_length);
    // The read does not wait, so a socket with nothing pending simply returns here. An empty
    // datagram gives n = 0 and is answered as an unknown command.
    if (n < 0) return;
    std::string command(buffer, static_cast<size_t>(n));
    // Copied because a reload may erase the endpoint that the reference names, and the name is
    // needed again for the reply.
    std::string endpoint_name = endpoint.name;
    log(endpoint_name, command);
    refresh_scenario();

    bool silent = false;
    std::string reply;
    // A fixed reply takes the place of the handler, so the handler's effects do not happen either:
    // a fixed answer to RELOAD reloads nothing.
    if (const Scenario::Reply* fixed = scenario_.reply_for(endpoint_name, command)) {
        silent = fixed->text == "-";
        reply = fixed->text;
    } else {
        reply = "UNKNOWN COMMAND\n";
        Context context{&endpoint, radio_of(endpoint_name)};
        for (const Command& c : commands_) {
            bool match = c.exact ? command == c.prefix : command.rfind(c.prefix, 0) == 0;
            if (!match) continue;
            // "AP-NEXT-02:00:00:00:00:01" hands "02:00:00:00:00:01" to ap_next; an exact command
            // hands over an empty string.
            reply = (this->*c.handler)(context, command.substr(std::strlen(c.prefix)), &silent);
            break;
        }
    }
    // A client that did not bind its socket has no address beyond the family, so there is nowhere
    // to send an answer.
    if (silent || from_length <= sizeof(sa_family_t)) return;
    // The endpoint may be gone after a reload; answer from a fresh socket then.
    auto it = endpoints_.find(endpoint_name);
    int fd = it != endpoints_.end() ? it->second.fd : socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sendto(fd, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), from_length);
    if (it == endpoints_.end() && fd >= 0) close(fd);
}

// Passes one datagram to private_requests_ and logs its description even when the request was
// malformed and gets no reply.
void Server::serve_driver() {
    std::vector<char> buffer(65536);
    sockaddr_un from{};
    socklen_t from_length = sizeof from;
    ssize_t n = recvfrom(driver_fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                         &from_length);
    if (n < 0) return;
    std::string description;
    std::string reply = private_requests_.handle(std::string(buffer.data(), static_cast<size_t>(n)), &description);
    log("driver", description);
    if (!reply.empty() && from_length > sizeof(sa_family_t)) {
        sendto(driver_fd_, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), from_length);
    }
}

std::string Server::ping(const Context&, const std::string&, bool*) { return "PONG"; }

// Accepts a command without acting on it; several table entries share it.
std::string Server::ok(const Context&, const std::string&, bool*) { return "OK"; }

// Reloads all radios on "all", otherwise the one behind the endpoint, and applies either every
// target or none. All files are parsed into loaded before a radio is touched, so one bad file
// gives FAIL with the running state unchanged.
std::string Server::reload(const Context& context, const std::string&, bool*) {
    std::vector<RadioConf*> targets;
    if (context.endpoint->name == "all") {
        for (RadioConf& radio : radios_) targets.push_back(&radio);
    } else if (context.radio) {
        targets.push_back(context.radio);
    }
    std::vector<RadioConf> loaded;
    for (RadioConf* radio : targets) {
        RadioConf fresh;
        std::string error;
        if (!load_radio(radio->file, &fresh, &error)) {
            std::cerr << "hostapd: " << error << "\n";
            log("-", "reload failed: " + error);
            return "FAIL";
        }
        loaded.push_back(std::move(fresh));
    }
    // The radios read before stay in `loaded` until the endpoints are bound.
    for (size_t i = 0; i < targets.size(); ++i) std::swap(*targets[i], loaded[i]);
    std::string error;
    if (!bind_endpoints(&error)) {
        std::cerr << "hostapd: " << error << "\n";
        // The second swap undoes the first, and binding again returns the endpoints to the old
        // names; this error text has already been printed, so it may be overwritten.
        for (size_t i = 0; i < targets.size(); ++i) std::swap(*targets[i], loaded[i]);
        bind_endpoints(&error);
        return "FAIL";
    }
    // The driver sees the new configuration only once the endpoints are bound.
    for (RadioConf* radio : targets) driver_.bring_up(*radio, scenario_);
    return "OK";
}

std::string Server::stats(const Context& context, const std::string&, bool*) {
    Scenario::Stats none;
    const Scenario::Stats* s = context.radio ? Scenario::find(scenario_.stats, context.radio->name) : nullptr;
    // A radio without statistics answers "0 0", the defaults of Stats.
    if (!s) s = &none;
    return s->stations + " " + s->utilization;
}

// Keeps no cursor: the client names the first field of the record it got last and receives the one
// behind it. With records A, B and C, "A" gives B, while "C" or an unknown key gives an empty
// text, which ends the walk. An empty key means the first record.
std::string Server::next_record(const std::vector<std::vector<std::string>>* records, const std::string& after) {
    if (!records) return {};
    bool take = after.empty();
    for (const auto& record : *records) {
        if (take) return join(record, '\t');
        if (!record.empty() && record[0] == after) take = true;
    }
    return {};
}

std::string Server::ap_first(const Context& context, const std::string&, bool*) {
    return context.radio ? next_record(Scenario::find(scenario_.aps, context.radio->name), "") : "";
}

std::string Server::ap_next(const Context& context, const std::string& mac, bool*) {
    // An empty key would make next_record start over, so a bare "AP-NEXT-" is answered with an
    // empty text.
    if (mac.empty()) return {};
    return context.radio ? next_record(Scenario::find(scenario_.aps, context.radio->name), mac) : "";
}

// Station records are looked up by the endpoint's own name, where AP records go by the radio's.
std::string Server::station_first(const Context& context, const std::string&, bool*) {
    return next_record(Scenario::find(scenario_.stations, context.endpoint->name), "");
}

std::string Server::station_next(const Context& context, const std::string& mac, bool*) {
    if (mac.empty()) return {};
    return next_record(Scenario::find(scenario_.stations, context.endpoint->name), mac);
}

std::string Server::snmpget(const Context&, const std::string& table, bool*) {
    const auto* rows = Scenario::find(scenario_.snmp, table);
    // find() would fall back to a "*" table; the count insists on a table of exactly this number.
    if (!rows || !scenario_.snmp.count(table)) return {};
    std::string out;
    for (const auto& row : *rows) {
        if (row.empty()) continue;
        // A row named "*" stands for every service set the radios carry.
        std::vector<std::string> names;
        if (row[0] == "*") {
            for (const RadioConf& radio : radios_) {
                for (const Bss& bss : radio.bsses) {
                    for (const ServiceSet& set : bss.service_sets) {
                        if (!set.name.empty()) names.push_back(set.name);
                    }
                }
            }
        } else {
            names.push_back(row[0]);
        }
        // Only the first field is replaced, so a row "*|1" with sets wlan0 and wlan1 gives two
        // lines that both end in 1.
        for (const std::string& name : names) {
            std::vector<std::string> fields = row;
            fields[0] = name;
            out += join(fields, '\t') + "\n";
        }
    }
    return out;
}

// Both lines are sent even for an unknown station, with an empty wpa_ie. If the station's file has
// several such lines the last one counts; 7 is the length of "wpa_ie=".
std::string Server::sta(const Context& context, const std::string& mac, bool*) {
    std::string wpa_ie;
    if (const auto* stations = Scenario::find(scenario_.sta_files, context.endpoint->name)) {
        if (auto it = stations->find(mac); it != stations->end()) {
            for (const std::string& line : it->second) {
                if (line.rfind("wpa_ie=", 0) == 0) wpa_ie = line.substr(7);
            }
        }
    }
    std::string ssid;
    if (context.radio) {
        if (const ServiceSet* set = context.radio->service_set(context.endpoint->name)) ssid = set->ssid;
    }
    // The SSID goes out in hex because it may hold any octet, including a line end: "ab" is sent
    // as 6162.
    return "wpa_ie=" + wpa_ie + "\nssid=" + hex(ssid) + "\n";
}

std::string Server::get_info_elem(const Context& context, const std::string&, bool*) {
    return info_elems_[context.endpoint->name];
}

// The element is kept by endpoint name outside the radio's configuration, so it outlives a reload.
std::string Server::set_info_elem(const Context& context, const std::string& value, bool*) {
    info_elems_[context.endpoint->name] = value;
    return "OK";
}

}  // namespace standin
