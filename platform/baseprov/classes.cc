// The classes of the device model that other plug-ins of the device's
// daemon own (everything but 802.11), as one table: per class its kind and
// its properties with their flags and checks. Where two users spell one
// property differently, the second spelling is an alias of the first.
#include "platform/baseprov/baseprov.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace baseprov {

namespace {

// ---- value checks ----

size_t len(const char* v) { return v ? std::strlen(v) : 0; }

int up_down(const char* v) { return pavo_input_is_up_down(v, len(v)); }
int on_off(const char* v) { return pavo_input_is_on_off(v, len(v)); }
int ip_or_empty(const char* v) { return v && (*v == '\0' || pavo_input_is_ip(v, len(v))); }
int host_or_empty(const char* v) { return v && (*v == '\0' || pavo_input_is_ip_or_domain_name(v, len(v))); }
int port_or_empty(const char* v) { return v && (*v == '\0' || pavo_input_is_int_in_range(v, len(v), 0, 65535)); }
int number_or_empty(const char* v) { return v && (*v == '\0' || pavo_input_is_int(v, len(v))); }
int mac_or_empty(const char* v) { return v && (*v == '\0' || pavo_input_is_mac(v, len(v))); }

// A VLAN id: decimal 1 to 4094 without a leading zero (the id names the
// interface "vlan<id>"), or empty for none.
int vlan_id_or_empty(const char* v) {
    if (!v) return 0;
    if (!*v) return 1;
    if (*v == '0' || len(v) > 4) return 0;
    for (const char* p = v; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
    }
    return std::atoi(v) <= 4094;
}

int host(const char* v) { return v && *v && pavo_input_is_ip_or_domain_name(v, len(v)); }

// A time zone name: a zone of the database ("UTC", "Europe/Berlin",
// "EST5EDT", "GMT+1") or one the pages and the private MIB offer by its
// place ("Mexico (Baja California Norte)", "Australia (New South Wales;
// Capitol Territory; Victoria)"). At most 64 of letters, digits, blanks and
// "/_-+:.,;&'()", never "..", not starting with "/" or a blank: it may
// name a file of the zone database, never a path of its own.
int time_zone(const char* v) {
    if (!v || !*v || len(v) > 64 || *v == '/' || *v == ' ' || std::strstr(v, "..")) return 0;
    for (const char* p = v; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr(" /_-+:.,;&'()", *p)) return 0;
    }
    return 1;
}

// A plain name (an SNMP user, group or view): 1 to 32 letters, digits, "-"
// and "_".
int plain_name(const char* v) {
    if (!v || !*v || len(v) > 32) return 0;
    for (const char* p = v; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '_') return 0;
    }
    return 1;
}
int plain_name_or_empty(const char* v) { return v && (!*v || plain_name(v)); }

const char* const kSecurityLevels[] = {"noAuthNoPriv", "authNoPriv", "authPriv", nullptr};
const char* const kViewTypes[] = {"included", "excluded", nullptr};
const char* const kAuthTypes[] = {"none", "MD5", "SHA", nullptr};
const char* const kPrivTypes[] = {"none", "DES", "AES", nullptr};
int security_level(const char* v) { return pavo_input_is_string_in_array(v, len(v), kSecurityLevels); }
int view_type(const char* v) { return pavo_input_is_string_in_array(v, len(v), kViewTypes); }
int auth_type(const char* v) { return pavo_input_is_string_in_array(v, len(v), kAuthTypes); }
int priv_type(const char* v) { return pavo_input_is_string_in_array(v, len(v), kPrivTypes); }

// An object identifier in dotted decimal (".1", "1.3.6.1"), at most 128 characters.
int oid(const char* v) {
    if (!v || !*v || len(v) > 128) return 0;
    bool digit = false;
    for (const char* p = (*v == '.' ? v + 1 : v); *p; ++p) {
        if (*p == '.') {
            if (!digit) return 0;
            digit = false;
        } else if (*p >= '0' && *p <= '9') {
            digit = true;
        } else {
            return 0;
        }
    }
    return digit;
}

// A view mask: hexadecimal octets, optionally joined by ":" or ".", or empty.
int view_mask(const char* v) {
    if (!v || len(v) > 47) return 0;
    for (const char* p = v; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p)) && *p != ':' && *p != '.') return 0;
    }
    return 1;
}

