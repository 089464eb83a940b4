// Value forms of the 802.11 classes' properties, and the one check engine
// that every property validator runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dot11 {

enum class Form {
    Any,             // anything
    Text,            // no control character
    UpDown,          // "up" | "down"
    OnOff,           // "on" | "off"
    YesNo,           // "yes" | "no"
    Int,             // integer low..high
    EvenInt,         // even integer low..high
    Decimal,         // decimal number low/10..high/10 (bounds in tenths)
    OneOf,           // exactly one of list
    Mac,             // xx:xx:xx:xx:xx:xx
    MacOrEmpty,
    Ip,              // dotted IPv4
    ServerOrEmpty,   // IPv4 or domain name, or empty
    PortOrEmpty,     // integer low..high, or empty
    Ssid,            // 1..32 octets, no control character
    Psk,             // 8..63 printable characters or 64 hexadecimal digits
    WepKey,          // empty, or a 40/104/128-bit key as ASCII (5/13/16) or hex (10/26/32)
    Printable,       // at most `high` characters of codes 32..126
    Mode,            // a radio mode
    StaticChannel,   // a channel of the configured country (regulatory domains)
    FileName,        // letters, digits, "-" and "_"; at least one
    FileNameOrEmpty,
    InterfaceName,   // empty, or up to 15 of letters, digits, ".", "-", "_"
    ConfigServer,    // empty, "tftp://" and an IPv4 address or domain name, or "file://..."
    TransferFile,    // a file name for a TFTP server or a file of the device (transfer_file_is_valid)
};

struct Check {
    Form form = Form::Any;
    long low = 0;
    long high = 0;
    const char* const* list = nullptr;   // NULL-ended, for OneOf
};

bool accepts(const Check& check, std::string_view value);

// Single forms, also used by the writers.
bool is_int(std::string_view value, long* out = nullptr);
bool is_mac(std::string_view value);
bool is_ip(std::string_view value);
bool is_domain_name(std::string_view value);
bool has_control_character(std::string_view value);
bool is_file_name(std::string_view value);

// Where a list transfer may read and write: with "file://" the device file
// "/tmp/" and one name of letters, digits, ".", "_" and "-" that does not
// begin with "-" (nor is "." or ".."); with "tftp://" the same characters
// and "/", without "..", not beginning with "-".
bool transfer_file_is_valid(std::string_view file, bool tftp);

// The radio modes: "a", "b", "g", "turbo-a", "dynamic-turbo-a", "turbo-g",
// "dynamic-turbo-g".
extern const char* const radio_modes[];

// The static-channel check asks this for the country of the configuration
// being written (nothing when the system has none).
using CountrySource = std::optional<std::string> (*)();
void set_country_source(CountrySource source);

// The check of a radio's static channel: a channel of any mode that the
// regulatory domains of the country allow.
bool static_channel_is_valid(std::string_view value);
bool static_channel_allowed_in(std::string_view value, const std::string& country);

// Whether the device has a regulatory file, and whether it lists the country.
bool regulatory_file_present();
bool country_has_regulatory_entry(const std::string& country);

}  // namespace dot11
