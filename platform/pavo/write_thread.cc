#include "platform/pavo/write_thread.h"

#include "platform/pavo/daemon.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace pavo {

namespace {
thread_local bool on_write_thread = false;
}  // namespace

bool WriteThread::on_this_thread() { return on_write_thread; }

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
    std::unique_lock<std::mutex> lock(mutex_);
    if (!job_) return true;
    if (outlasted_ == jobs_) return false;
    if (changed_.wait_for(lock, limit, [&] { return !job_; })) return true;
    outlasted_ = jobs_;
    return false;
}

void WriteThread::run() {
    on_write_thread = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (job_ && !done_); });
        if (!job_) return;
        Job job = std::move(*job_);
        lock.unlock();
        Done done;
        done.client = job.client;
        if (!job.actions_only) done.answer = evaluate_request_deferred(job.request);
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
