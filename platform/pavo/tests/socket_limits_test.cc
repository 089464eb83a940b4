// Hostile clients on the daemon's socket: idle floods, replies never read,
// requests never finished. A normal client keeps being answered within a
// second and the daemon's memory stays bounded.
#include "platform/pavo/tests/fixture.h"
#include "platform/pavo/wire/wire.h"

#include "qerlquery.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pavotest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kSelect = "<?xml version=\"1.0\"?><qerl><select><host><id/></host></select></qerl>";

// A raw connection to the daemon's socket, closed with the object.
class Conn {
public:
    explicit Conn(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Conn() {
        if (fd_ >= 0) close(fd_);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    Conn(Conn&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // One request and its reply; empty when no reply came within `limit`.
    std::string ask(const std::string& request, Clock::duration limit = 1s) {
        auto deadline = Clock::now() + limit;
        std::string reply;
        if (pavo::wire::send_frame(fd_, request, deadline) != pavo::wire::IoResult::ok) return "";
        if (pavo::wire::receive_frame(fd_, &reply, pavo::wire::kMaxReply, deadline) != pavo::wire::IoResult::ok)
            return "";
        return reply;
    }

    // Sends as much of `data` as the socket takes without blocking longer
    // than `stall` at a time; returns the bytes sent.
    size_t push(const std::string& data, Clock::duration stall = 50ms) {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                if (poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(stall).count())) > 0 &&
                    !(p.revents & (POLLERR | POLLHUP)))
                    continue;
            }
            break;
        }
        return sent;
    }

    // True when the daemon closed the connection within `limit`.
    bool closed_by_peer(Clock::duration limit) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count())) <= 0)
            return false;
        char c;
        return recv(fd_, &c, 1, MSG_DONTWAIT) == 0 || (p.revents & POLLHUP);
    }

private:
    int fd_ = -1;
};

std::string frame(const std::string& payload) {
    std::string out(4, '\0');
    pavo::wire::put_length(out.data(), static_cast<std::uint32_t>(payload.size()));
    return out + payload;
}

long rss_kib(pid_t pid);

// What the daemon's resident memory grew by stays below the limit. The
// sanitizer's allocator keeps freed blocks and their shadow resident, so
// there the figure says nothing of what the daemon holds: checked in normal
// builds only.
void expect_growth_below(long before, long after, long limit_kib) {
    if (testsupport::sanitized_build()) return;
    EXPECT_LT(after - before, limit_kib) << before << " KiB before, " << after << " KiB after";
}

long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

class SocketLimitsTest : public DaemonTest {
protected:
    void SetUp() override {
        testsupport::PavoOptions options;
        options.extra_args = {"--idle-timeout", "1500"};
        // The sanitizer's quarantine of freed memory: kept small, as the
        // floods free hundreds of megabytes.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.env = {std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=8"};
        start(options);
    }

    std::string socket() const { return daemon_->socket_path(); }

    // A new client's select is answered within a second (a few in a
    // sanitizer build, whose daemon works several times slower through the
    // other clients' requests).
    void expect_normal_client_served() {
        const Clock::duration limit = testsupport::sanitized_build() ? 5s : 1s;
        Conn normal(socket());
        ASSERT_TRUE(normal.ok());
        auto begin = Clock::now();
        std::string reply = normal.ask(kSelect, limit);
        EXPECT_EQ(reply, ok("<host><id>ap</id></host>", 1));
        EXPECT_LT(Clock::now() - begin, limit);
    }
};

TEST_F(SocketLimitsTest, IdleFloodDoesNotLockOutANewClient) {
    std::vector<Conn> idle;
    for (int i = 0; i < 300; ++i) {
        idle.emplace_back(socket());
        if (i % 50 == 49) expect_normal_client_served();
    }
    expect_normal_client_served();
    // The oldest idle connections made room: the first was closed, the last kept.
    EXPECT_TRUE(idle.front().closed_by_peer(200ms));
    EXPECT_FALSE(idle.back().closed_by_peer(100ms));
    EXPECT_TRUE(daemon_->running());
}

TEST_F(SocketLimitsTest, IdleConnectionsAreClosedAfterTheTimeOut) {
    Conn idle(socket());
    Conn busy(socket());
    // A client that keeps talking is kept past the time-out.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(busy.ask(kSelect), ok("<host><id>ap</id></host>", 1));
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_TRUE(idle.closed_by_peer(10ms) || idle.closed_by_peer(1s));
    EXPECT_EQ(busy.ask(kSelect), ok("<host><id>ap</id></host>", 1));
    // A half-sent request does not keep its connection open.
    Conn half(socket());
    ASSERT_EQ(half.push(frame(kSelect).substr(0, 10)), 10u);
    EXPECT_TRUE(half.closed_by_peer(3s));
    // The query library reconnects after the daemon closed its connection.
    EXPECT_EQ(rc_of(q("<select><host><id/></host></select>")), 0);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id>ap</id></host>", 1));
}

