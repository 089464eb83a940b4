// The legacy form's fields over a model given in the test: a "device"
// service answers each class read from the objects a case sets, or fails
// for the classes a case names, and records what it was asked. Each shape
// of field meets the model states that matter (no value, an empty value, a
// value, a failed read); the unit's description decides which instances
// exist.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "admin/ap.h"
#include "admin/compat/compat_macros.h"
#include "admin/compat/compat_model.h"
#include "admin/compat/compat_outputs.h"
#include "admin/compat/compat_tables.h"
#include "admin/tests/app_fixture.h"
#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"

namespace {

// One instance in the fake model. The same class and name may occur in several objects, as the
// tx-queue rows do, and fake_device then returns each of them. An empty name marks a list entry.
struct Object {
    std::string class_name;
    std::string name;
    // A vector rather than a map, so order is kept and a property can occur twice. A property left
    // out of the list is a different state from one with an empty value.
    std::vector<std::pair<std::string, std::string>> properties;  // "" is an empty element
};

// The state shared between a test and fake_device. Tests normally fill it through set_model; those
// that assign a member directly leave the snapshots and the other members as they were.
struct FakeModel {
    std::vector<Object> objects;
    // Matched against the requested path up to its first '[', so "bss" also fails "bss[x]", while
    // a dotted path such as "radio.ap-detection" has to be listed whole.
    std::set<std::string> failing;
    // Paths in the order they were asked for, failed reads included.
    std::vector<std::string> reads;
};

// The service callback is a plain function with no context argument, so the model lives in one
// static object. It outlasts each test, which is why set_model replaces every member.
FakeModel& model() {
    static FakeModel m;
    return m;
}

// Turns a model name into the node name the fake answers with, for example "super-ag" into
// "super_ag". The first character is left as it is, and an empty name passes through.
std::string hdf_name(std::string name) {
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] == '-') name[i] = '_';
    }
    return name;
}

// Answers "<class>" as the device service does: <class>_s with one node per
// instance, its properties, then its name; "<class>[<name>]" with the
// instance's node alone.
kx_err* fake_device(const char* command, const char* path, HDF** hdf) {
    // A command succeeds without an answer, without being recorded and without changing the model.
    if (command) return nullptr;
    const std::string read = path ? path : "";
    // Recorded before the failure check, so a failed read still counts as a request.
    model().reads.push_back(read);
    // For "bss[ab]" the bracket is at 3, so the class is "bss" and the name is the 7 - 3 - 2 = 2
    // characters after it. Without a bracket, substr up to npos keeps the whole path as the class.
    const size_t bracket = read.find('[');
    const std::string cls = read.substr(0, bracket);
    const std::optional<std::string> named =
        bracket == std::string::npos ? std::nullopt : std::optional<std::string>(read.substr(bracket + 1, read.size() - bracket - 2));
    // The words "no such class" are what the tests search for in a field's text, so changing this
    // message breaks expect_field and the tests that look for the failure directly.
    if (model().failing.count(cls)) return kx_err_raise("fake_device", "test", 1, "no such class %s", cls.c_str());
    // Stays empty when no object matches: an unknown instance is a successful read without nodes,
    // not an error. The finished tree is handed out through *hdf.
    HDF* root = nullptr;
    if (hdf_init(&root)) return kx_err_raise("fake_device", "test", 2, "no memory");
    HDF* list = nullptr;
    int index = 0;
    for (const Object& o : model().objects) {
        if (o.class_name != cls || (named && o.name != *named)) continue;
        // The list node is made on the first match, so a class without instances has no "_s" node
        // at all. A read by name skips that level and puts the instance directly under the root.
        if (!list) list = named ? root : kxhdf_append_child(root, (hdf_name(cls) + "_s").c_str(), nullptr);
        // An unnamed instance (a list's) is numbered and has no name.
        std::string node = o.name.empty() ? std::to_string(index++) : hdf_name(o.name);
        HDF* instance = kxhdf_append_child(list, node.c_str(), nullptr);
        for (const auto& [p, v] : o.properties) {
            // An empty string becomes a node without a value. The property is then present but
            // empty, which the getters must tell apart from a node that is not there.
            kxhdf_append_child(instance, hdf_name(p).c_str(), v.empty() ? nullptr : v.c_str());
        }
        if (!o.name.empty()) kxhdf_append_child(instance, "name", o.name.c_str());
    }
    *hdf = root;
    return nullptr;
}

// A unit with two radios, a guest network, VLANs and two virtual networks. Keys the tests ask for
// but this text lacks, such as R1B1 or IF_GUEST, come from the AP description once ap_init_handler
// has run.
const char* const kFullUnit =
    "RADIO_COUNT = 2\nRADIO_COUNT._kx_i = 1\nR1 = wlan0\nR1B1S1 = wlan0\nIF_LAN = brvlan1\nGUEST = 1\n"
    "VLAN = 1\nVWN_COUNT = 2\nVIRTUAL_WIRELESS_NETWORKS = 1\nVWN1BR = brvwn1\n";
// The smallest unit used here: with no second radio, guest network or virtual networks, the fields
// belonging to those have no instance to read.
const char* const kOneRadio = "RADIO_COUNT = 1\nRADIO_COUNT._kx_i = 1\nR1 = wlan0\nR1B1S1 = wlan0\nIF_LAN = brvlan1\n";

// A marker for the expected column, not text that a field shows. expect_field recognises it and
// searches for the fake's error message instead of comparing.
const std::string kErr = "<the read's error>";

// Each test calls unit first, then set_model, then reads fields. The order matters because unit
// ends by emptying the model, so objects set before it would be lost.
class CompatFields : public ::testing::Test {
protected:
    // The framework and the AP description are global, so both are dropped here to keep one test's
    // unit from reaching the next.
    void TearDown() override {
        kx::framework_reset();
        admin::ap_reset();
    }

    // The unit: the AP description from its ap-def.hdf, a fresh model.
    void unit(const char* definition) {
        // The resets are repeated here because a test may call unit twice, as the detection table
        // test does to go from two radios to one.
        kx::framework_reset();
        admin::ap_reset();
        data_init();
        // The fake is registered before the AP description is initialised, so device reads from
        // then on reach it. A failed ASSERT leaves this helper, not the calling test, which
        // carries on.
        ASSERT_EQ(data_register_service("device", fake_device), nullptr);
        // The definition has to be on disk before ap_init_handler runs below, since the
        // description is built from this file.
        files_.write("ap-def.hdf", definition);
        // Held in a member so that the page handed to the handler lives as long as the fixture or
        // until the next call of unit.
        page_ = kx::new_hdf();
        handler_context context{};
        context.page = page_.get();
        kx_err* err = ap_init_handler(&context);
        ASSERT_EQ(err, nullptr) << err->message;
        // Also clears whatever reads were recorded during initialisation, so a test counts from
        // zero.
        set_model({});
    }

