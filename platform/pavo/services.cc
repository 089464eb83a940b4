/*
 * Runs programs as child processes under a name and reports the ones that ended by themselves.
 * start() adds an entry with the pid to services_, and the entry must not outlive the wait that
 * collects the child. running() and reap() pass an exit to ended(), which drops the entry and
 * queues the callback in pending_exits_. Only reap() calls callbacks, so an exit noticed by
 * running() is reported at a later reap(). stop() removes the entry itself and queues nothing.
 */
#include "platform/pavo/services.h"

#include "device/device.h"
#include "platform/pavo/daemon.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pavo {

namespace {

int decode(int status) {
    // An exit code passes unchanged and a signal gives 128 plus its number: exit 3 is 3, SIGKILL
    // (9) is 137.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

bool Services::start(const std::string& name, const std::vector<std::string>& argv,
                     const std::string& directory, int output_fd) {
    if (argv.empty() || running(name)) return false;
    device::SpawnOptions options;
    options.directory = directory;
    int null_fd = -1;
    if (output_fd < 0) {
        null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        output_fd = null_fd;
    }
    options.stdout_fd = output_fd;
    options.stderr_fd = output_fd;
    pid_t pid = device::spawn(argv, options);
    // Saved here because close() may overwrite errno before the message is made.
    int spawn_errno = errno;
    if (null_fd >= 0) close(null_fd);
    if (pid < 0) {
        log(1, "service %s: cannot start %s: %s\n", name.c_str(), argv[0].c_str(),
            std::strerror(spawn_errno));
        return false;
    }
    Service& s = services_[name];
    s.pid = pid;
    auto fn = exit_fns_.find(name);
    s.exited = fn == exit_fns_.end() ? nullptr : fn->second;
    log(2, "service %s started (pid %d)\n", name.c_str(), static_cast<int>(pid));
    return true;
}

bool Services::running(const std::string& name) {
    auto it = services_.find(name);
    if (it == services_.end()) return false;
    int status = 0;
    pid_t r = waitpid(it->second.pid, &status, WNOHANG);
    if (r == 0) return true;
    ended(name, r == it->second.pid ? decode(status) : -1);
    return false;
}

void Services::set_exited_fn(const std::string& name, pavo_service_exited_fn fn) {
    exit_fns_[name] = fn;
    auto it = services_.find(name);
    if (it != services_.end()) it->second.exited = fn;
}

void Services::stop(std::string name, int signal, long wait_usec) {
    auto it = services_.find(name);
    if (it == services_.end()) return;
    pid_t pid = it->second.pid;
    // From here the local pid is the only handle on the child. name is a copy because stop_all()
    // passes the very key erased here, and the messages below still need it.
    services_.erase(it);
    kill(pid, signal);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(wait_usec);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        // A failure other than EINTR, such as no such child, counts as stopped.
        if (r == pid || (r < 0 && errno != EINTR)) {
            log(2, "service %s stopped\n", name.c_str());
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    log(1, "service %s did not stop in time and was killed\n", name.c_str());
}

void Services::stop_all() {
    while (!services_.empty()) stop(services_.begin()->first, SIGTERM, 1000000);
}

void Services::ended(const std::string& name, int status) {
    auto it = services_.find(name);
    if (it == services_.end()) return;
    log(1, "service %s exited with status %d\n", name.c_str(), status);
    if (it->second.exited) pending_exits_.push_back({name, status, it->second.exited});
    services_.erase(it);
}

void Services::reap() {
    // Every ended child at once, services by their pids; a pid is never
    // left in the table after its process was reaped (it could be reused).
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        for (const auto& [name, s] : services_) {
            if (s.pid == pid) {
                // ended() erases the entry that owns this key, so it gets a copy, and the break
                // leaves the loop before the stale iterator can advance.
                std::string ended_name = name;
                ended(ended_name, decode(status));
                break;
            }
        }
    }
    // Callbacks run from a local list: one that calls back into this class can queue new exits,
    // which wait for the next reap().
    auto exits = std::move(pending_exits_);
    pending_exits_.clear();
    for (const Exit& e : exits) e.fn(e.name.c_str(), e.status);
}

}  // namespace pavo
