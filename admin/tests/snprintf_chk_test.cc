// webadmin's fortified snprintf against the C library's, on the formats it
// writes itself and on those it hands on.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// Declared by hand with C linkage so the name matches the linker's __wrap_ form for
// __snprintf_chk. maxlen limits the write, while slen is the real size of the buffer.
extern "C" int __wrap___snprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, ...);

namespace {

struct Written {
    std::string text;
    int result;
};

// The buffer is prefilled and returned whole, past any terminator, so a stray byte written after
// the end shows up as a difference. Keep maxlen at 64 or below, the size of the buffer.
template <typename... Args>
Written ours(size_t maxlen, const char* format, Args... args) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    int n = __wrap___snprintf_chk(buffer, maxlen, 1, sizeof buffer, format, args...);
    return {std::string(buffer, sizeof buffer), n};
}

template <typename... Args>
Written library(size_t maxlen, const char* format, Args... args) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    int n = std::snprintf(buffer, maxlen, format, args...);
    return {std::string(buffer, sizeof buffer), n};
}

// The arguments are expanded twice, once for each call, so they must have no side effects.
#define EXPECT_SAME(...)                                   \
    do {                                                   \
        Written a = ours(__VA_ARGS__), b = library(__VA_ARGS__); \
        EXPECT_EQ(a.text, b.text);                         \
        EXPECT_EQ(a.result, b.result);                     \
    } while (0)

TEST(SnprintfChk, PlainTextAndStringsAreWrittenAsTheLibraryWritesThem) {
    const char* null_text = nullptr;
    // With 9, "plain text" is cut to "plain te" and a terminator, while the result stays 10; with
    // 0 the buffer must remain untouched.
    for (size_t maxlen : {0, 1, 5, 9, 64}) {
        EXPECT_SAME(maxlen, "CGI.%s", "RemoteAddress");
        EXPECT_SAME(maxlen, "plain text");
        EXPECT_SAME(maxlen, "");
        EXPECT_SAME(maxlen, "%s", "");
        EXPECT_SAME(maxlen, "%s.%s=%s", "a", "bb", "ccc");
        EXPECT_SAME(maxlen, "%s", null_text);
    }
}

TEST(SnprintfChk, OtherFormatsGoToTheLibrary) {
    // With 3, "42 items" leaves "42" and returns 8.
    for (size_t maxlen : {0, 3, 64}) {
        EXPECT_SAME(maxlen, "%d items", 42);
        EXPECT_SAME(maxlen, "100%%");
        EXPECT_SAME(maxlen, "%-6s|", "ab");
        EXPECT_SAME(maxlen, "%.2s", "abcdef");
        EXPECT_SAME(maxlen, "%s and %d", "a", 7);
    }
}

}  // namespace
