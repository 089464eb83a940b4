// A table from names to values for the sibling lists of results: most lists
// hold a handful of names, searched in place without allocating; a long one
// (an instance list of thousands) moves into a hash table, so each lookup
// stays constant time. Key: std::string, or std::string_view where the
// names outlive the table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kx {

template <class T, class Key = std::string>
class NameTable {
public:
    // The value of name, or null.
    T* find(std::string_view name) {
        if (big_.empty()) {
            for (size_t i = 0; i < used_; ++i) {
                if (small_[i].first == name) return &small_[i].second;
            }
            return nullptr;
        }
        auto it = big_.find(Key(name));
        return it == big_.end() ? nullptr : &it->second;
    }

    // The value of name, made from value when the table lacks it; the flag
    // tells whether it was made.
    std::pair<T*, bool> emplace(std::string_view name, T value) {
        if (T* found = find(name)) return {found, false};
        if (big_.empty() && used_ < kSmall) {
            small_[used_] = {Key(name), std::move(value)};
            return {&small_[used_++].second, true};
        }
        if (big_.empty()) {
            for (size_t i = 0; i < used_; ++i) big_.emplace(std::move(small_[i].first), std::move(small_[i].second));
            used_ = 0;
        }
        return {&big_.emplace(Key(name), std::move(value)).first->second, true};
    }

    // Empties the table; its storage stays for the next use.
    void clear() {
        used_ = 0;
        big_.clear();
    }

private:
    static constexpr size_t kSmall = 16;
    std::array<std::pair<Key, T>, kSmall> small_{};
    size_t used_ = 0;
    std::unordered_map<Key, T> big_;
};

}  // namespace kx
