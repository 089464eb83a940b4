// Requests per second of a normal client of the device-model daemon while
// other clients misbehave, for bench/pavo_hostile.sh:
//   pavo_hostile_bench <idle clients> <hostile clients> [seconds [daemon pid]]
// Idle clients connect and send nothing; hostile ones, in turn, pipeline
// requests and never read the replies, stall in the middle of a 4 MiB
// request, or send a request one byte a second. The normal client asks the
// daemon for one property through the query library as fast as it can.
// DEVICE_ROOT names the daemon's root; with the daemon's pid, its resident
// memory while all clients are still connected is printed too.
#include "device/device.h"
#include "platform/pavo/wire/wire.h"
#include "qerlquery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connect_daemon() {
    std::string path = device::path(pavo::wire::kSocketDevicePath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // A blocking connect waits while the daemon's backlog is full.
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

struct Hostile {
    enum Kind { unread, stalled, trickle } kind;
    int fd;
    std::string trickle_left;
};

// Whether the daemon still holds the connection (it has not shut it down).
bool still_open(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return true;
    return !(p.revents & (POLLHUP | POLLERR | POLLRDHUP));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pavo_hostile_bench <idle clients> <hostile clients> [seconds [daemon pid]]\n");
        return 2;
    }
    const int idle_count = std::atoi(argv[1]);
    const int hostile_count = std::atoi(argv[2]);
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
    const std::string daemon_pid = argc > 4 ? argv[4] : "";

    std::vector<int> idle;
    for (int i = 0; i < idle_count; ++i) idle.push_back(connect_daemon());

    const std::string select = "<?xml version=\"1.0\"?><qerl><select><host><id/></host></select></qerl>";
    std::string pipelined;
    while (pipelined.size() < (1u << 20)) pipelined += frame("<?xml version=\"1.0\"?><get_conf/>");
    std::string half(4, '\0');
    pavo::wire::put_length(half.data(), pavo::wire::kMaxRequest);
    half += std::string(1u << 20, 'x');

    std::vector<Hostile> hostile;
    for (int i = 0; i < hostile_count; ++i) {
        Hostile h{static_cast<Hostile::Kind>(i % 3), connect_daemon(), frame(select)};
        if (h.kind == Hostile::unread) push(h.fd, pipelined);
        if (h.kind == Hostile::stalled) push(h.fd, half);
        hostile.push_back(h);
    }

    // The normal client, with the hostile ones going on.
    std::vector<double> latencies;
    const Clock::time_point start = Clock::now();
    Clock::time_point next_trickle = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (Clock::now() >= next_trickle) {
            for (Hostile& h : hostile) {
                if (h.kind == Hostile::trickle && !h.trickle_left.empty() && push(h.fd, h.trickle_left.substr(0, 1)) == 1)
                    h.trickle_left.erase(0, 1);
            }
            next_trickle += std::chrono::seconds(1);
        }
        const Clock::time_point asked = Clock::now();
        char* result = nullptr;
        int length = 0;
        if (qerlquery_qerl_eval(select.c_str(), &result, &length) != 0) {
            std::fprintf(stderr, "pavo_hostile_bench: the daemon did not answer\n");
            return 1;
        }
        std::free(result);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    int open_idle = 0, open_hostile = 0;
    for (int fd : idle) open_idle += fd >= 0 && still_open(fd);
    for (const Hostile& h : hostile) open_hostile += h.fd >= 0 && still_open(h.fd);
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))]; };
    std::printf("%d idle, %d hostile clients (%d and %d still connected at the end): "
                "%.0f requests/s, latency median %.3f ms, 99%% %.3f ms, max %.3f ms\n",
                idle_count, hostile_count, open_idle, open_hostile, latencies.size() / elapsed, at(0.5), at(0.99),
                latencies.back());
    if (!daemon_pid.empty()) {
        FILE* status = std::fopen(("/proc/" + daemon_pid + "/status").c_str(), "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0) std::printf("daemon resident memory with them connected:%s", line + 6);
        if (status) std::fclose(status);
    }
    for (int fd : idle)
        if (fd >= 0) close(fd);
    for (const Hostile& h : hostile)
        if (h.fd >= 0) close(h.fd);
    return 0;
}
