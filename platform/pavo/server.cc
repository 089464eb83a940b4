#include "platform/pavo/server.h"

#include "device/device.h"
#include "platform/pavo/daemon.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/wire/wire.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <map>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pavo {

namespace {

constexpr size_t kMaxClients = 256;

struct Client {
    std::string in;
    std::string out;
    std::uint64_t discard = 0;  // bytes of a request too large to read, still to drop
};

int make_listener(const std::string& path, int mode, std::string* error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *error = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // A socket file left by a daemon that died is replaced; one that still
    // answers belongs to a running daemon.
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket";
            close(fd);
            return -1;
        }
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool alive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) close(probe);
        if (alive) {
            *error = "another daemon answers on " + path;
            close(fd);
            return -1;
        }
        unlink(path.c_str());
    }
    mode_t old_mask = umask(0777 & ~mode);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old_mask);
    if (rc != 0 || chmod(path.c_str(), static_cast<mode_t>(mode)) != 0 || listen(fd, 64) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Only root, the daemon's own user, or a member of the socket's group may
// talk to the model; the socket's mode says the same, this makes sure.
bool peer_allowed(int fd, gid_t socket_group) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == 0 || cred.uid == geteuid() || cred.gid == socket_group;
}

// Takes every complete request out of the client's input and queues the
// replies. A request beyond the limit is answered at once and its bytes
// dropped as they come.
void serve_requests(Client* c) {
    while (c->in.size() >= 4) {
        std::uint32_t length = wire::get_length(c->in.data());
        std::string reply;
        if (length > wire::kMaxRequest) {
            reply = error_result(kTooLarge, "request too large");
            size_t have = std::min<size_t>(c->in.size() - 4, length);
            c->in.erase(0, 4 + have);
            c->discard = length - have;
        } else if (c->in.size() < 4 + static_cast<size_t>(length)) {
            return;
        } else {
            reply = evaluate_request(std::string_view(c->in).substr(4, length));
            c->in.erase(0, 4 + static_cast<size_t>(length));
            run_pending_actions();
        }
        char header[4];
        wire::put_length(header, static_cast<std::uint32_t>(reply.size()));
        c->out.append(header, 4);
        c->out += reply;
    }
}

// Reads what the client sent; false when it hung up or failed.
bool read_client(int fd, Client* c) {
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            size_t dropped = static_cast<size_t>(std::min<std::uint64_t>(c->discard, static_cast<std::uint64_t>(n)));
            c->discard -= dropped;
            c->in.append(buffer + dropped, static_cast<size_t>(n) - dropped);
            // Requests are served between reads; never more than one ahead.
            if (c->in.size() > wire::kMaxRequest + 4) break;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

bool write_client(int fd, Client* c) {
    while (!c->out.empty()) {
        ssize_t n = send(fd, c->out.data(), c->out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            c->out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace

int serve(const std::string& socket_device_path) {
    Daemon& d = daemon();
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signal_fd < 0) {
        log(0, "signalfd: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string path = device::path(socket_device_path);
    std::string error;
    int listener = make_listener(path, d.settings.socket_mode, &error);
    if (listener < 0) {
        log(0, "%s\n", error.c_str());
        close(signal_fd);
        return 1;
    }
    struct stat st{};
    gid_t socket_group = stat(path.c_str(), &st) == 0 ? st.st_gid : getegid();
    log(1, "serving the device model on %s\n", path.c_str());

    std::map<int, Client> clients;
    bool stopping = false;
    while (!stopping) {
        std::vector<pollfd> fds{{signal_fd, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const auto& [fd, c] : clients)
            fds.push_back({fd, static_cast<short>(c.out.empty() ? POLLIN : POLLOUT), 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            log(0, "poll: %s\n", std::strerror(errno));
            break;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGCHLD) continue;
                log(1, "signal %u: stopping\n", info.ssi_signo);
                stopping = true;
            }
            run_pending_actions();
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) break;
                if (clients.size() >= kMaxClients || !peer_allowed(fd, socket_group)) {
                    log(1, "connection refused (%s)\n", clients.size() >= kMaxClients ? "too many clients" : "peer not allowed");
                    close(fd);
                    continue;
                }
                clients[fd];
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            Client& c = clients[fd];
            bool keep = true;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                keep = read_client(fd, &c);
                serve_requests(&c);
                // A client that hung up after its request still gets nothing;
                // its reply has nowhere to go.
            }
            if (keep && !c.out.empty()) keep = write_client(fd, &c);
            if (!keep) {
                close(fd);
                clients.erase(fd);
            }
        }
    }
    for (const auto& [fd, c] : clients) close(fd);
    close(listener);
    unlink(path.c_str());
    close(signal_fd);
    return 0;
}

}  // namespace pavo
