#include "platform/qerlquery/connection.h"

#include "device/device.h"
#include "platform/pavo/wire/wire.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qerlquery {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex connection_mutex;
int connection_fd = -1;
pid_t connection_pid = -1;

std::chrono::milliseconds timeout() {
    const char* env = std::getenv("QERLQUERY_TIMEOUT");
    if (env && *env) {
        char* end = nullptr;
        double seconds = std::strtod(env, &end);
        if (end && *end == '\0' && seconds > 0)
            return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    }
    return std::chrono::seconds(60);
}

void drop_connection() {
    // A child of a fork shares the parent's socket: it must not close it
    // under the parent's feet, only forget it.
    if (connection_fd >= 0 && connection_pid == getpid()) close(connection_fd);
    connection_fd = -1;
}

// A kept connection is reusable when the daemon has not closed it (nothing
// is readable between our requests).
bool connection_usable() {
    if (connection_fd < 0 || connection_pid != getpid()) return false;
    pollfd p{connection_fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

int connect_daemon(std::string* error) {
    std::string path = device::path(pavo::wire::kSocketDevicePath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *error = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // A local connect either succeeds or fails at once (no daemon); it does
    // not wait for the daemon to accept.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        *error = "cannot reach the device-model daemon at " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

bool open_connection(std::string* error) {
    int fd = connect_daemon(error);
    if (fd < 0) return false;
    connection_fd = fd;
    connection_pid = getpid();
    return true;
}

const char* describe(pavo::wire::IoResult r) {
    switch (r) {
    case pavo::wire::IoResult::ok: return "ok";
    case pavo::wire::IoResult::closed: return "the daemon closed the connection";
    case pavo::wire::IoResult::timeout: return "no answer from the daemon in time";
    case pavo::wire::IoResult::too_large: return "message too large";
    case pavo::wire::IoResult::error: break;
    }
    return "socket error";
}

}  // namespace

bool exchange(std::string_view request, std::string* reply, std::string* error) {
    return exchange(request, pavo::wire::placement_in(reply), error);
}

bool exchange(std::string_view request, const pavo::wire::Placement& place, std::string* error) {
    std::lock_guard<std::mutex> lock(connection_mutex);
    for (bool first = true;; first = false) {
        const bool kept = connection_usable();
        if (!kept) {
            drop_connection();
            if (!open_connection(error)) return false;
        }
        const Clock::time_point deadline = Clock::now() + timeout();
        bool nothing_read = true;
        pavo::wire::IoResult r = pavo::wire::send_frame(connection_fd, request, deadline);
        if (r == pavo::wire::IoResult::ok)
            r = pavo::wire::receive_frame(connection_fd, place, pavo::wire::kMaxReply, deadline, &nothing_read);
        if (r == pavo::wire::IoResult::ok) return true;
        drop_connection();
        // The daemon closes a kept connection only while it holds no
        // request of it (idle, or for room at its connection limit); one
        // closed as the request went out was never read: ask again, once.
        if (first && kept && r == pavo::wire::IoResult::closed && nothing_read) continue;
        *error = describe(r);
        return false;
    }
}

int send_alone(std::string_view request, std::string* error) {
    int fd = connect_daemon(error);
    if (fd < 0) return -1;
    pavo::wire::IoResult r = pavo::wire::send_frame(fd, request, Clock::now() + timeout());
    if (r != pavo::wire::IoResult::ok) {
        *error = describe(r);
        close(fd);
        return -1;
    }
    return fd;
}

bool receive_alone(int fd, std::string* reply, std::string* error) {
    pavo::wire::IoResult r = pavo::wire::receive_frame(fd, reply, pavo::wire::kMaxReply, Clock::now() + timeout());
    close(fd);
    if (r != pavo::wire::IoResult::ok) *error = describe(r);
    return r == pavo::wire::IoResult::ok;
}

}  // namespace qerlquery
