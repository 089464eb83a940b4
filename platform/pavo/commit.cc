/*
 * Compares two configurations and hands the differences to registered callbacks. diff matches
 * instances by id and fills a pavo_changes with created, updated and deleted instances.
 * run_committer then walks a committer's entries in order and calls the function of each entry for
 * the instances, groups or writes that concern its class. The callbacks share one
 * pavo_commit_info, so a mark or instance added by an earlier one can affect what later entries
 * see. ActionQueue is separate: it holds requested actions and drops those that repeat too often.
 */
#include "platform/pavo/commit.h"

#include "platform/pavo/daemon.h"

#include <algorithm>

namespace pavo {

namespace {

using Instances = std::vector<std::shared_ptr<Instance>>;

// Properties without a value are left out, so changed_properties of a new instance names just what
// was set on it.
void note_created(const Instance* now, pavo_changes* changes) {
    changes->created.insert(now->id);
    auto& props = changes->changed_properties[now->id];
    for (size_t p = 0; p < now->values.size() && p < now->cls->props.size(); ++p) {
        if (now->values[p]) props.insert(now->cls->props[p]->name);
    }
}

void note_updated(const Instance* old, const Instance* now, pavo_changes* changes) {
    // The longer value list sets the bound, so a property set on one side only is still compared.
    // Going from unset to an empty string counts as a change, because a null pointer and a pointer
    // to "" differ.
    size_t n = std::max(now->values.size(), old->values.size());
    for (size_t p = 0; p < n && p < now->cls->props.size(); ++p) {
        const std::string* a = old->value(static_cast<int>(p));
        const std::string* b = now->value(static_cast<int>(p));
        if ((a == nullptr) != (b == nullptr) || (a && *a != *b)) {
            changes->updated.insert(now->id);
            changes->changed_properties[now->id].insert(now->cls->props[p]->name);
        }
    }
}

// The instances of one class: shared ones are unchanged, so a class whose
// list is the same pointer for pointer costs one comparison each.
void diff_class(const Instances& old_list, const Instances& new_list, pavo_changes* changes) {
    if (old_list.size() == new_list.size() &&
        std::equal(old_list.begin(), old_list.end(), new_list.begin()))
        return;
    // Matched ids are erased as the new list is walked, so what remains in the map is what was
    // deleted. With old ids 1, 2, 3 and new ids 2, 3, 4, instance 4 is created and 1 stays behind
    // as deleted. The second loop goes over old_list rather than the map to keep the deletions in
    // configuration order.
    std::unordered_map<std::uint64_t, const Instance*> old_by_id;
    for (const auto& i : old_list) old_by_id[i->id] = i.get();
    for (const auto& now : new_list) {
        auto it = old_by_id.find(now->id);
        if (it == old_by_id.end()) {
            note_created(now.get(), changes);
            continue;
        }
        if (it->second != now.get()) note_updated(it->second, now.get(), changes);
        old_by_id.erase(it);
    }
    for (const auto& old : old_list) {
        if (old_by_id.count(old->id)) changes->deleted.push_back(old.get());
    }
}

}  // namespace

void diff(const Config& before, Config& after, pavo_changes* changes) {
    changes->before = &before;
    changes->after = &after;
    // Stands in for the missing side when a class occurs in one configuration only: all its
    // instances then come out as created or as deleted.
    static const Instances none;
    for (const auto& [cls, list] : after.by_class()) {
        auto old = before.by_class().find(cls);
        diff_class(old == before.by_class().end() ? none : old->second, list, changes);
    }
    for (const auto& [cls, list] : before.by_class()) {
        if (!after.by_class().count(cls)) diff_class(list, none, changes);
    }
}

namespace {

const Class* class_of(const std::string& name) { return daemon().registry.get(name); }

void run_change(const pavo_committer::Entry& e, const Class* cls, bool has_create_fn,
                pavo_commit_info* info) {
    const auto* instances = info->after->exact(cls);
    if (!instances) return;
    // Copy: a change function may add instances to the configuration.
    std::vector<Instance*> snapshot;
    for (const auto& i : *instances) snapshot.push_back(i.get());
    for (Instance* now : snapshot) {
        bool created = info->changes.created.count(now->id) > 0;
        // A new instance belongs to the create function when the committer has one for the class.
        // If it has been marked as updated as well, the change function gets it too, with a null
        // old instance.
        if (created && has_create_fn && !info->changes.marked.count(now->id)) continue;
        if (!info->changes.changed(now->id)) continue;
        Instance* old = created ? nullptr : info->before->by_id(now->id);
        e.change(now, old, info);
    }
}

void run_create(const pavo_committer::Entry& e, const Class* cls, pavo_commit_info* info) {
    const auto* instances = info->after->exact(cls);
    if (!instances) return;
    // Collected before the first call for the same reason as the snapshot in run_change: the
    // callback may add instances to the list being walked.
    std::vector<Instance*> created;
    for (const auto& i : *instances) {
        if (info->changes.created.count(i->id)) created.push_back(i.get());
    }
    for (Instance* i : created) e.instance(i, info);
}

void run_delete(const pavo_committer::Entry& e, const Class* cls, pavo_commit_info* info) {
    for (Instance* old : info->changes.deleted) {
        if (old->cls != cls) continue;
        // A deleted instance shows status 0 to the plug-in.
        bool live = old->live;
        old->live = false;
        e.instance(old, info);
        // Put back because the instance still belongs to the before-configuration, which other
        // providers of this commit go on reading.
        old->live = live;
    }
}

// Calls the function once per instance name, however many instances of that name changed. If two
// instances named "a" changed and one named "b" was deleted, it runs for "a" and then "b".
// Instances without a name are skipped.
void run_group(const pavo_committer::Entry& e, const Class* cls, pavo_commit_info* info) {
    std::vector<std::string> groups;
    auto note = [&groups](const Instance* i) {
        if (i->name && std::find(groups.begin(), groups.end(), *i->name) == groups.end())
            groups.push_back(*i->name);
    };
    if (const auto* instances = info->after->exact(cls)) {
        for (const auto& i : *instances) {
            if (info->changes.changed(i->id)) note(i.get());
        }
    }
    for (const Instance* old : info->changes.deleted) {
        if (old->cls == cls) note(old);
    }
    for (const std::string& g : groups) e.group(info->after, cls->name.c_str(), g.c_str(), info);
}

// Goes by the writes, not by the differences, so a write that leaves the value as it was still
// reaches the function. Writing "1" and then "2" to one property gives two calls, with "1" and "2"
// in that order. A write to an instance that is no longer in the after-configuration is passed
// over.
void run_property(const pavo_committer::Entry& e, const Class* cls, pavo_commit_info* info) {
    // Looked up anew for each write: a property change function may add
    // instances to the configuration.
    const std::vector<Write>& writes = info->changes.writes;
    for (size_t w = 0; w < writes.size(); ++w) {
        if (writes[w].property != e.property) continue;
        Instance* now = info->after->by_id(writes[w].id);
        if (!now || now->cls != cls) continue;
        e.property_fn(now, writes[w].property.c_str(), writes[w].value.c_str());
    }
}

}  // namespace

void run_committer(pavo_committer* committer, pavo_commit_info* info) {
    for (const pavo_committer::Entry& e : committer->entries) {
        const Class* cls = class_of(e.class_name);
        if (!cls) continue;
        switch (e.kind) {
        case pavo_committer::Kind::change: {
            // The whole committer is searched, so it makes no difference whether the create entry
            // was registered before or after the change entry.
            bool has_create = std::any_of(
                committer->entries.begin(), committer->entries.end(), [&e](const auto& other) {
                    return other.kind == pavo_committer::Kind::create && other.class_name == e.class_name;
                });
            run_change(e, cls, has_create, info);
            break;
        }
        case pavo_committer::Kind::create: run_create(e, cls, info); break;
        case pavo_committer::Kind::remove: run_delete(e, cls, info); break;
        case pavo_committer::Kind::group: run_group(e, cls, info); break;
        case pavo_committer::Kind::property: run_property(e, cls, info); break;
        }
    }
}

bool ActionQueue::push(pavo_actions::Action action, double now) {
    // The newline keeps pairs apart that would otherwise join to the same text, such as "ab" with
    // "c" and "a" with "bc".
    std::string key = action.subject + '\n' + action.action;
    auto& times = recent_[key];
    while (!times.empty() && now - times.front() > kWindowSeconds) times.pop_front();
    // A dropped request is not recorded, so it does not lengthen the wait. After requests at 0,
    // 10, 20, 30 and 40 seconds, one at 50 is dropped; one at 61 is taken, since the entry from 0
    // has then left the window. The times must not run backwards, as expiry looks at the front
    // alone.
    if (static_cast<int>(times.size()) >= kLimit) return false;
    times.push_back(now);
    queue_.push_back(std::move(action));
    return true;
}

// The queue must not be empty; callers check empty() first.
pavo_actions::Action ActionQueue::pop() {
    pavo_actions::Action a = std::move(queue_.front());
    queue_.pop_front();
    return a;
}

}  // namespace pavo
