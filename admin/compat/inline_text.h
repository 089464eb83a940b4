// A text held inside a table's row, where a pointer to a literal would be
// one more address for the loader to fix up at every process start (the
// legacy form's tables are hundreds of rows of them). It reads as the
// const char* it stands for: null when made from null.
#pragma once

#include <cstddef>
#include <string>

namespace compat {

template <std::size_t N>
struct InlineText {
    char text[N] = {};
    bool null = true;

    constexpr InlineText() = default;
    constexpr InlineText(std::nullptr_t) {}
    constexpr InlineText(const char* s) : null(false) {
        for (std::size_t i = 0; s[i]; ++i) {
            if (i + 1 >= N) throw "a table text longer than its room";   // stops the build
            text[i] = s[i];
        }
    }
    constexpr operator const char*() const { return null ? nullptr : text; }
    std::string str() const { return null ? std::string() : std::string(text); }
};

}  // namespace compat
