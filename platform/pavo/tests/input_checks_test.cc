// The value checks that plug-ins call, and the XML text rules of the wire.
#include "pavo.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/wire/wire.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Check = std::function<int(const char*, size_t)>;

struct Case {
    const char* check;
    Check fn;
    std::vector<std::string> accepted;
    std::vector<std::string> refused;
};

TEST(InputChecks, AcceptExactlyTheirForms) {
    static const char* const queues[] = {"data0", "data1", nullptr};
    const std::vector<Case> cases = {
        {"up_down", pavo_input_is_up_down, {"up", "down"}, {"", "Up", "up ", "on"}},
        {"on_off", pavo_input_is_on_off, {"on", "off"}, {"", "ON", "yes"}},
        {"yes_no", pavo_input_is_yes_no, {"yes", "no"}, {"", "YES", "on"}},
        {"int", pavo_input_is_int, {"0", "-5", "+7", "2147483647", "-2147483648"},
         {"", "-", "5 ", " 5", "1.0", "2147483648", "12345678901", "0x10"}},
        {"int 20..2000", [](const char* v, size_t n) { return pavo_input_is_int_in_range(v, n, 20, 2000); },
         {"20", "2000", "100"}, {"19", "2001", "", "abc"}},
        {"double 0..999.9", [](const char* v, size_t n) { return pavo_input_is_double_in_range(v, n, 0.0, 999.9); },
         {"0", "0.0", "1.5", "999.9"}, {"1000", "-0.1", "", "1e2", "nan", "1.5x"}},
        {"even", pavo_input_is_even, {"256", "2346", "0", "-2"}, {"257", "", "2.0"}},
        {"percent", pavo_input_is_percent, {"0", "100", "55"}, {"101", "-1", ""}},
        {"mac", pavo_input_is_mac, {"00:11:22:33:44:55", "aa:BB:cc:DD:ee:FF"},
         {"", "00:11:22:33:44", "00-11-22-33-44-55", "00:11:22:33:44:5g", "00:11:22:33:44:55:66"}},
        {"ip", pavo_input_is_ip, {"0.0.0.0", "192.168.1.1", "255.255.255.255"},
         {"", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3", "a.b.c.d", "1.2.3.4 "}},
        {"ip_or_domain_name", pavo_input_is_ip_or_domain_name, {"10.0.0.1", "radius", "a-b.example.org"},
         {"", "-a.example", "a..b", "a b", "a_b.example", std::string(64, 'x')}},
        {"mode", pavo_input_is_mode, {"a", "b", "g", "turbo-a", "dynamic-turbo-a", "turbo-g", "dynamic-turbo-g"},
         {"", "n", "11g", "bad mode"}},
        {"ssid", pavo_input_is_ssid, {"", "guest net", std::string(32, 's')},
         {std::string(33, 's'), "a\nb", "a\tb"}},
        {"wpa_psk_key", pavo_input_is_wpa_psk_key, {"12345678", std::string(63, 'k'), std::string(64, 'f')},
         {"1234567", std::string(64, 'g'), std::string(65, 'k'), "1234567\n"}},
        {"wep_key_length", pavo_input_is_wep_key_length, {"40", "104", "128"}, {"", "64", "152"}},
        {"string_in_array", [](const char* v, size_t n) { return pavo_input_is_string_in_array(v, n, queues); },
         {"data0", "data1"}, {"", "data2", "data"}},
    };
    for (const Case& c : cases) {
        for (const std::string& v : c.accepted) EXPECT_NE(c.fn(v.c_str(), v.size()), 0) << c.check << " '" << v << "'";
        for (const std::string& v : c.refused) EXPECT_EQ(c.fn(v.c_str(), v.size()), 0) << c.check << " '" << v << "'";
    }
    EXPECT_EQ(pavo_input_is_up_down(nullptr, 0), 0);
}

TEST(InputChecks, CharacterSets) {
    pavo_input_set_t* printable = pavo_input_get_set_from_range(32, 126, 0);
    EXPECT_NE(pavo_input_is_string_in_set("abc ~", 5, printable), 0);
    EXPECT_EQ(pavo_input_is_string_in_set("a\tb", 3, printable), 0);
    EXPECT_EQ(pavo_input_is_string_in_set("\xc3\xa9", 2, printable), 0);
    pavo_input_free_set(printable);
    pavo_input_set_t* others = pavo_input_get_set_from_range('0', '9', 1);
    EXPECT_NE(pavo_input_is_string_in_set("ab", 2, others), 0);
    EXPECT_EQ(pavo_input_is_string_in_set("a1", 2, others), 0);
    pavo_input_free_set(others);
}

TEST(Wire, EscapingAndNames) {
    std::string out;
    EXPECT_TRUE(pavo::wire::append_escaped(&out, "a<b>&\"'\r\t\n"));
    EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;&apos;&#13;\t\n");
    out.clear();
    EXPECT_TRUE(pavo::wire::append_escaped(&out, "\t\n", true));
    EXPECT_EQ(out, "&#9;&#10;");
    out = "kept";
    EXPECT_FALSE(pavo::wire::append_escaped(&out, std::string("a\x01", 2)));
    EXPECT_EQ(out, "kept");
    for (const char* name : {"radio", "wep-key-1", "cluster_size", "_x", "a.b"}) EXPECT_TRUE(pavo::wire::is_element_name(name)) << name;
    for (const char* name : {"", "1radio", "-a", "a b", "a>b", "xmlfoo", "a:b"}) EXPECT_FALSE(pavo::wire::is_element_name(name)) << name;
    for (const std::string& name : {std::string("wlan0"), std::string("00:11:22:33:44:55"), std::string("a+b@c"),
                                    std::string(64, 'n')})
        EXPECT_TRUE(pavo::is_instance_name(name)) << name;
    for (const std::string& name : {std::string(), std::string("a/b"), std::string("a b"), std::string("<b>"), std::string(65, 'n')})
        EXPECT_FALSE(pavo::is_instance_name(name)) << name;
}

}  // namespace
