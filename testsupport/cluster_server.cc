/*
 * A background thread accepts local connections one at a time and plays one scripted step on each,
 * while the test sets the script and reads the recorded messages under a shared mutex. The
 * constructor has the socket listening before the thread starts, so clients can connect once it
 * returns. A byte in the stop pipe ends the thread.
 */
#include "testsupport/cluster_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

ClusterServer::ClusterServer(std::string socket_path) : path_(std::move(socket_path)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too, since the copy below takes size() + 1 bytes.
    if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("cluster socket path too long: " + path_);
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    // bind fails if a file already exists at the path.
    unlink(path_.c_str());
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd_, 8) != 0 || pipe(stop_) != 0) {
        throw std::runtime_error("cannot listen on " + path_ + ": " + std::strerror(errno));
    }
    thread_ = std::thread([this] { run(); });
}

ClusterServer::~ClusterServer() {
    if (write(stop_[1], "x", 1) < 0) {
        // the thread is gone already
    }
    if (thread_.joinable()) thread_.join();
    // Closed only after the join, because the thread polls these descriptors until it ends.
    for (int fd : {listen_fd_, stop_[0], stop_[1]}) {
        if (fd >= 0) close(fd);
    }
    unlink(path_.c_str());
}

void ClusterServer::script(std::vector<ClusterStep> steps) {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.assign(steps.begin(), steps.end());
}

std::vector<std::string> ClusterServer::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void ClusterServer::run() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // With the script used up, this default step answers with a lone NUL.
        ClusterStep step;
        {
            // The lock ends before serve, which takes the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!steps_.empty()) {
                step = steps_.front();
                steps_.pop_front();
            }
        }
        serve(fd, step);
        close(fd);
    }
}

void ClusterServer::serve(int fd, const ClusterStep& step) {
    using Kind = ClusterStep::Kind;
    // Such a connection is counted but leaves no message.
    if (step.kind == Kind::close_before_reading) return;
    std::string message;
    char c = 0;
    while (recv(fd, &c, 1, 0) == 1 && c != '\0') message += c;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(message);
    }
    if (step.kind == Kind::silent) {
        // Until the client gives up (closes) or the server stops.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        poll(fds, 2, -1);
        return;
    }
    std::string out = step.text;
    if (step.kind == Kind::reply) out += '\0';
    // With chunk 3, "abcdef" and its NUL go out as 3, 3 and 1 bytes.
    size_t chunk = step.chunk ? step.chunk : out.size();
    for (size_t at = 0; at < out.size(); at += chunk) {
        // MSG_NOSIGNAL turns a client's early close into an error instead of a SIGPIPE that would
        // end the test.
        if (send(fd, out.data() + at, std::min(chunk, out.size() - at), MSG_NOSIGNAL) < 0) return;
        if (step.chunk) usleep(2000);   // separate reads on the client's side
    }
}

}  // namespace testsupport
