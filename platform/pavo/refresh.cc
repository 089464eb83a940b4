/*
 * Decides whether a read needs a refresh and carries it out. The cache remembers when each
 * combination of class, instance and properties was last noted, and refresh hands one request
 * description to the providers in turn. run_refresher then applies a refresher's functions to the
 * instances and properties which that description selects.
 */
#include "platform/pavo/refresh.h"

#include "platform/pavo/commit.h"
#include "platform/pavo/daemon.h"

#include <algorithm>

// Instances of derived classes match too; an unnamed instance matches only when no instance was
// asked for.
bool pavo_refresh_info::wants_instance(const pavo_instance* i) const {
    if (!i->cls->is_a(cls)) return false;
    return !instance || (i->name && *i->name == *instance);
}

bool pavo_refresh_info::wants_property(const std::string& property) const {
    if (properties.empty()) return true;
    return std::find(properties.begin(), properties.end(), property) != properties.end();
}

namespace pavo {

// A miss is noted before any refresh has run, so the caller must refresh after false.
bool RefreshCache::fresh(const pavo_refresh_info& info, std::chrono::milliseconds ttl) {
    auto now = std::chrono::steady_clock::now();
    // A refresh of everything of the class serves every later read of it.
    std::string all = info.cls->name;
    all += "[*]";
    std::string key = info.cls->name;
    key += '[';
    key += info.instance ? std::string_view(*info.instance) : std::string_view("*");
    key += ']';
    for (const std::string& p : info.properties) {
        key += ' ';
        key += p;
    }
    // With class "radio", an entry "radio[*]" also serves "radio[r0] power", but "radio[r0]" does
    // not. A hit leaves the time as it was, so reuse cannot extend it.
    for (const std::string* k : {&all, &key}) {
        auto it = last_.find(*k);
        if (it != last_.end() && now - it->second < ttl) return true;
    }
    // Bounds memory; forgotten entries only cost another refresh.
    if (last_.size() > 4096) last_.clear();
    last_[key] = now;
    return false;
}

void refresh(pavo_refresh_info* info) {
    Daemon& d = daemon();
    for (pavo_provider* p : d.providers) {
        if (p->refresh) p->refresh(info, p->refresh_data);
    }
    // Instances that refresh functions deleted stay readable until here.
    d.running->collect();
}

void run_refresher(pavo_refresher* refresher, pavo_refresh_info* info) {
    if (!pavo_refresh_info_contains_class(info, refresher->class_name.c_str())) return;
    const Class* cls = daemon().registry.get(refresher->class_name);
    if (!cls) return;
    for (Instance* instance : info->instances->list(cls)) {
        if (!info->wants_instance(instance)) continue;
        if (refresher->instance_fn) refresher->instance_fn(instance);
        for (const auto& [property, fn] : refresher->property_fns) {
            if (!info->wants_property(property)) continue;
            // Looked up per instance, as a derived class may place the property elsewhere.
            int index = instance->cls->find(property);
            if (index < 0) continue;
            // Copied at once: the function may answer from a static buffer.
            const char* value = fn(instance, property.c_str(), info);
            instance->set(index, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
}

}  // namespace pavo
