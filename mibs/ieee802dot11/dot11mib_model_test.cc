// dot11mib inside snmpd against the real system: the device-model daemon
// with the base plug-in and dot11prov on the factory default configuration,
// the hostapd stand-in playing hostapd and the driver, all under a private
// device root.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <map>
#include <thread>

#include "qerlquery.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/snmpd.h"
#include "testsupport/wireless.h"

namespace {

using testsupport::parse_varbinds;
using testsupport::Varbind;
using testsupport::varbind_octets;

// The sample scenario, with a counter of wlan0 beyond 2^31.
std::string scenario() {
    return testsupport::sample_scenario() +
           "counters wlan0 FailedCount=3000000000 RetryCount=17 FCSErrorCount=6 TransmittedFragmentCount=1500\n";
}

// The factory default made a little less uniform, so that every value the
// walk shows is told apart: wlan0 uses static WEP with its second key,
// wlan1 another SSID, beacon period and DTIM period and shared-key
// authentication; 802.11d is on; and the second service set of wlan0
// (wlan0vap1) is up, so the driver has an interface for it.
const char* const setup_statements[] = {
    "<update><dot11><dot11d>up</dot11d></dot11></update>",
    "<update><interface name=\"wlan0\"><security>static-wep</security><wep-key-length>40</wep-key-length>"
    "<wep-key-1>0102030405</wep-key-1><wep-default-key>2</wep-default-key></interface></update>",
    "<update><interface name=\"wlan1\"><ssid>guest</ssid></interface></update>",
    "<update><radio name=\"wlan0\"><rts-threshold>2000</rts-threshold></radio></update>",
    "<update><radio name=\"wlan1\"><beacon-interval>200</beacon-interval></radio></update>",
    "<update><bss name=\"wlan1bssvap0\"><dtim-period>3</dtim-period>"
    "<shared-key-authentication>on</shared-key-authentication></bss></update>",
    "<update><bss name=\"wlan0bssvap1\"><status>up</status></bss></update>",
    "<update><interface name=\"wlan0vap1\"><status>up</status></interface></update>",
};

class Dot11Model : public ::testing::Test {
protected:
    void SetUp() override {
        system_.start({std::begin(setup_statements), std::end(setup_statements)}, scenario());
        root_ = system_.root();
        for (const char* name : {"wlan0", "wlan1", "wlan0vap1"}) {
            ASSERT_TRUE(testsupport::wait_until(
                [&] { return testsupport::file_exists(root_ + "/sys/class/net/" + name + "/ifindex"); }))
                << name;
            ifindex_[name] = std::stoi(testsupport::read_file(root_ + "/sys/class/net/" + name + "/ifindex"));
        }
        snmpd_ = &system_.snmpd();
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << system_.logs();
    }

    // ".1.2.840.10036.<table and column>.<ifIndex of the interface>[.<second>]"
    std::string oid(const std::string& column, const std::string& interface, int second = 0) {
        std::string o = ".1.2.840.10036." + column + "." + std::to_string(ifindex_.at(interface));
        if (second) o += "." + std::to_string(second);
        return o;
    }

    // A property as the model holds it now.
    static std::string model(const std::string& cls, const std::string& instance, const std::string& property) {
        return testsupport::model_property(cls, instance, property).value_or("(none)");
    }
    static void set_model(const std::string& cls, const std::string& instance, const std::string& property,
                          const std::string& value) {
        ASSERT_TRUE(testsupport::set_model_property(cls, instance, property, value)) << property;
    }
    // The rates of a supported-rate group, in units of 500 kb/s.
    static std::vector<int> model_rates(const std::string& group) {
        std::vector<int> rates;
        query_pv* list = qerlquery_get_pv("supported-rate", group.c_str(), "rate");
        for (query_pv* n = list; n; n = n->next_prop) {
            if (n->value) rates.push_back(static_cast<int>(std::strtod(n->value, nullptr) * 2));
        }
        qerlquery_destroy_pv(list);
        return rates;
    }

