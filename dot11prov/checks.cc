/*
 * Decides whether a property value is acceptable, through accepts(), which picks one test by the
 * Check's form and hands low, high and list to the forms that use them. The tests work on the raw
 * text and answer true or false; is_int can also return the number. Apart from the static channel,
 * a form depends on the value and its Check alone. The static channel also needs a country from
 * the registered source and the regulatory file under the device root. That source is shared by
 * the whole process, and while none is set the country is "us".
 */
#include "dot11prov/checks.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/device.h"
#include "dot11prov/diag.h"
#include "dot11prov/reg_domain.h"

namespace dot11 {

// The nullptr ends the list for one_of. The extern declaration in checks.h gives this const array
// external linkage.
const char* const radio_modes[] = {"a", "b", "g", "turbo-a", "dynamic-turbo-a", "turbo-g", "dynamic-turbo-g", nullptr};

namespace {

CountrySource country_source = nullptr;

bool one_of(std::string_view value, const char* const* list) {
    for (; list && *list; ++list) {
        if (value == *list) return true;
    }
    return false;
}

// True for an empty value, so callers that need at least one character test for it themselves. The
// unsigned char keeps bytes from 0x80 up out of the negative range, where std::isalnum and its
// relatives are undefined.
template <typename Pred>
bool all_of(std::string_view value, Pred pred) {
    for (unsigned char c : value) {
        if (!pred(c)) return false;
    }
    return true;
}

int is_printable(int c) { return c >= 32 && c <= 126; }
int is_hex(int c) { return std::isxdigit(c); }

// The character filter runs first because strtod by itself would take "nan", "inf", "1e3" and
// "0x10". strtod then settles the form: it stops at the second point of "1.5.2" and at the start
// of "-", so *end is not the terminator. The copy supplies the terminator that a string_view need
// not have.
bool is_decimal(std::string_view value, double low, double high) {
    if (value.empty() || value.size() > 64) return false;
    for (unsigned char c : value) {
        if (!std::isdigit(c) && c != '.' && c != '-' && c != '+') return false;
    }
    std::string text(value);
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && d >= low && d <= high;
}

bool in_range(std::string_view value, long low, long high) {
    long n = 0;
    return is_int(value, &n) && n >= low && n <= high;
}

}  // namespace

// from_chars reads "-" but not "+", so a plus is skipped by hand, and the digits test before it
// refuses "+-5". Too large a number is refused by ec or by the INT limits, which matter where long
// has 64 bits. *out is set on success only.
bool is_int(std::string_view value, long* out) {
    if (value.empty()) return false;
    std::string_view digits = value;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !all_of(digits, [](int c) { return std::isdigit(c); })) return false;
    long n = 0;
    const char* begin = value.data() + (value.front() == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(begin, value.data() + value.size(), n);
    if (ec != std::errc() || ptr != value.data() + value.size() || n < INT_MIN || n > INT_MAX) return false;
    if (out) *out = n;
    return true;
}

// Bytes from 128 up pass, so UTF-8 text does. A newline must not: hostapd's file has one key per
// line.
bool has_control_character(std::string_view value) {
    for (unsigned char c : value) {
        if (c < 32 || c == 127) return true;
    }
    return false;
}

bool is_mac(std::string_view value) {
    if (value.size() != 17) return false;
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        // The 17 characters are six pairs and five colons; the colons sit at 2, 5, 8, 11 and 14,
        // where i % 3 is 2.
        if (i % 3 == 2 ? c != ':' : !std::isxdigit(c)) return false;
    }
    return true;
}

bool is_ip(std::string_view value) {
    int parts = 0;
    size_t start = 0;
    // The <= lets a trailing dot be seen: after "1.2.3." start equals the size, the part is empty
    // and the address is refused.
    while (start <= value.size()) {
        size_t end = value.find('.', start);
        std::string_view part = value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part.size() > 3 || !all_of(part, [](int c) { return std::isdigit(c); })) return false;
        // The part has one to three digits by now, so std::stoi cannot throw.
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts == 4;
}

