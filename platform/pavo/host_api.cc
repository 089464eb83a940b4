// The host interface of pavo.h: the daemon's side of every pavo_* call.
#include "device/device.h"
#include "platform/pavo/daemon.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

using pavo::daemon;

namespace {

// Checks C arguments and then works on the one state object behind daemon(), so the calls share
// its registry, provider list, arenas and loose instances. Classes, properties, providers,
// committers and refreshers are made in arenas, filled in by setters, and linked in by a separate
// add call. Instances start out in a loose list and move into a configuration when added. Setters
// return 0 for done and 1 for refused, while lookups give null. Null and "" both count as a
// missing name.
bool text(const char* s) { return s && *s; }

// Property and class settings are fixed once a configuration is loaded.
bool settable(const pavo_class* cls) { return cls && !(cls->registered && daemon().frozen); }

// The registry hands out const classes but the C interface returns plain pointers, so constness is
// dropped here. Setters that go through settable() still refuse a registered class after the
// freeze.
pavo_class* mutable_class(const pavo_class* cls) { return const_cast<pavo_class*>(cls); }

// Common end of the pavo_debug_*printf calls. With a debug setting of 1, levels 0 and 1 are
// printed while level 2 is dropped and gives 0, not a negative error.
int vprint(int level, const char* format, va_list args) {
    pavo::Daemon& d = daemon();
    if (level > d.settings.debug) return 0;
    int n = std::vfprintf(d.debug_stream, format, args);
    // Flushed after each message, so that the text is out of the stdio buffer even if the process
    // dies right afterwards.
    std::fflush(d.debug_stream);
    return n;
}

}  // namespace

