#include "platform/pavo/server.h"

#include "device/device.h"
#include "platform/pavo/daemon.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/saver.h"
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

using Clock = std::chrono::steady_clock;

// Replies queued for one client before the daemon stops serving its
// requests until it reads them.
constexpr size_t kMaxQueuedReplies = 1u << 20;
// Bytes of unfinished requests held for all clients together.
constexpr size_t kMaxPartialTotal = 16u << 20;
// Requests served for one client before the others get their turn.
constexpr int kRequestsPerTurn = 8;

struct Client {
    std::string in;
    std::string out;
    std::uint64_t discard = 0;  // bytes of a request too large to read, still to drop
    Clock::time_point last_activity = Clock::now();
    // The answer of a request whose save is still being written; the
    // client's next requests wait for it, so answers keep their order.
    Answer held;

    // Nothing half-read, nothing waiting to be sent or saved.
    bool idle() const { return in.empty() && out.empty() && discard == 0 && held.save == 0; }
    bool has_complete_request() const {
        return in.size() >= 4 && (wire::get_length(in.data()) > wire::kMaxRequest ||
                                  in.size() >= 4 + static_cast<size_t>(wire::get_length(in.data())));
    }
    // Serving waits while the client leaves its replies unread.
    bool can_serve() const { return held.save == 0 && out.size() < kMaxQueuedReplies && has_complete_request(); }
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

// The connected clients and the limits that keep one client from starving
// the others or growing the daemon: an idle time-out, a bound on replies
// queued for one client, a bound on unfinished requests of all clients, and
// a connection limit that makes room by closing the longest-idle client.
class Clients {
public:
    Clients(size_t max_clients, Clock::duration idle_timeout)
        : max_clients_(max_clients), idle_timeout_(idle_timeout) {}
    ~Clients() {
        for (const auto& [fd, c] : clients_) close(fd);
    }

    void accept_from(int listener, gid_t socket_group) {
        for (;;) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            if (!peer_allowed(fd, socket_group)) {
                log(1, "connection refused (peer not allowed)\n");
                close(fd);
                continue;
            }
            if (clients_.size() >= max_clients_) drop(longest_idle(), "connection limit reached");
            clients_[fd];
        }
    }

    // Poll entries for the clients: reading only while the client's replies
    // are below the bound and its input can take more.
    void add_poll_entries(std::vector<pollfd>* fds) const {
        for (const auto& [fd, c] : clients_) {
            short events = 0;
            if (c.out.size() < kMaxQueuedReplies && c.in.size() <= wire::kMaxRequest + 4) events |= POLLIN;
            if (!c.out.empty()) events |= POLLOUT;
            fds->push_back({fd, events, 0});
        }
    }

    // Milliseconds poll may wait: 0 while requests wait to be served, else
    // until the next idle time-out.
    int poll_timeout() const {
        Clock::time_point next = Clock::time_point::max();
        for (const auto& [fd, c] : clients_) {
            if (c.can_serve()) return 0;
            next = std::min(next, c.last_activity + idle_timeout_);
        }
        if (next == Clock::time_point::max()) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30));
    }

    void handle(const pollfd& p) {
        auto it = clients_.find(p.fd);
        if (it == clients_.end()) return;  // closed earlier in this round
        Client& c = it->second;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!read_client(p.fd, &c)) return drop(p.fd, nullptr);
            if (partial_total() > kMaxPartialTotal) {
                int largest = largest_partial();
                drop(largest, "unfinished requests over the limit");
                if (largest == p.fd) return;
            }
        }
        if ((p.revents & POLLOUT) && !write_client(p.fd, &c)) drop(p.fd, nullptr);
    }

    // One turn for every client with requests to serve, then sends what it can.
    void serve_turn() {
        std::vector<int> done;
        for (auto& [fd, c] : clients_) {
            for (int n = 0; n < kRequestsPerTurn && c.can_serve(); ++n) serve_one(&c);
            if (!c.out.empty() && !write_client(fd, &c)) done.push_back(fd);
        }
        for (int fd : done) drop(fd, nullptr);
    }

    // Answers the requests whose saves ended.
    void saves_finished(const std::vector<Saver::Done>& done) {
        for (const Saver::Done& d : done) {
            std::string failure = save_finished(d);
            for (auto& [fd, c] : clients_) {
                if (c.held.save != d.id) continue;
                queue_reply(&c, answer_after_save(c.held, failure));
                c.held = Answer{};
            }
        }
    }

    // Sends what the clients can take now.
    void send_queued() {
        for (auto& [fd, c] : clients_) write_client(fd, &c);
    }

    void close_idle() {
        const Clock::time_point now = Clock::now();
        std::vector<int> expired;
        for (const auto& [fd, c] : clients_)
            if (now - c.last_activity >= idle_timeout_) expired.push_back(fd);
        for (int fd : expired) drop(fd, "idle time-out");
    }

