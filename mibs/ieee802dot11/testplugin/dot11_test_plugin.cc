// A daemon plug-in for dot11mib's tests, standing where the 802.11 plug-in
// will: radios, BSSes, service sets (a subclass of "interface"), grouped
// supported rates and the dot11 singleton, with the value forms and
// read-only properties the MIB module meets. The driver's counters come
// from <device root>/var/run/dot11-counters ("<interface> <property> <value>"
// lines), refreshed on every read.
#include <pavo.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "device/device.h"

namespace {

// A null value counts as length 0, which keeps strlen from being called on it; the validators
// below still pass the null pointer on.
size_t len(const char* v) { return v ? std::strlen(v) : 0; }
int on_off(const char* v) { return pavo_input_is_on_off(v, len(v)); }
int up_down(const char* v) { return pavo_input_is_up_down(v, len(v)); }
int yes_no(const char* v) { return pavo_input_is_yes_no(v, len(v)); }
// Narrower than the MIB column's own check, which admits 1 to 65535. A beacon period of 10
// therefore passes that check and is invalid here, which lets a test reach the case where the
// model refuses a value.
int beacon(const char* v) { return pavo_input_is_int_in_range(v, len(v), 20, 2000); }
int rts(const char* v) { return pavo_input_is_int_in_range(v, len(v), 0, 2347); }
int dtim(const char* v) { return pavo_input_is_int_in_range(v, len(v), 1, 255); }
// Counts from 1, unlike the MIB's default key ID, which runs from 0 to 3.
int key_id(const char* v) { return pavo_input_is_int_in_range(v, len(v), 1, 4); }
int ssid(const char* v) { return pavo_input_is_ssid(v, len(v)); }
int key_length(const char* v) { return pavo_input_is_wep_key_length(v, len(v)); }
int security(const char* v) {
    // The null entry ends the list, since the call passes no count; new modes go before it.
    static const char* const modes[] = {"plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise", nullptr};
    return pavo_input_is_string_in_array(v, len(v), modes);
}

// The defaults let a property be listed by name alone, which means writable and without a
// validator.
struct Prop {
    const char* name;
    pavo_is_valid_fn check = nullptr;
    bool writable = true;
};

void add_property(pavo_class_t* cls, const Prop& p) {
    pavo_property_t* property = pavo_property_new(p.name);
    if (p.check) pavo_property_set_is_valid_fn(property, p.check);
    // A read-only property also loses its persistence, so values that come from the driver are not
    // kept as configuration.
    if (!p.writable) {
        pavo_property_set_writable(property, 0);
        pavo_property_set_persistence(property, 0);
    }
    pavo_class_add_property(cls, property);
}

// Returns the class without registering it, so the caller can add more properties before
// pavo_classes_add, as is done for "service-set".
pavo_class_t* make_class(const char* name, int type, const char* superclass, std::initializer_list<Prop> props) {
    pavo_class_t* cls = pavo_class_new(name);
    pavo_class_set_type(cls, type);
    if (superclass) pavo_class_set_superclass(cls, superclass);
    for (const Prop& p : props) add_property(cls, p);
    return cls;
}

// Used twice at start-up: once to declare these names as read-only properties and once to bind
// them to driver_value. A name added here gets both.
const char* const driver_values[] = {
    "dot11-cf-pollable", "dot11-authentication-response-time-out", "dot11-association-response-time-out",
    "dot11-short-retry-limit", "dot11-long-retry-limit", "dot11-max-transmit-msdu-lifetime",
    "dot11-max-receive-lifetime", "dot11-privacy-invoked", "dot11-phy-type", "dot11-current-reg-domain",
    "dot11-temp-type", "dot11-disassociate-reason", "dot11-disassociate-station",
    "transmitted-fragment-count", "failed-count", "retry-count", "fcs-error-count", "wep-undecryptable-count",
};

// Holds the text behind the pointers that driver_value and mac_value return. The next successful
// call of either on the same thread overwrites it, so a result must be used or copied before then.
thread_local std::string answer;

// Scans the file from the top and returns the first line whose interface and property both match:
// "wlan0 failed-count 7" gives "7". Words are split at white space, so a value ends at its first
// blank, and a line without a third word gives an empty string. A missing file or no match gives
// null.
const char* driver_value(pavo_instance_t* instance, const char* property, pavo_refresh_info_t*) {
    std::ifstream in(device::path("/var/run/dot11-counters"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, prop, value;
        words >> name >> prop >> value;
        if (name == pavo_instance_get_name(instance) && prop == property) {
            answer = value;
            return answer.c_str();
        }
    }
    return nullptr;
}

const char* mac_value(pavo_instance_t* instance, const char*, pavo_refresh_info_t*) {
    auto mac = device::interface_mac(pavo_instance_get_name(instance));
    if (!mac) return nullptr;
    answer = *mac;
    return answer.c_str();
}

// A literal outlives the call, so the shared buffer is not needed.
const char* key_mapping_length(pavo_instance_t*, const char*, pavo_refresh_info_t*) { return "10000"; }

}  // namespace

extern "C" int pavo_plugin_init(void) {
    // Nothing else is set up when the plug-in object cannot be made; the non-zero return reports
    // the failure.
    if (!pavo_plugin_new("1.0")) return 1;
    pavo_classes_add(make_class("dot11", PAVO_CLASS_SINGLETON, nullptr, {{"dot11d", up_down}}));
    pavo_classes_add(make_class("radio", PAVO_CLASS_NAMED, nullptr,
                                {{"beacon-interval", beacon}, {"rts-threshold", rts},
                                 {"fragmentation-threshold"}, {"channel"}}));
    pavo_classes_add(make_class("bss", PAVO_CLASS_NAMED, nullptr,
                                {{"radio"}, {"dtim-period", dtim}, {"open-system-authentication", on_off},
                                 {"shared-key-authentication", on_off}}));
    pavo_classes_add(make_class("supported-rate", PAVO_CLASS_GROUPED, nullptr, {{"rate"}}));

    // Being a subclass of "interface", a service set takes the place of an interface in the MIB's
    // tables. "mac" and "wep-key-mapping-length" are read-only and get their own refresh functions
    // below.
    pavo_class_t* ss = make_class("service-set", PAVO_CLASS_NAMED, "interface",
                                  {{"ssid", ssid}, {"bss"}, {"security", security}, {"wep-default-key", key_id},
                                   {"wep-key-ascii", yes_no}, {"wep-key-length", key_length}, {"wep-key-1"},
                                   {"wep-key-2"}, {"wep-key-3"}, {"wep-key-4"}, {"mac", nullptr, false},
                                   {"wep-key-mapping-length", nullptr, false}});
    for (const char* name : driver_values) add_property(ss, {name, nullptr, false});
    pavo_classes_add(ss);

    pavo_refresher_t* refresher = pavo_refresher_new("service-set");
    for (const char* name : driver_values) pavo_refresher_set_property_fn(refresher, name, driver_value);
    pavo_refresher_set_property_fn(refresher, "mac", mac_value);
    pavo_refresher_set_property_fn(refresher, "wep-key-mapping-length", key_mapping_length);
    pavo_provider_t* provider = pavo_provider_new("dot11-test");
    // The refresher travels as the provider's user data, and pavo_refresher_fn uses it to find the
    // function bound to each property.
    pavo_provider_set_refresh_fn(provider, pavo_refresher_fn, refresher);
    pavo_providers_add(provider);
    return 0;
}
