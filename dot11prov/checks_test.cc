/*
 * Tests the value rules at two levels: accepts() with hand-made checks, then the checks stored in
 * the class tables. Both tests run a table of good and bad values through the same kind of loop.
 * Static channels have a test of their own because the answer depends on state outside the value:
 * a country source, a regulatory file under a temporary DEVICE_ROOT and the data loaded from it.
 * That test goes through its states in order and clears the source and the data at the end.
 */
#include <gtest/gtest.h>

#include "dot11prov/checks.h"
#include "dot11prov/classes.h"
#include "dot11prov/reg_domain.h"
#include "dot11prov/test_fixture.h"
#include "testsupport/testsupport.h"

namespace {

using dot11::Check;
using dot11::Form;

TEST(Checks, FormsAcceptAndRefuse) {
    // Static storage suits Check, which stores only the pointer; one_of walks the list up to the
    // nullptr.
    static const char* const queues[] = {"data0", "data1", nullptr};
    struct Case {
        Check check;
        std::vector<std::string> good;
        std::vector<std::string> bad;
    };
    // Fields left out of a Check take its defaults, so OneOf needs the two zeros to reach list.
    // The twenty nines overflow even a 64-bit long, "nan" holds characters that is_decimal filters
    // out, and the accented SSID is five octets, the last two above the control characters.
    const Case cases[] = {
        {{Form::UpDown}, {"up", "down"}, {"", "Up", "on"}},
        {{Form::Int, 20, 2000}, {"20", "2000", "+100"}, {"19", "2001", "", "1e3", "abc", "99999999999999999999"}},
        {{Form::EvenInt, 256, 2346}, {"256", "2346"}, {"257", "2348", "254"}},
        {{Form::Decimal, 0, 9999}, {"0", "0.0", "999.9", "1.5"}, {"1000", "-1", "nan", "", "1.5x"}},
        {{Form::OneOf, 0, 0, queues}, {"data0", "data1"}, {"data2", "", "data"}},
        {{Form::Mac}, {"00:11:22:aa:BB:cc"}, {"00:11:22:33:44", "00-11-22-33-44-55", "00:11:22:33:44:5g"}},
        {{Form::MacOrEmpty}, {"", "00:11:22:33:44:55"}, {"x"}},
        {{Form::Ip}, {"10.0.0.1", "255.255.255.255"}, {"10.0.0", "256.1.1.1", "1.2.3.4.5", "a.b.c.d"}},
        {{Form::ServerOrEmpty}, {"", "10.0.0.1", "radius.example.com"}, {"-bad.com", "a b", "x\n"}},
        {{Form::PortOrEmpty, 0, 65535}, {"", "0", "65535"}, {"65536", "-1"}},
        {{Form::Int, 1, 65534}, {"1", "65534"}, {"0", "65535"}},
        {{Form::Ssid}, {"o", "office", "caf\xc3\xa9", std::string(32, 'x')}, {"", std::string(33, 'x'), "a\nb", "tab\t"}},
        {{Form::Psk}, {"12345678", std::string(63, 'p'), std::string(64, 'a')}, {"1234567", std::string(64, 'g'), "abcdefgh\n"}},
        {{Form::WepKey}, {"", "abcde", "0102030405", "abcdefghijklm", std::string(26, 'f'), std::string(32, '0')},
         {"abcd", "abcdef", std::string(26, 'g'), "abcd\n"}},
        {{Form::Printable, 0, 63}, {"", "any key ~"}, {std::string(64, 'k'), "k\x7f"}},
        {{Form::Mode}, {"a", "dynamic-turbo-g"}, {"n", "G"}},
        {{Form::FileName}, {"acceptList0", "a-b_c"}, {"", "a/b", "..", "a b"}},
        {{Form::InterfaceName}, {"", "brtrunk", "eth0.1"}, {"br trunk", "a/b", "..", "abcdefghijklmnop"}},
        {{Form::Text}, {"anything at all"}, {"new\nline"}},
    };
    // EXPECT lets the loop go on after a failure; the form is cast because an enum class has no
    // stream output of its own.
    for (const Case& c : cases) {
        for (const std::string& v : c.good) EXPECT_TRUE(dot11::accepts(c.check, v)) << int(c.check.form) << " " << v;
        for (const std::string& v : c.bad) EXPECT_FALSE(dot11::accepts(c.check, v)) << int(c.check.form) << " " << v;
    }
}

// A global, as CountrySource is a plain function pointer and could not take a lambda that captures
// the country.
std::optional<std::string> current_country;
std::optional<std::string> country() { return current_country; }

// The steps build on each other: no file, then the file with "us", with "de" and with no country.
// env is declared after dir, so it is destroyed first, while the directory object still exists.
TEST(Checks, StaticChannelFollowsTheRunningCountry) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    dot11::testing::CaptureSink sink(1);
    dot11::set_country_source(country);
    const Check check{Form::StaticChannel};

    // Without the file: numbers only.
    current_country = "us";
    // 16 passes because it lies in 1..255, the one limit that applies while no regulatory data can
    // be loaded.
    EXPECT_TRUE(dot11::accepts(check, "16"));
    EXPECT_FALSE(dot11::accepts(check, "auto"));
    EXPECT_FALSE(dot11::accepts(check, ""));

