// A table's rows as loaded from the model, and when to load them again: a
// snapshot older than its maximum age (counted from its load) is reloaded
// when an iterator pass starts, so one pass always sees one snapshot. A
// failed load leaves the table empty; the next pass tries again, or, for a
// snapshot whose failures wait, the first pass after the maximum age (a
// class without instances then costs one request per age, not per walk).
// A walk keeps the snapshot it entered the table with: while a walk goes on
// (a GETNEXT from one of the table's instances, no longer than the age
// after the walk's last pass), the snapshot is neither replaced nor
// dropped, and GET passes use it too, so no walk hands out old values
// beside new ones or misses rows. A GETNEXT from outside the table starts a
// walk and loads when due. Of rows that share an index, the first is kept.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace mibtable {

// Seconds of a clock that only moves forward.
time_t monotonic_seconds();

// What an iterator pass serves: a GETNEXT from an instance of the table
// (a walk going on), a GETNEXT from outside it (a walk entering), anything
// else (GET, SET).
enum class PassKind { other, walk_start, walk_on };

// The rows one pass serves, and a number that changes whenever they are
// replaced (what a table orders by index is kept while it stays).
template <class Row>
struct RowSet {
    const std::vector<Row>* rows = nullptr;
    unsigned long generation = 0;
};

template <class Row>
class Snapshot {
public:
    using Loader = std::function<std::optional<std::vector<Row>>()>;
    using Clock = std::function<time_t()>;

    enum class Failure { retry, waits };

    Snapshot(time_t max_age, Loader load, Clock clock = monotonic_seconds, Failure failure = Failure::retry)
        : max_age_(max_age), load_(std::move(load)), clock_(std::move(clock)), failure_(failure) {}

    // The rows for a pass that starts now.
    const std::vector<Row>* rows(PassKind kind = PassKind::other) {
        time_t now = clock_();
        const bool walking = loaded_ && walked_ && now - last_walk_pass_ <= max_age_;
        if (kind != PassKind::other) {
            walked_ = true;
            last_walk_pass_ = now;
        }
        if (walking && kind != PassKind::walk_start) return &rows_;
        if (!loaded_ || due_ || now - loaded_at_ > max_age_) {
            due_ = false;
            std::optional<std::vector<Row>> fresh = load_();
            loads_++;
            generation_++;
            if (fresh) {
                rows_ = first_of_each_index(std::move(*fresh));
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

    // The same, with the rows' generation.
    RowSet<Row> pass(PassKind kind = PassKind::other) {
        const std::vector<Row>* served = rows(kind);
        return RowSet<Row>{served, generation_};
    }

    // The rows are due: the next pass that a walk does not hold loads.
    void drop() { due_ = true; }
    // A SET through this agent changed the model: the next pass loads,
    // a walk going on included, so a read after the write shows it.
    void written() {
        due_ = true;
        walked_ = false;
    }

    size_t size() const { return rows_.size(); }
    unsigned loads() const { return loads_; }

private:
    // A model list may name one thing twice (an AP heard on both radios):
    // its first row serves the index, so GET and GETNEXT answer alike.
    static std::vector<Row> first_of_each_index(std::vector<Row> rows) {
        if constexpr (requires(const Row& r) { r.index; }) {
            std::vector<Row> out;
            out.reserve(rows.size());
            std::set<decltype(Row::index)> seen;
            for (Row& row : rows) {
                if (seen.insert(row.index).second) out.push_back(std::move(row));
            }
            return out;
        } else {
            return rows;
        }
    }

    time_t max_age_;
    Loader load_;
    Clock clock_;
    Failure failure_;
    std::vector<Row> rows_;
    bool loaded_ = false;
    bool due_ = false;
    bool walked_ = false;
    time_t loaded_at_ = 0;
    time_t last_walk_pass_ = 0;
    unsigned loads_ = 0;
    unsigned long generation_ = 0;
};

}  // namespace mibtable