    std::map<std::string, Varbind> walk(const std::string& from, bool bulk = false) {
        auto r = bulk ? snmpd_->bulkwalk(from) : snmpd_->walk(from);
        EXPECT_EQ(r.status, 0) << r.output;
        std::map<std::string, Varbind> out;
        for (Varbind& vb : parse_varbinds(r.output)) out[vb.oid] = vb;
        return out;
    }

    std::string file(const std::string& device_path) { return testsupport::read_file(root_ + device_path); }
    bool has_line(const std::string& device_path, const std::string& line) {
        return ("\n" + file(device_path)).find("\n" + line + "\n") != std::string::npos;
    }
    int reloads(const std::string& radio) {
        auto commands = testsupport::hostapd_commands(root_, radio);
        return static_cast<int>(std::count(commands.begin(), commands.end(), "RELOAD"));
    }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    testsupport::ModuleOnModel system_{
        dir_.path(), {"ieee802dot11", testsupport::binary_dir() + "/mibs/ieee802dot11/dot11mib.so"}, ".1.2.840.10036"};
    std::string root_;
    testsupport::Snmpd* snmpd_ = nullptr;
    std::map<std::string, int> ifindex_;
};

std::string mac_octets(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST_F(Dot11Model, AWalkAnswersEveryColumnOfEveryRowWithTheModelsValues) {
    auto all = walk(".1.2.840.10036");
    // Columns per table with rows, and rows per interface.
    struct Table {
        const char* arc;
        unsigned first, last, per_interface;
        bool two_part_index;
    } tables[] = {{"1.1.1", 1, 23, 1, false}, {"1.2.1", 2, 3, 2, true},  {"1.3.1", 2, 2, 4, true},
                  {"1.5.1", 1, 6, 1, false},  {"2.1.1", 1, 9, 1, false}, {"2.2.1", 1, 14, 1, false},
                  {"3.1.2.1", 1, 4, 1, false}, {"4.1.1", 1, 3, 1, false}, {"4.3.1", 1, 10, 1, false},
                  {"4.5.1", 1, 4, 1, false},  {"4.7.1", 2, 2, 1, true}};
    size_t expected = 0;
    for (const Table& t : tables) {
        for (unsigned column = t.first; column <= t.last; ++column) {
            for (const char* interface : {"wlan0", "wlan1"}) {
                for (unsigned sub = 1; sub <= t.per_interface; ++sub, ++expected) {
                    std::string o = oid(std::string(t.arc) + "." + std::to_string(column), interface,
                                        t.two_part_index ? static_cast<int>(sub) : 0);
                    EXPECT_TRUE(all.count(o)) << o;
                }
            }
        }
    }
    // The two rate tables: one row per supported rate (at most 8) of each radio.
    for (const char* table : {"4.9.1.2", "4.10.1.2"}) {
        for (const char* radio : {"wlan0", "wlan1"}) {
            std::vector<int> rates = model_rates(radio);
            ASSERT_GE(rates.size(), 8u) << radio;
            for (int k = 1; k <= 8; ++k, ++expected) {
                ASSERT_TRUE(all.count(oid(table, radio, k))) << table << " " << radio << " " << k;
                EXPECT_EQ(all.at(oid(table, radio, k)).value, std::to_string(rates[k - 1])) << table << radio << k;
            }
            EXPECT_FALSE(all.count(oid(table, radio, 9)));
        }
    }
    // Nothing else: the second service set of wlan0 is no row (its name is
    // too long), and the key mapping, group address, HR/DSSS and ERP tables
    // have no rows.
    EXPECT_EQ(all.size(), expected);
    EXPECT_FALSE(all.count(oid("1.1.1.9", "wlan0vap1")));

    // The values the model holds, converted to the MIB's forms.
    struct Case {
        std::string oid;
        std::string type;
        std::string value;
    };
    const std::string wlan0_mac = model("interface", "wlan0", "mac");
    ASSERT_NE(wlan0_mac, "(none)");
    std::string rate_set;
    for (int rate : model_rates("wlan0")) {
        if (rate_set.size() < 8) rate_set.push_back(static_cast<char>(rate));
    }
    const Case cases[] = {
        {oid("1.1.1.1", "wlan0"), "", mac_octets(wlan0_mac)},
        {oid("1.1.1.6", "wlan0"), "Gauge32", model("interface", "wlan0", "dot11-authentication-response-time-out")},
        {oid("1.1.1.7", "wlan0"), "INTEGER", "1"},  // static-wep: privacy implemented
        {oid("1.1.1.7", "wlan1"), "INTEGER", "2"},  // plain-text
        {oid("1.1.1.9", "wlan0"), "", model("interface", "wlan0", "ssid")},
        {oid("1.1.1.9", "wlan1"), "", "guest"},
        {oid("1.1.1.11", "wlan0"), "", rate_set},
        {oid("1.1.1.12", "wlan0"), "INTEGER", model("radio", "wlan0", "beacon-interval")},
        {oid("1.1.1.12", "wlan1"), "INTEGER", "200"},
        {oid("1.1.1.13", "wlan0"), "INTEGER", model("bss", "wlan0bssvap0", "dtim-period")},
        {oid("1.1.1.13", "wlan1"), "INTEGER", "3"},
        {oid("1.1.1.18", "wlan1"), "", mac_octets(model("interface", "wlan1", "dot11-deauthenticate-station"))},
        {oid("1.1.1.22", "wlan0"), "INTEGER", "1"},  // dot11d up
        {oid("1.1.1.23", "wlan0"), "", "US "},       // the model's "us"
        {oid("1.2.1.3", "wlan0", 2), "INTEGER", "2"},
        {oid("1.2.1.3", "wlan1", 2), "INTEGER", "1"},  // shared key on
        {oid("1.3.1.2", "wlan0", 1), "", ""},          // keys are write-only
        {oid("1.5.1.1", "wlan1"), "INTEGER", model("interface", "wlan1", "dot11-privacy-invoked")},
        {oid("1.5.1.2", "wlan0"), "INTEGER", "1"},  // model key 2 is MIB key id 1
        {oid("1.5.1.3", "wlan0"), "Gauge32", model("interface", "wlan0", "wep-key-mapping-length")},
        {oid("2.1.1.2", "wlan0"), "INTEGER", "2000"},
        {oid("2.1.1.3", "wlan0"), "INTEGER", model("interface", "wlan0", "dot11-short-retry-limit")},
        {oid("2.2.1.3", "wlan0"), "Counter32", "3000000000"},
        {oid("2.2.1.4", "wlan0"), "Counter32", model("interface", "wlan0", "retry-count")},
        {oid("2.2.1.12", "wlan1"), "Counter32", model("interface", "wlan1", "fcs-error-count")},
        {oid("4.1.1.1", "wlan0"), "INTEGER", model("interface", "wlan0", "dot11-phy-type")},
        {oid("4.1.1.2", "wlan1"), "INTEGER", model("interface", "wlan1", "dot11-current-reg-domain")},
        {oid("4.5.1.1", "wlan0"), "INTEGER", model("radio", "wlan0", "channel")},
        {oid("4.5.1.1", "wlan1"), "INTEGER", model("radio", "wlan1", "channel")},
        {oid("4.5.1.4", "wlan0"), "INTEGER", "-62"},  // the driver's information file
        {oid("4.5.1.4", "wlan1"), "INTEGER", "-65"},
        {oid("4.7.1.2", "wlan0", 1), "INTEGER", model("interface", "wlan0", "dot11-current-reg-domain")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(all.count(c.oid)) << c.oid;
        const Varbind& vb = all.at(c.oid);
        if (c.type.empty()) {
            EXPECT_EQ(varbind_octets(vb), c.value) << c.oid;
        } else {
            EXPECT_EQ(vb.type, c.type) << c.oid;
            EXPECT_EQ(vb.value, c.value) << c.oid;
        }
    }
    // The model's values are the ones this test and the scenario gave.
    EXPECT_EQ(model("interface", "wlan0", "retry-count"), "17");
    EXPECT_EQ(model("interface", "wlan1", "fcs-error-count"), "11");
    EXPECT_EQ(model("radio", "wlan1", "channel"), "40");

    // GETBULK sees the same.
    auto bulk = walk(".1.2.840.10036", true);
    EXPECT_EQ(bulk.size(), all.size());
    for (const auto& [o, vb] : all) {
        ASSERT_TRUE(bulk.count(o)) << o;
        EXPECT_EQ(bulk.at(o).value, vb.value) << o;
    }
}

TEST_F(Dot11Model, ASetOfTheSsidReachesHostapd) {
    const int before = reloads("wlan1");
    auto r = snmpd_->set({oid("1.1.1.9", "wlan1"), "s", "visitors"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("interface", "wlan1", "ssid"), "visitors");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "ssid=visitors")) << file("/tmp/hostapd.conf.wlan1");
    EXPECT_EQ(reloads("wlan1"), before + 1);
    EXPECT_EQ(testsupport::hostapd_command("wlan1", "PING"), "PONG");
}

TEST_F(Dot11Model, SetsOfTheWritableColumnsWriteTheModel) {
    set_model("interface", "wlan1", "wep-key-ascii", "yes");
    struct Case {
        std::vector<std::string> set;
        const char *cls, *instance, *property, *want;
        const char* radio;  // whose hostapd file shows the value, and the line
        const char* line;
    } cases[] = {
        {{oid("1.1.1.9", "wlan1"), "s", "ab cd"}, "interface", "wlan1", "ssid", "ab cd", "wlan1", "ssid=ab cd"},
        {{oid("1.1.1.12", "wlan1"), "i", "300"}, "radio", "wlan1", "beacon-interval", "300", "wlan1", "beacon_int=300"},
        {{oid("1.1.1.13", "wlan1"), "i", "4"}, "bss", "wlan1bssvap0", "dtim-period", "4", "wlan1", "dtim_period=4"},
        {{oid("1.2.1.3", "wlan1", 2), "i", "2"}, "bss", "wlan1bssvap0", "shared-key-authentication", "off", "wlan1",
         "auth_algs=1"},
        {{oid("1.2.1.3", "wlan0", 2), "i", "1"}, "bss", "wlan0bssvap0", "shared-key-authentication", "on", "wlan0",
         "auth_algs=3"},
        {{oid("1.5.1.2", "wlan0"), "i", "3"}, "interface", "wlan0", "wep-default-key", "4", "wlan0",
         "wep_default_key=3"},
        // A key as hex digits, or as text where the service set uses ASCII keys.
        {{oid("1.3.1.2", "wlan0", 3), "x", "0A0001AB22"}, "interface", "wlan0", "wep-key-3", "0a0001ab22", "wlan0",
         "wep_key2=0a0001ab22"},
        {{oid("1.3.1.2", "wlan1", 4), "s", "abcde"}, "interface", "wlan1", "wep-key-4", "abcde", nullptr, nullptr},
        {{oid("2.1.1.2", "wlan1"), "i", "1000"}, "radio", "wlan1", "rts-threshold", "1000", "wlan1",
         "rts_threshold=1000"},
        {{oid("2.1.1.5", "wlan1"), "i", "1024"}, "radio", "wlan1", "fragmentation-threshold", "1024", "wlan1",
         "fragm_threshold=1024"},
    };
    for (const Case& c : cases) {
        auto r = snmpd_->set(c.set);
        EXPECT_EQ(r.status, 0) << c.set[0] << ": " << r.output;
        EXPECT_EQ(model(c.cls, c.instance, c.property), c.want) << c.set[0];
        if (!c.radio) continue;
        const std::string path = std::string("/tmp/hostapd.conf.") + c.radio;
        EXPECT_TRUE(has_line(path, c.line)) << c.set[0] << ": " << file(path);
    }
}

TEST_F(Dot11Model, WritesTheModelRefusesOrCannotTakeAnswerAnError) {
    set_model("interface", "wlan1", "wep-key-ascii", "yes");
    struct Case {
        std::vector<std::string> set;
        const char* error;
    } cases[] = {
        // dot11prov keeps these from the driver and hostapd: read-only.
        {{oid("1.1.1.1", "wlan0"), "x", "000B6BAA0100"}, "commitFailed"},
        {{oid("1.1.1.6", "wlan0"), "u", "600"}, "commitFailed"},
        {{oid("1.1.1.14", "wlan0"), "u", "600"}, "commitFailed"},
        {{oid("1.5.1.1", "wlan0"), "i", "1"}, "commitFailed"},
        {{oid("1.5.1.3", "wlan0"), "u", "20"}, "commitFailed"},
        {{oid("2.1.1.3", "wlan0"), "i", "10"}, "commitFailed"},
        {{oid("2.1.1.7", "wlan0"), "u", "1024"}, "commitFailed"},
        {{oid("4.1.1.2", "wlan0"), "i", "48"}, "commitFailed"},
        // Values the MIB allows and the model does not.
        {{oid("1.1.1.12", "wlan0"), "i", "5000"}, "commitFailed"},
        {{oid("2.1.1.5", "wlan0"), "i", "1001"}, "commitFailed"},
        {{oid("1.3.1.2", "wlan1", 1), "x", "41 0A 42 43 44"}, "commitFailed"},  // an ASCII key with a line break
        {{oid("1.1.1.9", "wlan1"), "s", ""}, "commitFailed"},                     // an SSID has 1 to 32 octets
        // Octets that are no UTF-8 text: the column's own check refuses them.
        {{oid("1.1.1.9", "wlan1"), "x", "6F FF"}, "wrongValue"},
        // Columns with nothing in the model to write to.
        {{oid("1.1.1.2", "wlan0"), "i", "50"}, "notWritable"},
        {{oid("1.1.1.11", "wlan0"), "x", "02 04"}, "notWritable"},
        {{oid("1.5.1.4", "wlan0"), "i", "1"}, "notWritable"},
        {{oid("4.3.1.10", "wlan0"), "i", "2"}, "notWritable"},
        {{oid("4.5.1.1", "wlan0"), "i", "3"}, "notWritable"},
        {{oid("4.5.1.4", "wlan0"), "i", "-70"}, "notWritable"},
        // Read-only columns.
        {{oid("2.2.1.3", "wlan0"), "i", "1"}, "notWritable"},
        {{oid("1.5.1.5", "wlan0"), "i", "1"}, "notWritable"},
        {{oid("4.1.1.1", "wlan0"), "i", "2"}, "notWritable"},
        // A service set that is no row.
        {{oid("1.1.1.9", "wlan0vap1"), "s", "other"}, "noCreation"},
    };
    const std::string mac = model("interface", "wlan0", "mac");
    const std::string conf0 = file("/tmp/hostapd.conf.wlan0");
    for (const Case& c : cases) {
        auto r = snmpd_->set(c.set);
        EXPECT_NE(r.status, 0) << c.set[0];
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.set[0] << ": " << r.output;
    }
    EXPECT_EQ(model("interface", "wlan0", "mac"), mac);
    EXPECT_EQ(model("interface", "wlan0", "wep-key-1"), "0102030405");
    EXPECT_EQ(model("interface", "wlan1", "wep-key-1"), "(none)");
    EXPECT_EQ(model("radio", "wlan0", "beacon-interval"), "100");
    EXPECT_EQ(model("interface", "wlan0vap1", "ssid"), "accesspoint-1");
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), conf0);
}