    // US lists the domains A and T, DE only E. The "149 4" of A covers the four channels 149, 153,
    // 157 and 161, and the "1 13" of E covers 1 to 13.
    testsupport::write_file(dir.path() + "/etc/reg_domains.conf",
                            "[country codes]\nUS FCC A T\nDE ETSI E\n[regulatory domains]\n"
                            "A 11A B 149 4 0 0\nT TURBO B 42 1 0 0\nE 11G B 1 13 0 0\n");
    EXPECT_TRUE(dot11::accepts(check, "161"));
    // The same value passed before the file existed, so the refusal shows that the new file is
    // read. It also shows that matching the beginning of "161" is not enough.
    EXPECT_FALSE(dot11::accepts(check, "16"));
    EXPECT_TRUE(dot11::accepts(check, "42"));   // a TURBO channel counts in any mode
    EXPECT_FALSE(dot11::accepts(check, "13"));
    // Lower case here against "DE" in the file, so the lookup must not depend on case.
    current_country = "de";
    EXPECT_TRUE(dot11::accepts(check, "13"));
    EXPECT_FALSE(dot11::accepts(check, "161"));
    current_country.reset();   // no country: the lists of "us"
    EXPECT_TRUE(dot11::accepts(check, "161"));
    EXPECT_NE(std::find(sink.levels.begin(), sink.levels.end(), "static_channel_is_valid: country not set, using \"us\".\n"),
              sink.levels.end());
    // Both the source and the loaded data outlive the test: without these calls, later tests would
    // still ask country() and could meet channel data from this temporary file.
    dot11::set_country_source(nullptr);
    reg_domain_cleanup();
}

}  // namespace

namespace {

// The class tables give each property the rule of its class.
TEST(ClassTables, PropertiesCarryTheirRules) {
    struct Case {
        const char* cls;
        const char* property;
        std::vector<std::string> good;
        std::vector<std::string> bad;
    };
    // Some rows tell similar rules apart: an empty address is good for static-mac of a radio but
    // not for mac of a mac-acl, and port 0 is good for radius-port of a bss but not for
    // primary-authentication-port of a radius-client.
    const Case cases[] = {
        {"dot11", "debug", {"0", "3"}, {"4", "-1"}},
        {"radio", "fragmentation-threshold", {"256", "2346"}, {"257", "2348"}},
        {"radio", "beacon-interval", {"20", "2000"}, {"19", "2001"}},
        {"radio", "type", {"", "broadcom"}, {"atheros"}},
        {"radio", "max-bss", {"1", "8"}, {"0", ""}},
        {"radio", "antenna", {"auto", "primary", "secondary"}, {"both"}},
        {"radio", "static-mac", {"", "00:11:22:33:44:55"}, {"00:11:22:33:44"}},
        {"radio", "block-time", {"30", "120"}, {"29", "121"}},
        {"radio", "wme_wifi_noack_test", {"on", "off"}, {"yes"}},
        {"tx-queue", "cwmin", {"1", "1023"}, {"2", "2047"}},
        {"tx-queue", "burst", {"0.0", "999.9"}, {"1000"}},
        {"wme-queue", "acm", {"0", "1"}, {"2", "on"}},
        {"wme-queue", "txop-limit", {"0", "65535"}, {"65536"}},
        {"bss", "mac-acl-name", {"", "acceptList0"}, {"../x", "a b"}},
        {"bss", "radius-key", {"kobvar", std::string(63, 'k')}, {std::string(64, 'k')}},
        {"bss", "radius-port", {"", "0", "65535"}, {"65536"}},
        {"bss", "vlan-tagged-interface", {"brtrunk", ""}, {"br\ntrunk"}},
        {"radius-client", "primary-authentication-port", {"1", "65534"}, {"0", "65535"}},
        {"radius-client", "timeout", {"1"}, {"0", "-3"}},
        {"radius-client", "primary-accounting-key", {std::string(128, 'k')}, {std::string(129, 'k')}},
        {"service-set", "security", {"plain-text", "wpa-enterprise"}, {"wep", ""}},
        {"service-set", "wep-default-key", {"1", "4"}, {"0", "5"}},
        {"service-set", "wep-key-length", {"40", "104", "128"}, {"64"}},
        {"wds", "wds-security-policy", {"plain-text", "static-wep", "wpa-personal"}, {"dot1x"}},
        {"wds", "wds-ap", {"yes", "no", "auto"}, {""}},
        {"mac-acl", "mac", {"00:11:22:33:44:55"}, {""}},
    };
    for (const Case& c : cases) {
        const dot11::PropertySpec* p = dot11::find_property_spec(c.cls, c.property);
        // ASSERT ends the test here, as the loops below dereference p.
        ASSERT_NE(p, nullptr) << c.cls << "." << c.property;
        for (const std::string& v : c.good) EXPECT_TRUE(dot11::accepts(p->check, v)) << c.property << " " << v;
        for (const std::string& v : c.bad) EXPECT_FALSE(dot11::accepts(p->check, v)) << c.property << " " << v;
    }
    const dot11::PropertySpec* mac = dot11::find_property_spec("radio", "mac");
    ASSERT_NE(mac, nullptr);
    // Compares for equality instead of testing a bit: the property must carry this flag and no
    // other.
    EXPECT_EQ(mac->flags, dot11::kReadOnly);
    EXPECT_EQ(dot11::find_property_spec("basic-rate", "rate")->flags, dot11::kInsertOnly);
}

}  // namespace