    // Replaces the objects and the failing classes together. Leaving out the second argument makes
    // every class readable again, so a failure set by one case does not leak into the next.
    void set_model(std::vector<Object> objects, std::set<std::string> failing = {}) {
        model().objects = std::move(objects);
        model().failing = std::move(failing);
        model().reads.clear();
        // Getters answer from a kept copy of a class once it has been read. Without this call the
        // next case would still see the previous case's objects.
        compat::forget_snapshots();
    }

    // Looks up a name in the unit's description. A missing key gives a visible placeholder such as
    // "(no R1B1)", because building a std::string from a null pointer is undefined.
    static std::string ap(const char* key) {
        const char* value = ap_get_value(key);
        return value ? value : "(no " + std::string(key) + ")";
    }

    // Runs a field's getter the way the form does, keeping a null result (nullopt) apart from an
    // empty text (""). The cases rely on that difference.
    static std::optional<std::string> field(const std::string& name) {
        const output_record* record = compat::find_record(name.c_str());
        // An unknown name fails the test here. Otherwise a misspelt field would return nullopt and
        // pass wherever kNone is expected.
        EXPECT_NE(record, nullptr) << name;
        if (!record) return std::nullopt;
        char* text = record->getter();
        if (!text) return std::nullopt;
        std::string s = text;
        // The getter's text is heap memory owned by the caller, so it is copied first and then
        // freed.
        std::free(text);
        return s;
    }

    // Checks a field against what a case expects, kErr for the read's error.
    static void expect_field(const std::string& name, const std::optional<std::string>& expected) {
        std::optional<std::string> shown = field(name);
        // A failed read must show some text that contains the message. Text around the message is
        // accepted, so the error's exact format is not pinned here.
        if (expected == kErr) {
            ASSERT_TRUE(shown) << name;
            EXPECT_NE(shown->find("no such class"), std::string::npos) << name << " showed " << *shown;
        } else {
            EXPECT_EQ(shown, expected) << name;
        }
    }

    admintest::AppFiles files_;
    kx::HdfPtr page_;
};

// One row of a table-driven test: the model to set, the field to show and the text expected from
// it.
struct Case {
    const char* field;
    std::vector<Object> objects;
    std::optional<std::string> expected;
    // Last and defaulted, so that rows without a failure can leave it out.
    std::set<std::string> failing = {};
};

// One property of one instance.
std::vector<Object> one(const std::string& cls, const std::string& name, const std::string& property,
                        const std::optional<std::string>& value) {
    // Without a value the instance still exists but lacks the property. That differs from an empty
    // object list, where the instance itself is missing, and from "", where the property is an
    // empty element.
    if (!value) return {{cls, name, {}}};
    return {{cls, name, {{property, *value}}}};
}

// Expected when the getter returns null, as opposed to an empty text.
const std::optional<std::string> kNone = std::nullopt;