TEST_F(Dot11Model, WrongValuesAreRefusedBeforeAnythingIsWritten) {
    const std::string ssid = model("interface", "wlan0", "ssid");
    struct Case {
        std::vector<std::string> bad;
        const char* error;
    } cases[] = {
        {{oid("1.1.1.9", "wlan0"), "s", std::string(33, 'x')}, "wrongValue"},
        {{oid("1.1.1.9", "wlan0"), "x", "41 0A 42"}, "wrongValue"},  // a line break
        {{oid("1.1.1.9", "wlan0"), "i", "5"}, "wrongType"},
        {{oid("1.1.1.12", "wlan0"), "i", "0"}, "wrongValue"},
        {{oid("1.1.1.13", "wlan0"), "i", "256"}, "wrongValue"},
        {{oid("1.5.1.2", "wlan0"), "i", "4"}, "wrongValue"},
        {{oid("1.5.1.1", "wlan0"), "i", "3"}, "inconsistentValue"},
        {{oid("1.2.1.3", "wlan0", 1), "i", "0"}, "inconsistentValue"},
        {{oid("1.3.1.2", "wlan0", 1), "s", "1234567890123"}, "wrongValue"},
        {{oid("1.3.1.2", "wlan0", 1), "i", "1"}, "wrongType"},
        {{oid("2.1.1.2", "wlan0"), "i", "2348"}, "wrongValue"},
        {{oid("1.1.1.6", "wlan0"), "u", "0"}, "wrongValue"},
        // Beyond the INTEGER's 32 bits with a sign: never wrapped to -1.
        {{oid("4.1.1.2", "wlan0"), "i", "4294967295"}, "wrongValue"},
        {{oid("4.1.1.2", "wlan0"), "i", "2147483648"}, "wrongValue"},
    };
    const int before = reloads("wlan0");
    const std::string conf = file("/tmp/hostapd.conf.wlan0");
    for (const Case& c : cases) {
        // A good varbind first: it must not be written either.
        std::vector<std::string> set{oid("1.1.1.9", "wlan0"), "s", "never"};
        set.insert(set.end(), c.bad.begin(), c.bad.end());
        auto r = snmpd_->set(set);
        EXPECT_NE(r.status, 0) << c.bad[0];
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.bad[0] << ": " << r.output;
        EXPECT_EQ(model("interface", "wlan0", "ssid"), ssid);
    }
    EXPECT_EQ(reloads("wlan0"), before);
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), conf);
}

