// A tap on the wire between the query library and the device-model daemon:
// it listens where a client looks for the daemon's socket, forwards every
// request to the daemon's real socket and its reply back, and keeps the
// requests in the order they came. Lets an end-to-end test see exactly
// which QERL documents a webadmin request sent.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

class QerlTap {
public:
    // listen_socket: the socket path clients use; upstream_socket: the daemon's.
    QerlTap(std::string listen_socket, std::string upstream_socket);
    ~QerlTap();
    QerlTap(const QerlTap&) = delete;
    QerlTap& operator=(const QerlTap&) = delete;

    std::vector<std::string> requests() const;
    void clear();

private:
    void accept_loop();
    void serve(int client);

    std::string listen_;
    std::string upstream_;
    int listen_fd_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::set<int> clients_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace kxtest