bool is_domain_name(std::string_view value) {
    if (value.empty() || value.size() > 253) return false;
    size_t start = 0;
    // Each round returns or moves past a dot; a doubled or final dot shows up as an empty label. A
    // name without dots is accepted.
    while (true) {
        size_t end = value.find('.', start);
        std::string_view label = value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!all_of(label, [](int c) { return std::isalnum(c) || c == '-'; })) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool is_file_name(std::string_view value) {
    return !value.empty() && all_of(value, [](int c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// A device file is one name directly in /tmp/, so "/tmp/a/b" is refused, while "/tmp/a..b" passes
// as an ordinary name. For TFTP, "conf/list" passes but "conf/" and "a..b" do not.
bool transfer_file_is_valid(std::string_view file, bool tftp) {
    auto plain = [](int c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; };
    if (!tftp) {
        constexpr std::string_view dir = "/tmp/";
        if (file.substr(0, dir.size()) != dir) return false;
        std::string_view name = file.substr(dir.size());
        return !name.empty() && name.front() != '-' && name != "." && name != ".." && all_of(name, plain);
    }
    return !file.empty() && file.front() != '-' && file.back() != '/' &&
           file.find("..") == std::string_view::npos && all_of(file, [&](int c) { return plain(c) || c == '/'; });
}

void set_country_source(CountrySource source) { country_source = source; }

// The source is asked on each call, so a changed country counts at the next check.
bool static_channel_is_valid(std::string_view value) {
    std::optional<std::string> country = country_source ? country_source() : std::nullopt;
    if (!country) {
        lprintf(1, "%s: country not set, using \"us\".\n", "static_channel_is_valid");
        country = "us";
    }
    return static_channel_allowed_in(value, *country);
}

bool regulatory_file_present() {
    std::error_code ec;
    // With ec, a failed lookup gives false instead of an exception.
    return std::filesystem::is_regular_file(device::path(reg_domains_path), ec);
}

bool country_has_regulatory_entry(const std::string& country) {
    return reg_domain_validate_country(country.c_str(), reg_domains_path) == 0;
}

bool static_channel_allowed_in(std::string_view value, const std::string& country) {
    long channel = 0;
    if (value.empty() || !is_int(value, &channel)) return false;
    if (reg_domain_initialize(country.c_str(), reg_domains_path) != 0) {
        // Without regulatory data every channel number is allowed, but only a number.
        lprintf(1, "%s: failed to init reg domain, allowing all channels.\n", "static_channel_is_valid");
        return channel > 0 && channel <= 255;
    }
    for (int mode = 0; mode < reg_mode_count; ++mode) {
        int16_t channels[32];
        int n = reg_domain_channel_list(mode, channels, 32);
        // A mode whose list fails is skipped, and the other modes can still allow the channel.
        if (n < 0) {
            lprintf(1, "%s: failure getting channel list.\n", "static_channel_is_valid");
            continue;
        }
        for (int i = 0; i < n; ++i) {
            // Compared as text, so "+6" and "06", which is_int takes, do not match a listed
            // channel 6.
            if (std::to_string(channels[i]) == value) return true;
        }
    }
    return false;
}

bool accepts(const Check& check, std::string_view value) {
    switch (check.form) {
    case Form::Any: return true;
    case Form::Text: return !has_control_character(value);
    case Form::UpDown: return value == "up" || value == "down";
    case Form::OnOff: return value == "on" || value == "off";
    case Form::YesNo: return value == "yes" || value == "no";
    case Form::Int: return in_range(value, check.low, check.high);
    case Form::EvenInt: {
        long n = 0;
        return is_int(value, &n) && n % 2 == 0 && n >= check.low && n <= check.high;
    }
    // The bounds are whole tenths, so a high of 9999 allows values up to 999.9.
    case Form::Decimal: return is_decimal(value, static_cast<double>(check.low) / 10, static_cast<double>(check.high) / 10);
    case Form::OneOf: return one_of(value, check.list);
    case Form::Mac: return is_mac(value);
    case Form::MacOrEmpty: return value.empty() || is_mac(value);
    case Form::Ip: return is_ip(value);
    case Form::ServerOrEmpty: return value.empty() || is_ip(value) || is_domain_name(value);
    case Form::PortOrEmpty: return value.empty() || in_range(value, check.low, check.high);
    case Form::Ssid: return !value.empty() && value.size() <= 32 && !has_control_character(value);
    case Form::Psk:
        return (value.size() >= 8 && value.size() <= 63 && all_of(value, is_printable)) ||
               (value.size() == 64 && all_of(value, is_hex));
    // The ASCII and hexadecimal lengths do not overlap, so the length alone settles how a key is
    // read.
    case Form::WepKey:
        return value.empty() ||
               ((value.size() == 5 || value.size() == 13 || value.size() == 16) && all_of(value, is_printable)) ||
               ((value.size() == 10 || value.size() == 26 || value.size() == 32) && all_of(value, is_hex));
    case Form::Printable: return value.size() <= static_cast<size_t>(check.high) && all_of(value, is_printable);
    case Form::Mode: return one_of(value, radio_modes);
    case Form::StaticChannel: return static_channel_is_valid(value);
    case Form::FileName: return is_file_name(value);
    case Form::FileNameOrEmpty: return value.empty() || is_file_name(value);
    // Linux interface names hold 15 characters and a terminator; "." and ".." would pass the
    // character test and so are refused by name.
    case Form::InterfaceName:
        return value.size() <= 15 && value != "." && value != ".." &&
               all_of(value, [](int c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; });
    case Form::ConfigServer:
        if (value.empty()) return true;
        // substr clamps at the end of a shorter value, so the prefix test needs no length check
        // first.
        if (value.substr(0, 7) == "tftp://") return is_ip(value.substr(7)) || is_domain_name(value.substr(7));
        return value.substr(0, 7) == "file://" && !has_control_character(value);
    case Form::TransferFile: return transfer_file_is_valid(value, true) || transfer_file_is_valid(value, false);
    }
    return false;
}

}  // namespace dot11