TEST_F(CompatFields, EachShapeOverNoValueEmptyValueValueAndAFailedRead) {
    unit(kFullUnit);
    // Instance names are taken from the unit's description, so the model holds exactly the names
    // the getters will look for.
    const std::string r1 = ap("R1"), b1 = ap("R1B1"), s1 = ap("R1B1S1");
    // The boundaries are deliberate. Fragmentation 2346 shows "Auto" but 2000 stays; for RTS 2347
    // is "Auto" while 2346 stays a number. Words are compared exactly: dhcp-status "down" gives
    // staticIp, yet "Down" gives dhcp. A default may cover just the missing value (wepKeyLength
    // shows "" for an empty one) or the empty value too. A secret whose read fails shows the mask
    // rather than the error.
    const std::vector<Case> cases = {
        // value as read
        {"accessPointName", one("host", "host", "id", kNone), kNone},
        {"accessPointName", one("host", "host", "id", ""), ""},
        {"accessPointName", one("host", "host", "id", "ap<1>"), "ap<1>"},
        {"accessPointName", {}, kErr, {"host"}},
        {"splashScreenText", one("portal", "portal", "welcome-screen-text", "a & b"), "a & b"},
        {"r1b1s1Ssid", one("interface", s1, "ssid", "x'y"), "x'y"},
        // value with a default
        {"r1SuperAG", one("radio", r1, "super-ag", kNone), "off"},
        {"r1SuperAG", one("radio", r1, "super-ag", ""), "off"},
        {"r1SuperAG", one("radio", r1, "super-ag", "yes"), "on"},
        {"r1SuperAG", one("radio", r1, "super-ag", "no"), "off"},
        {"r1SuperAG", {}, kErr, {"radio"}},
        {"wepKeyLength", one("interface", s1, "wep-key-length", kNone), "104"},
        {"wepKeyLength", one("interface", s1, "wep-key-length", ""), ""},
        // a default also for the empty value
        {"r1FragmThreshold", one("radio", r1, "fragmentation-threshold", kNone), "Auto"},
        {"r1FragmThreshold", one("radio", r1, "fragmentation-threshold", ""), "Auto"},
        {"r1FragmThreshold", one("radio", r1, "fragmentation-threshold", "2346"), "Auto"},
        {"r1FragmThreshold", one("radio", r1, "fragmentation-threshold", "2000"), "2000"},
        {"r1RtsThreshold", one("radio", r1, "rts-threshold", "2347"), "Auto"},
        {"r1RtsThreshold", one("radio", r1, "rts-threshold", "2346"), "2346"},
        {"r1FragmThreshold", {}, kErr, {"radio"}},
        {"r1b1MaxStations", one("bss", b1, "max-stations", kNone), "256"},
        {"r1b1DtimPeriod", one("bss", b1, "dtim-period", ""), "2"},
        {"r1b1MacAddress", one("bss", b1, "mac", kNone), "n/a"},
        {"r1TxPowerAdjustment", one("radio", r1, "tx-power", ""), "100"},
        // IPv4 octet
        {"lanIp3", one("management", "management", "static-ip", kNone), kNone},
        {"lanIp3", one("management", "management", "static-ip", ""), ""},
        {"lanIp0", one("management", "management", "static-ip", "10.0.0.5"), "10"},
        {"lanIp3", one("management", "management", "static-ip", "10.0.0.5"), "5"},
        {"lanIp3", one("management", "management", "static-ip", "10.0.0"), ""},
        {"lanIp3", {}, kErr, {"management"}},
        {"radiusIp3", one("bss", b1, "radius-ip", "10.0.0.1"), "1"},
        // mapped words
        {"dynamicDns", one("host", "host", "dns-via-dhcp", kNone), kNone},
        {"dynamicDns", one("host", "host", "dns-via-dhcp", ""), "off"},
        {"dynamicDns", one("host", "host", "dns-via-dhcp", "up"), "on"},
        {"dynamicDns", one("host", "host", "dns-via-dhcp", "down"), "off"},
        {"dynamicDns", {}, kErr, {"host"}},
        {"dot11dEnabled", one("dot11", "dot11", "dot11d", kNone), "off"},
        {"dot11dEnabled", one("dot11", "dot11", "dot11d", "up"), "on"},
        {"dot11dEnabled", one("dot11", "dot11", "dot11d", "down"), "off"},
        {"useAsciiWepKeys", one("interface", s1, "wep-key-ascii", kNone), "off"},
        {"useAsciiWepKeys", one("interface", s1, "wep-key-ascii", "yes"), "on"},
        {"useAsciiWepKeys", {}, kErr, {"interface"}},
        {"lanConnectionType", one("management", "management", "dhcp-status", "down"), "staticIp"},
        {"lanConnectionType", one("management", "management", "dhcp-status", "Down"), "dhcp"},
        {"lanConnectionType", one("management", "management", "dhcp-status", kNone), "dhcp"},
        {"lanConnectionType", {}, kErr, {"management"}},
        {"authServer", one("bss", b1, "radius-ip", "127.0.0.1"), "builtIn"},
        {"authServer", one("bss", b1, "radius-ip", "10.0.0.1"), "external"},
        {"authServer", one("bss", b1, "radius-ip", ""), "external"},
        {"authServer", one("bss", b1, "radius-ip", kNone), "external"},
        {"authServer", {}, kErr, {"bss"}},
        {"macFilterEnabled", one("bss", b1, "mac-acl-mode", "accept-list"), "on"},
        {"macFilterEnabled", one("bss", b1, "mac-acl-mode", "deny-list"), "off"},
        {"macFilterEnabled", {}, kErr, {"bss"}},
        {"wdswlan0wds0WepEnabled", one("interface", "wlan0wds0", "wep-key", "k"), "on"},
        {"wdswlan0wds0WepEnabled", one("interface", "wlan0wds0", "wep-key", ""), "off"},
        {"wdswlan0wds0WepEnabled", one("interface", "wlan0wds0", "wep-key", kNone), "off"},
        {"contentFilter", {}, kErr, {"tinyproxy"}},
        // radio status and mode
        {"r1RadioStatus", one("radio", r1, "tx-rx-status", "up"), "on"},
        {"r1RadioStatus", one("radio", r1, "tx-rx-status", "down"), "off"},
        {"r1RadioStatus", one("radio", r1, "tx-rx-status", ""), "on"},
        {"r1RadioStatus", one("radio", r1, "tx-rx-status", kNone), "on"},
        {"r1RadioStatus", {}, kErr, {"radio"}},
        {"r1Mode", one("radio", r1, "mode", "dynamic-turbo-g"), "Atheros Dynamic Turbo 2.4 GHz"},
        {"r1Mode", one("radio", r1, "mode", "g"), "IEEE 802.11g"},
        {"r1Mode", one("radio", r1, "mode", kNone), kNone},
        {"r1Mode", {}, kErr, {"radio"}},
        // secrets
        {"wepKey1", one("interface", s1, "wep-key-1", kNone), ""},
        {"wepKey1", one("interface", s1, "wep-key-1", ""), ""},
        {"wepKey1", one("interface", s1, "wep-key-1", "0123456789"), "@unchanged@"},
        {"wepKey1", {}, "@unchanged@", {"interface"}},
        {"radiusKey", one("bss", b1, "radius-key", "s3cret"), "@unchanged@"},
        {"wdswlan0wds3wepKey", one("interface", "wlan0wds3", "wep-key", "abcde"), "@unchanged@"},
        // nothing behind the field: no read at all
        {"showLastXEvents", {}, kNone, {"interface"}},
        {"showLastXUrls", {}, kNone, {"interface"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh model and no snapshots for each row, so the rows do not depend on their order.
        set_model(c.objects, c.failing);
        expect_field(c.field, c.expected);
    }
    // set_model clears the reads before each row, so this sees those of the final one alone. Keep
    // a showLast row at the end of the table. The message calls front() only on failure, when the
    // list is not empty.
    EXPECT_TRUE(model().reads.empty()) << "the last case read " << model().reads.front();
}

// These fields combine properties of one instance, so the cases vary which of them are present and
// which one wins.
TEST_F(CompatFields, FieldsOfSeveralProperties) {
    unit(kFullUnit);
    const std::string r1 = ap("R1"), b1 = ap("R1B1");
    // Binds a property list to the first radio's instance; the bss lambda below does the same for
    // its first BSS.
    auto radio = [&](std::vector<std::pair<std::string, std::string>> properties) {
        return std::vector<Object>{{"radio", r1, std::move(properties)}};
    };
    auto bss = [&](std::vector<std::pair<std::string, std::string>> properties) {
        return std::vector<Object>{{"bss", b1, std::move(properties)}};
    };
    // Policy "best" hides the static channel 6, while a missing policy lets 11 through. Load
    // balancing is on as soon as one threshold is neither "0" nor empty: 0 and 5 give on, while 0,
    // 0 and "" give off. Both authentication kinds switched off reads as "both", the same as both
    // on. With TKIP and CCMP both enabled, CCMP is shown.
    const std::vector<Case> cases = {
        {"r1Channel", radio({{"channel-policy", "best"}, {"static-channel", "6"}}), "Auto"},
        {"r1Channel", radio({{"channel-policy", "static"}, {"static-channel", "6"}}), "6"},
        {"r1Channel", radio({{"static-channel", "11"}}), "11"},
        {"r1Channel", radio({}), kNone},
        {"r1Channel", {}, kErr, {"radio"}},
        {"loadBalancingEnabled", radio({{"load-balance-disassociation-utilization", "0"},
                                        {"load-balance-disassociation-stations", "0"},
                                        {"load-balance-no-association-utilization", ""}}), "off"},
        {"loadBalancingEnabled", radio({{"load-balance-disassociation-utilization", "0"},
                                        {"load-balance-disassociation-stations", "5"}}), "on"},
        {"loadBalancingEnabled", radio({{"load-balance-no-association-utilization", "70"}}), "on"},
        {"loadBalancingEnabled", radio({}), "off"},
        {"loadBalancingEnabled", {}, kErr, {"radio"}},
        {"authAlgs", bss({{"open-system-authentication", "on"}, {"shared-key-authentication", "on"}}), "both"},
        {"authAlgs", bss({{"open-system-authentication", "on"}, {"shared-key-authentication", "off"}}), "open system"},
        {"authAlgs", bss({{"shared-key-authentication", "on"}}), "shared key"},
        {"authAlgs", bss({{"open-system-authentication", "off"}, {"shared-key-authentication", "off"}}), "both"},
        {"authAlgs", {}, kErr, {"bss"}},
        {"wpaPairwiseCipher", bss({}), "TKIP"},
        {"wpaPairwiseCipher", bss({{"wpa-cipher-ccmp", "on"}}), "CCMP"},
        {"wpaPairwiseCipher", bss({{"wpa-cipher-tkip", "yes"}, {"wpa-cipher-ccmp", "on"}}), "CCMP"},
        {"wpa2Clients", bss({{"wpa2-allowed", "on"}}), "WPA2"},
        {"wpa2Clients", bss({{"wpa-allowed", "on"}, {"wpa2-allowed", "on"}}), "both"},
        {"wpa2Clients", bss({{"wpa-allowed", "on"}}), "WPA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        set_model(c.objects, c.failing);
        expect_field(c.field, c.expected);
    }
}

// Guards against a getter falling back to whichever instance the class happens to hold when its
// own key is missing.
TEST_F(CompatFields, InstancesComeFromTheUnitNeverFromAnotherInstance) {
    unit(kOneRadio);
    // The class holds values, but only for instances this unit's keys do
    // not name: the fields of missing keys stay empty.
    set_model({{"radio", "wlan0", {{"channel-policy", "static"}, {"static-channel", "6"}, {"tx-power", "50"}}},
               {"bss", "wlan0bssvap0", {{"status", "up"}, {"max-stations", "30"}}},
               {"interface", "wlan0", {{"security", "wpa-personal"}, {"ssid", "one"}}}});
    // The r1 fields show the model's values, proving the class was readable. Fields whose key is
    // missing expect "" and not null, the secret vwn1wepKey1 included, which here shows neither a
    // mask nor an error.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"r1Channel", "6"}, {"r2Channel", ""}, {"r2TxPowerAdjustment", ""}, {"r2SuperAG", ""},
        {"r1b1MaxStations", "30"}, {"r1b2MaxStations", ""}, {"r2b1MaxStations", ""}, {"r2b1s1Ssid", ""},
        {"securityMode", "wpa-personal"}, {"vwn1securityMode", ""}, {"vwn2Ssid", ""}, {"vwn1Status", ""},
        {"guestMacAddress", ""}, {"guestSubnet", ""}, {"guestTotalBytesReceived", ""},
        {"virtualWirelessNetworksEnabled", ""}, {"vwn1wepKey1", ""}, {"r2wdsLocalAddress", ""},
    };
    for (const auto& [name, expected] : cases) expect_field(name, expected);
}

// Several objects share a class here, and some also share a name, so a getter must match on a
// further property such as queue, destination or role.
TEST_F(CompatFields, QueuesRoutesWdsAndVlansPickTheirInstance) {
    unit(kFullUnit);
    set_model({
        {"tx-queue", "wlan1", {{"queue", "data0"}, {"aifs", "9"}}},
        {"tx-queue", "wlan0", {{"queue", "data0"}, {"aifs", "1"}, {"cwmin", "3"}}},
        {"tx-queue", "wlan0", {{"queue", "data3"}, {"aifs", "7"}, {"cwmin", "15"}}},
        {"wme-queue", "wlan0", {{"queue", "vo"}, {"acm", "0"}}},
        {"wme-queue", "wlan0", {{"queue", "be"}, {"acm", "1"}}},
        {"static-ip-route", "", {{"destination", "10.9.0.0"}, {"mask", "255.255.0.0"}, {"gateway", "10.1.1.1"}}},
        {"static-ip-route", "", {{"destination", "0.0.0.0"}, {"mask", "0.0.0.0"}, {"gateway", "192.168.1.254"}}},
        {"interface", "wlan0wds0", {{"radio", "wlan0"}, {"remote-mac", "00:11:22:33:44:55"}}},
        {"interface", "wlan0wds1", {{"radio", "wlan1"}, {"wep-key-ascii", "yes"}}},
        {"interface", "vlan7", {{"type", "vlan"}, {"role", "vwn1"}, {"vlan-id", "7"}}},
        {"interface", "vlan20", {{"type", "vlan"}, {"role", "internal"}, {"vlan-id", "20"}}},
        {"interface", "vlan30", {{"type", "vlan"}, {"role", "guest"}, {"vlan-id", "30"}, {"status", "up"}}},
        {"interface", "eth1", {{"type", "ethernet"}, {"status", "down"}}},
        {"interface", "brguest", {{"ip", "192.168.10.77"}, {"mask", "255.255.255.0"}, {"mac", ""}}},
        {"bss", ap("R1VWN1"), {{"status", "down"}}},
        {"bridge-port", "brguest", {{"interface", "wlan0guest"}}},
        {"bridge-port", "brguest", {{"interface", "wlan0wds1"}}},
        {"bridge-port", "brtrunk", {{"interface", "wlan0wds0"}}},
    });
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"txQueueData0Aifs", "1"}, {"txQueueData3Aifs", "7"}, {"txQueueData3Cwmin", "15"}, {"txQueueData1Aifs", kNone},
        {"wmeQueueData2Acm", "1"}, {"wmeQueueData0Acm", "0"}, {"wmeQueueData1Acm", kNone},
        {"gateway0", "192"}, {"gateway3", "254"},
        {"wdswlan0wds0Radio", "1"}, {"wdswlan0wds1Radio", "2"}, {"wdswlan0wds2Radio", "1"},
        // A link in neither bridge (as the WDS page makes one) shows none.
        {"wdswlan0wds0Bridge", "Internal"}, {"wdswlan0wds1Bridge", "Guest"}, {"wdswlan0wds2Bridge", ""},
        {"wdswlan0wds0RemoteAddress", "00:11:22:33:44:55"}, {"wdswlan0wds1useAsciiWepKeys", "on"},
        {"wdswlan0wds0wepKeyLength", "104"},
        // The id stays visible while the network is down.
        {"vwn1VlanId", "7"}, {"vwn2VlanId", ""},
        // The guest network runs on a VLAN here (second port down, guest VLAN up).
        {"lanVlanId", "20"}, {"guestVlanId", "30"},
        {"guestSubnet", "192.168.10.0"}, {"guestMacAddress", "n/a"},
    };
    for (const auto& [name, expected] : cases) expect_field(name, expected);
}

