/*
 * Runs the device-model daemon inside the harness process and plays hostapd for it. start_daemon
 * must come first: it fills the device root, binds the control sockets, hands them to a detached
 * answering thread, loads the plug-ins, starts the model and keeps a copy of the resulting
 * configuration. After that a harness sets hostapd's replies, puts the kept configuration back and
 * evaluates requests on its own thread. The reply table is what the harness and the answering
 * thread share, so it is touched only under its mutex.
 */
#include "fuzz/inprocess_daemon.h"

#include <dlfcn.h>
#include <libxml/parser.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/device.h"
#include "fuzz/support.h"
#include "platform/pavo/daemon.h"
#include "platform/pavo/qerl.h"

#if !defined(BASE_PLUGIN) || !defined(DOT11_PLUGIN) || !defined(FACTORY_DEFAULT) || !defined(REG_DOMAINS)
#error "the plug-ins and the data files are named at build time"
#endif

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "in-process daemon: %s\n", what.c_str());
    std::abort();
}

std::mutex g_mutex;
std::map<std::string, std::string> g_replies{{"PING", "PONG"}, {"RELOAD", "OK"}};
std::unique_ptr<pavo::Config> g_start;

// The longest matching prefix wins: with "AP-NEXT-" and "AP-NEXT-00:0a" both set, the command
// "AP-NEXT-00:0a" takes the second. The reply is returned as a copy, since the table may change
// once the lock is released.
std::string reply_to(const std::string& command) {
    std::lock_guard lock(g_mutex);
    const std::string* best = nullptr;
    size_t best_length = 0;
    for (const auto& [prefix, reply] : g_replies) {
        if (command.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= best_length) {
            best = &reply;
            best_length = prefix.size();
        }
    }
    return best ? *best : "FAIL";
}

int bind_control(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string qualified = device::abstract_socket_name(name);
    // An abstract address: the first byte of sun_path stays zero and the name follows it. The cap
    // of 106 leaves a zero at the end of the 108 bytes. The whole structure is bound, so the
    // trailing zeros count as part of the name.
    std::memcpy(address.sun_path + 1, qualified.data(), std::min<size_t>(qualified.size(), 106));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) die("cannot bind " + name);
    return fd;
}

// hostapd's control sockets, one datagram in, one reply out.
void answer_hostapd(std::vector<int> fds) {
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back({fd, POLLIN, 0});
    char buffer[4096];
    for (;;) {
        if (poll(polls.data(), polls.size(), -1) < 0) continue;
        for (pollfd& p : polls) {
            if (!(p.revents & POLLIN)) continue;
            sockaddr_un from{};
            socklen_t from_length = sizeof from;
            ssize_t n = recvfrom(p.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
            if (n < 0) continue;
            std::string reply = reply_to(std::string(buffer, static_cast<size_t>(n)));
            sendto(p.fd, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), from_length);
        }
    }
}

void load_plugin(const char* path) {
    pavo::Daemon& d = pavo::daemon();
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto init = handle ? reinterpret_cast<int (*)()>(dlsym(handle, "pavo_plugin_init")) : nullptr;
    if (!init) die(std::string("cannot load ") + path + ": " + dlerror());
    // The plug-in's record has to be in place before init runs, and is current only during that
    // call.
    d.loading = d.plugins.make();
    d.loading->path = path;
    int rc = init();
    d.loading = nullptr;
    if (rc != 0) die(std::string("plug-in failed to start: ") + path);
}

void stop_services() { pavo::daemon().services.stop_all(); }

}  // namespace

namespace fuzz {

void start_daemon() {
    const std::string root = device_root();
    for (const char* dir : {"/etc/pavo", "/tmp", "/var/run"}) std::filesystem::create_directories(root + dir);
    // copy_file throws when the target exists, so a device root can be started on only once.
    std::filesystem::copy_file(FACTORY_DEFAULT, root + "/etc/pavo/factory-default.xml");
    std::filesystem::copy_file(REG_DOMAINS, root + "/etc/reg_domains.conf");
    // A process that stays while the harness lives, in place of hostapd: its
    // sockets are answered here.
    write_file(root + "/usr/sbin/hostapd", "#!/bin/sh\nwhile kill -0 $PPID 2>/dev/null; do /bin/sleep 1; done\n");
    chmod((root + "/usr/sbin/hostapd").c_str(), 0755);
    // Bound before the plug-ins load, so that a command sent while the model starts already finds
    // its socket.
    std::vector<int> fds;
    for (const char* name : {"hostapd-all", "hostapd-wlan0", "hostapd-wlan1"}) fds.push_back(bind_control(name));
    std::thread(answer_hostapd, fds).detach();

    pavo::Daemon& d = pavo::daemon();
    d.settings.debug = 0;
    d.settings.refresh_ttl = std::chrono::milliseconds(0);
    d.debug_stream = std::fopen("/dev/null", "w");
    xmlInitParser();
    load_plugin(BASE_PLUGIN);
    load_plugin(DOT11_PLUGIN);
    pavo::start_model();
    pavo::run_pending_actions();
    std::atexit(stop_services);
    // Copied last, so that it includes what the start-up actions changed.
    g_start = std::make_unique<pavo::Config>(*d.running);
}

// Installs a fresh copy, leaving the kept one intact for the next input. The previous running
// configuration is destroyed, so no pointer into it may be held across this call. Replies set for
// hostapd stay as they are.
void restore_running() { pavo::daemon().running = std::make_unique<pavo::Config>(*g_start); }

// Pending actions run after the reply is made but before it is returned, so the next request meets
// their effects.
std::string evaluate(std::string_view request) {
    std::string reply = pavo::evaluate_request(request);
    pavo::run_pending_actions();
    return reply;
}

void set_hostapd_reply(const std::string& prefix, const std::string& reply) {
    std::lock_guard lock(g_mutex);
    g_replies[prefix] = reply;
}

// Forgetting "PING" or "RELOAD" drops the start-up answer too, leaving a shorter prefix or "FAIL"
// to answer.
void forget_hostapd_reply(const std::string& prefix) {
    std::lock_guard lock(g_mutex);
    g_replies.erase(prefix);
}

}  // namespace fuzz
