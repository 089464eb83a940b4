// ClearSilver names each of the ~150 CGI variables and headers it imports
// into a request with snprintf ("CGI.%s", "HTTP.%s") before looking it up,
// and the C library's formatting engine takes some 650 instructions for
// each: a tenth of a small page. webadmin's link routes ClearSilver's (and
// its own) fortified snprintf here: formats of plain text and "%s" are
// written directly, exactly as the C library would write them; any other
// format goes to the C library. (Drop this when ClearSilver stops
// formatting names per request.)
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstring>

extern "C" {

int __vsnprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, va_list ap);

int __wrap___snprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    bool plain = slen >= maxlen;
    for (const char* p = format; plain && (p = std::strchr(p, '%')); p += 2) plain = p[1] == 's';
    if (!plain) {
        int n = __vsnprintf_chk(s, maxlen, flag, slen, format, ap);
        va_end(ap);
        return n;
    }
    size_t total = 0;
    auto put = [&](const char* text, size_t n) {
        if (total < maxlen) std::memcpy(s + total, text, n < maxlen - total ? n : maxlen - total);
        total += n;
    };
    for (const char* p = format; *p;) {
        const char* percent = std::strchr(p, '%');
        size_t literal = percent ? static_cast<size_t>(percent - p) : std::strlen(p);
        put(p, literal);
        if (!percent) break;
        const char* text = va_arg(ap, const char*);
        if (!text) text = "(null)";
        put(text, std::strlen(text));
        p = percent + 2;
    }
    va_end(ap);
    if (maxlen > 0) s[total < maxlen ? total : maxlen - 1] = '\0';
    if (total > INT_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<int>(total);
}

}  // extern "C"