TEST_F(Dot11Model, ASetTheModelRefusesIsUndoneAcrossTables) {
    // The snapshot holds the SSID of now; the model moves on after it, and
    // the undo must bring back the model's value, not the snapshot's.
    walk(".1.2.840.10036.1.1.1.9");
    set_model("interface", "wlan0", "ssid", "before");
    ASSERT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "ssid=before"));
    // ssid (station config) and key id (privacy) are written, then the
    // model refuses a beacon interval of 5000: both go back.
    auto r = snmpd_->set({oid("1.1.1.9", "wlan0"), "s", "after", oid("1.5.1.2", "wlan0"), "i", "0",
                          oid("1.1.1.12", "wlan0"), "i", "5000"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("interface", "wlan0", "ssid"), "before");
    EXPECT_EQ(model("interface", "wlan0", "wep-default-key"), "2");
    EXPECT_EQ(model("radio", "wlan0", "beacon-interval"), "100");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "ssid=before")) << file("/tmp/hostapd.conf.wlan0");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "wep_default_key=1"));

    // A key goes back as the text that was stored.
    r = snmpd_->set({oid("1.3.1.2", "wlan0", 1), "x", "0A0B0C0D0E", oid("1.1.1.12", "wlan0"), "i", "9999"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("interface", "wlan0", "wep-key-1"), "0102030405");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "wep_key0=0102030405"));
}