TEST_F(SocketLimitsTest, RepliesNeverReadDoNotGrowTheDaemon) {
    const long before = rss_kib(daemon_->pid());
    std::string requests;
    const std::string one = frame("<?xml version=\"1.0\"?><get_conf/>");
    while (requests.size() < (4u << 20)) requests += one;
    std::vector<Conn> hostile;
    for (int i = 0; i < 4; ++i) {
        hostile.emplace_back(socket());
        hostile.back().push(requests);
    }
    expect_normal_client_served();
    const long after = rss_kib(daemon_->pid());
    // Unbounded, each hostile client costs hundreds of megabytes.
    expect_growth_below(before, after, 64 * 1024);
    // A hostile client that starts reading gets its replies, in order.
    std::string reply;
    ASSERT_EQ(pavo::wire::receive_frame(hostile[0].fd(), &reply, pavo::wire::kMaxReply, Clock::now() + 2s),
              pavo::wire::IoResult::ok);
    EXPECT_NE(reply.find("<config>"), std::string::npos) << reply.substr(0, 200);
    EXPECT_NE(reply.find("<host><id>ap</id></host>"), std::string::npos);
}

TEST_F(SocketLimitsTest, StalledHalfRequestsDoNotGrowTheDaemon) {
    const long before = rss_kib(daemon_->pid());
    std::string half(4, '\0');
    pavo::wire::put_length(half.data(), pavo::wire::kMaxRequest);
    half += std::string(pavo::wire::kMaxRequest - 1, 'x');
    std::vector<Conn> hostile;
    for (int i = 0; i < 100; ++i) {
        hostile.emplace_back(socket());
        hostile.back().push(half, 20ms);
    }
    expect_normal_client_served();
    const long after = rss_kib(daemon_->pid());
    // Unbounded, 100 clients hold 400 MiB; the daemon keeps 16 MiB of
    // unfinished requests, however fast each sender refills its socket.
    expect_growth_below(before, after, 32 * 1024);
    EXPECT_NE(daemon_->log().find("unfinished requests over the limit"), std::string::npos);
}

TEST_F(SocketLimitsTest, RepliesNeverReadByManyClientsStayBoundedTogether) {
    const long before = rss_kib(daemon_->pid());
    std::string requests;
    const std::string one = frame("<?xml version=\"1.0\"?><get_conf/>");
    while (requests.size() < (64u << 10)) requests += one;
    std::vector<Conn> hostile;
    for (int i = 0; i < 250; ++i) {
        hostile.emplace_back(socket());
        hostile.back().push(requests, 0ms);
    }
    // They keep asking while the daemon takes their requests.
    for (int round = 0; round < 3; ++round) {
        for (Conn& h : hostile) h.push(requests, 0ms);
        expect_normal_client_served();
    }
    const long after = rss_kib(daemon_->pid());
    // Bounded per client only, 250 clients cost hundreds of megabytes.
    expect_growth_below(before, after, 56 * 1024);
    // None of them was closed for it.
    int closed = 0;
    for (Conn& h : hostile) closed += h.closed_by_peer(0ms);
    EXPECT_EQ(closed, 0);
}

// At the connection limit with every client in the middle of a request, a
// new client's request that came in one go waits for room and is answered;
// the room is made by closing the senders that stalled.
TEST_F(SocketLimitsTest, ARequestThatCameInOneGoIsNotDroppedAtTheLimit) {
    std::vector<Conn> stalled;
    for (int i = 0; i < 256; ++i) {
        stalled.emplace_back(socket());
        stalled.back().push(frame(kSelect).substr(0, 10));
    }
    std::vector<Conn> normal;
    for (int i = 0; i < 20; ++i) {
        normal.emplace_back(socket());
        ASSERT_EQ(normal.back().push(frame(kSelect)), frame(kSelect).size());
    }
    for (Conn& c : normal) {
        std::string reply;
        ASSERT_EQ(pavo::wire::receive_frame(c.fd(), &reply, pavo::wire::kMaxReply, Clock::now() + 5s),
                  pavo::wire::IoResult::ok);
        EXPECT_EQ(reply, ok("<host><id>ap</id></host>", 1));
    }
    EXPECT_NE(daemon_->log().find("connection limit reached, slow request"), std::string::npos);
}

// Threads that churn more connections than the limit, each asking on all of
// its connections in turn, fail none of a normal client's requests, on the
// library's kept connection or on connections of their own.
TEST_F(SocketLimitsTest, ChurnPastTheLimitFailsNoNormalRequest) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    for (int t = 0; t < 8; ++t) {
        churners.emplace_back([&] {
            std::vector<std::unique_ptr<Conn>> conns(40);
            for (size_t round = 0; !stop; ++round) {
                conns[round % conns.size()] = std::make_unique<Conn>(socket());
                for (auto& c : conns)
                    if (c && c->ok()) c->push(frame(kSelect));
                for (auto& c : conns) {
                    std::string reply;
                    if (c && c->ok())
                        (void)pavo::wire::receive_frame(c->fd(), &reply, pavo::wire::kMaxReply, Clock::now() + 1s);
                }
            }
        });
    }
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        char* result = nullptr;
        int length = 0;
        if (i % 2) {
            int handle = qerlquery_qerl_send(kSelect);
            failed += handle < 0 || qerlquery_qerl_receive(handle, &result, &length) != 0;
        } else {
            failed += qerlquery_qerl_eval(kSelect, &result, &length) != 0;
        }
        if (result) {
            EXPECT_EQ(std::string(result), ok("<host><id>ap</id></host>", 1));
        }
        std::free(result);
    }
    stop = true;
    for (std::thread& t : churners) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_NE(daemon_->log().find("connection limit reached"), std::string::npos);
}

}  // namespace
}  // namespace pavotest
