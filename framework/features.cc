// The features tree of every page: the configuration's `features` node,
// then the `features` of every "*.hdf" file of the search directories,
// each file merged once, on its own. An entry is placed by the words of its
// `position` (an index, "<last>" or a negative number for the end, or the
// name of an entry to stand before; every word but the last descends into
// the named entry's own `features`), else by name. An entry never appears
// twice in one level: placing looks for an entry of the same name across
// the whole level and moves that one.
#include "framework/features.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "controller";
constexpr int kByName = -2;
constexpr int kEnd = -1;

std::string_view name_of(HDF* node) {
    const char* name = hdf_obj_name(node);
    return name ? name : "";
}

HDF* features_of(HDF* node) { return node ? kxhdf_find_child(node, "features") : nullptr; }

HDF* ensure_child(HDF* parent, const char* name) {
    HDF* child = kxhdf_find_child(parent, name);
    return child ? child : kxhdf_append_child(parent, name, nullptr);
}

// The first entry of the level with that name, anywhere in the level.
HDF* entry_named(HDF* level, std::string_view name) {
    for (HDF* e = kxhdf_raw_child(level); e; e = hdf_obj_next(e)) {
        if (name_of(e) == name) return e;
    }
    return nullptr;
}

// The entry's values (not `features`, not the values' own subtrees) set on
// the target, replacing values of the same names.
void merge_values(HDF* target, HDF* entry) {
    for (HDF* c = kxhdf_raw_child(entry); c; c = hdf_obj_next(c)) {
        std::string name(name_of(c));
        if (name == "features") continue;
        HDF* slot = ensure_child(target, name.c_str());
        NEOERR* neo = hdf_set_value(slot, nullptr, kxhdf_raw_value(c) ? kxhdf_raw_value(c) : "");
        nerr_ignore(&neo);
    }
}

void move_before(HDF* level, HDF* entry, HDF* before) {
    if (entry == before) return;
    kxhdf_detach(level, entry);
    kxhdf_attach(level, entry, before);
}

// Places the entry's copy into the level at the index (kByName, kEnd or 0
// and up); an entry of the same name anywhere in the level takes its values
// and moves instead.
void _feature_insert(HDF* level, HDF* entry, int index) {
    std::string name(name_of(entry));
    HDF* existing = entry_named(level, name);
    if (!existing) {
        HDF* before = nullptr;
        if (index >= 0) {
            before = kxhdf_raw_child(level);
            for (int i = 0; before && i < index; ++i) before = hdf_obj_next(before);
        }
        existing = kxhdf_append_child(level, name.c_str(), nullptr);
        move_before(level, existing, before);
        merge_values(existing, entry);
        return;
    }
    merge_values(existing, entry);
    if (index == kByName) return;
    HDF* before = nullptr;   // the end
    if (index >= 0) {
        before = kxhdf_raw_child(level);
        for (int i = 0; before && i < index; ++i) before = hdf_obj_next(before);
    }
    move_before(level, existing, before);
}

bool number_word(const std::string& word, long* value) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0 || v > INT_MAX || v < INT_MIN) return false;
    *value = v;
    return true;
}

struct Place {
    HDF* level;
    int index;
};

// Reads the position's words from the top level down.
Place place_of(HDF* top, HDF* entry) {
    Place place{top, kByName};
    const char* position = hdf_get_value(entry, "position", nullptr);
    if (!position || !kxhdf_raw_child(top)) return place;
    std::vector<std::string> words = kx::split_words(position);
    for (size_t k = 0; k < words.size(); ++k) {
        bool last_word = k + 1 == words.size();
        std::vector<HDF*> entries = kx::children(place.level);
        if (entries.empty()) return {place.level, kByName};
        HDF* current = entries.front();
        long n = 0;
        if (words[k] == "<last>" || (number_word(words[k], &n) && n < 0)) {
            current = entries.back();
            place.index = kEnd;
        } else if (number_word(words[k], &n)) {
            current = entries[std::min(static_cast<size_t>(n), entries.size() - 1)];
            place.index = static_cast<int>(n);
        } else {
            // The last entry of a level is not compared for the final word:
            // naming it places the entry after it, at the end.
            size_t compared = last_word ? entries.size() - 1 : entries.size();
            place.index = kEnd;
            current = nullptr;
            for (size_t i = 0; i < compared && !current; ++i) {
                if (name_of(entries[i]) == words[k]) {
                    current = entries[i];
                    place.index = static_cast<int>(i);
                }
            }
            // A name this level lacks: by name, at the level reached.
            if (!current && !last_word) return {place.level, kByName};
        }
        if (last_word) break;
        HDF* nested = features_of(current);
        if (!nested || !kxhdf_raw_child(nested)) {
            nested = ensure_child(current, "features");
            ensure_child(nested, hdf_obj_name(entry) ? hdf_obj_name(entry) : "");
        }
        place = {nested, kByName};
    }
    return place;
}

}  // namespace

kx_err* _merge_features(HDF* target, HDF* source) {
    if (!target || !source) return nullptr;
    HDF* top = ensure_child(target, "features");
    for (HDF* entry = kxhdf_raw_child(source); entry; entry = hdf_obj_next(entry)) {
        Place place = place_of(top, entry);
        _feature_insert(place.level, entry, place.index);
        HDF* nested = features_of(entry);
        if (nested && kxhdf_raw_child(nested)) {
            HDF* owner = ensure_child(top, hdf_obj_name(entry) ? hdf_obj_name(entry) : "");
            ensure_child(owner, "features");
            _merge_features(owner, nested);
        }
    }
    return nullptr;
}

kx_err* _get_features(HDF** features) {
    HDF* config = _get_config();
    *features = config ? hdf_get_obj(config, "features") : nullptr;
    return nullptr;
}

kx_err* _load_extra_features_visitor(void* context, HDF* file_data) {
    HDF* features = hdf_get_obj(file_data, "features");
    if (features) _merge_features(static_cast<HDF*>(context), features);
    return nullptr;
}

kx_err* _load_search_dir_features(controller_request* request) {
    return kx::visit_search_dir_files(request->page, _load_extra_features_visitor, {"features"});
}

kx_err* _load_features(controller_request* request) {
    HDF* features = nullptr;
    _get_features(&features);
    if (features) {
        NEOERR* neo = hdf_copy(request->page, "features", features);
        if (!neo && hdf_obj_value(features)) neo = hdf_set_value(request->page, "features", hdf_obj_value(features));
        if (neo) return KX_NEO_RAISE(neo, kUnit, "error while loading features");
    }
    return _load_search_dir_features(request);
}