// The subnet is computed from two properties, so each must be present and must parse as an address
// before a result is shown.
TEST_F(CompatFields, GuestSubnetOfGoodAndBadAddresses) {
    unit(kFullUnit);
    // The guest interface's name is not in kFullUnit's text, so it is asked of the description.
    const std::string guest = ap("IF_GUEST");
    struct SubnetCase {
        std::vector<std::pair<std::string, std::string>> properties;
        std::string expected;
    };
    const std::vector<SubnetCase> cases = {
        {{{"ip", "192.168.10.1"}, {"mask", "255.255.255.0"}}, "192.168.10.0"},
        {{{"ip", "10.1.2.3"}, {"mask", "255.0.0.0"}}, "10.0.0.0"},
        {{{"ip", ""}, {"mask", "255.255.255.0"}}, "n/a"},
        {{{"mask", "255.255.255.0"}}, "n/a"},
        {{{"ip", "10.1.2.3"}}, "n/a"},
        {{{"ip", "10.1.2"}, {"mask", "255.0.0.0"}}, "n/a"},
        {{{"ip", "10.1.2.3"}, {"mask", "255.0.0.0.0"}}, "n/a"},
        {{{"ip", "10.1.2.3"}, {"mask", "<x>"}}, "n/a"},
    };
    for (const SubnetCase& c : cases) {
        set_model({{"interface", guest, c.properties}});
        expect_field("guestSubnet", c.expected);
    }
    // A failed read is kept apart from a bad address: it shows the error and not "n/a".
    set_model({}, {"interface"});
    expect_field("guestSubnet", kErr);
}

