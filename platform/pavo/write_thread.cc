#include "platform/pavo/write_thread.h"

#include "platform/pavo/daemon.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace pavo {

namespace {
// The longest a read waits for a write that has not reached its providers.
constexpr std::chrono::seconds kLongestWait{1};
}  // namespace


WriteThread::~WriteThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (event_fd_ >= 0) close(event_fd_);
}

int WriteThread::event_fd() {
    if (event_fd_ < 0) event_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return event_fd_;
}

void WriteThread::evaluate(std::uint64_t client, std::string request) {
    start({client, std::move(request), false});
}

void WriteThread::run_actions() { start({0, {}, true}); }

void WriteThread::start(Job job) {
    event_fd();
    busy_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++jobs_;
        if (!thread_.joinable()) thread_ = std::thread(&WriteThread::run, this);
        job_ = std::move(job);
    }
    changed_.notify_all();
}

std::optional<WriteThread::Done> WriteThread::take_done() {
    std::uint64_t count = 0;
    if (event_fd_ >= 0) (void)!read(event_fd_, &count, sizeof count);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_) return std::nullopt;
    std::optional<Done> done = std::move(done_);
    done_.reset();
    busy_ = false;
    return done;
}

void WriteThread::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !job_; });
}

bool WriteThread::settle(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!job_) return true;
    if (outlasted_ == jobs_) return false;
    // A job that commits nothing to the providers (a save) is waited for;
    // one whose providers are at work gets `limit`.
    const Clock::time_point start = Clock::now();
    Clock::time_point limit_ends = Clock::time_point::max();
    while (job_) {
        const Clock::time_point now = Clock::now();
        if (daemon().providers_at_work && limit_ends == Clock::time_point::max()) limit_ends = now + limit;
        if (now >= limit_ends || now - start >= kLongestWait) {
            outlasted_ = jobs_;
            return false;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

void WriteThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (job_ && !done_); });
        if (!job_) return;
        Job job = std::move(*job_);
        lock.unlock();
        Done done;
        done.client = job.client;
        // Refresh functions are plug-in code the event loop may run once
        // this job is done; here they would run beside its reads.
        if (!job.actions_only) done.answer = evaluate_request_deferred(job.request, false, false);
        run_pending_actions();
        lock.lock();
        done_ = std::move(done);
        job_.reset();
        changed_.notify_all();
        std::uint64_t one = 1;
        (void)!write(event_fd_, &one, sizeof one);
    }
}

}  // namespace pavo
