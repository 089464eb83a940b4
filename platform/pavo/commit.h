// Commits: the difference between two configurations, the providers that
// act on it in registration order, and the committers and actions they use.
#pragma once

#include "platform/pavo/model.h"

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct pavo_provider {
    std::string name;
    pavo_commit_fn commit = nullptr;
    void* commit_data = nullptr;
    pavo_refresh_fn refresh = nullptr;
    void* refresh_data = nullptr;
};

struct pavo_committer {
    enum class Kind { change, create, remove, group, property };
    struct Entry {
        Kind kind;
        std::string class_name;
        std::string property;
        pavo_instance_change_fn change = nullptr;
        pavo_instance_fn instance = nullptr;
        pavo_group_change_fn group = nullptr;
        pavo_property_change_fn property_fn = nullptr;
    };
    std::vector<Entry> entries;
};

struct pavo_actions {
    struct Action {
        std::string subject;
        std::string action;
        std::string data;
        bool has_data = false;
    };
    std::vector<Action> list;
};

namespace pavo {

// One write of a property by a statement, in statement order.
struct Write {
    std::uint64_t id;          // the instance written
    std::string property;      // its canonical name
    std::string value;
};

}  // namespace pavo

struct pavo_changes {
    const pavo_instances* before = nullptr;
    pavo_instances* after = nullptr;
    std::unordered_set<std::uint64_t> created;
    std::unordered_set<std::uint64_t> updated;   // a value changed
    std::unordered_set<std::uint64_t> marked;    // pavo_changes_instance_updated
    std::vector<pavo_instance*> deleted;          // instances of `before`, in order
    std::unordered_map<std::uint64_t, std::set<std::string>> changed_properties;
    std::vector<pavo::Write> writes;

    bool changed(std::uint64_t id) const {
        return created.count(id) || updated.count(id) || marked.count(id);
    }
};

struct pavo_commit_info {
    pavo_instances* after = nullptr;
    const pavo_instances* before = nullptr;
    pavo_changes changes;
    pavo_actions actions;
    std::vector<std::string> failures;   // pavo_commit_info_add_failure
};

namespace pavo {

// Fills in what differs between before and after (instances matched by id).
void diff(const Config& before, Config& after, pavo_changes* changes);

// Runs one committer over a commit.
void run_committer(pavo_committer* committer, pavo_commit_info* info);

// Requests of pavo_query_action, with the guard against restart loops.
class ActionQueue {
public:
    // False when the request was dropped by the guard.
    bool push(pavo_actions::Action action, double now_seconds);
    bool empty() const { return queue_.empty(); }
    pavo_actions::Action pop();

    // More than this many requests of one subject/action within the window
    // are dropped until the window has passed.
    static constexpr int kLimit = 5;
    static constexpr double kWindowSeconds = 60.0;

private:
    std::deque<pavo_actions::Action> queue_;
    std::unordered_map<std::string, std::deque<double>> recent_;
};

}  // namespace pavo
