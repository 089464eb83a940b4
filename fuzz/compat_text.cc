// The legacy settings form's text helpers on values that come from a
// request or the model (the decoder, the token and octet splitters, the
// trimming, the encoders) and the detected-AP table's cell formatters, with
// what must hold of each whatever the text:
// - url_decode never lengthens the text and never gives a zero byte or a
//   control character the text did not hold;
// - html_encode's output holds none of the characters it encodes apart
//   from those of its own "&#NNN;" escapes, and the escapes read back to
//   the source;
// - get_token's fields joined by the separator give the text back;
// - trim_blanks leaves no blank or tab at either end.
//
// Input: separator byte, field number byte, output size byte, then text.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "admin/compat/compat_tables.h"
#include "admin/compat/compat_text.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

size_t controls(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += std::iscntrl(c) ? 1 : 0;
    return n;
}

// "&#NNN;" escapes read back; nothing when the text holds a bare "&".
std::string html_decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            check(i + 5 < s.size() && s[i + 1] == '#' && s[i + 5] == ';');
            out += static_cast<char>(std::atoi(s.substr(i + 2, 3).c_str()));
            i += 5;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string taken(char* text) {
    check(text != nullptr);
    std::string s = text;
    std::free(text);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const char separator = static_cast<char>(data[0]);
    const int n = static_cast<int8_t>(data[1]);
    const int out_size = data[2] % 128;
    // The helpers take C strings: the text up to its first NUL.
    const std::string text(reinterpret_cast<const char*>(data + 3), strnlen(reinterpret_cast<const char*>(data + 3), size - 3));

    // The decoder, in place.
    std::vector<char> decoded(text.begin(), text.end());
    decoded.push_back('\0');
    url_decode(decoded.data());
    const std::string after(decoded.data());
    check(after.size() <= text.size());
    check(controls(after) <= controls(text));

    // Tokens: each field of the text, which joined give it back.
    if (separator != '\0') {
        std::string joined;
        int fields = 0;
        for (size_t at = 0;; ++fields) {
            size_t next = text.find(separator, at);
            if (next == std::string::npos) break;
            at = next + 1;
        }
        for (int i = 0; i <= fields; ++i) {
            if (i > 0) joined += separator;
            joined += taken(get_token(text.c_str(), separator, i));
        }
        check(joined == text);
        check(taken(get_token(text.c_str(), separator, fields + 1)).empty());
    }
    taken(get_token(text.c_str(), separator, n));
    char* octet = get_ip_octet(strdup(text.c_str()), n);
    check((octet != nullptr) == (n >= 0 && n <= 3));
    std::free(octet);

    if (char* trimmed = trim_blanks(text.c_str())) {
        std::string t = taken(trimmed);
        check(!t.empty() && t.front() != ' ' && t.front() != '\t' && t.back() != ' ' && t.back() != '\t');
        check(text.find(t) != std::string::npos);
    } else {
        check(text.find_first_not_of(" \t") == std::string::npos);
    }

    // The encoders into a buffer of the size the input picks.
    std::vector<char> out(static_cast<size_t>(out_size) + 1, '\x7f');
    int written = html_encode(text.c_str(), out.data(), out_size);
    check(out[static_cast<size_t>(out_size)] == '\x7f');   // nothing written past the size given
    if (written >= 0) {
        std::string encoded(out.data());
        check(static_cast<int>(encoded.size()) == written);
        check(encoded.find_first_of("% ?><\"=@:+[]\n\r'") == std::string::npos);
        check(html_decode(encoded) == text);
    } else {
        check(out_size <= 0 || std::strlen(out.data()) < static_cast<size_t>(out_size));
    }
    taken(escape_property(strdup(text.c_str())));
    check(escape_property(nullptr) == nullptr);
    taken(up_to_on_off(strdup(text.c_str())));
    taken(yes_to_on_off(strdup(text.c_str())));
    taken(radio_mode_label(strdup(text.c_str())));

    // The detected-AP table's cells.
    std::string signal = taken(format_signal_cell(text.c_str()));
    check(signal.find('<', signal.find("<span class=\"tip\">") + 18) == signal.find("</span>"));
    std::string rates = taken(format_rates_cell(text.c_str()));
    check(rates.size() <= 20 * (text.size() / 4 + 1));
    return 0;
}
