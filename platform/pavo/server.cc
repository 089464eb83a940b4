#include "platform/pavo/server.h"

#include "device/device.h"
#include "platform/pavo/daemon.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/saver.h"
#include "platform/pavo/wire/wire.h"
#include "platform/pavo/write_thread.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <poll.h>
#include <shared_mutex>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pavo {

namespace {

using Clock = std::chrono::steady_clock;

// Replies queued for one client, and for all clients together, beyond which
// a client that leaves its replies unread is not served until it reads
// them. A client with nothing queued is always served.
constexpr size_t kMaxQueuedReplies = 64u << 10;
constexpr size_t kMaxQueuedTotal = 4u << 20;
// Bytes of unfinished requests held for all clients together.
constexpr size_t kMaxPartialTotal = 16u << 20;
// Requests served for one client before the others get their turn; one
// only for a client that has not read what was sent to it yet, and only so
// many of those per turn.
constexpr int kRequestsPerTurn = 8;
constexpr int kUnreadPerTurn = 16;
// A request still unfinished this long after its first byte is a slow
// sender's: at the connection limit its client may be closed for room.
constexpr Clock::duration kSlowRequest = std::chrono::milliseconds(250);
// A new connection that has sent nothing yet may be about to: for this long
// it is not taken for an idle one.
constexpr Clock::duration kNewConnection = std::chrono::milliseconds(250);
// How long a read waits for a write whose providers are at work before it
// is answered from the running configuration as it stands.
constexpr std::chrono::milliseconds kWriteWait{20};
// Bytes read from a client at a time.
constexpr size_t kReadChunk = 64u << 10;
constexpr int kReadChunksPerTurn = 4;

struct Client {
    std::uint64_t serial = 0;   // tells the write thread's answers apart
    std::string in;      // bytes read, from in_at on not yet served
    size_t in_at = 0;
    std::string out;
    std::uint64_t discard = 0;  // bytes of a request too large to read, still to drop
    const Clock::time_point connected = Clock::now();
    Clock::time_point last_activity = connected;
    bool spoke = false;                  // sent anything yet
    Clock::time_point request_began{};   // first byte of the unfinished request
    // The answer of a request whose save is still being written; the
    // client's next requests wait for it, so answers keep their order.
    Answer held;
    bool writing = false;        // its request is with the write thread
    bool waits_to_write = false; // its next request writes, behind another's