extern "C" {

// ---- plug-ins ----

pavo_plugin_t* pavo_plugin_new(const char* version) {
    pavo::Daemon& d = daemon();
    // The match is exact: "1.0.0" or "1" is refused just as a null version is.
    if (!version || std::strcmp(version, "1.0") != 0) {
        pavo::log(0, "plug-in asks for host interface version %s; this daemon serves 1.0\n",
                  version ? version : "(none)");
        return nullptr;
    }
    // Outside a plug-in load d.loading is null, so the caller gets null even for the right
    // version.
    if (d.loading) d.loading->version = version;
    return d.loading;
}

// ---- classes and properties ----

pavo_class_t* pavo_class_new(const char* name) {
    if (!text(name)) return nullptr;
    // The class is only made here; name lookups find it once pavo_classes_add has registered it.
    pavo_class* cls = daemon().class_arena.make();
    cls->name = name;
    // The owner is whichever plug-in is loading at this moment, or null if none is.
    cls->owner = daemon().loading;
    return cls;
}

int pavo_class_set_persistence(pavo_class_t* cls, int persistent) {
    if (!settable(cls)) return 1;
    cls->persistent = persistent != 0;
    return 0;
}

int pavo_class_set_type(pavo_class_t* cls, int type) {
    // The range test relies on the class type constants being consecutive, with
    // PAVO_CLASS_SINGLETON lowest and PAVO_CLASS_GROUPED highest.
    if (!settable(cls) || type < PAVO_CLASS_SINGLETON || type > PAVO_CLASS_GROUPED) return 1;
    cls->type = type;
    return 0;
}

int pavo_class_set_superclass(pavo_class_t* cls, const char* superclass) {
    if (!settable(cls) || !text(superclass)) return 1;
    cls->superclass_name = superclass;
    // The superclass is kept by name. A class that is registered already has to be resolved again,
    // or the registry would go on working from the old name.
    if (cls->registered) daemon().registry.resolve_all();
    return 0;
}

// Gives an unregistered class with the same settings. It belongs to the plug-in loading now, not
// to the owner of the original, and must be registered on its own.
pavo_class_t* pavo_class_clone(pavo_class_t* cls, const char* name) {
    if (!cls || !text(name)) return nullptr;
    pavo_class* copy = pavo_class_new(name);
    copy->type = cls->type;
    copy->persistent = cls->persistent;
    copy->superclass_name = cls->superclass_name;
    copy->default_name = cls->default_name;
    copy->aliases = cls->aliases;
    // Each property is duplicated instead of sharing the pointer, so a later pavo_property_set_*
    // call on the original's property does not change the clone's.
    for (const pavo_property* p : cls->own) copy->own.push_back(daemon().property_arena.make(*p));
    return copy;
}

int pavo_class_add_property(pavo_class_t* cls, pavo_property_t* property) {
    if (!settable(cls) || !property) return 1;
    // Names must be unique among the class's own properties. Those of a superclass are not
    // compared, so a property named as in the superclass is accepted here.
    for (const pavo_property* p : cls->own) {
        if (p->name == property->name) return 1;
    }
    // The pointer itself is kept, not a copy: setters called on the property afterwards take
    // effect on this class too.
    cls->own.push_back(property);
    if (cls->registered) daemon().registry.resolve_all();
    return 0;
}

const char* pavo_class_get_name(const pavo_class_t* cls) { return cls ? cls->name.c_str() : nullptr; }

int pavo_classes_add(pavo_class_t* cls) {
    // Adding the same object twice is refused quietly. The message below is for a failure reported
    // by the registry, such as another class holding the name.
    if (!cls || cls->registered) return 1;
    int rc = daemon().registry.add(cls);
    if (rc != 0) pavo::log(0, "class %s is registered already\n", cls->name.c_str());
    return rc;
}

pavo_class_t* pavo_classes_get(const char* name) {
    return text(name) ? mutable_class(daemon().registry.get(name)) : nullptr;
}

pavo_property_t* pavo_property_new(const char* name) {
    if (!text(name)) return nullptr;
    pavo_property* p = daemon().property_arena.make();
    p->name = name;
    return p;
}

int pavo_property_set_writable(pavo_property_t* p, int writable) {
    if (!p) return 1;
    p->writable = writable != 0;
    return 0;
}

int pavo_property_set_persistence(pavo_property_t* p, int persistent) {
    if (!p) return 1;
    p->persistent = persistent != 0;
    return 0;
}

int pavo_property_set_required_on_insert(pavo_property_t* p, int required) {
    if (!p) return 1;
    p->required_on_insert = required != 0;
    return 0;
}

int pavo_property_set_is_valid_fn(pavo_property_t* p, pavo_is_valid_fn fn) {
    // A null fn is stored like any other and so takes away an earlier validator.
    if (!p) return 1;
    p->validator = fn;
    return 0;
}

int pavo_property_set_secret(pavo_property_t* p, int secret) {
    if (!p) return 1;
    p->secret = secret != 0;
    return 0;
}

int pavo_class_add_property_alias(pavo_class_t* cls, const char* alias, const char* property) {
    if (!settable(cls) || !text(alias) || !text(property)) return 1;
    // The property name is not looked up in this call, so on an unregistered class the alias may
    // be added before the property it stands for.
    cls->aliases.emplace_back(alias, property);
    if (cls->registered) daemon().registry.resolve_all();
    return 0;
}

int pavo_class_set_default_name_fn(pavo_class_t* cls, pavo_default_name_fn fn) {
    if (!cls) return 1;
    cls->default_name = fn;
    return 0;
}

int pavo_property_set_write_fn(pavo_property_t* p, pavo_write_fn fn) {
    if (!p) return 1;
    p->write_fn = fn;
    return 0;
}

// ---- providers, committers, refreshers ----

pavo_provider_t* pavo_provider_new(const char* name) {
    if (!text(name)) return nullptr;
    pavo_provider* p = daemon().provider_arena.make();
    p->name = name;
    return p;
}

int pavo_provider_set_commit_fn(pavo_provider_t* p, pavo_commit_fn fn, void* data) {
    if (!p) return 1;
    p->commit = fn;
    // The data pointer is stored as it is, so what it points to must live as long as the provider
    // can be asked to commit.
    p->commit_data = data;
    return 0;
}

int pavo_provider_set_refresh_fn(pavo_provider_t* p, pavo_refresh_fn fn, void* data) {
    if (!p) return 1;
    p->refresh = fn;
    p->refresh_data = data;
    return 0;
}

int pavo_providers_add(pavo_provider_t* p) {
    if (!p) return 1;
    auto& providers = daemon().providers;
    for (const pavo_provider* other : providers) {
        // Refuses the same provider twice as well as a different one of the same name, so names in
        // the list stay unique. Accepted providers keep the order in which they were added.
        if (other == p || other->name == p->name) return 1;
    }
    providers.push_back(p);
    return 0;
}

// The committer arrives as an untyped pointer and is cast without a check, so it must come from
// pavo_committer_new. If either pointer is null, nothing happens.
void pavo_committer_fn(pavo_commit_info_t* info, void* committer) {
    if (info && committer) pavo::run_committer(static_cast<pavo_committer*>(committer), info);
}

void pavo_refresher_fn(pavo_refresh_info_t* info, void* refresher) {
    if (info && refresher) pavo::run_refresher(static_cast<pavo_refresher*>(refresher), info);
}

pavo_committer_t* pavo_committer_new(void) { return daemon().committer_arena.make(); }

namespace {

// Shared last step of the pavo_committer_set_* calls, and the place where a null committer is
// refused. Entries are appended, never replaced, so setting a second function for the same class
// keeps both.
int add_entry(pavo_committer* c, pavo_committer::Entry entry) {
    if (!c || entry.class_name.empty()) return 1;
    c->entries.push_back(std::move(entry));
    return 0;
}

}  // namespace

int pavo_committer_set_instance_change_fn(pavo_committer_t* c, const char* class_name,
                                          pavo_instance_change_fn fn, int /*flags*/) {
    // The name has to be tested before the entry is built, because constructing a std::string from
    // a null pointer is undefined.
    if (!fn || !text(class_name)) return 1;
    // The kind tells which function member of the entry is filled in. The empty third member is
    // the property name, which only the property kind uses.
    pavo_committer::Entry e{pavo_committer::Kind::change, class_name, {}};
    e.change = fn;
    return add_entry(c, std::move(e));
}

int pavo_committer_set_instance_create_fn(pavo_committer_t* c, const char* class_name, pavo_instance_fn fn) {
    if (!fn || !text(class_name)) return 1;
    pavo_committer::Entry e{pavo_committer::Kind::create, class_name, {}};
    e.instance = fn;
    return add_entry(c, std::move(e));
}

int pavo_committer_set_instance_delete_fn(pavo_committer_t* c, const char* class_name, pavo_instance_fn fn) {
    if (!fn || !text(class_name)) return 1;
    pavo_committer::Entry e{pavo_committer::Kind::remove, class_name, {}};
    e.instance = fn;
    return add_entry(c, std::move(e));
}

int pavo_committer_set_group_change_fn(pavo_committer_t* c, const char* class_name, pavo_group_change_fn fn) {
    if (!fn || !text(class_name)) return 1;
    pavo_committer::Entry e{pavo_committer::Kind::group, class_name, {}};
    e.group = fn;
    return add_entry(c, std::move(e));
}

int pavo_committer_set_property_change_fn(pavo_committer_t* c, const char* class_name,
                                          const char* property, pavo_property_change_fn fn) {
    if (!fn || !text(class_name) || !text(property)) return 1;
    pavo_committer::Entry e{pavo_committer::Kind::property, class_name, property};
    e.property_fn = fn;
    // Class and property are joined by a newline so that different pairs cannot run together: "ab"
    // with "c" and "a" with "bc" would otherwise both give "abc".
    daemon().watched_writes.insert(std::string(class_name) + '\n' + property);
    return add_entry(c, std::move(e));
}

pavo_refresher_t* pavo_refresher_new(const char* class_name) {
    if (!text(class_name)) return nullptr;
    pavo_refresher* r = daemon().refresher_arena.make();
    r->class_name = class_name;
    return r;
}

int pavo_refresher_set_instance_fn(pavo_refresher_t* r, pavo_refresh_instance_fn fn) {
    if (!r) return 1;
    r->instance_fn = fn;
    return 0;
}

int pavo_refresher_set_property_fn(pavo_refresher_t* r, const char* property, pavo_refresh_property_fn fn) {
    // Unlike the instance function, which may be set to null, a property function must be given,
    // since each call appends a new pair instead of replacing one.
    if (!r || !text(property) || !fn) return 1;
    r->property_fns.emplace_back(property, fn);
    return 0;
}

int pavo_refresh_info_contains_class(pavo_refresh_info_t* info, const char* class_name) {
    if (!info || !info->cls || !text(class_name)) return 0;
    const pavo_class* cls = daemon().registry.get(class_name);
    // Related in either direction counts. If B derives from A, a refresh of B contains A, and a
    // refresh of A contains B because it may cover instances of B. Two classes that merely share a
    // superclass do not match.
    return cls && (info->cls->is_a(cls) || cls->is_a(info->cls));
}

pavo_instances_t* pavo_refresh_info_get_instances(pavo_refresh_info_t* info) {
    return info ? info->instances : nullptr;
}

// ---- commit information ----

pavo_instances_t* pavo_commit_info_get_after(pavo_commit_info_t* info) { return info ? info->after : nullptr; }

pavo_instances_t* pavo_commit_info_get_before(pavo_commit_info_t* info) {
    // The before-configuration is const inside the daemon, and the cast is there only to fit the C
    // interface. Callers must treat the result as read-only.
    return info ? const_cast<pavo_instances*>(info->before) : nullptr;
}

// Points into info itself, so the result must not be kept beyond the life of the commit
// information. The same holds for the actions below.
pavo_changes_t* pavo_commit_info_get_changes(pavo_commit_info_t* info) { return info ? &info->changes : nullptr; }

pavo_actions_t* pavo_commit_info_get_actions(pavo_commit_info_t* info) { return info ? &info->actions : nullptr; }

int pavo_commit_info_add_failure(pavo_commit_info_t* info, const char* failure) {
    if (!info || !text(failure)) return 1;
    info->failures.emplace_back(failure);
    return 0;
}

int pavo_changes_contains_class(pavo_changes_t* changes, const char* class_name) {
    if (!changes || !text(class_name)) return 0;
    const pavo_class* cls = daemon().registry.get(class_name);
    if (!cls) return 0;
    // Looks at what exists after the commit first, which covers instances that were created or
    // altered.
    for (const pavo_instance* i : changes->after->list(cls)) {
        if (changes->changed(i->id)) return 1;
    }
    // Deleted instances are kept in a list of their own, so they need a second pass. Using is_a
    // means that deleting an instance of a derived class counts for its superclass as well.
    for (const pavo_instance* i : changes->deleted) {
        if (i->cls->is_a(cls)) return 1;
    }
    return 0;
}

int pavo_changes_contains_property(pavo_changes_t* changes, pavo_instance_t* instance, const char* property) {
    if (!changes || !instance || !text(property)) return 0;
    int index = instance->cls->find(property);
    if (index < 0) return 0;
    auto it = changes->changed_properties.find(instance->id);
    // Compares with the name of the property that find() settled on, not with the caller's
    // spelling, so another name accepted by find() leads to the same entry.
    return it != changes->changed_properties.end() &&
           it->second.count(instance->cls->props[static_cast<size_t>(index)]->name);
}

pavo_instance_t* pavo_changes_get_instance_before(pavo_changes_t* changes, pavo_instance_t* instance) {
    // A created instance has no earlier state, so null is the normal answer for it and not a sign
    // of an error.
    if (!changes || !instance || changes->created.count(instance->id)) return nullptr;
    return changes->before->by_id(instance->id);
}

int pavo_changes_instance_updated(pavo_changes_t* changes, pavo_instance_t* instance) {
    if (!changes || !instance) return 1;
    // Marks by id, not by pointer, the same key that the before and after lookups use.
    changes->marked.insert(instance->id);
    return 0;
}

}  // extern "C"

