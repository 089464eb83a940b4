/*
 * Implements the class and instance store behind the model. Registering a class resolves it into a
 * flat property list in which the superclass's properties come first, and instances hold their
 * values by index into that list. A configuration keeps shared pointers grouped by exact class,
 * and copying it copies the pointers, so an instance that another configuration may hold has to
 * pass through own() or detach() before it changes. Removed instances move to a retired list and
 * stay readable until collect(). Sequence numbers restore the insertion order across classes, and
 * the lookup by id is rebuilt lazily.
 */
#include "platform/pavo/model.h"

#include <algorithm>
#include <atomic>
#include <functional>

// Finds aliases as well, since resolve_all() puts them in the same index. The -1 for an unknown
// name can be passed straight to value() and set(), which accept it as "no such property".
int pavo_class::find(std::string_view property) const {
    auto it = index.find(property);
    return it == index.end() ? -1 : it->second;
}

const pavo_property* pavo_class::property(std::string_view name) const {
    int i = find(name);
    return i < 0 ? nullptr : props[static_cast<size_t>(i)];
}

bool pavo_class::is_a(const pavo_class* other) const {
    for (const pavo_class* c = this; c; c = c->superclass) {
        if (c == other) return true;
    }
    return false;
}

const std::string* pavo_instance::value(int index) const {
    // The vector can be shorter than the class's property list, for example when the class gained
    // properties after the instance was made; an index past its end reads as unset.
    if (index < 0 || static_cast<size_t>(index) >= values.size() || !values[static_cast<size_t>(index)])
        return nullptr;
    return &*values[static_cast<size_t>(index)];
}

const std::string* pavo_instance::value(std::string_view property) const {
    return value(cls->find(property));
}

void pavo_instance::set(int index, std::optional<std::string> v) {
    if (index < 0) return;
    // Grows on demand for the same reason that value() checks the length.
    if (static_cast<size_t>(index) >= values.size()) values.resize(static_cast<size_t>(index) + 1);
    values[static_cast<size_t>(index)] = std::move(v);
}

// The retired list and the id index stay behind: the index holds raw pointers that belong to the
// original's view. The sequence counter is carried over, so that instances added to the copy sort
// after those it shares.
pavo_instances::pavo_instances(const pavo_instances& other)
    : aside(other.aside), by_class_(other.by_class_), next_seq_(other.next_seq_) {}

pavo_instance* pavo_instances::own(pavo_instance* instance) {
    auto it = by_class_.find(instance->cls);
    if (it == by_class_.end()) return instance;
    for (auto& p : it->second) {
        if (p.get() != instance) continue;
        // More than one reference means that another holder would see the change. The copy keeps
        // id, seq and position, but its address is new: callers must go on with the returned
        // pointer, not with the one they passed.
        if (p.use_count() > 1) {
            p = std::make_shared<pavo_instance>(*instance);
            // The id index would otherwise still lead to the shared object.
            by_id_valid_ = false;
        }
        return p.get();
    }
    return instance;
}

pavo_instance* pavo_instances::add(std::unique_ptr<pavo_instance> instance) {
    if (instance->id == 0) instance->id = pavo::new_instance_id();
    // A new number is given even to an instance that brings its id along, so each class's list
    // stays sorted by seq.
    instance->seq = next_seq_++;
    instance->live = true;
    by_id_valid_ = false;
    auto& list = by_class_[instance->cls];
    list.push_back(std::move(instance));
    return list.back().get();
}

// The mirror image of own(): here the caller keeps the original object to change, and this
// configuration is left with the copy. With a single reference nobody else shares the object, and
// nothing is done.
void pavo_instances::detach(const pavo_instance* instance) {
    auto it = by_class_.find(instance->cls);
    if (it == by_class_.end()) return;
    for (auto& p : it->second) {
        if (p.get() == instance) {
            if (p.use_count() > 1) {
                p = std::make_shared<pavo_instance>(*instance);
                by_id_valid_ = false;
            }
            return;
        }
    }
}

void pavo_instances::remove(pavo_instance* instance) {
    auto it = by_class_.find(instance->cls);
    if (it == by_class_.end()) return;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(),
                            [instance](const auto& p) { return p.get() == instance; });
    if (pos == list.end()) return;
    by_id_valid_ = false;
    // An instance that another configuration still holds stays in use there.
    if (pos->use_count() == 1) (*pos)->live = false;
    // Keeping the reference here leaves raw pointers from list() or find() valid until collect().
    retired_.push_back(std::move(*pos));
    list.erase(pos);
}

void pavo_instances::remove_class(const pavo_class* cls) {
    auto it = by_class_.find(cls);
    if (it == by_class_.end()) return;
    by_id_valid_ = false;
    for (auto& instance : it->second) {
        if (instance.use_count() == 1) instance->live = false;
        retired_.push_back(std::move(instance));
    }
    // The emptied list keeps its entry, so exact() then gives an empty list rather than null.
    it->second.clear();
}

// Drops this configuration's references; an instance that nobody else holds is freed, and raw
// pointers to it end here.
void pavo_instances::collect() { retired_.clear(); }

std::vector<pavo_instance*> pavo_instances::list(const pavo_class* cls) const {
    std::vector<pavo_instance*> out;
    size_t sources = 0;
    for (const auto& [c, instances] : by_class_) {
        if (instances.empty() || !c->is_a(cls)) continue;
        ++sources;
        for (const auto& i : instances) out.push_back(i.get());
    }
    // One class's list is in order by itself, because add() appends rising numbers and own()
    // replaces in place. Sorting is needed once two classes have contributed.
    if (sources > 1) {
        std::sort(out.begin(), out.end(),
                  [](const pavo_instance* a, const pavo_instance* b) { return a->seq < b->seq; });
    }
    return out;
}

