/*
 * Describes each 802.11 class of the device model as constant data: a table of properties, each
 * with the check its value must pass and the flags that limit writing and storing. A ClassSpec
 * binds one table to a class name, type, superclass and clone source, and class_specs lists the
 * specs in registration order. The two lookup functions scan these arrays and return pointers into
 * them, so a result needs no freeing and stays valid as long as the program runs. Nothing here
 * changes at run time.
 */
#include "dot11prov/classes.h"

#include <climits>
#include <iterator>

namespace dot11 {

namespace {

// The bounds of a Check are given as long; stopping at INT_MAX keeps an accepted number within int
// even where long has 64 bits.
constexpr long kMax = INT_MAX;

// Each value list ends in nullptr because a Check is handed the list without a count. A new value
// goes before that end mark.
const char* const radio_types[] = {"", "broadcom", nullptr};
const char* const channel_policies[] = {"static", "best", nullptr};
const char* const antennas[] = {"auto", "primary", "secondary", nullptr};
const char* const tx_queues[] = {"data0", "data1", "data2", "data3", nullptr};
const char* const wme_queues[] = {"vo", "vi", "be", "bk", nullptr};
// Contention windows are one less than a power of two, from 2^1 - 1 = 1 to 2^10 - 1 = 1023, so 15
// is in the list and 16 is not.
const char* const windows[] = {"1", "3", "7", "15", "31", "63", "127", "255", "511", "1023", nullptr};
const char* const acl_modes[] = {"accept-list", "deny-list", nullptr};
const char* const acl_auth_types[] = {"disable", "local", "radius", nullptr};
const char* const securities[] = {"plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise", nullptr};
const char* const wds_securities[] = {"plain-text", "static-wep", "wpa-personal", nullptr};
const char* const wds_ap_modes[] = {"yes", "no", "auto", nullptr};
const char* const zero_one[] = {"0", "1", nullptr};
// These lengths are also the rows of key_sizes in config_check.cc. A length added here alone would
// match no row there, and every key configured with it would be reported as not fitting.
const char* const wep_key_lengths[] = {"40", "104", "128", nullptr};
// The rates of the 802.11 rate sets in Mb/s, turbo modes' doubled ones included.
const char* const rates[] = {"1", "2", "5.5", "6", "9", "11", "12", "18", "24", "36", "48", "54", "72", "96", "108", nullptr};

// Besides free text and read-only values, this check serves names of other instances, such as a
// link's radio. Whether that instance exists depends on the whole configuration, so it cannot be
// told from the value alone.
constexpr Check any{Form::Any};
constexpr Check text{Form::Text};
constexpr Check up_down{Form::UpDown};
constexpr Check on_off{Form::OnOff};
constexpr Check yes_no{Form::YesNo};
constexpr Check percent{Form::Int, 0, 100};
constexpr Check positive{Form::Int, 1, kMax};
constexpr Check non_negative{Form::Int, 0, kMax};
constexpr Check mac{Form::Mac};
constexpr Check ssid{Form::Ssid};
constexpr Check psk{Form::Psk};
// Judges a key by itself, without knowing the configured length. A key of 26 hexadecimal digits
// passes here, and check_keys refuses it later if wep-key-length says 40, which takes 10 digits.
constexpr Check wep_key{Form::WepKey};
// The zeros only fill the two range positions, so that the list can stand in the fourth.
constexpr Check wep_key_length{Form::OneOf, 0, 0, wep_key_lengths};
constexpr Check window{Form::OneOf, 0, 0, windows};
constexpr Check aifs{Form::Int, 1, 255};
// For the servers of radius-client, whose ports may not be left empty. The ports of a BSS use the
// PortOrEmpty form with a range of their own.
constexpr Check port{Form::Int, 1, 65534};
constexpr Check server{Form::ServerOrEmpty};
constexpr Check radius_key{Form::Printable, 0, 128};

// The channel lists are worked out from the driver when read, so clients can neither write them
// nor find them stored.
const PropertySpec dot11_properties[] = {
    {"status", up_down},
    {"debug", {Form::Int, 0, 3}},
    {"dot11d", up_down},
    {"ieee80211a_channels", any, kReadOnly},
    {"ieee80211b_channels", any, kReadOnly},
    {"ieee80211g_channels", any, kReadOnly},
    {"atheros_turbo_channels", any, kReadOnly},
    {"atheros_dyn_turbo_channels", any, kReadOnly},
    {"atheros_turbo_g_channels", any, kReadOnly},
    {"atheros_dyn_turbo_g_channels", any, kReadOnly},
};

// A static channel is judged twice: its own form refuses a value the country does not allow, and
// check_channel_bands compares it with the radio's mode. The second looks at the configuration as
// it would be committed, so one transaction may change mode and channel together.
const PropertySpec radio_properties[] = {
    {"status", up_down},
    {"description", any},
    {"mac", any, kReadOnly},
    {"static-mac", {Form::MacOrEmpty}},
    {"type", {Form::OneOf, 0, 0, radio_types}},
    {"max-bss", positive},
    {"channel-policy", {Form::OneOf, 0, 0, channel_policies}},
    {"mode", {Form::Mode}},
    {"super-ag", yes_no},
    {"atheros-xr", yes_no},
    {"static-channel", {Form::StaticChannel}},
    {"channel", any, kReadOnly},
    {"frequency", any, kReadOnly},
    {"tx-power", percent},
    {"tx-rx-status", up_down},
    {"beacon-interval", {Form::Int, 20, 2000}},
    {"rts-threshold", {Form::Int, 0, 2347}},
    {"fragmentation-threshold", {Form::EvenInt, 256, 2346}},
    {"load-balance-disassociation-utilization", percent},
    {"load-balance-disassociation-stations", {Form::Int, 0, 256}},
    {"load-balance-no-association-utilization", percent},
    {"ap-detection", on_off},
    {"sentry-mode", on_off},
    {"station-isolation", on_off},
    {"wme", on_off},
    {"rate-limit-enable", on_off},
    {"rate-limit", positive},
    {"rate-limit-burst", positive},
    {"dot11h", on_off},
    {"radar-detection", on_off},
    {"tx-mitigation", positive},
    {"block-time", {Form::Int, 30, 120}},
    {"quiet-duration", non_negative},
    {"quiet-period", non_negative},
    {"num-sta", any, kReadOnly},
    {"wlan-util", any, kReadOnly},
    {"antenna", {Form::OneOf, 0, 0, antennas}},
    // Written by the administration pages; stored, not written to hostapd.
    {"wme_wifi_noack_test", on_off},
};

// Shared by basic-rate and supported-rate. A member is nothing but its rate, so the rate must come
// with the insert and cannot be written later; another rate means another member.
const PropertySpec rate_properties[] = {
    {"rate", {Form::OneOf, 0, 0, rates}, kInsertOnly},
};

// The queue is an ordinary property here, not the member's name: the members are grouped under the
// name of their radio, and check_radio_groups refuses a group whose radio does not exist.
const PropertySpec tx_queue_properties[] = {
    {"queue", {Form::OneOf, 0, 0, tx_queues}},
    {"aifs", aifs},
    {"cwmin", window},
    {"cwmax", window},
    {"burst", {Form::Decimal, 0, 9999}},
};

// Uses the same aifs and window checks as the transmit queues but names its queues by access
// category. The upper limit 65535 of txop-limit is the largest value of the 16-bit field that
// carries it in 802.11.
const PropertySpec wme_queue_properties[] = {
    {"queue", {Form::OneOf, 0, 0, wme_queues}},
    {"aifs", aifs},
    {"cwmin", window},
    {"cwmax", window},
    {"txop-limit", {Form::Int, 0, 65535}},
    // Written by the administration pages; stored, not written to hostapd.
    {"acm", {Form::OneOf, 0, 0, zero_one}},
};

// An empty radio passes, while a radio that is named must exist, which check_wds_radios decides.
// The WEP key is compared with its length only under the static-wep policy.
const PropertySpec wds_properties[] = {
    {"radio", any},
    {"remote-mac", {Form::MacOrEmpty}},
    {"wep-key", wep_key},
    {"wep-key-length", wep_key_length},
    {"wep-key-ascii", yes_no},
    {"wds-ssid", ssid},
    {"wds-security-policy", {Form::OneOf, 0, 0, wds_securities}},
    {"wds-wpa-psk-key", psk},
    {"wds-assoc", yes_no},
    {"wds-ap", {Form::OneOf, 0, 0, wds_ap_modes}},
    {"mac", any, kReadOnly},
};

// beacon-interface names the service set the BSS announces, and that set's bss property must name
// the BSS in return. The rule that wpa-personal needs a WPA version is applied only where both
// ends agree and the BSS is up.
const PropertySpec bss_properties[] = {
    {"status", up_down},
    {"description", any},
    {"radio", any},
    {"beacon-interface", text},
    {"mac", any, kReadOnly},
    {"dtim-period", {Form::Int, 1, 255}},
    {"max-stations", {Form::Int, 0, 256}},
    {"ignore-broadcast-ssid", on_off},
    {"mac-acl-mode", {Form::OneOf, 0, 0, acl_modes}},
    {"mac-acl-name", {Form::FileNameOrEmpty}},
    {"mac-acl-auth-type", {Form::OneOf, 0, 0, acl_auth_types}},
    {"radius-accounting", on_off},
    {"radius-ip", {Form::Ip}},
    {"radius-key", {Form::Printable, 0, 63}},
    {"radius-own-ip-interface", any},
    {"radius-port", {Form::PortOrEmpty, 0, 65535}},
    {"radius-accounting-port", {Form::PortOrEmpty, 0, 65535}},
    {"vlan-tagged-interface", {Form::InterfaceName}},
    {"open-system-authentication", on_off},
    {"shared-key-authentication", on_off},
    {"wpa-allow-non-wpa-stations", on_off},
    {"wpa-cipher-tkip", on_off},
    {"wpa-cipher-ccmp", on_off},
    {"wpa-allowed", on_off},
    {"wpa2-allowed", on_off},
    {"rsn-preauthentication", on_off},
};

// The primary and secondary servers have the same checks. A server may be empty, which leaves it
// unset, but its port and timers must hold a number.
const PropertySpec radius_properties[] = {
    {"timeout", positive},
    {"retransmits", positive},
    {"primary-authentication-server", server},
    {"secondary-authentication-server", server},
    {"primary-authentication-port", port},
    {"secondary-authentication-port", port},
    {"primary-authentication-key", radius_key},
    {"secondary-authentication-key", radius_key},
    {"primary-accounting-server", server},
    {"secondary-accounting-server", server},
    {"primary-accounting-port", port},
    {"secondary-accounting-port", port},
    {"primary-accounting-key", radius_key},
    {"secondary-accounting-key", radius_key},
};

// One member is one address, and the group name is the name of the list. A list of two addresses
// is thus two members of the same name.
const PropertySpec mac_acl_properties[] = {
    {"mac", mac},
};

// The four keys share one length and one ASCII setting, and check_keys compares them only while
// security is static-wep. Keys left over from another mode therefore do not block a write.
const PropertySpec service_set_properties[] = {
    {"ssid", ssid},
    {"bss", any},
    {"security", {Form::OneOf, 0, 0, securities}},
    {"wep-default-key", {Form::Int, 1, 4}},
    {"wpa-personal-key", psk},
    {"wep-key-ascii", yes_no},
    {"wep-key-length", wep_key_length},
    {"wep-key-1", wep_key},
    {"wep-key-2", wep_key},
    {"wep-key-3", wep_key},
    {"wep-key-4", wep_key},
    {"mac", any, kReadOnly},
    // The counter columns of the text tables and "wep-key-mapping-length"
    // follow, added by the plug-in.
};

// What a radio hears of an AP; every value is refreshed from hostapd.
const PropertySpec detected_ap_properties[] = {
    {"mac", any, kReadOnly},         {"radio", any, kReadOnly},      {"beacon-interval", any, kReadOnly},
    {"capability", any, kReadOnly},  {"type", any, kReadOnly},       {"privacy", any, kReadOnly},
    {"ssid", any, kReadOnly},        {"wpa", any, kReadOnly},        {"phy-type", any, kReadOnly},
    {"band", any, kReadOnly},        {"channel", any, kReadOnly},    {"rate", any, kReadOnly},
    {"signal", any, kReadOnly},      {"erp", any, kReadOnly},        {"beacons", any, kReadOnly},
    {"last-beacon", any, kReadOnly}, {"supported-rates", any, kReadOnly},
};

// The AP's address is missing here because it is the name of the instance, which
// check_known_ap_names tests. As every property is read-only, a client can insert or delete an
// entry but not edit one.
const PropertySpec known_ap_config_properties[] = {
    {"type", any, kReadOnly},    {"privacy", any, kReadOnly}, {"ssid", any, kReadOnly},
    {"channel", any, kReadOnly}, {"signal", any, kReadOnly},  {"band", any, kReadOnly},
};

const char* const known_ap_actions[] = {"export", "import", nullptr};

const PropertySpec known_ap_list_properties[] = {
    {"config-server", {Form::ConfigServer}},
    {"config-file", {Form::TransferFile}},
    {"action", {Form::OneOf, 0, 0, known_ap_actions}, kNotStored},
    // What the last transfer did.
    {"result", any, kReadOnly},
};

const PropertySpec association_properties[] = {
    {"interface", any, kReadOnly},       {"station", any, kReadOnly},         {"ipAddress", any, kReadOnly},
    {"authenticated", any, kReadOnly},   {"associated", any, kReadOnly},      {"rx-packets", any, kReadOnly},
    {"tx-packets", any, kReadOnly},      {"rx-bytes", any, kReadOnly},        {"tx-bytes", any, kReadOnly},
    {"tx-rate", any, kReadOnly},         {"listen-interval", any, kReadOnly}, {"last-rssi", any, kReadOnly},
    {"rx-duplicates", any, kReadOnly},   {"rx-fragments", any, kReadOnly},    {"tx-fragments", any, kReadOnly},
    {"tx-retry-count", any, kReadOnly},  {"tx-retry-failed", any, kReadOnly}, {"inactive-msec", any, kReadOnly},
    {"authorized", any, kReadOnly},
};

// std::size takes the count from the array itself, so a row added to a table is counted without
// further change. The table argument must be the array, as a pointer would not compile.
#define SPEC(name, type, stored, superclass, clone, table) \
    ClassSpec { name, type, stored, superclass, clone, table, std::size(table) }

const ClassSpec dot11_spec = SPEC("dot11", kSingleton, true, nullptr, nullptr, dot11_properties);
const ClassSpec radio_spec = SPEC("radio", kNamed, true, nullptr, nullptr, radio_properties);
const ClassSpec basic_rate_spec = SPEC("basic-rate", kGrouped, true, nullptr, nullptr, rate_properties);
// Though made as a clone, it carries its own table pointer, so that find_property_spec can answer
// for it directly. basic-rate stands before it in class_specs and is thus registered first.
const ClassSpec supported_rate_spec = SPEC("supported-rate", kGrouped, true, nullptr, "basic-rate", rate_properties);
const ClassSpec tx_queue_spec = SPEC("tx-queue", kGrouped, true, nullptr, nullptr, tx_queue_properties);
const ClassSpec wme_queue_spec = SPEC("wme-queue", kGrouped, true, nullptr, nullptr, wme_queue_properties);
// The superclass "interface" is not among class_specs, and the lookups do not climb to it: a
// property that only the superclass has gives null.
const ClassSpec wds_spec = SPEC("wds", kNamed, true, "interface", nullptr, wds_properties);
const ClassSpec bss_spec = SPEC("bss", kNamed, true, nullptr, nullptr, bss_properties);
const ClassSpec radius_spec = SPEC("radius-client", kSingleton, true, nullptr, nullptr, radius_properties);
const ClassSpec mac_acl_spec = SPEC("mac-acl", kGrouped, true, nullptr, nullptr, mac_acl_properties);
const ClassSpec service_set_spec = SPEC("service-set", kNamed, true, "interface", nullptr, service_set_properties);
// The refreshed lists have stored set to false, since their members come from hostapd and would be
// out of date after a restart. Three of them share one table and differ only in name.
const ClassSpec detected_ap_spec = SPEC("detected-ap", kRefreshedList, false, nullptr, nullptr, detected_ap_properties);
const ClassSpec known_ap_spec = SPEC("known-ap", kRefreshedList, false, nullptr, nullptr, detected_ap_properties);
const ClassSpec unknown_ap_spec = SPEC("unknown-ap", kRefreshedList, false, nullptr, nullptr, detected_ap_properties);
// Stored although its properties are all read-only: what has to survive a restart is the set of
// names, the known addresses.
const ClassSpec known_ap_config_spec = SPEC("known-ap-config", kNamed, true, nullptr, nullptr, known_ap_config_properties);
const ClassSpec known_ap_list_spec = SPEC("known-ap-list", kSingleton, true, nullptr, nullptr, known_ap_list_properties);
const ClassSpec association_spec = SPEC("association", kRefreshedList, false, nullptr, nullptr, association_properties);

#undef SPEC

}  // namespace

// The extern declaration in the header gives this const array external linkage; without it the
// array would be private to this translation unit.
const ClassSpec* const class_specs[] = {
    &dot11_spec, &radio_spec, &basic_rate_spec, &supported_rate_spec, &tx_queue_spec, &wme_queue_spec,
    &wds_spec,   &bss_spec,   &radius_spec,     &mac_acl_spec,        &service_set_spec,
    &detected_ap_spec, &known_ap_spec, &unknown_ap_spec, &known_ap_config_spec, &known_ap_list_spec,
    &association_spec,
};
// Other sources see the array without its bound and cannot apply std::size to it, so they need
// this count to walk it.
const size_t class_spec_count = std::size(class_specs);

// Compares the whole name with its case. An unknown name gives null, which find_property_spec
// relies on.
const ClassSpec* find_class_spec(std::string_view name) {
    for (const ClassSpec* spec : class_specs) {
        if (name == spec->name) return spec;
    }
    return nullptr;
}

// Null means an unknown class or an unknown property, without telling which. Classes that share a
// table yield the same pointer: "rate" of basic-rate and of supported-rate is one PropertySpec, so
// the pointer does not identify the class.
const PropertySpec* find_property_spec(std::string_view class_name, std::string_view property) {
    const ClassSpec* spec = find_class_spec(class_name);
    if (!spec) return nullptr;
    for (size_t i = 0; i < spec->count; ++i) {
        if (property == spec->properties[i].name) return &spec->properties[i];
    }
    return nullptr;
}

}  // namespace dot11