// A SET that commits is saved once, handed to the daemon before its
// answer, however many tables it names; a refused one is not; a restart of
// the daemon keeps what was set.
TEST_F(Dot11Model, ACommittedSetIsSavedOnceAndOutlivesARestart) {
    auto saves = [this] {
        const std::string log = system_.daemon().log();
        int n = 0;
        for (size_t at = log.find("running configuration saved"); at != std::string::npos;
             at = log.find("running configuration saved", at + 1))
            ++n;
        return n;
    };
    const int before = saves();
    auto r = snmpd_->set({oid("1.1.1.9", "wlan0"), "s", "kept", oid("2.1.1.2", "wlan0"), "i", "1500"});
    ASSERT_EQ(r.status, 0) << r.output;
    // Handed to the daemon before the answer came, which writes it at once.
    EXPECT_TRUE(testsupport::wait_until([&] { return saves() == before + 1; })) << system_.daemon().log();
    r = snmpd_->set({oid("1.1.1.9", "wlan0"), "s", "lost", oid("1.1.1.12", "wlan0"), "i", "9999"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(saves(), before + 1);
    const std::string saved = testsupport::read_file(root_ + "/etc/pavo/startup-config.xml");
    EXPECT_NE(saved.find("<ssid>kept</ssid>"), std::string::npos);
    EXPECT_EQ(saved.find("<ssid>lost</ssid>"), std::string::npos);

    ASSERT_EQ(system_.daemon().stop(), 0);
    system_.daemon().start();
    EXPECT_EQ(model("interface", "wlan0", "ssid"), "kept");
    EXPECT_EQ(model("radio", "wlan0", "rts-threshold"), "1500");
}

// A stopped daemon costs the agent one short time-out, not one per column:
// its own objects answer at once, and a walk of the subtree ends quickly.
TEST_F(Dot11Model, AStoppedDaemonDoesNotFreezeTheAgent) {
    using Clock = std::chrono::steady_clock;
    const pid_t daemon = system_.daemon().pid();
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{daemon};
    auto timed = [](const std::function<void()>& f) {
        Clock::time_point start = Clock::now();
        f();
        return Clock::now() - start;
    };
    const std::string sys_name = ".1.3.6.1.2.1.1.5.0";
    testsupport::SnmpResult r;
    EXPECT_LT(timed([&] { r = snmpd_->get({sys_name}); }), std::chrono::seconds(1));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(timed([&] { r = snmpd_->walk(".1.2.840.10036"); }), std::chrono::seconds(6));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(timed([&] { r = snmpd_->get({sys_name}); }), std::chrono::seconds(1));
    EXPECT_EQ(r.status, 0) << r.output;
}

// A commit that waits on a hung hostapd is answered as it ends, and pauses
// nothing: only the daemon's silence would, and the next SET is carried out.
TEST_F(Dot11Model, ASlowCommitIsAnsweredAsItEndsAndPausesNothing) {
    ASSERT_EQ(snmpd_->get({oid("1.1.1.9", "wlan0")}).status, 0);  // the rows, read while hostapd answers
    const int hostapd = testsupport::hostapd_pid(root_);
    ASSERT_GT(hostapd, 0);
    ASSERT_EQ(::kill(hostapd, SIGSTOP), 0);
    std::thread resume([hostapd] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ::kill(hostapd, SIGCONT);
    });
    auto r = snmpd_->set({oid("1.1.1.9", "wlan0"), "s", "slow"});
    resume.join();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("interface", "wlan0", "ssid"), "slow");
    r = snmpd_->set({oid("1.1.1.9", "wlan0"), "s", "next"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("interface", "wlan0", "ssid"), "next");
}

// A walk of a rate table sees the rows it entered the table with, whatever
// the model and other requests do meanwhile; the next walk sees the model.
TEST_F(Dot11Model, AWalkOfARateTableSeesOneSnapshot) {
    const std::string table = ".1.2.840.10036.4.9";
    std::map<std::string, Varbind> before = walk(table);
    ASSERT_GE(before.size(), 16u);
    auto step = [this](const std::string& from) {
        std::vector<Varbind> vbs = parse_varbinds(snmpd_->getnext({from}).output);
        return vbs.empty() ? Varbind{} : vbs.front();
    };
    std::map<std::string, Varbind> walked;
    Varbind at = step(table);
    for (int i = 0; i < 3; ++i) {
        walked[at.oid] = at;
        at = step(at.oid);
    }
    // The model's rates change, and another manager's GETs and GETNEXTs
    // come in, more than a whole walk makes.
    ASSERT_EQ(testsupport::qerl("<delete><supported-rate name=\"wlan0\"/></delete>").find("<rc>0</rc>"), 13u);
    ASSERT_EQ(testsupport::qerl("<insert><supported-rate name=\"wlan0\"><rate>1</rate><rate>2</rate></supported-rate></insert>")
                  .find("<rc>0</rc>"),
              13u);
    for (int i = 0; i < 20; ++i) {
        snmpd_->get({walked.begin()->first});
        snmpd_->getnext({walked.begin()->first});
    }
    while (at.oid.rfind(table + ".", 0) == 0) {
        walked[at.oid] = at;
        at = step(at.oid);
    }
    ASSERT_EQ(walked.size(), before.size());
    for (const auto& [oid, vb] : before) EXPECT_EQ(walked[oid].value, vb.value) << oid;
    // A new walk shows the model's two rates of wlan0.
    std::map<std::string, Varbind> after = walk(table);
    EXPECT_EQ(after.size(), before.size() - 6) << after.size();
}

// UNDO puts back what was stored before, also an empty value and no value.
TEST_F(Dot11Model, ARefusedSetLeavesAnAbsentKeyAbsentAndAnEmptyOneEmpty) {
    ASSERT_EQ(testsupport::qerl("<update><interface name=\"wlan1\"><wep-key-1 remove=\"yes\"/><wep-key-2></wep-key-2>"
                                "</interface></update>").find("<rc>0</rc>"),
              13u);
    const std::string keys = "<select><interface name=\"wlan1\"><wep-key-1/><wep-key-2/></interface></select>";
    const std::string before = testsupport::qerl(keys);
    ASSERT_NE(before.find("<interface name=\"wlan1\"><wep-key-2></wep-key-2></interface>"), std::string::npos) << before;
    // Both keys are written, then the model refuses the beacon interval.
    auto r = snmpd_->set({oid("1.3.1.2", "wlan1", 1), "x", "0A0B0C0D0E", oid("1.3.1.2", "wlan1", 2), "x", "0102030405",
                          oid("1.1.1.12", "wlan1"), "i", "9999"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(testsupport::qerl(keys), before);
    const std::string conf = file("/tmp/hostapd.conf.wlan1");
    EXPECT_EQ(conf.find("wep_key0="), std::string::npos) << conf;
    EXPECT_EQ(conf.find("wep_key1="), std::string::npos) << conf;
}

TEST_F(Dot11Model, OneSetAcrossSeveralTables) {
    // Same index (ifIndex) in five tables, and like-numbered columns.
    auto r = snmpd_->set({oid("1.1.1.9", "wlan1"), "s", "multi", oid("1.5.1.2", "wlan1"), "i", "1",
                          oid("1.2.1.3", "wlan1", 1), "i", "2", oid("2.1.1.2", "wlan1"), "i", "1500",
                          oid("1.1.1.13", "wlan1"), "i", "4", oid("1.3.1.2", "wlan1", 2), "x", "0102030405"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("interface", "wlan1", "ssid"), "multi");
    EXPECT_EQ(model("interface", "wlan1", "wep-default-key"), "2");
    EXPECT_EQ(model("bss", "wlan1bssvap0", "open-system-authentication"), "off");
    EXPECT_EQ(model("radio", "wlan1", "rts-threshold"), "1500");
    EXPECT_EQ(model("bss", "wlan1bssvap0", "dtim-period"), "4");
    EXPECT_EQ(model("interface", "wlan1", "wep-key-2"), "0102030405");
    for (const char* line : {"ssid=multi", "rts_threshold=1500", "dtim_period=4"}) {
        EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", line)) << line;
    }
    EXPECT_TRUE(snmpd_->running());
}

}  // namespace