// Every field of the page over a model whose reads all fail: each shows the
// failure itself (or nothing, or the secret mask), never a value a post-back
// of the form would store.
TEST_F(CompatFields, AFailedReadNeverShowsAPlausibleValue) {
    unit(kFullUnit);
    // Lists the classes the form reads. If a field starts to read another class, add it here, or
    // that field would see a successful empty read instead of a failure.
    std::set<std::string> all = {"host", "system", "management", "interface", "static-ip-route", "log",
                                 "blocked-url-entry", "tinyproxy", "portal", "firewall", "cluster", "radio",
                                 "bss", "dot11", "detected-ap", "tx-queue", "wme-queue", "bridge-port"};
    set_model({}, all);
    int errors = 0;
    // The table ends at a record whose field is null, so no count is needed.
    for (const output_record* r = output_records; r->field; ++r) {
        SCOPED_TRACE(r->field);
        std::optional<std::string> shown = field(r->field);
        std::string name = r->field;
        // Detection counts as off unless its state reads "on", so a failed read gives the disabled
        // notice. It is a fixed sentence and not an input's value.
        if (name == "apsTable") {
            EXPECT_EQ(shown, "AP detection is disabled.");
        } else if (name == "blockedUrlLogTable") {
            ASSERT_TRUE(shown);
            // The error appears inside the table's markup, so it is searched for, and the field is
            // not counted in errors.
            EXPECT_NE(shown->find("no such class blocked-url-entry"), std::string::npos);
        } else if (!shown || shown->empty() || *shown == "@unchanged@") {
            // Blank or masked output is accepted from fields with "Key" or "key" in their name and
            // from those starting with showLast. rfind with position 0 tests for a prefix. Any
            // other blank field fails, because saving the form would store it as a setting.
            EXPECT_TRUE(name.find("Key") != std::string::npos || name.find("key") != std::string::npos ||
                        name.rfind("showLast", 0) == 0)
                << "showed " << shown.value_or("(null)");
        } else {
            EXPECT_NE(shown->find("no such class"), std::string::npos) << "showed " << *shown;
            ++errors;
        }
    }
    // A lower bound that keeps the loop honest: if most fields went blank or the table shrank, the
    // branches above might still pass, but this count would not.
    EXPECT_GT(errors, 250);
}

// The whole form reads each class once: a handful of requests, not one per
// field; a write in the request makes the next field read again.
TEST_F(CompatFields, TheWholeFormReadsEachClassOnce) {
    unit(kFullUnit);
    // Detection is on so that apsTable gets past its disabled notice and also asks for the
    // detected APs.
    set_model({{"radio", "wlan0", {{"ap-detection", "on"}, {"channel", "6"}}}});
    // The values do not matter here, just the reads the getters cause. A null result can go to
    // free as well.
    for (const output_record* r = output_records; r->field; ++r) std::free(r->getter());
    std::set<std::string> distinct(model().reads.begin(), model().reads.end());
    // A repeated path collapses in the set: three reads with one repeat leave two distinct paths,
    // and the sizes differ.
    EXPECT_EQ(distinct.size(), model().reads.size()) << "a class was read twice";
    // The unit's BSSes are read by name, every other class whole.
    std::set<std::string> classes;
    // Cuts "bss[name]" down to "bss", so that the reads by name count as a single class in the
    // limit below.
    for (const std::string& read : model().reads) classes.insert(read.substr(0, read.find('[')));
    // 18 is the number of classes listed in AFailedReadNeverShowsAPlausibleValue; a field that
    // needs a new class has to raise both.
    EXPECT_LE(classes.size(), 18u);
    EXPECT_EQ(std::count(model().reads.begin(), model().reads.end(), "bss[" + ap("R2VWN2") + "]"), 1);
    EXPECT_EQ(std::count(model().reads.begin(), model().reads.end(), "bss"), 0);
    // Assigned directly instead of through set_model, which would forget the snapshots and spoil
    // the next check.
    model().objects = {{"radio", "wlan0", {{"channel", "11"}}}};
    // Still the old channel: the radio class was read by the loop above and is answered from its
    // snapshot.
    expect_field("r1ActualChannel", "6");
    ASSERT_EQ(data_register_service("device", fake_device), nullptr);
    // With the snapshot gone, the getter goes back to the service and finds channel 11.
    compat::forget_snapshots();
    expect_field("r1ActualChannel", "11");
}