const std::vector<std::shared_ptr<pavo_instance>>* pavo_instances::exact(const pavo_class* cls) const {
    auto it = by_class_.find(cls);
    return it == by_class_.end() ? nullptr : &it->second;
}

pavo_instance* pavo_instances::find(const pavo_class* cls, std::string_view name) const {
    pavo_instance* best = nullptr;
    for (const auto& [c, instances] : by_class_) {
        if (!c->is_a(cls)) continue;
        for (const auto& i : instances) {
            if (i->name && *i->name == name) {
                // The first match within a class has its lowest seq, so the scan of that class can
                // stop; between classes the earlier insertion wins.
                if (!best || i->seq < best->seq) best = i.get();
                break;
            }
        }
    }
    return best;
}

std::vector<pavo_instance*> pavo_instances::group(const pavo_class* cls, std::string_view group) const {
    std::vector<pavo_instance*> out;
    for (pavo_instance* i : list(cls)) {
        if (i->name && *i->name == group) out.push_back(i);
    }
    return out;
}

// Looks at exactly this class, not at its subclasses, and takes the first instance should there be
// several.
pavo_instance* pavo_instances::singleton(const pavo_class* cls) const {
    auto it = by_class_.find(cls);
    return (it == by_class_.end() || it->second.empty()) ? nullptr : it->second.front().get();
}

pavo_instance* pavo_instances::by_id(std::uint64_t id) const {
    // The first lookup after a change walks all instances, later ones use the map. A const lookup
    // therefore still writes to the mutable members.
    if (!by_id_valid_) {
        by_id_.clear();
        for (const auto& [c, instances] : by_class_) {
            for (const auto& i : instances) by_id_[i->id] = i.get();
        }
        by_id_valid_ = true;
    }
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

std::vector<pavo_instance*> pavo_instances::all() const {
    std::vector<pavo_instance*> out;
    for (const auto& [c, instances] : by_class_) {
        for (const auto& i : instances) out.push_back(i.get());
    }
    std::sort(out.begin(), out.end(),
              [](const pavo_instance* a, const pavo_instance* b) { return a->seq < b->seq; });
    return out;
}

size_t pavo_instances::size() const {
    size_t n = 0;
    for (const auto& [c, instances] : by_class_) n += instances.size();
    return n;
}

namespace pavo {

std::uint64_t new_instance_id() {
    // Starts at 1 because add() reads an id of 0 as "none given yet".
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::unique_ptr<Instance> make_instance(const Class* cls, std::optional<std::string> name) {
    auto instance = std::make_unique<Instance>();
    instance->cls = cls;
    instance->name = std::move(name);
    instance->values.resize(cls->props.size());
    return instance;
}

int Registry::add(Class* cls) {
    if (!cls || cls->name.empty() || by_name_.count(cls->name)) return 1;
    classes_.push_back(cls);
    by_name_[cls->name] = cls;
    cls->registered = true;
    // The new class may be the superclass that an earlier one names, so all are resolved again.
    // Property indexes can shift by this, so none may be kept across a registration.
    resolve_all();
    return 0;
}

const Class* Registry::get(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}

void Registry::resolve_all() {
    // Superclasses first: a class's properties start with its superclass's.
    std::unordered_map<Class*, int> state;  // 1 resolving, 2 done
    std::function<void(Class*)> resolve = [&](Class* cls) {
        if (state[cls] != 0) return;  // done, or a superclass cycle: stop there
        state[cls] = 1;
        cls->superclass = nullptr;
        if (!cls->superclass_name.empty() && cls->superclass_name != cls->name) {
            auto it = by_name_.find(cls->superclass_name);
            // A superclass that is still being resolved closes a cycle and is left out. If A names
            // B and B names A, resolving A first leaves B without a superclass, and A then gets B.
            // A name not registered yet also leaves the pointer null until a later add().
            if (it != by_name_.end() && state[it->second] != 1) {
                resolve(it->second);
                cls->superclass = it->second;
            }
        }
        cls->props.clear();
        cls->index.clear();
        // Inherited properties keep their index. With mtu and type from the superclass and type
        // and ssid as own ones, the result is mtu 0, type 1 with the own definition, and ssid 2.
        auto add = [cls](const pavo_property* p) {
            auto it = cls->index.find(p->name);
            if (it != cls->index.end()) {
                cls->props[static_cast<size_t>(it->second)] = p;  // own definition wins
                return;
            }
            cls->index[p->name] = static_cast<int>(cls->props.size());
            cls->props.push_back(p);
        };
        if (cls->superclass) {
            for (const pavo_property* p : cls->superclass->props) add(p);
            for (const auto& [alias, target] : cls->superclass->aliases) {
                int i = cls->find(target);
                if (i >= 0 && !cls->index.count(alias)) cls->index[alias] = i;
            }
        }
        for (const pavo_property* p : cls->own) add(p);
        // An alias takes a name that is still free, so a property of the same name keeps it; one
        // whose target is unknown is left out.
        for (const auto& [alias, target] : cls->aliases) {
            int i = cls->find(target);
            if (i >= 0 && !cls->index.count(alias)) cls->index[alias] = i;
        }
        state[cls] = 2;
    };
    for (Class* cls : classes_) resolve(cls);
}

bool is_secret(const Property& property) {
    if (property.secret) return true;
    const std::string& n = property.name;
    for (const char* word : {"key", "pass", "secret", "community"}) {
        // Matches anywhere in the name and by exact case: a property called key-index counts as
        // secret even without the flag.
        if (n.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace pavo
