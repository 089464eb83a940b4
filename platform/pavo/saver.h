// Saves of the running configuration, written by a thread of their own:
// while one waits for the disk the daemon goes on answering other clients,
// and the client that asked for the save is answered once it is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <ctime>
#include <vector>

namespace pavo {

class Saver {
public:
    struct Done {
        std::uint64_t id = 0;
        bool ok = true;
        std::string error;   // why it failed
    };

    Saver() = default;
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;
    // Every save queued is carried out before the daemon ends.
    ~Saver();

    // Queues the document for the file host_path; saves are written in the
    // order queued. A save queued behind one of the same file that has not
    // begun replaces its text: the file goes straight to the newer one, and
    // both end with that write. Returns the save's number (never 0). A save
    // to be waited for is never given to take_done.
    std::uint64_t queue(std::string host_path, std::string text, bool waited = false);
    // Readable while finished saves wait to be taken; -1 before the first save.
    int event_fd() const { return event_fd_; }
    // The saves finished since the last call (and not waited for).
    std::vector<Done> take_done();
    // Blocks until save `id` is finished.
    Done wait(std::uint64_t id);
    // Finishes every queued save and stops the thread.
    void stop();
    // Whether the file already holds text, as the last save left it: no
    // save is under way, that save wrote (or found) this text there, and
    // the file is still the one it left, unchanged.
    bool holds(const std::string& host_path, const std::string& text);

private:
    struct Job {
        std::vector<std::uint64_t> ids;   // the saves this write ends
        std::string path;
        std::string text;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::map<std::uint64_t, Done> done_;
    std::set<std::uint64_t> waited_;   // saves that wait() takes
    std::uint64_t next_id_ = 1;
    bool stopping_ = false;
    bool writing_ = false;   // a job taken from the queue is being written
    // What the last save left: the file's text and identity.
    struct Saved {
        std::string path;
        std::string text;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
    };
    Saved saved_;
    int event_fd_ = -1;
    std::thread thread_;
};

}  // namespace pavo