namespace {

// Copies the data, so the caller's buffer may go away after the call. It is taken as length bytes
// and may contain zero bytes. Null data and data of length 0 both leave the string empty, and only
// has_data tells them apart.
pavo_actions::Action make_action(const char* subject, const char* action, const void* data, size_t length) {
    pavo_actions::Action a{subject, action, {}, data != nullptr};
    if (data) a.data.assign(static_cast<const char*>(data), length);
    return a;
}

}  // namespace

extern "C" {

int pavo_actions_add(pavo_actions_t* actions, const char* subject, const char* action, const void* data,
                     size_t length) {
    if (!actions || !text(subject) || !text(action)) return 1;
    // Repeated actions are not merged here; a caller that wants just one asks pavo_actions_exists
    // first.
    actions->list.push_back(make_action(subject, action, data, length));
    return 0;
}

// Null data means any data will do. If the list holds a subject and action with the data "a", a
// query with null data gives 1, while one with "b" gives 0, as does any data against an entry that
// has none.
int pavo_actions_exists(pavo_actions_t* actions, const char* subject, const char* action, const void* data,
                        size_t length) {
    if (!actions || !subject || !action) return 0;
    for (const pavo_actions::Action& a : actions->list) {
        if (a.subject != subject || a.action != action) continue;
        if (data && (!a.has_data || a.data != std::string(static_cast<const char*>(data), length))) continue;
        return 1;
    }
    return 0;
}

int pavo_query_action(const char* subject, const char* action, const void* data, size_t length) {
    if (!text(subject) || !text(action)) return 1;
    timespec now{};
    // The monotonic clock is used because the queue judges how often an action is asked for, and a
    // change of the wall clock would distort the intervals. Whole seconds and nanoseconds are
    // joined into one number: 5 s and 250000000 ns become 5.25.
    clock_gettime(CLOCK_MONOTONIC, &now);
    double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    // The queue may turn the action down. The caller then gets 1, the same result as for a missing
    // subject or action, and the log tells the two apart.
    if (!daemon().actions.push(make_action(subject, action, data, length), seconds)) {
        pavo::log(0, "action %s/%s asked for too often; not acted on (restart loop?)\n", subject, action);
        return 1;
    }
    return 0;
}

// ---- configurations and instances ----

pavo_instances_t* pavo_config_get_running(void) { return daemon().current(); }

pavo_instances_t* pavo_config_get_pending(void) { return daemon().pending; }

pavo_instances_t* pavo_config_get_factory_default(void) { return daemon().factory.get(); }

int pavo_config_add_check_fn(pavo_config_check_fn fn) {
    if (!fn) return 1;
    daemon().config_checks.push_back(fn);
    return 0;
}

namespace {

// Turns a missing name and an unregistered class into the same null, so the instance calls below
// need a single test.
const pavo_class* known(const char* class_name) {
    return text(class_name) ? daemon().registry.get(class_name) : nullptr;
}

}  // namespace

pavo_instance_t* pavo_instances_get(pavo_instances_t* set, const char* class_name, const char* name) {
    const pavo_class* cls = known(class_name);
    // The name need only be non-null; an empty one is still looked up.
    if (!set || !cls || !name) return nullptr;
    return set->find(cls, name);
}

pavo_instance_t* pavo_instances_get_singleton(pavo_instances_t* set, const char* class_name) {
    const pavo_class* cls = known(class_name);
    return (set && cls) ? set->singleton(cls) : nullptr;
}

// Holds a list of instance pointers taken when the iterator is made, so instances added to the set
// later do not show up. The instances are not owned and must outlive the iteration. The index next
// never goes past items.size().
struct pavo_iterator {
    std::vector<pavo_instance*> items;
    size_t next = 0;
};

pavo_iterator_t* pavo_instances_new_class_iterator(pavo_instances_t* set, const char* class_name) {
    const pavo_class* cls = known(class_name);
    if (!set || !cls) return nullptr;
    // Allocated on the heap and owned by the caller, who must hand it to
    // pavo_instances_delete_iterator. An unknown class gives null instead, which the iterator
    // calls accept as having nothing left.
    return new pavo_iterator{set->list(cls), 0};
}

pavo_iterator_t* pavo_instances_new_group_iterator(pavo_instances_t* set, const char* class_name,
                                                   const char* group) {
    const pavo_class* cls = known(class_name);
    if (!set || !cls || !group) return nullptr;
    return new pavo_iterator{set->group(cls, group), 0};
}

int pavo_instances_iterator_has_next(pavo_iterator_t* it) { return it && it->next < it->items.size(); }

pavo_instance_t* pavo_instances_iterator_next(pavo_iterator_t* it) {
    // Advances only while something is left, so calls after the last instance keep returning null.
    return pavo_instances_iterator_has_next(it) ? it->items[it->next++] : nullptr;
}

// Frees the iterator and its pointer list but not the instances. Null is allowed, as for any
// delete.
void pavo_instances_delete_iterator(pavo_iterator_t* it) { delete it; }

int pavo_instances_delete_class(pavo_instances_t* set, const char* class_name) {
    const pavo_class* cls = known(class_name);
    // Only a null set or an unknown class is a failure; a known class without instances still
    // gives 0.
    if (!set || !cls) return 1;
    set->remove_class(cls);
    return 0;
}

// Passes ownership from the daemon's loose list to the set. The search by address proves that the
// instance is still loose, so adding it a second time, to this set or another, finds nothing and
// gives 1.
int pavo_instances_add(pavo_instances_t* set, pavo_instance_t* instance) {
    if (!set || !instance) return 1;
    auto& loose = daemon().loose_instances;
    for (auto it = loose.begin(); it != loose.end(); ++it) {
        if (it->get() == instance) {
            // Ownership has to be taken out before erase, which would otherwise destroy the
            // instance. Erasing also invalidates the iterator, hence the return straight from
            // inside the loop.
            std::unique_ptr<pavo_instance> owned = std::move(*it);
            loose.erase(it);
            set->add(std::move(owned));
            return 0;
        }
    }
    return 1;  // not made by pavo_instance_new, or added already
}

pavo_instance_t* pavo_instance_new(pavo_class_t* cls, const char* name) {
    if (!cls) return nullptr;
    // No name and an empty name are different: null becomes an absent name, while "" is passed on
    // as a name.
    auto instance = pavo::make_instance(cls, name ? std::optional<std::string>(name) : std::nullopt);
    pavo_instance* raw = instance.get();
    // The daemon owns the instance until pavo_instances_add moves it into a set. The raw pointer
    // was taken beforehand because the move leaves the local pointer empty.
    daemon().loose_instances.push_back(std::move(instance));
    return raw;
}

const char* pavo_instance_get_name(pavo_instance_t* instance) {
    return instance ? instance->name_or_null() : nullptr;
}

const char* pavo_instance_get_class_name(pavo_instance_t* instance) {
    return instance ? instance->cls->name.c_str() : nullptr;
}

const char* pavo_instance_get_value(pavo_instance_t* instance, const char* property) {
    if (!instance || !property) return nullptr;
    // The result points to the stored text, not to a copy, so a caller that needs it after
    // changing the property must copy it first. Null means that there is no value.
    const std::string* v = instance->value(property);
    return v ? v->c_str() : nullptr;
}

int pavo_instance_set_value(pavo_instance_t* instance, const char* property, const char* value) {
    if (!instance || !property) return 1;
    int index = instance->cls->find(property);
    if (index < 0) {
        pavo::log(2, "set_value: %s has no property %s\n", instance->cls->name.c_str(), property);
        return 1;
    }
    // While a commit runs, its before-configuration may share the instance
    // with the after-configuration: it keeps the value it had.
    pavo::Daemon& d = daemon();
    // A null value clears the property, whereas "" sets it to empty text. The copy is made before
    // anything is altered, so value may come from pavo_instance_get_value on this same instance.
    std::optional<std::string> v = value ? std::optional<std::string>(value) : std::nullopt;
    // The event loop may be reading the running configuration.
    std::unique_lock<std::shared_mutex> lock(d.model_mutex, std::defer_lock);
    // The lock was created without being taken and is acquired only during a commit with a running
    // configuration. It is then held until the function returns, so it covers both the detach and
    // the set.
    if (d.committing && d.running) {
        lock.lock();
        // Has to come before set(): changing the instance while it is still shared would alter the
        // before-configuration as well.
        d.running->detach(instance);
    }
    instance->set(index, std::move(v));
    return 0;
}

int pavo_instance_get_status(pavo_instance_t* instance) { return instance && instance->live ? 1 : 0; }

// ---- services and commands ----

int pavo_service_execvod(const char* name, char* const argv[], int flag, const char* directory) {
    if (!text(name) || !argv || !argv[0]) return 1;
    std::vector<std::string> args;
    // The array must end with a null pointer, as for execv; that is the only thing that stops the
    // loop.
    for (char* const* a = argv; *a; ++a) args.emplace_back(*a);
    // With the verbose flag the service gets the descriptor of the debug stream for its output;
    // otherwise -1 says that there is none.
    int output = flag == PAVO_SERVICE_VERBOSE ? fileno(daemon().debug_stream) : -1;
    return daemon().services.start(name, args, directory ? directory : "", output) ? 0 : 1;
}

int pavo_service_set_exited_fn(const char* name, pavo_service_exited_fn fn) {
    if (!text(name)) return 1;
    daemon().services.set_exited_fn(name, fn);
    return 0;
}

int pavo_service_is_running(const char* name) { return text(name) && daemon().services.running(name); }

int pavo_service_stop(const char* name, int signal, long wait_usec) {
    if (!text(name)) return 1;
    // The outcome of the stop is not passed on: 0 means only that a name was given.
    daemon().services.stop(name, signal, wait_usec);
    return 0;
}

int pavo_command_execl(const char* path, ...) {
    if (!text(path)) return -1;
    // The path is also the first element of argv, so the variable arguments begin with the first
    // real one, unlike execl. A call with "/bin/ls", "-l" and a null pointer runs {"/bin/ls",
    // "-l"}. The closing null is required, since nothing else ends the reading.
    std::vector<std::string> argv{path};
    va_list args;
    va_start(args, path);
    while (const char* a = va_arg(args, const char*)) argv.emplace_back(a);
    va_end(args);
    int rc = device::run(argv);
    // Only a negative result means that the command could not be run, and only then is errno
    // meaningful. Other results go back to the caller unchanged.
    if (rc < 0) pavo::log(1, "cannot run %s: %s\n", path, std::strerror(errno));
    return rc;
}

// ---- debug output ----

int pavo_debug_eprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Level 0 is printed unless the debug setting is negative.
    int n = vprint(0, format, args);
    va_end(args);
    return n;
}

int pavo_debug_1printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprint(1, format, args);
    va_end(args);
    return n;
}

int pavo_debug_lprintf(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprint(level, format, args);
    va_end(args);
    return n;
}

int pavo_debug_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Level -1 is one step below that of pavo_debug_eprintf, so the text still appears when the
    // debug setting is -1.
    int n = vprint(-1, format, args);
    va_end(args);
    return n;
}

void pavo_debug_perror(const char* text_before) {
    // Saved first, because the calls that follow may change errno before it is turned into text.
    // The message is written whatever the debug setting is.
    int e = errno;
    std::fprintf(daemon().debug_stream, "%s: %s\n", text_before ? text_before : "", std::strerror(e));
    std::fflush(daemon().debug_stream);
}

int pavo_debug_get(void) { return daemon().settings.debug; }

// This is the stream that the debug calls write to, so the caller must not close it.
FILE* pavo_debug_get_stream(void) { return daemon().debug_stream; }

}  // extern "C"