    // An answer is still owed to the client.
    bool owed() const { return held.save != 0 || writing; }
    size_t pending() const { return in.size() - in_at; }
    const char* next() const { return in.data() + in_at; }
    // Takes n served bytes off the input.
    void consume(size_t n) {
        in_at += n;
        if (in_at == in.size()) {
            in_at = 0;
            if (in.capacity() > kReadChunk) std::string().swap(in);
            else in.clear();
        } else if (in_at > kReadChunk) {
            in.erase(0, in_at);
            in_at = 0;
        }
    }
    bool has_complete_request() const {
        return pending() >= 4 && (wire::get_length(next()) > wire::kMaxRequest ||
                                  pending() >= 4 + static_cast<size_t>(wire::get_length(next())));
    }
    // Nothing half-read, nothing waiting to be sent or saved (the socket
    // may still hold bytes not read yet), and not a new connection that
    // may be about to send its request.
    bool quiet(Clock::time_point now) const {
        return pending() == 0 && out.empty() && discard == 0 && !owed() &&
               (spoke || now - connected >= kNewConnection);
    }
    // Still sending its request, slowly.
    bool slow(Clock::time_point now) const {
        return pending() > 0 && !has_complete_request() && now - request_began >= kSlowRequest;
    }
};

// Bytes the client sent that the daemon has not read yet.
size_t unread_bytes(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

// Bytes sent to the client that it has not read yet.
bool replies_unread(int fd, const Client& c) {
    int n = 0;
    return !c.out.empty() || (ioctl(fd, SIOCOUTQ, &n) == 0 && n > 0);
}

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
// queued for one client and for all, a bound on unfinished requests of all
// clients, and a connection limit. At the limit a new connection makes
// room by closing an idle client (the longest idle first) or else a slow
// sender; never a client with a request under way that came in one go.
// With neither, new connections wait in the listener's backlog.
class Clients {
public:
    Clients(size_t max_clients, Clock::duration idle_timeout)
        : max_clients_(max_clients), idle_timeout_(idle_timeout) {}
    ~Clients() {
        for (const auto& [fd, c] : clients_) close(fd);
    }

    // Whether a new connection can be taken now, closing a client for room.
    bool can_accept() const {
        if (clients_.size() < max_clients_) return true;
        const Clock::time_point now = Clock::now();
        for (const auto& [fd, c] : clients_)
            if (c.quiet(now) || c.slow(now)) return true;
        return false;
    }

    void accept_from(int listener, gid_t socket_group) {
        for (;;) {
            if (clients_.size() >= max_clients_ && !make_room()) return;
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            if (!peer_allowed(fd, socket_group)) {
                log(1, "connection refused (peer not allowed)\n");
                close(fd);
                continue;
            }
            // What came with the connection is read at once: a client with
            // a request under way is never taken for an idle one.
            Client& c = clients_[fd];
            c.serial = ++serials_;
            if (!read_client(fd, &c)) drop(fd, nullptr);
            else keep_partial_limit();
        }
    }

    // Poll entries for the clients: reading only while the client has no
    // complete request waiting to be served.
    void add_poll_entries(std::vector<pollfd>* fds) const {
        for (const auto& [fd, c] : clients_) {
            short events = 0;
            if (!c.has_complete_request()) events |= POLLIN;
            if (!c.out.empty()) events |= POLLOUT;
            fds->push_back({fd, events, 0});
        }
    }

    // Milliseconds poll may wait: 0 while requests wait to be served, else
    // until the next idle time-out or, while new connections wait for
    // room, until the next unfinished request turns slow.
    int poll_timeout(bool waiting_for_room) const {
        Clock::time_point next = Clock::time_point::max();
        for (const auto& [fd, c] : clients_) {
            if (can_serve(c)) return 0;
            next = std::min(next, c.last_activity + idle_timeout_);
            if (waiting_for_room && c.pending() > 0 && !c.has_complete_request())
                next = std::min(next, c.request_began + kSlowRequest);
            if (waiting_for_room && !c.spoke) next = std::min(next, c.connected + kNewConnection);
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
            keep_partial_limit();
            if (!clients_.count(p.fd)) return;
        }
        if ((p.revents & POLLOUT) && !write_client(p.fd, &c)) drop(p.fd, nullptr);
    }

    // One turn for every client with requests to serve, then sends what it can.
    // Clients that read what they are sent are all served; of those that
    // do not, a few per turn, in rotation, so that a turn stays short.
    void serve_turn() {
        std::vector<int> done;
        int unread_turns = kUnreadPerTurn;
        auto serve = [&](int fd, Client& c) {
            if (can_serve(c)) {
                if (!replies_unread(fd, c)) {
                    for (int n = 0; n < kRequestsPerTurn && can_serve(c); ++n) serve_one(&c);
                } else if (unread_turns > 0) {
                    --unread_turns;
                    rotation_ = fd;
                    serve_one(&c);
                }
            }
            if (!c.out.empty() && !write_client(fd, &c)) done.push_back(fd);
        };
        const auto middle = clients_.upper_bound(rotation_);
        for (auto it = middle; it != clients_.end(); ++it) serve(it->first, it->second);
        for (auto it = clients_.begin(); it != middle; ++it) serve(it->first, it->second);
        for (int fd : done) drop(fd, nullptr);
    }

    // Answers the requests whose saves ended. A save can end before the
    // write thread's answer that holds it is taken: it is kept for that.
    void saves_finished(const std::vector<Saver::Done>& done) {
        for (const Saver::Done& d : done) {
            std::string failure = save_finished(d);
            if (!answer_saved(d.id, failure) && writer_.busy()) early_saves_[d.id] = failure;
        }
    }

    // Answers the request the write thread finished, and hands it the next
    // one waiting, or the actions left pending.
    void write_finished() {
        std::optional<WriteThread::Done> done = writer_.take_done();
        if (!done) return;
        for (auto& [fd, c] : clients_) {
            if (c.serial != done->client || !c.writing) continue;
            c.writing = false;
            if (done->answer.save) c.held = std::move(done->answer);
            else queue_reply(&c, done->answer.text);
        }
        for (const auto& [id, failure] : early_saves_) answer_saved(id, failure);
        early_saves_.clear();
        while (!waiting_.empty()) {
            std::uint64_t serial = waiting_.front();
            waiting_.pop_front();
            for (auto& [fd, c] : clients_) {
                if (c.serial != serial || !c.waits_to_write) continue;
                c.waits_to_write = false;
                return hand_to_writer(&c);
            }
        }
        if (actions_due_) run_actions();
    }

    // Runs the actions that service exits and plug-ins asked for, on the
    // write thread: they commit.
    void run_actions() {
        actions_due_ = writer_.busy();
        if (!actions_due_) writer_.run_actions();
    }

    int writer_event_fd() { return writer_.event_fd(); }

    // Lets the requests under way on the write thread, and those waiting
    // behind them, finish, and answers them.
    void finish_writing() {
        while (writer_.busy()) {
            writer_.finish();
            write_finished();
        }
    }

    // Sends what the clients can take now.
    void send_queued() {
        for (auto& [fd, c] : clients_) write_client(fd, &c);
    }

    // Closes the clients that said nothing for the idle time-out, unless
    // the daemon still owes them an answer.
    void close_idle() {
        const Clock::time_point now = Clock::now();
        std::vector<int> expired;
        for (const auto& [fd, c] : clients_)
            if (now - c.last_activity >= idle_timeout_ && !c.owed() && !c.waits_to_write) expired.push_back(fd);
        for (int fd : expired) drop(fd, "idle time-out");
    }

private:
    // Serving waits while the client leaves its replies unread.
    bool can_serve(const Client& c) const {
        return !c.owed() && !c.waits_to_write && c.has_complete_request() &&
               (c.out.empty() || (c.out.size() < kMaxQueuedReplies && queued_ < kMaxQueuedTotal));
    }

    void drop(int fd, const char* why) {
        auto it = clients_.find(fd);
        if (it == clients_.end()) return;
        if (why) log(1, "connection closed (%s)\n", why);
        queued_ -= it->second.out.size();
        close(fd);
        clients_.erase(it);
    }

    // Closes a client for room: an idle one, the longest idle first, or
    // else the slowest sender. False when every client has a request under
    // way that is not slow.
    bool make_room() {
        for (;;) {
            const Clock::time_point now = Clock::now();
            int idle = -1, slow = -1;
            for (const auto& [fd, c] : clients_) {
                if (c.quiet(now) && (idle < 0 || c.last_activity < clients_.at(idle).last_activity)) idle = fd;
                if (c.slow(now) && (slow < 0 || c.request_began < clients_.at(slow).request_began)) slow = fd;
            }
            if (idle >= 0 && unread_bytes(idle) > 0) {
                // Its request arrived meanwhile: read it, and look again.
                if (!read_client(idle, &clients_.at(idle))) drop(idle, nullptr);
                else keep_partial_limit();
                continue;
            }
            int victim = idle >= 0 ? idle : slow;
            if (victim < 0) return false;
            drop(victim, idle >= 0 ? "connection limit reached" : "connection limit reached, slow request");
            return true;
        }
    }

    // Closes the clients with the most unread input until what all of them
    // hold is within the limit.
    void keep_partial_limit() {
        while (partial_total() > kMaxPartialTotal) drop(largest_partial(), "unfinished requests over the limit");
    }

    size_t partial_total() const {
        size_t total = 0;
        for (const auto& [fd, c] : clients_) total += c.pending();
        return total;
    }

    int largest_partial() const {
        int best = -1;
        size_t best_size = 0;
        for (const auto& [fd, c] : clients_) {
            if (c.pending() > best_size) {
                best = fd;
                best_size = c.pending();
            }
        }
        return best;
    }

    // Takes the first request out of the client's input and queues its
    // reply. A request beyond the limit is answered at once and its bytes
    // dropped as they come.
    void serve_one(Client* c) {
        std::uint32_t length = wire::get_length(c->next());
        if (length > wire::kMaxRequest) {
            size_t have = std::min<size_t>(c->pending() - 4, length);
            c->consume(4 + have);
            c->discard = length - have;
            return queue_reply(c, error_result(kTooLarge, "request too large"));
        }
        // A read refreshes unless a write under way keeps on (plug-in code
        // runs on one thread at a time).
        const bool refresh = writer_.settle(kWriteWait);
        Answer answer;
        {
            std::shared_lock<std::shared_mutex> lock(daemon().model_mutex);
            answer = evaluate_request_deferred(std::string_view(c->next() + 4, length), true, refresh);
        }
        if (answer.writes) {
            // Its turn comes when the write under way is done.
            if (writer_.busy()) {
                c->waits_to_write = true;
                waiting_.push_back(c->serial);
                return;
            }
            return hand_to_writer(c);
        }
        c->consume(4 + static_cast<size_t>(length));
        c->request_began = Clock::now();
        // A refresh may have asked for actions.
        if (!daemon().actions.empty()) run_actions();
        queue_reply(c, answer.text);
    }

    // Answers the request that waited for save `id`; false when none did.
    bool answer_saved(std::uint64_t id, const std::string& failure) {
        for (auto& [fd, c] : clients_) {
            if (c.held.save != id) continue;
            queue_reply(&c, answer_after_save(c.held, failure));
            c.held = Answer{};
            return true;
        }
        return false;
    }

    // Gives the client's next request, one that writes, to the write thread.
    void hand_to_writer(Client* c) {
        std::uint32_t length = wire::get_length(c->next());
        writer_.evaluate(c->serial, std::string(c->next() + 4, length));
        c->consume(4 + static_cast<size_t>(length));
        c->request_began = Clock::now();
        c->writing = true;
    }

    void queue_reply(Client* c, const std::string& reply) {
        char header[4];
        wire::put_length(header, static_cast<std::uint32_t>(reply.size()));
        c->out.append(header, 4);
        c->out += reply;
        queued_ += 4 + reply.size();
    }

    // Reads what the client sent, up to its next complete request or a few
    // chunks at most (a client that keeps sending is read again at its next
    // turn, after the limit on unfinished requests was looked at); false
    // when it hung up or failed.
    static bool read_client(int fd, Client* c) {
        char buffer[kReadChunk];
        for (int chunks = 0; chunks < kReadChunksPerTurn && !c->has_complete_request(); ++chunks) {
            ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                const Clock::time_point now = Clock::now();
                c->last_activity = now;
                c->spoke = true;
                size_t dropped = static_cast<size_t>(std::min<std::uint64_t>(c->discard, static_cast<std::uint64_t>(n)));
                c->discard -= dropped;
                if (c->pending() == 0 && static_cast<size_t>(n) > dropped) c->request_began = now;
                c->in.append(buffer + dropped, static_cast<size_t>(n) - dropped);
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
                c->last_activity = Clock::now();
                c->out.erase(0, static_cast<size_t>(n));
                queued_ -= static_cast<size_t>(n);
                if (c->out.empty() && c->out.capacity() > kReadChunk) std::string().swap(c->out);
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
    size_t queued_ = 0;   // reply bytes queued for all clients
    std::uint64_t serials_ = 0;
    int rotation_ = -1;   // the last client with replies unread that was served
    WriteThread writer_;
    std::deque<std::uint64_t> waiting_;   // clients whose writes wait, in order
    bool actions_due_ = false;            // actions asked for while the writer was busy
    std::map<std::uint64_t, std::string> early_saves_;   // ended before their answer came back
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
            // At the connection limit with no client to close for room,
            // new connections wait in the backlog.
            const bool room = clients.can_accept();
            std::vector<pollfd> fds{{signal_fd, POLLIN, 0},
                                    {room ? listener : -1, POLLIN, 0},
                                    {d.saver.event_fd(), POLLIN, 0},
                                    {clients.writer_event_fd(), POLLIN, 0}};
            clients.add_poll_entries(&fds);
            if (poll(fds.data(), fds.size(), clients.poll_timeout(!room)) < 0) {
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
                clients.run_actions();
            }
            if (fds[2].revents & POLLIN) clients.saves_finished(d.saver.take_done());
            if (fds[3].revents & POLLIN) clients.write_finished();
            for (size_t i = 4; i < fds.size(); ++i)
                if (fds[i].revents) clients.handle(fds[i]);
            clients.serve_turn();
            clients.close_idle();
            // New clients last, so room is made from what this round left idle.
            if (fds[1].revents & POLLIN) clients.accept_from(listener, socket_group);
        }
        // What clients sent before the stop is still served, on connections
        // not yet accepted too, so a save asked for is made; writes handed
        // over and saves still being written are finished before the daemon
        // ends.
        clients.accept_from(listener, socket_group);
        std::vector<pollfd> last;
        clients.add_poll_entries(&last);
        if (!last.empty() && poll(last.data(), last.size(), 0) > 0) {
            for (const pollfd& p : last)
                if (p.revents) clients.handle(p);
        }
        clients.serve_turn();
        clients.finish_writing();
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