// The template functions: fields escaped except the two tables; the
// attribute words only for a matching value, the errors listed, never in
// the attribute.
TEST_F(CompatFields, TemplateFunctionsAndMacros) {
    // Fields reach a page through two kinds of function, the template ones that fill an out
    // parameter and the macros that return a string. Both are run on the same arguments here.
    unit(kFullUnit);
    // The SSIDs hold markup characters, so a missing escape shows up as a literal tag in the
    // output.
    set_model({{"radio", ap("R1"), {{"channel-policy", "best"}, {"ap-detection", "on"}}},
               {"interface", ap("R1B1S1"), {{"ssid", "<x>&'\""}}},
               {"detected-ap", "00:0b:6b:01:02:03", {{"mac", "00:0b:6b:01:02:03"}, {"ssid", "<b>"}}}});
    // Runs one template function and frees its result. A null output becomes "(null)", so it
    // cannot pass for an empty string.
    auto call = [](NEOERR* (*fn)(const char*, char**), const char* argument) {
        char* out = nullptr;
        NEOERR* err = fn(argument, &out);
        EXPECT_EQ(err, STATUS_OK);
        std::string text = out ? out : "(null)";
        std::free(out);
        return text;
    };
    EXPECT_EQ(call(compat_sub_function, "r1b1s1Ssid"), "&lt;x&gt;&amp;&#39;&quot;");
    // Names are case-sensitive, and an unknown one yields empty text without an error, so a
    // template with a wrong name still renders.
    EXPECT_EQ(call(compat_sub_function, "AccessPointName"), "");
    // The table is inserted as markup, so its own tags must survive while the values in its cells
    // are escaped before they are placed.
    std::string table = call(compat_sub_function, "apsTable");
    EXPECT_EQ(table.rfind("<table", 0), 0u) << table;
    EXPECT_NE(table.find("&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(table.find("<b>"), std::string::npos);

    // compared is what compare_macro_argument returns: 1 for equal, 0 for different, -1 for no
    // value to compare with and -2 for a field that gave null.
    struct MacroCase {
        const char* argument;
        int compared;
        std::string checked, selected;
    };
    // Blanks and tabs around both parts are dropped and leading commas skipped, so ",,r1Channel,
    // Auto" still matches. The comparison is exact: "auto" and "Auto,x" give 0. A value of blanks
    // alone counts as missing, -1. r1Mode is a real field, but the model holds no mode, so it
    // gives -2 like an unknown name. The selected error repeats the argument untrimmed; the
    // checked one does not.
    const std::vector<MacroCase> cases = {
        {"r1Channel, Auto", 1, "checked", "selected"},
        {"r1Channel,Auto", 1, "checked", "selected"},
        {" \tr1Channel\t ,  Auto \t", 1, "checked", "selected"},
        {",,r1Channel, Auto", 1, "checked", "selected"},
        {"r1Channel, auto", 0, "", ""},
        {"r1Channel, Auto,x", 0, "", ""},
        {"r1Channel", -1, "checked macro error: no compare value supplied",
         "selected macro error: no compare value supplied for macro r1Channel"},
        {"r1Channel,  \t", -1, "checked macro error: no compare value supplied",
         "selected macro error: no compare value supplied for macro r1Channel,  \t"},
        {"noSuchField, x", -2, "checked macro error: null value returned",
         "selected macro error: null value returned for macro noSuchField, x"},
        {" , x", -2, "checked macro error: null value returned", "selected macro error: null value returned for macro  , x"},
        {"r1Mode, x", -2, "checked macro error: null value returned", "selected macro error: null value returned for macro r1Mode, x"},
        {"", -1, "checked macro error: no compare value supplied", "selected macro error: no compare value supplied for macro "},
    };
    for (const MacroCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.argument + "'");
        EXPECT_EQ(compare_macro_argument(c.argument), c.compared);
        // The macros return their error as ordinary text, in heap memory the caller frees.
        char* checked = apc_checked_macro(c.argument);
        char* selected = apc_selected_macro(c.argument);
        EXPECT_EQ(std::string(checked), c.checked);
        EXPECT_EQ(std::string(selected), c.selected);
        std::free(checked);
        std::free(selected);
        // The template functions turn 0, -1 and -2 alike into empty text, so an error does not end
        // up as an attribute in the page.
        EXPECT_EQ(call(compat_checked_function, c.argument), c.compared == 1 ? "checked" : "");
        EXPECT_EQ(call(compat_selected_function, c.argument), c.compared == 1 ? "selected" : "");
    }
    char* sub = apc_sub_macro("r1Channel");
    EXPECT_STREQ(sub, "Auto");
    std::free(sub);
    // An unknown field and a null argument both give a null pointer, unlike compat_sub_function,
    // which gives an empty string for an unknown name.
    EXPECT_EQ(apc_sub_macro("nothing"), nullptr);
    EXPECT_EQ(apc_sub_macro(nullptr), nullptr);
}

// A value that starts like the attribute word still only ticks a box that
// compares equal.
TEST_F(CompatFields, AnErrorStartingWithTheWordTicksNothing) {
    unit(kFullUnit);
    set_model({{"host", "host", {{"id", "checked"}}}});
    char* out = nullptr;
    // The macro's text for this argument is "checked macro error: null value returned". A test for
    // the leading word would tick the box, so the function has to go by the comparison's result.
    ASSERT_EQ(compat_checked_function("noSuchField, checked", &out), STATUS_OK);
    EXPECT_STREQ(out, "");
    std::free(out);
    // The counterpart: here the field's real value is the word "checked" and equals the argument,
    // so the box is ticked.
    ASSERT_EQ(compat_checked_function("accessPointName, checked", &out), STATUS_OK);
    EXPECT_STREQ(out, "checked");
    std::free(out);
}

// Counts where a text occurs. The search resumes one character after each hit, so overlapping
// matches count too.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The cells of one column of a table: the texts of its inner table's rows.
std::vector<std::string> column_cells(const std::string& table, size_t column) {
    // Each column is an outer cell that starts with a newline and "<td>" and holds an inner table
    // with one row per AP. This depends on the exact markup, line break included.
    size_t at = 0;
    for (size_t c = 0; c <= column; ++c) {
        // Steps from one outer cell to the next and stops just past the opening of the wanted one;
        // the 5 is the length of "\n<td>". A column that does not exist gives an empty list.
        at = table.find("\n<td>", at);
        if (at == std::string::npos) return {};
        at += 5;
    }
    // Bounds the search to this column, since the cells of the next one look the same.
    size_t end = table.find("</table></td>", at);
    std::vector<std::string> cells;
    // A cell's text starts after " nowrap>", which is 8 characters, and runs to "</td></tr>". When
    // no further cell is found, find returns npos, which is not below end, and the loop stops.
    for (size_t cell = table.find(" nowrap>", at); cell < end; cell = table.find(" nowrap>", cell)) {
        cell += 8;
        cells.push_back(table.substr(cell, table.find("</td></tr>", cell) - cell));
    }
    return cells;
}

// Builds a detected AP with a distinct address and SSID for each i. Even numbers are heard on
// wlan0 and odd ones on wlan1.
Object detected(int i, std::vector<std::pair<std::string, std::string>> extra = {}) {
    char mac[18];
    // The number fills the last two octets: 299 is 1 * 256 + 43, so the address ends in 01:2b. It
    // is 17 characters long and the buffer's 18th holds the terminator.
    std::snprintf(mac, sizeof mac, "00:0b:6b:00:%02x:%02x", i / 256, i % 256);
    // The order matters to callers: DetectionTableRowsStayWithTheirAp blanks the SSID by its index
    // 2.
    std::vector<std::pair<std::string, std::string>> properties = {
        {"mac", mac}, {"radio", i % 2 ? "wlan1" : "wlan0"}, {"ssid", "net" + std::to_string(i)},
        {"signal", "30"}, {"supported-rates", "[82][84]"}};
    // Extras are appended and do not replace, so an extra "ssid" makes a second one beside the
    // first.
    properties.insert(properties.end(), extra.begin(), extra.end());
    return {"detected-ap", mac, properties};
}

TEST_F(CompatFields, DetectionTableStatesAndColumns) {
    unit(kFullUnit);
    // Detection is on for the exact word "on" alone; "On", "off" and a missing radio all give the
    // disabled notice. With detection on and no APs, the text says so instead of drawing an empty
    // table.
    const std::vector<std::pair<std::vector<Object>, std::string>> states = {
        {{}, "AP detection is disabled."},
        {{{"radio", "wlan0", {{"ap-detection", "off"}}}}, "AP detection is disabled."},
        {{{"radio", "wlan0", {{"ap-detection", "On"}}}}, "AP detection is disabled."},
        {{{"radio", "wlan0", {{"ap-detection", "on"}}}}, "No APs have been detected."},
    };
    for (const auto& [objects, text] : states) {
        set_model(objects);
        expect_field("apsTable", text);
    }
    // An unreadable radio class is treated like detection that is off.
    set_model({}, {"radio"});
    expect_field("apsTable", "AP detection is disabled.");

    // Two radios: 14 columns under 14 headings, signal and rates as markup.
    set_model({{"radio", "wlan0", {{"ap-detection", "on"}}}, detected(1), detected(2)});
    std::string table = field("apsTable").value_or("");
    // Headings and outer cells are counted separately, since a column added without its heading
    // would shift the titles after it.
    EXPECT_EQ(count(table, "section-header\">"), 14u);
    EXPECT_EQ(count(table, "\n<td>"), 14u);
    EXPECT_EQ(column_cells(table, 1), (std::vector<std::string>{"wlan1", "wlan0"}));
    // The last column turns "[82][84]" into bold rates, so this markup has to come through
    // unescaped.
    EXPECT_EQ(column_cells(table, 13), (std::vector<std::string>{"<b>1</b>, <b>2</b>", "<b>1</b>, <b>2</b>"}));
    // Two APs make two rows, and one of them carries the odd-row style.
    EXPECT_EQ(count(table, "section-cell-nowrap oddtablerow"), 1u);
    EXPECT_EQ(column_cells(table, 10)[0].rfind("<a class=\"tooltipped\"", 0), 0u);

    // One radio: no radio column, so the headings stay over their columns.
    unit(kOneRadio);
    // Set again because unit has just emptied the model.
    set_model({{"radio", "wlan0", {{"ap-detection", "on"}}}, detected(1)});
    table = field("apsTable").value_or("");
    EXPECT_EQ(count(table, "section-header\">"), 13u);
    EXPECT_EQ(count(table, "\n<td>"), 13u);
    EXPECT_EQ(table.find(">Radio<"), std::string::npos);
    // Without the radio column the SSID moves from index 4 to 3, and the signal from 10 to 9.
    EXPECT_EQ(column_cells(table, 3), std::vector<std::string>{"net1"});
    // A signal of 30 picks signal-3.gif; the next test pairs 10 with signal-0.gif.
    EXPECT_NE(column_cells(table, 9)[0].find("signal-3.gif"), std::string::npos);
}

// A hidden SSID (an empty value) or a missing property leaves an empty cell
// in its own row: later cells stay beside their own MAC.
TEST_F(CompatFields, DetectionTableRowsStayWithTheirAp) {
    unit(kFullUnit);
    Object hidden = detected(2);
    hidden.properties[2].second = "";          // ssid: an empty element
    // Has no radio, SSID or rates at all, whereas the hidden AP has an SSID element that is empty.
    // Both must still fill a cell.
    Object bare = {"detected-ap", "00:0b:6b:00:00:03", {{"mac", "00:0b:6b:00:00:03"}, {"signal", "10"}}};
    // The fourth AP carries two SSIDs, "net4" and then "<i>x". The first is shown, and the second
    // must not add a cell.
    set_model({{"radio", "wlan0", {{"ap-detection", "on"}}}, detected(1), hidden, bare, detected(4, {{"ssid", "<i>x"}})});
    std::string table = field("apsTable").value_or("");
    EXPECT_EQ(column_cells(table, 0),
              (std::vector<std::string>{"00:0b:6b:00:00:01", "00:0b:6b:00:00:02", "00:0b:6b:00:00:03", "00:0b:6b:00:00:04"}));
    // The columns are separate inner tables, so a skipped cell would pull "net4" up beside the
    // second address. The two empty strings hold the places.
    EXPECT_EQ(column_cells(table, 4), (std::vector<std::string>{"net1", "", "", "net4"}));
    EXPECT_EQ(column_cells(table, 13), (std::vector<std::string>{"<b>1</b>, <b>2</b>", "<b>1</b>, <b>2</b>", "", "<b>1</b>, <b>2</b>"}));
    // Every AP has a signal, so four cells are needed for index 2 to be the bare one.
    EXPECT_EQ(column_cells(table, 10).size(), 4u);
    EXPECT_NE(column_cells(table, 10)[2].find("signal-0.gif"), std::string::npos);
}

TEST_F(CompatFields, DetectionTableOf300ApsIsClosedWithTheNote) {
    unit(kFullUnit);
    std::vector<Object> objects = {{"radio", "wlan0", {{"ap-detection", "on"}}}};
    // More APs than the table will show, so building it has to stop early.
    for (int i = 0; i < 300; ++i) objects.push_back(detected(i));
    set_model(objects);
    std::string table = field("apsTable").value_or("");
    // Stopping in mid-table must still close what was opened. The search for "<table" does not
    // match "</table>", so the two counts are independent.
    EXPECT_EQ(count(table, "<table"), count(table, "</table>"));
    EXPECT_EQ(count(table, "<tr"), count(table, "</tr>"));
    // The rows are cut at exactly the limit, not one above or below it.
    EXPECT_EQ(column_cells(table, 0).size(), compat::kTableRowLimit);
    const std::string note = "</tr></table><br><b><i>This table has too many rows to be displayed in its entirety - "
                             "some rows have been suppressed.</b></i>\n";
    // The note also closes the last row and the outer table, so it has to be the very end of the
    // output.
    EXPECT_EQ(table.substr(table.size() - note.size()), note);
}

TEST_F(CompatFields, BlockedRequestsTable) {
    unit(kFullUnit);
    // The columns are number, info, ip, name and request, at index 0 to 4 in the checks below.
    const std::string header =
        "<tr class=\"section-row\"><td class=\"section-header\">number</td><td class=\"section-header\">info</td>"
        "<td class=\"section-header\">ip</td><td class=\"section-header\">name</td>"
        "<td class=\"section-header\">request</td></tr>";
    // unit leaves the model empty, so this is the table without entries: the headings are still
    // drawn and a row is opened after them.
    std::string empty = field("blockedUrlLogTable").value_or("");
    EXPECT_NE(empty.find(header + "<tr>\n"), std::string::npos) << empty;
    // Entry rows start with "<tr height", so a count of zero means that none was drawn.
    EXPECT_EQ(count(empty, "<tr height"), 0u);
    // The first entry lacks info, the second lacks name and request. Each gap must leave an empty
    // cell so that the columns keep the same number of rows.
    set_model({{"blocked-url-entry", "", {{"number", "1"}, {"ip", "10.0.0.9"}, {"name", "pc"}, {"request", "GET /<script>"}}},
               {"blocked-url-entry", "", {{"number", "2"}, {"info", "blocked"}, {"ip", "10.0.0.8"}}}});
    std::string table = field("blockedUrlLogTable").value_or("");
    EXPECT_EQ(column_cells(table, 1), (std::vector<std::string>{"", "blocked"}));
    EXPECT_EQ(column_cells(table, 3), (std::vector<std::string>{"pc", ""}));
    // The request text comes from outside the page, so its tag characters must arrive escaped
    // inside the table's own markup.
    EXPECT_EQ(column_cells(table, 4), (std::vector<std::string>{"GET /&lt;script&gt;", ""}));
    char* shown = nullptr;
    ASSERT_EQ(compat_sub_function("blockedUrlLogTable", &shown), STATUS_OK);
    // The template function has to pass this table through unchanged; escaping it again would show
    // the tags as text.
    EXPECT_EQ(std::string(shown), table);
    std::free(shown);
}

// The exported one-value readers send the paths plug-ins rely on.
TEST_F(CompatFields, ModelReadersPaths) {
    unit(kFullUnit);
    // The arguments of one call and the path it should send. A null pointer stands for a part that
    // is left out.
    struct ReaderCase {
        const char* instance;
        const char* where_field;
        const char* where_value;
        std::string path;
    };
    // The parts always come in the order class, [instance], (field=value), .property, and a null
    // part drops out together with its brackets.
    const std::vector<ReaderCase> cases = {
        {nullptr, nullptr, nullptr, "tx-queue.aifs"},
        {"wlan0", nullptr, nullptr, "tx-queue[wlan0].aifs"},
        {"wlan0", "queue", "data0", "tx-queue[wlan0](queue=data0).aifs"},
        {nullptr, "queue", "data0", "tx-queue(queue=data0).aifs"},
    };
    for (const ReaderCase& c : cases) {
        model().reads.clear();
        // No object's class equals such a path, so the fake answers with an empty tree and the
        // reader returns null. The path it recorded is what counts.
        char* value = get_property_where("tx-queue", c.instance, "aifs", c.where_field, c.where_value);
        EXPECT_EQ(value, nullptr);
        std::free(value);
        // Comparing the whole list also proves that one call makes exactly one request.
        EXPECT_EQ(model().reads, std::vector<std::string>{c.path});
    }
    model().reads.clear();
    char* value = get_property("radio", nullptr, "ap-detection");
    std::free(value);
    EXPECT_EQ(model().reads, std::vector<std::string>{"radio.ap-detection"});
    // The cast gives both elements the same type, since a braced list mixing a string with a bare
    // nullptr has no common type to deduce.
    for (const char* instance : {"wlan0", static_cast<const char*>(nullptr)}) {
        model().reads.clear();
        value = get_property_where("tx-queue", instance, "aifs", "queue", nullptr);
        // A field without a value to match is refused before a request is sent. The message comes
        // back as the result, so a caller cannot tell it from a value by type.
        EXPECT_STREQ(value, "where field queue provided without corresponding value");
        std::free(value);
        EXPECT_TRUE(model().reads.empty());
    }
    // The dotted path has no bracket, so the fake takes it whole as the class, and it has to be
    // listed that way to fail.
    model().failing = {"radio.ap-detection"};
    value = get_property("radio", nullptr, "ap-detection");
    ASSERT_NE(value, nullptr);
    // A failed read also arrives as the returned text, not as null, and is freed like a value.
    EXPECT_NE(std::string(value).find("no such class radio.ap-detection"), std::string::npos);
    std::free(value);
}

// The rows stand in the form's order under their documented names.
TEST(CompatRecords, NamesAndOrder) {
    const char* const kFirst[] = {"accessPointName", "actualLanIpAddress", "actualLanNetmask", "apDetectionEnabled",
                                  "apsTable", "relayEnabled", "relayHost", "relayPort", "blockedUrlLogTable"};
    // The position in the table is part of the contract, so a row inserted among these fails here.
    for (size_t i = 0; i < sizeof kFirst / sizeof kFirst[0]; ++i) EXPECT_STREQ(output_records[i].field, kFirst[i]);
    // Spot checks at block borders. The r1 and r2 blocks start 30 rows apart, at 74 and 104, so a
    // row missing from one of them moves the later marks.
    const std::vector<std::pair<int, const char*>> marks = {
        {74, "r1SuperAG"}, {104, "r2SuperAG"}, {134, "ieee80211aChannels"}, {141, "dot11dEnabled"},
        {167, "wmeQueueData0Acm"}, {168, "wmeQueueData1Acm"}, {171, "wmeQueueData1Aifs"}, {191, "wdswlan0wds0Radio"},
        {218, "wdswlan0wds3wepKey"}, {219, "internalBlockBroadcasts"}, {241, "locallyModified"}, {245, "vwn1Status"},
        {270, "vwn2Status"}, {294, "vwn2allowNonWpaClients"},
    };
    for (const auto& [i, name] : marks) EXPECT_STREQ(output_records[i].field, name) << i;
    // The null record after the last row is what ends the loops over output_records, here and in
    // the tests above.
    EXPECT_EQ(output_records[OUTPUT_RECORD_COUNT].field, nullptr);
    EXPECT_EQ(output_records[OUTPUT_RECORD_COUNT].getter, nullptr);
    std::set<std::string> names;
    // A getter used by two rows would make one field show the other's value, a likely slip when a
    // row is copied.
    std::set<output_getter_fn> getters;
    for (const output_record* r = output_records; r->field; ++r) {
        // insert reports false when the entry was already there, so the first repeat is named in
        // the failure.
        EXPECT_TRUE(names.insert(r->field).second) << "twice: " << r->field;
        EXPECT_TRUE(getters.insert(r->getter).second) << "shared getter: " << r->field;
    }
    // A null field in the middle would end the loop early, and the count of names would fall short
    // of the constant.
    EXPECT_EQ(names.size(), static_cast<size_t>(OUTPUT_RECORD_COUNT));
}

}  // namespace
