// A scripted stand-in of the cluster daemon for tests: it listens on a
// local stream socket and answers each connection with the next step of
// its script. It records the invocation message of every connection it
// read (without the terminating NUL).
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ClusterStep {
    enum class Kind {
        reply,                  // the text and a NUL, in chunks of `chunk` bytes
        close_before_nul,       // the text without its NUL, then close
        silent,                 // read the message and answer nothing
        close_before_reading,   // close the connection at once
    };
    Kind kind = Kind::reply;
    std::string text;
    size_t chunk = 0;   // 0: all at once
};

class ClusterServer {
public:
    explicit ClusterServer(std::string socket_path);
    ~ClusterServer();
    ClusterServer(const ClusterServer&) = delete;
    ClusterServer& operator=(const ClusterServer&) = delete;

    void script(std::vector<ClusterStep> steps);
    std::vector<std::string> messages() const;
    // Connections accepted so far.
    int connections() const { return connections_; }

private:
    void run();
    void serve(int fd, const ClusterStep& step);

    std::string path_;
    int listen_fd_ = -1;
    int stop_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::deque<ClusterStep> steps_;
    std::vector<std::string> messages_;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace testsupport