private:
    void drop(int fd, const char* why) {
        if (fd < 0) return;
        if (why) log(1, "connection closed (%s)\n", why);
        close(fd);
        clients_.erase(fd);
    }

    // The client to close for room: an idle one if any, the one whose last
    // exchange lies furthest back.
    int longest_idle() const {
        int best = -1;
        bool best_idle = false;
        Clock::time_point best_time{};
        for (const auto& [fd, c] : clients_) {
            bool idle = c.idle();
            if (best < 0 || (idle && !best_idle) || (idle == best_idle && c.last_activity < best_time)) {
                best = fd;
                best_idle = idle;
                best_time = c.last_activity;
            }
        }
        return best;
    }

    size_t partial_total() const {
        size_t total = 0;
        for (const auto& [fd, c] : clients_) total += c.in.size();
        return total;
    }

    int largest_partial() const {
        int best = -1;
        size_t best_size = 0;
        for (const auto& [fd, c] : clients_) {
            if (c.in.size() > best_size) {
                best = fd;
                best_size = c.in.size();
            }
        }
        return best;
    }

    // Takes the first request out of the client's input and queues its
    // reply. A request beyond the limit is answered at once and its bytes
    // dropped as they come.
    static void serve_one(Client* c) {
        std::uint32_t length = wire::get_length(c->in.data());
        if (length > wire::kMaxRequest) {
            size_t have = std::min<size_t>(c->in.size() - 4, length);
            c->in.erase(0, 4 + have);
            c->discard = length - have;
            return queue_reply(c, error_result(kTooLarge, "request too large"));
        }
        Answer answer = evaluate_request_deferred(std::string_view(c->in).substr(4, length));
        c->in.erase(0, 4 + static_cast<size_t>(length));
        run_pending_actions();
        if (answer.save) c->held = std::move(answer);
        else queue_reply(c, answer.text);
    }

    static void queue_reply(Client* c, const std::string& reply) {
        char header[4];
        wire::put_length(header, static_cast<std::uint32_t>(reply.size()));
        c->out.append(header, 4);
        c->out += reply;
    }

    // Reads what the client sent; false when it hung up or failed.
    static bool read_client(int fd, Client* c) {
        char buffer[65536];
        for (;;) {
            ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                c->last_activity = Clock::now();
                size_t dropped = static_cast<size_t>(std::min<std::uint64_t>(c->discard, static_cast<std::uint64_t>(n)));
                c->discard -= dropped;
                c->in.append(buffer + dropped, static_cast<size_t>(n) - dropped);
                // Never more than one request ahead of serving.
                if (c->in.size() > wire::kMaxRequest + 4) break;
                continue;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        return true;
    }

    static bool write_client(int fd, Client* c) {
        while (!c->out.empty()) {
            ssize_t n = send(fd, c->out.data(), c->out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                c->last_activity = Clock::now();
                c->out.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    std::map<int, Client> clients_;
    size_t max_clients_;
    Clock::duration idle_timeout_;
};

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

    {
        Clients clients(d.settings.max_clients, d.settings.idle_timeout);
        bool stopping = false;
        while (!stopping) {
            std::vector<pollfd> fds{{signal_fd, POLLIN, 0}, {listener, POLLIN, 0}, {d.saver.event_fd(), POLLIN, 0}};
            clients.add_poll_entries(&fds);
            if (poll(fds.data(), fds.size(), clients.poll_timeout()) < 0) {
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
            if (fds[2].revents & POLLIN) clients.saves_finished(d.saver.take_done());
            for (size_t i = 3; i < fds.size(); ++i)
                if (fds[i].revents) clients.handle(fds[i]);
            clients.serve_turn();
            clients.close_idle();
            // New clients last, so room is made from what this round left idle.
            if (fds[1].revents & POLLIN) clients.accept_from(listener, socket_group);
        }
        // What clients sent before the stop is still served, on connections
        // not yet accepted too, so a save asked for is made; saves still
        // being written are finished before the daemon ends.
        clients.accept_from(listener, socket_group);
        std::vector<pollfd> last;
        clients.add_poll_entries(&last);
        if (!last.empty() && poll(last.data(), last.size(), 0) > 0) {
            for (const pollfd& p : last)
                if (p.revents) clients.handle(p);
        }
        clients.serve_turn();
        d.saver.stop();
        clients.saves_finished(d.saver.take_done());
        clients.send_queued();
    }
    close(listener);
    unlink(path.c_str());
    close(signal_fd);
    return 0;
}

}  // namespace pavo
