// A table's rows as loaded from the model, and when to load them again: a
// snapshot older than its maximum age (counted from its load) is reloaded
// when an iterator pass starts, so one pass always sees one snapshot. A
// failed load leaves the table empty; the next pass tries again, or, for a
// snapshot whose failures wait, the first pass after the maximum age (a
// class without instances then costs one request per age, not per walk).
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mibtable {

// Seconds of a clock that only moves forward.
time_t monotonic_seconds();

template <class Row>
class Snapshot {
public:
    using Loader = std::function<std::optional<std::vector<Row>>()>;
    using Clock = std::function<time_t()>;

    enum class Failure { retry, waits };

    Snapshot(time_t max_age, Loader load, Clock clock = monotonic_seconds, Failure failure = Failure::retry)
        : max_age_(max_age), load_(std::move(load)), clock_(std::move(clock)), failure_(failure) {}

    // The rows for a pass that starts now.
    const std::vector<Row>* rows() {
        time_t now = clock_();
        if (!loaded_ || now - loaded_at_ > max_age_) {
            std::optional<std::vector<Row>> fresh = load_();
            loads_++;
            if (fresh) {
                rows_ = std::move(*fresh);
                loaded_ = true;
                loaded_at_ = now;
            } else {
                rows_.clear();
                loaded_ = failure_ == Failure::waits;
                loaded_at_ = now;
            }
        }
        return &rows_;
    }

    // Forget the rows: the next pass loads.
    void drop() {
        rows_.clear();
        loaded_ = false;
    }

    size_t size() const { return rows_.size(); }
    unsigned loads() const { return loads_; }

private:
    time_t max_age_;
    Loader load_;
    Clock clock_;
    Failure failure_;
    std::vector<Row> rows_;
    bool loaded_ = false;
    time_t loaded_at_ = 0;
    unsigned loads_ = 0;
};

}  // namespace mibtable
