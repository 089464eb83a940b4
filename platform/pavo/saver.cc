/*
 * Writes queued texts to their files on one background thread, which the first save starts.
 * queue() appends jobs, run() takes them from the front and stores a result under each id, and
 * results leave through wait() or through take_done(), which an eventfd prompts. One mutex guards
 * the queue, the results and the record of the last write that holds() checks against the file.
 */
#include "platform/pavo/saver.h"

#include "platform/pavo/store.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace pavo {

Saver::~Saver() {
    stop();
    if (event_fd_ >= 0) close(event_fd_);
}

std::uint64_t Saver::queue(std::string host_path, std::string text, bool waited) {
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Also true once stop() has joined the thread, so a later save starts a new one.
        if (!thread_.joinable()) {
            if (event_fd_ < 0) event_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            stopping_ = false;
            thread_ = std::thread(&Saver::run, this);
        }
        id = next_id_++;
        if (waited) waited_.insert(id);
        // Only the last job can absorb a save, which keeps the order: after A and B, another A is
        // a third job. Saves 1 and 2 in a row for A become one job with ids {1, 2} and the text of
        // 2.
        if (!jobs_.empty() && jobs_.back().path == host_path) {
            jobs_.back().ids.push_back(id);
            jobs_.back().text = std::move(text);
        } else {
            jobs_.push_back({{id}, std::move(host_path), std::move(text)});
        }
    }
    changed_.notify_all();
    return id;
}

std::vector<Saver::Done> Saver::take_done() {
    std::uint64_t count = 0;
    // The counter is reset before done_ is read: run() stores results first and signals
    // afterwards, so a save ending in between leaves the descriptor readable again.
    if (event_fd_ >= 0) (void)!read(event_fd_, &count, sizeof count);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Done> done;
    for (auto it = done_.begin(); it != done_.end();) {
        if (waited_.count(it->first)) {
            ++it;
            continue;
        }
        done.push_back(std::move(it->second));
        it = done_.erase(it);
    }
    return done;
}

Saver::Done Saver::wait(std::uint64_t id) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The id must have been queued with waited set, or take_done() may remove the result first and
    // this never returns.
    changed_.wait(lock, [&] { return done_.count(id) != 0; });
    Done d = std::move(done_[id]);
    done_.erase(id);
    waited_.erase(id);
    return d;
}

void Saver::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

bool Saver::holds(const std::string& host_path, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writing_ || !jobs_.empty() || saved_.size < 0 || saved_.path != host_path || saved_.text != text) return false;
    struct stat st {};
    return stat(host_path.c_str(), &st) == 0 && st.st_dev == saved_.device && st.st_ino == saved_.inode &&
           st.st_size == saved_.size && st.st_mtim.tv_sec == saved_.modified.tv_sec &&
           st.st_mtim.tv_nsec == saved_.modified.tv_nsec;
}

void Saver::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;   // stopping, and nothing left to write
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        writing_ = true;
        lock.unlock();
        Done d;
        d.ok = write_config_file(job.text, job.path, &d.error);
        Saved saved;
        struct stat st {};
        if (d.ok && stat(job.path.c_str(), &st) == 0) {
            saved = {std::move(job.path), std::move(job.text), st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        }
        lock.lock();
        // Replaced after a failed write too: the default size of -1 then makes holds() return
        // false.
        saved_ = std::move(saved);
        writing_ = false;
        for (std::uint64_t id : job.ids) {
            d.id = id;
            done_[id] = d;
        }
        lock.unlock();
        changed_.notify_all();
        if (event_fd_ >= 0) {
            std::uint64_t one = 1;
            (void)!write(event_fd_, &one, sizeof one);
        }
        lock.lock();
    }
}

}  // namespace pavo