// An SNMPv3 pass phrase: 8 to 64 characters without control characters, or
// empty for none.
int pass_phrase_or_empty(const char* v) {
    if (!v) return 0;
    if (!*v) return 1;
    if (len(v) < 8 || len(v) > 64) return 0;
    for (const char* p = v; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return 0;
    }
    return 1;
}

// A RADIUS shared secret: 1 to 64 characters without control characters.
int radius_key(const char* v) {
    if (!v || !*v || len(v) > 64) return 0;
    for (const char* p = v; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return 0;
    }
    return 1;
}

// Two letters, in either case (the web pages write lower case, SNMP upper).
int country(const char* v) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return v && len(v) == 2 && letter(v[0]) && letter(v[1]);
}

constexpr unsigned RO = kReadOnly, VOL = kVolatile, SEC = kSecret;

}  // namespace

const std::vector<ClassRow>& class_table() {
    static const std::vector<ClassRow> table = {
        {"system", PAVO_CLASS_SINGLETON, true, {
            {"version", RO}, {"model", RO}, {"platform", RO},
            {"country", 0, country},
            {"country-code-is-configured", 0, on_off},
            // Written in clear, kept only as its hash (see password.cc).
            {"password", VOL | SEC, password_allowed, write_password},
            {"encrypted-password", RO},
            {"password-initialized", RO},
            {"reboot", VOL},
            {"base-mac", 0, mac_or_empty},
            {"base-mac-status", 0, on_off},
        }},
        {"host", PAVO_CLASS_SINGLETON, true, {
            {"id"}, {"static-dns-1", 0, ip_or_empty}, {"static-dns-2", 0, ip_or_empty},
            {"dns-via-dhcp", 0, up_down},
            {"dns-1", RO | VOL}, {"dns-2", RO | VOL},
        }},
        {"config", PAVO_CLASS_SINGLETON, false, {{"startup", VOL}}},
        {"management", PAVO_CLASS_SINGLETON, true, {
            {"dhcp-status", 0, up_down}, {"static-ip", 0, ip_or_empty}, {"static-mask", 0, ip_or_empty},
            {"vlan-id", 0, vlan_id_or_empty}, {"ip", RO | VOL}, {"mask", RO | VOL},
        }},
        {"interface", PAVO_CLASS_NAMED, true, {
            {"type"}, {"status", 0, up_down}, {"description"}, {"role"}, {"vlan-id", 0, vlan_id_or_empty}, {"vlan-interface"},
            {"ip", 0, ip_or_empty}, {"mask", 0, ip_or_empty},
            {"stp"}, {"hello"}, {"fd"}, {"priority"}, {"port-isolation"},
            {"username"}, {"password", SEC}, {"server", 0, ip_or_empty},
            {"mac", RO | VOL},
            {"rx-bytes", RO | VOL}, {"tx-bytes", RO | VOL}, {"rx-packets", RO | VOL},
            {"tx-packets", RO | VOL}, {"rx-errors", RO | VOL}, {"tx-errors", RO | VOL},
            {"rx-multicast", RO | VOL},
        }, {}, interface_default_name},
        {"bridge-port", PAVO_CLASS_GROUPED, true, {{"interface"}}, {}, bridge_port_default_name},
        {"vap", PAVO_CLASS_GROUPED, true, {
            {"radio"}, {"status", 0, up_down}, {"vlan-id", 0, vlan_id_or_empty}, {"description"}, {"ssid"},
            {"profile"},
        }},
        {"static-ip-route", PAVO_CLASS_LIST, true, {
            {"destination", 0, ip_or_empty}, {"mask", 0, ip_or_empty}, {"gateway", 0, ip_or_empty},
        }},
        {"ip-route", PAVO_CLASS_SINGLETON, true, {{"gateway", 0, ip_or_empty}}},
        {"untagged-vlan", PAVO_CLASS_SINGLETON, true, {{"vlan-id", 0, vlan_id_or_empty}, {"status"}}},
        {"log", PAVO_CLASS_SINGLETON, true, {
            {"relay-enabled"}, {"relay-host", 0, host_or_empty}, {"relay-port", 0, port_or_empty},
        }},
        {"log-entry", PAVO_CLASS_LIST, false, {{"message", RO}}},
        {"blocked-url-entry", PAVO_CLASS_LIST, false, {
            {"number", RO}, {"info", RO}, {"ip", RO}, {"name", RO}, {"request", RO},
        }},
        {"traphost", PAVO_CLASS_LIST, true, {{"host", 0, host}, {"community", SEC}}},
        {"snmp", PAVO_CLASS_SINGLETON, true, {
            {"status", 0, up_down}, {"ro-community", SEC}, {"rw-community", SEC},
            {"location"}, {"contact"},
        }},
        {"snmp-target", PAVO_CLASS_LIST, true, {
            {"host", 0, host}, {"port", 0, port_or_empty}, {"user-name", 0, plain_name_or_empty},
        }},
        {"snmp-group", PAVO_CLASS_NAMED, true, {
            {"secur-level", 0, security_level}, {"write-view", 0, plain_name_or_empty},
            {"read-view", 0, plain_name_or_empty},
        }},
        {"snmp-view", PAVO_CLASS_NAMED, true, {{"type", 0, view_type}, {"oid", 0, oid}, {"mask", 0, view_mask}}},
        {"snmp-user", PAVO_CLASS_NAMED, true, {
            {"group", 0, plain_name}, {"auth-type", 0, auth_type}, {"auth-pass", SEC, pass_phrase_or_empty},
            {"priv-type", 0, priv_type}, {"priv-pass", SEC, pass_phrase_or_empty},
        }},
        {"dhcp-server", PAVO_CLASS_SINGLETON, true, {
            {"status", 0, up_down},
            {"ipstart", 0, ip_or_empty}, {"ipend", 0, ip_or_empty}, {"netmask", 0, ip_or_empty},
            {"gateway", 0, ip_or_empty}, {"dns1", 0, ip_or_empty}, {"dns2", 0, ip_or_empty},
            {"wins1", 0, ip_or_empty}, {"wins2", 0, ip_or_empty}, {"lease", 0, number_or_empty},
        }, {{"startIp", "ipstart"}, {"endIp", "ipend"}, {"wins", "wins1"}, {"leaseTime", "lease"}}},
        {"time", PAVO_CLASS_SINGLETON, true, {{"zone", 0, time_zone}}},
        {"ntp", PAVO_CLASS_SINGLETON, true, {{"status", 0, up_down}, {"use-default-servers", 0, on_off}}},
        {"ntp-servers", PAVO_CLASS_NAMED, true, {{"server", 0, host_or_empty}}},
        {"http-redirect", PAVO_CLASS_SINGLETON, true, {{"status", 0, up_down}, {"url"}}},
        {"ssh", PAVO_CLASS_SINGLETON, true, {{"status", 0, up_down}}},
        {"portal", PAVO_CLASS_SINGLETON, true, {{"welcome-screen"}, {"welcome-screen-text"}}},
        {"firewall", PAVO_CLASS_SINGLETON, true, {
            {"status", 0, up_down}, {"ids-status", 0, up_down},
            {"vpn-pass-through-status", 0, up_down}, {"ipsec-pass-through-status", 0, up_down},
            {"web-port-forward-status", 0, up_down}, {"ssh-port-forward-status", 0, up_down},
            {"ftp-port-forward-status", 0, up_down}, {"other-port-forward-status", 0, up_down},
            {"vpn-pass-through-destination", 0, ip_or_empty}, {"ipsec-pass-through-destination", 0, ip_or_empty},
            {"web-port-forward-destination", 0, ip_or_empty}, {"ssh-port-forward-destination", 0, ip_or_empty},
            {"ftp-port-forward-destination", 0, ip_or_empty}, {"other-port-forward-destination", 0, ip_or_empty},
            {"other-port-forward-port"},
        }},
        {"cluster", PAVO_CLASS_SINGLETON, true, {{"name"}, {"locally-modified"}, {"cluster_size"}}},
        {"tinyproxy", PAVO_CLASS_SINGLETON, true, {{"status", 0, up_down}}},
        {"managed-ap", PAVO_CLASS_SINGLETON, true, {
            {"mode", 0, up_down}, {"ap-state"},
            {"switch-address-1", 0, ip_or_empty}, {"switch-address-2", 0, ip_or_empty},
            {"switch-address-3", 0, ip_or_empty}, {"switch-address-4", 0, ip_or_empty},
        }},
        {"dot1x-supplicant", PAVO_CLASS_SINGLETON, true, {
            {"status", 0, up_down}, {"user"}, {"password", SEC},
        }},
        {"global-radius-server", PAVO_CLASS_SINGLETON, true, {
            {"global-settings", 0, on_off}, {"radius-ip", 0, ip_or_empty}, {"radius-key", SEC, radius_key},
            {"radius-accounting", 0, on_off},
        }},
    };
    return table;
}

}  // namespace baseprov
