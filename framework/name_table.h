// A table from names to values for the sibling lists of results: most lists
// hold a handful of names, searched in place without allocating a hash;
// a long one (an instance list of thousands) moves into a hash table, so
// each lookup stays constant time.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kx {

template <class T>
class NameTable {
public:
    // The value of name, or null.
    T* find(std::string_view name) {
        if (big_.empty()) {
            for (auto& [n, v] : small_) {
                if (n == name) return &v;
            }
            return nullptr;
        }
        auto it = big_.find(std::string(name));
        return it == big_.end() ? nullptr : &it->second;
    }

    // The value of name, made from value when the table lacks it; the flag
    // tells whether it was made.
    std::pair<T*, bool> emplace(std::string_view name, T value) {
        if (T* found = find(name)) return {found, false};
        if (big_.empty() && small_.size() < kSmall) {
            if (small_.empty()) small_.reserve(kSmall);
            small_.emplace_back(std::string(name), std::move(value));
            return {&small_.back().second, true};
        }
        if (big_.empty()) {
            for (auto& [n, v] : small_) big_.emplace(std::move(n), std::move(v));
            small_.clear();
        }
        return {&big_.emplace(std::string(name), std::move(value)).first->second, true};
    }

    // Empties the table; its storage stays for the next use.
    void clear() {
        small_.clear();
        big_.clear();
    }

private:
    static constexpr size_t kSmall = 16;
    std::vector<std::pair<std::string, T>> small_;
    std::unordered_map<std::string, T> big_;
};

}  // namespace kx
