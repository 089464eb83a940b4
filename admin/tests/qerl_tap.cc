/*
 * Relays framed requests and replies between clients and an upstream socket and records each
 * request on the way. The constructor starts one acceptor thread, which gives every client a
 * thread running serve() with its own upstream connection. The mutex guards the recorded requests
 * and the set of open clients, both shared between threads. Destruction stops the acceptor first,
 * then the clients, so that no thread is added while the others are joined.
 */
#include "admin/tests/qerl_tap.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/pavo/wire/wire.h"

namespace kxtest {

namespace {

sockaddr_un address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, so a path exactly as long as sun_path is
    // already too long.
    if (path.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

// Computed anew for each frame, so the 30 seconds limit a single transfer and not the whole
// connection.
std::chrono::steady_clock::time_point deadline() { return std::chrono::steady_clock::now() + std::chrono::seconds(30); }

}  // namespace

QerlTap::QerlTap(std::string listen_socket, std::string upstream_socket)
    : listen_(std::move(listen_socket)), upstream_(std::move(upstream_socket)) {
    if (pipe(stop_) != 0) throw std::runtime_error("pipe failed");
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = address(listen_);
    // A socket file left over from an earlier run would make bind fail.
    unlink(listen_.c_str());
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd_, 16) != 0) {
        throw std::runtime_error("cannot listen on " + listen_);
    }
    acceptor_ = std::thread([this] { accept_loop(); });
}

QerlTap::~QerlTap() {
    // The flag alone would not end a poll that waits without a timeout; the byte in the pipe wakes
    // it.
    stopping_ = true;
    (void)!write(stop_[1], "x", 1);
    acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only shut down, not closed: this ends a blocked read, while serve() still owns the
        // descriptor and closes it.
        for (int fd : clients_) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : threads_) t.join();
    close(listen_fd_);
    close(stop_[0]);
    close(stop_[1]);
    unlink(listen_.c_str());
}

std::vector<std::string> QerlTap::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void QerlTap::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

void QerlTap::accept_loop() {
    while (!stopping_) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents) break;
        int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Held until the thread is stored, so serve() cannot remove the client before it is
        // registered.
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.insert(client);
        threads_.emplace_back([this, client] { serve(client); });
    }
}

// One client connection, with a daemon connection of its own: request,
// reply, in turn, until the client closes.
void QerlTap::serve(int client) {
    int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = address(upstream_);
    if (upstream >= 0 && connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string request;
        std::string reply;
        using pavo::wire::IoResult;
        while (pavo::wire::receive_frame(client, &request, pavo::wire::kMaxRequest, deadline()) == IoResult::ok) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before forwarding, so a client that has its reply finds its request in
                // the list.
                requests_.push_back(request);
            }
            if (pavo::wire::send_frame(upstream, request, deadline()) != IoResult::ok ||
                pavo::wire::receive_frame(upstream, &reply, pavo::wire::kMaxReply, deadline()) != IoResult::ok ||
                pavo::wire::send_frame(client, reply, deadline()) != IoResult::ok) {
                break;
            }
        }
    }
    if (upstream >= 0) close(upstream);
    // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
    // number already reused.
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.erase(client);
    close(client);
}

}  // namespace kxtest
