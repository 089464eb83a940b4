#include "admin/compat/compat_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/kxcgi.h"

namespace {

char* copy(std::string_view text) { return strndup(text.data(), text.size()); }

// Takes the text, frees it, and answers `when` for `match` and `otherwise`
// for anything else; NULL for NULL.
char* word_switch(char* text, const char* match, const char* when, const char* otherwise) {
    if (!text) return nullptr;
    bool equal = std::strcmp(text, match) == 0;
    std::free(text);
    return strdup(equal ? when : otherwise);
}

}  // namespace

namespace compat {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace compat

extern "C" {

char* escape_property(char* text) {
    if (!text) return nullptr;
    std::string escaped = kx::html_escape(text);
    std::free(text);
    return copy(escaped);
}

char* get_token(const char* text, char separator, int n) {
    if (!text || n < 0) return strdup("");
    std::string_view rest(text);
    for (int i = 0; i < n; ++i) {
        size_t next = rest.find(separator);
        if (next == std::string_view::npos) return strdup("");
        rest.remove_prefix(next + 1);
    }
    return copy(rest.substr(0, rest.find(separator)));
}

char* get_ip_octet(char* text, int n) {
    if (!text) return nullptr;
    char* octet = n >= 0 && n <= 3 ? get_token(text, '.', n) : nullptr;
    std::free(text);
    return octet;
}

char* up_to_on_off(char* text) { return word_switch(text, "up", "on", "off"); }

char* yes_to_on_off(char* text) { return word_switch(text, "yes", "on", "off"); }

char* radio_mode_label(char* text) {
    if (!text) return nullptr;
    static const struct {
        const char* mode;
        const char* label;
    } kTurbo[] = {
        {"turbo-a", "Atheros Turbo 5 GHz"},
        {"dynamic-turbo-a", "Atheros Dynamic Turbo 5 GHz"},
        {"turbo-g", "Atheros Turbo 2.4 GHz"},
        {"dynamic-turbo-g", "Atheros Dynamic Turbo 2.4 GHz"},
    };
    std::string label;
    for (const auto& t : kTurbo) {
        if (std::strcmp(text, t.mode) == 0) label = t.label;
    }
    if (label.empty()) label = std::string("IEEE 802.11") + (text[0] ? std::string(1, text[0]) : "");
    std::free(text);
    return copy(label);
}

char* trim_blanks(const char* text) {
    if (!text) return nullptr;
    std::string_view s(text);
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) return nullptr;
    size_t end = s.find_last_not_of(" \t");
    return copy(s.substr(start, end - start + 1));
}

int html_encode_set(const char* source, char* out, int size, const char* set) {
    if (size <= 0 || !out) return -1;
    int written = 0;
    const char* p = source ? source : "";
    for (; *p && written < size - 1; ++p) {
        if (set && std::strchr(set, *p)) {
            if (written + 6 >= size - 1) break;
            std::snprintf(out + written, 7, "&#%03d;", static_cast<unsigned char>(*p));
            written += 6;
        } else {
            out[written++] = *p;
        }
    }
    out[written] = '\0';
    return *p ? -1 : written;
}

int html_encode(const char* source, char* out, int size) {
    return html_encode_set(source, out, size, "% ?&><\";=@:#+[]\n\r'");
}

void url_decode(char* text) {
    if (!text) return;
    char* write = text;
    for (const char* read = text; *read;) {
        if (read[0] == '%' && read[1] && read[2]) {
            int high = compat::hex_digit(read[1]);
            int low = compat::hex_digit(read[2]);
            int byte = high >= 0 && low >= 0 ? high * 16 + low : 0;
            // A decode may not give a byte the text could not carry: a
            // zero would cut it, a control character change what follows.
            if (byte != 0 && !std::iscntrl(byte)) {
                *write++ = static_cast<char>(byte);
                read += 3;
                continue;
            }
        }
        *write++ = *read++;
    }
    *write = '\0';
}

}  // extern "C"
