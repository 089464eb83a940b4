// Requests that write, evaluated by a thread of their own, one at a time:
// a commit may wait many seconds on hostapd, and meanwhile the event loop
// answers reads from the running configuration (without refreshing it,
// unless the write ends within a few milliseconds). Requests that write wait
// their turn behind the commit under way.
//
// What the two threads share: plug-in code (validators, commit and refresh
// functions) runs on one thread at a time, the write thread's while it is
// busy, the loop's otherwise; the running configuration is read by both and
// changed by the write thread only under the model lock held exclusively
// (a provider's change of an instance it shares with the running
// configuration, the new running configuration put in place), which the
// loop holds shared while it evaluates a read.
#pragma once

#include "platform/pavo/qerl.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pavo {

class WriteThread {
public:
    struct Done {
        std::uint64_t client = 0;   // 0: the pending actions alone
        Answer answer;
    };

    WriteThread() = default;
    WriteThread(const WriteThread&) = delete;
    WriteThread& operator=(const WriteThread&) = delete;
    ~WriteThread();

    // Readable when a job is done.
    int event_fd();
    // Whether a job was handed over and its result not taken yet.
    bool busy() const { return busy_; }
    // Evaluates the request for the client, then the actions it left
    // pending. Only while not busy.
    void evaluate(std::uint64_t client, std::string request);
    // Runs the pending actions alone. Only while not busy.
    void run_actions();
    // The finished job, if any; busy() is false after it.
    std::optional<Done> take_done();
    // Waits for the job under way to finish (for the daemon's stop).
    void finish();
    // Whether the event loop may run plug-in code (a refresh) for its next
    // read; called before it takes the model lock. True when no job is
    // under way, or the one under way ended within `limit` of its
    // providers' start (within a second when it never reached them). Once a
    // job has outlasted a wait, later calls answer at once until it ends.
    bool settle(std::chrono::milliseconds limit);

private:
    struct Job {
        std::uint64_t client = 0;
        std::string request;
        bool actions_only = false;
    };
    void start(Job job);
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> job_;
    std::optional<Done> done_;
    bool stopping_ = false;
    bool busy_ = false;   // the loop's own view: handed over, not yet taken
    std::uint64_t jobs_ = 0;          // jobs handed over
    std::uint64_t outlasted_ = 0;     // the job that outlasted a wait
    int event_fd_ = -1;
    std::thread thread_;
};

}  // namespace pavo
