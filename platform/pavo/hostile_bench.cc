// A normal client of the device-model daemon while other clients misbehave,
// for bench/pavo_hostile.sh:
//   pavo_hostile_bench <case> [seconds [daemon pid]]
// Cases:
//   alone       no other client;
//   flood       256 idle clients, and 64 hostile ones that in turn pipeline
//               requests and never read the replies, stall in the middle of
//               a 4 MiB request, or send a request one byte a second;
//   churn       16 threads that each keep 20 connections open and churn
//               them: close one, connect anew, ask, keep it;
//   slow        300 clients that send their request a byte every 50 ms and
//               connect anew when they are answered or closed;
//   nonreaders  250 clients that pipeline requests and never read a reply.
// The normal client asks for one property as fast as it can, in turn on the
// query library's kept connection and on a connection of its own (as a CGI
// does). DEVICE_ROOT names the daemon's root; with the daemon's pid its
// resident memory and its peak are printed too.
#include "device/device.h"
#include "platform/pavo/wire/wire.h"
#include "qerlquery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kSelect = "<?xml version=\"1.0\"?><qerl><select><host><id/></host></select></qerl>";

// A non-blocking connection to the daemon, or -1. The connect itself blocks
// while the daemon's backlog is full.
int connect_daemon() {
    std::string path = device::path(pavo::wire::kSocketDevicePath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

std::string frame(const std::string& payload) {
    std::string out(4, '\0');
    pavo::wire::put_length(out.data(), static_cast<std::uint32_t>(payload.size()));
    return out + payload;
}

// Sends what the socket takes now; the bytes sent.
size_t push(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent;
}

// Whether the daemon still holds the connection (it has not shut it down).
bool still_open(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return true;
    return !(p.revents & (POLLHUP | POLLERR | POLLRDHUP));
}

std::string pipelined_requests() {
    std::string out;
    while (out.size() < (1u << 20)) out += frame("<?xml version=\"1.0\"?><get_conf/>");
    return out;
}

// The misbehaving clients of a case, run by threads of their own until stop.
class Hostile {
public:
    ~Hostile() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }

    void idle(int count) {
        for (int i = 0; i < count; ++i) fds_.push_back(connect_daemon());
    }

    // Requests pipelined and never read; the clients keep asking as the
    // daemon takes them.
    void nonreaders(int count) {
        std::vector<int> fds;
        for (int i = 0; i < count; ++i) fds.push_back(connect_daemon());
        fds_.insert(fds_.end(), fds.begin(), fds.end());
        threads_.emplace_back([this, fds] {
            const std::string requests = pipelined_requests().substr(0, 16u << 10);
            while (!stop_) {
                for (int fd : fds)
                    if (fd >= 0) push(fd, requests);
                std::this_thread::sleep_for(100ms);
            }
        });
    }

    // In turn: replies never read, a 4 MiB request stalled half-way, a
    // request sent a byte a second.
    void mixed(int count) {
        std::vector<int> trickle;
        std::string half(4, '\0');
        pavo::wire::put_length(half.data(), pavo::wire::kMaxRequest);
        half += std::string(1u << 20, 'x');
        const std::string requests = pipelined_requests();
        for (int i = 0; i < count; ++i) {
            int fd = connect_daemon();
            fds_.push_back(fd);
            if (i % 3 == 0) push(fd, requests);
            if (i % 3 == 1) push(fd, half);
            if (i % 3 == 2) trickle.push_back(fd);
        }
        threads_.emplace_back([this, trickle] {
            const std::string request = frame(kSelect);
            for (size_t at = 0; at < request.size() && !stop_; ++at) {
                for (int fd : trickle)
                    if (fd >= 0) push(fd, request.substr(at, 1));
                for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(100ms);
            }
        });
    }

    // Each thread asks on all its connections, reads the answers, and
    // closes one of them for a new one, round after round.
    void churn(int threads, int per_thread) {
        for (int t = 0; t < threads; ++t) {
            threads_.emplace_back([this, per_thread] {
                std::vector<int> fds(per_thread, -1);
                const std::string request = frame(kSelect);
                for (size_t round = 0; !stop_; ++round) {
                    int& fresh = fds[round % fds.size()];
                    if (fresh >= 0) close(fresh);
                    fresh = connect_daemon();
                    for (int& fd : fds)
                        if (fd >= 0 && push(fd, request) != request.size()) {
                            close(fd);
                            fd = -1;
                        }
                    for (int fd : fds) {
                        std::string reply;
                        if (fd >= 0) (void)pavo::wire::receive_frame(fd, &reply, pavo::wire::kMaxReply, Clock::now() + 2s);
                    }
                }
                for (int fd : fds)
                    if (fd >= 0) close(fd);
            });
        }
    }

    // Each sends its request a byte per tick, reads the answer, and
    // connects anew; one the daemon closed connects anew too.
    void slow(int count, Clock::duration tick) {
        threads_.emplace_back([this, count, tick] {
            struct Slow {
                int fd = -1;
                size_t sent = 0;
                std::string reply;
            };
            std::vector<Slow> clients(static_cast<size_t>(count));
            const std::string request = frame(kSelect);
            while (!stop_) {
                for (Slow& c : clients) {
                    if (c.fd < 0) {
                        c.fd = connect_daemon();
                        c.sent = 0;
                        c.reply.clear();
                        continue;
                    }
                    bool done = false;
                    if (c.sent < request.size()) {
                        if (push(c.fd, request.substr(c.sent, 1)) == 1) ++c.sent;
                        else done = true;   // closed by the daemon
                    } else {
                        char buffer[4096];
                        ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                        if (n > 0) c.reply.append(buffer, static_cast<size_t>(n));
                        done = n == 0 || (n < 0 && errno != EAGAIN) ||
                               (c.reply.size() >= 4 && c.reply.size() >= 4 + pavo::wire::get_length(c.reply.data()));
                    }
                    if (done) {
                        close(c.fd);
                        c.fd = -1;
                    }
                }
                std::this_thread::sleep_for(tick);
            }
            for (Slow& c : clients)
                if (c.fd >= 0) close(c.fd);
        });
    }

    // Connections still open at the end, of those kept here.
    int still_connected() const {
        int n = 0;
        for (int fd : fds_) n += fd >= 0 && still_open(fd);
        return n;
    }
    size_t kept() const { return fds_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
    std::vector<int> fds_;
};

struct Outcome {
    std::vector<double> latencies;   // ms, of the answered requests
    long kept_failed = 0, own_failed = 0, asked = 0;
};

bool answered_ok(const char* result) { return result && std::strstr(result, "<rc>0</rc>") != nullptr; }

// The normal client: in turn on the library's kept connection and on a
// connection of its own.
Outcome normal_client(double seconds) {
    Outcome o;
    const Clock::time_point start = Clock::now();
    for (bool kept = true; Clock::now() - start < std::chrono::duration<double>(seconds); kept = !kept) {
        const Clock::time_point asked = Clock::now();
        char* result = nullptr;
        int length = 0;
        bool ok;
        if (kept) {
            ok = qerlquery_qerl_eval(kSelect.c_str(), &result, &length) == 0 && answered_ok(result);
        } else {
            int handle = qerlquery_qerl_send(kSelect.c_str());
            ok = handle >= 0 && qerlquery_qerl_receive(handle, &result, &length) == 0 && answered_ok(result);
        }
        std::free(result);
        ++o.asked;
        if (!ok) ++(kept ? o.kept_failed : o.own_failed);
        else o.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    }
    std::sort(o.latencies.begin(), o.latencies.end());
    return o;
}

// The daemon's resident memory and its peak, as lines to print.
std::string daemon_memory(const std::string& pid) {
    std::string out;
    FILE* status = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) out += "    daemon resident memory with them connected:" + std::string(line + 6);
        if (std::strncmp(line, "VmHWM:", 6) == 0) out += "    daemon peak resident memory:" + std::string(line + 6);
    }
    if (status) std::fclose(status);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pavo_hostile_bench alone|flood|churn|slow|nonreaders [seconds [daemon pid]]\n");
        return 2;
    }
    const std::string name = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    const std::string daemon_pid = argc > 3 ? argv[3] : "";
    // A request the daemon leaves unanswered this long counts as failed.
    setenv("QERLQUERY_TIMEOUT", "5", 0);

    Outcome o;
    std::string still, memory;
    {
        Hostile hostile;
        if (name == "flood") {
            hostile.idle(256);
            hostile.mixed(64);
        } else if (name == "churn") {
            hostile.churn(16, 20);
        } else if (name == "slow") {
            hostile.slow(300, 50ms);
        } else if (name == "nonreaders") {
            hostile.nonreaders(250);
        } else if (name != "alone") {
            std::fprintf(stderr, "pavo_hostile_bench: no case %s\n", name.c_str());
            return 2;
        }
        std::this_thread::sleep_for(200ms);   // the hostile clients under way
        o = normal_client(seconds);
        if (hostile.kept())
            still = " (" + std::to_string(hostile.still_connected()) + " of " + std::to_string(hostile.kept()) +
                    " kept hostile connections still open)";
        if (!daemon_pid.empty()) memory = daemon_memory(daemon_pid);
    }
    auto at = [&](double q) {
        return o.latencies.empty() ? 0.0
                                   : o.latencies[std::min(o.latencies.size() - 1, static_cast<size_t>(q * o.latencies.size()))];
    };
    const long failed = o.kept_failed + o.own_failed;
    std::printf("  %s%s: %ld requests, %ld failed (%.3f%%: %ld on the kept connection, %ld on their own), "
                "latency median %.3f ms, 99%% %.3f ms, max %.3f ms\n",
                name.c_str(), still.c_str(), o.asked, failed, o.asked ? 100.0 * failed / o.asked : 0.0, o.kept_failed,
                o.own_failed, at(0.5), at(0.99), o.latencies.empty() ? 0.0 : o.latencies.back());
    std::fputs(memory.c_str(), stdout);
    return 0;
}
