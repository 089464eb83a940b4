// radiobssmib inside snmpd against the real system: the device-model daemon
// with the base plug-in and dot11prov on the factory default
// configuration, and the hostapd stand-in, all under a private device root.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "testsupport/pavo_daemon.h"
#include "testsupport/snmpd.h"
#include "testsupport/wireless.h"

namespace {

using testsupport::parse_varbinds;
using testsupport::Varbind;
using testsupport::varbind_octets;

const char* const kRadios[] = {"wlan0", "wlan1"};
std::vector<std::string> bss_names() {
    std::vector<std::string> out;
    for (const char* radio : kRadios) {
        for (int n = 0; n < 8; ++n) out.push_back(std::string(radio) + "bssvap" + std::to_string(n));
    }
    return out;
}

// The factory default made less uniform, so that the walk tells values
// apart: a static MAC and another beacon interval on wlan1, other words on
// the first BSS of wlan1.
const char* const setup_statements[] = {
    "<update><radio name=\"wlan1\"><static-mac>00:0B:6B:AA:01:FF</static-mac>"
    "<beacon-interval>250</beacon-interval><super-ag>yes</super-ag></radio></update>",
    "<update><bss name=\"wlan1bssvap0\"><description>guests</description><dtim-period>3</dtim-period>"
    "<wpa-cipher-tkip>off</wpa-cipher-tkip><mac-acl-mode>accept-list</mac-acl-mode></bss></update>",
};

class RadioBssModel : public ::testing::Test {
protected:
    void SetUp() override {
        system_.start({std::begin(setup_statements), std::end(setup_statements)});
        root_ = system_.root();
        snmpd_ = &system_.snmpd();
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << system_.logs();
    }

    // table 1 radio, 2 BSS; the row number as the 4-octet index.
    static std::string oid(int table, unsigned column, unsigned row) {
        return ".1.3.6.1.4.1.30518.2.12." + std::to_string(table) + ".1." + std::to_string(column) + ".4." +
               std::to_string(row >> 24 & 0xff) + "." + std::to_string(row >> 16 & 0xff) + "." +
               std::to_string(row >> 8 & 0xff) + "." + std::to_string(row & 0xff);
    }
    static std::optional<std::string> model(const std::string& cls, const std::string& instance,
                                             const std::string& property) {
        return testsupport::model_property(cls, instance, property);
    }
    static void set_model(const std::string& cls, const std::string& instance, const std::string& property,
                          const std::string& value) {
        ASSERT_TRUE(testsupport::set_model_property(cls, instance, property, value)) << property;
    }
    std::vector<Varbind> walk(const std::string& from) {
        auto r = snmpd_->walk(from);
        EXPECT_EQ(r.status, 0) << r.output;
        return parse_varbinds(r.output);
    }
    std::string file(const std::string& device_path) { return testsupport::read_file(root_ + device_path); }
    bool has_line(const std::string& device_path, const std::string& line) {
        return ("\n" + file(device_path)).find("\n" + line + "\n") != std::string::npos;
    }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    testsupport::ModuleOnModel system_{
        dir_.path(), {"kxRadioBss", testsupport::binary_dir() + "/mibs/radiobss/radiobssmib.so"},
        ".1.3.6.1.4.1.30518.2.12"};
    std::string root_;
    testsupport::Snmpd* snmpd_ = nullptr;
};

// How the test reads a column from the model's text: 't' text, 'n' number,
// 'o' on/off, 'y' yes/no, 'l' up/down/unknown, 'm' MAC, 'k' the secret
// key, 'i' the address type of "radius-ip".
struct Col {
    unsigned number;
    const char* property;
    char form;
};
const Col radio_columns[] = {
    {2, "status", 'l'}, {3, "description", 't'}, {4, "mac", 't'}, {5, "static-mac", 'm'}, {6, "max-bss", 'n'},
    {7, "channel-policy", 't'}, {8, "mode", 't'}, {9, "dot11h", 'o'}, {10, "radar-detection", 'o'},
    {11, "block-time", 'n'}, {12, "quiet-duration", 'n'}, {13, "quiet-period", 'n'}, {14, "tx-mitigation", 't'},
    {15, "static-channel", 'n'}, {16, "channel", 'n'}, {17, "tx-power", 'n'}, {18, "tx-rx-status", 'l'},
    {19, "beacon-interval", 'n'}, {20, "rts-threshold", 'n'}, {21, "fragmentation-threshold", 'n'},
    {22, "super-ag", 'y'}, {23, "atheros-xr", 'y'}, {24, "load-balance-disassociation-utilization", 'n'},
    {25, "load-balance-disassociation-stations", 'n'}, {26, "load-balance-no-association-utilization", 'n'},
    {27, "ap-detection", 'o'}, {28, "station-isolation", 'o'}, {29, "frequency", 'n'}, {30, "wme", 'o'},
    {31, "rate-limit-enable", 'o'}, {32, "rate-limit", 'n'}, {33, "rate-limit-burst", 'n'},
};
const Col bss_columns[] = {
    {2, "status", 'l'}, {3, "description", 't'}, {4, "radio", 't'}, {5, "beacon-interface", 't'}, {6, "mac", 't'},
    {7, "dtim-period", 'n'}, {8, "max-stations", 'n'}, {9, "ignore-broadcast-ssid", 'o'},
    {10, "mac-acl-mode", 't'}, {11, "mac-acl-name", 't'}, {12, "radius-accounting", 'o'}, {13, "radius-ip", 'i'},
    {14, "radius-ip", 't'}, {15, "radius-key", 'k'}, {16, "vlan-tagged-interface", 't'},
    {17, "open-system-authentication", 'o'}, {18, "shared-key-authentication", 'o'},
    {19, "wpa-allow-non-wpa-stations", 'o'}, {20, "wpa-cipher-tkip", 'o'}, {21, "wpa-cipher-ccmp", 'o'},
    {22, "wpa-allowed", 'o'}, {23, "wpa2-allowed", 'o'}, {24, "rsn-preauthentication", 'o'},
};

// The printed value of a column for the model's text; nothing: no instance.
std::optional<std::string> expected(const Col& c, const std::optional<std::string>& text) {
    auto word = [&](const char* one, const char* two) -> std::optional<std::string> {
        if (text == one) return "1";
        if (text == two) return "2";
        if (c.form == 'l' && text == "unknown") return "3";
        return std::nullopt;
    };
    switch (c.form) {
    case 't': return text;
    case 'k': return std::string();
    case 'i': return text ? "1" : "0";
    case 'n': return text && !text->empty() ? std::optional<std::string>(std::to_string(std::stoi(*text))) : std::nullopt;
    case 'o': return word("on", "off");
    case 'y': return word("yes", "no");
    case 'l': return word("up", "down");
    case 'm': {
        if (!text) return std::nullopt;
        std::string out;
        for (size_t i = 0; i + 1 < text->size(); i += 3) out.push_back(static_cast<char>(std::stoi(text->substr(i, 2), nullptr, 16)));
        return out;
    }
    }
    return std::nullopt;
}

TEST_F(RadioBssModel, AWalkAnswersEveryColumnOfEveryRowInOrderWithTheModelsValues) {
    std::vector<Varbind> all = walk(".1.3.6.1.4.1.30518.2.12");
    std::vector<std::string> want_oids;
    std::vector<std::optional<std::string>> want_values;
    std::vector<char> forms;
    std::vector<std::string> absent;
    auto expect_table = [&](int table, const auto& columns, const std::vector<std::string>& instances,
                            const char* cls) {
        for (const Col& c : columns) {
            for (size_t row = 0; row < instances.size(); ++row) {
                auto value = expected(c, model(cls, instances[row], c.property));
                if (!value) {  // no instance: the walk passes over it
                    absent.push_back(std::string(cls) + " " + instances[row] + " " + c.property);
                    continue;
                }
                want_oids.push_back(oid(table, c.number, static_cast<unsigned>(row + 1)));
                want_values.push_back(value);
                forms.push_back(c.form);
            }
        }
    };
    expect_table(1, radio_columns, {"wlan0", "wlan1"}, "radio");
    expect_table(2, bss_columns, bss_names(), "bss");
    // Rows 1 and 2 of the radio table in every column, the 16 BSSes in
    // every column, column by column, in this order and nothing else.
    ASSERT_EQ(all.size(), want_oids.size());
    // Only the BSSes that are down have no MAC; every other column has a value.
    EXPECT_EQ(absent.size(), 14u);
    for (const std::string& a : absent) {
        EXPECT_TRUE(a.rfind("bss wlan", 0) == 0 && a.size() > 4 && a.substr(a.size() - 4) == " mac") << a;
    }
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i].oid, want_oids[i]) << i;
        bool text = forms[i] == 't' || forms[i] == 'k' || forms[i] == 'm';
        if (text) {
            EXPECT_EQ(varbind_octets(all[i]), *want_values[i]) << all[i].oid;
        } else {
            EXPECT_EQ(all[i].type, "INTEGER") << all[i].oid;
            EXPECT_EQ(all[i].value, *want_values[i]) << all[i].oid;
        }
    }
    // The model holds what the set-up wrote, so the cases above are not all alike.
    std::map<std::string, Varbind> by_oid;
    for (const Varbind& vb : all) by_oid[vb.oid] = vb;
    EXPECT_EQ(by_oid.at(oid(1, 19, 2)).value, "250");
    EXPECT_EQ(by_oid.at(oid(1, 22, 2)).value, "1");
    EXPECT_EQ(by_oid.at(oid(1, 22, 1)).value, "2");
    EXPECT_EQ(varbind_octets(by_oid.at(oid(1, 5, 2))), std::string("\x00\x0b\x6b\xaa\x01\xff", 6));
    EXPECT_EQ(varbind_octets(by_oid.at(oid(1, 5, 1))), "");
    EXPECT_EQ(varbind_octets(by_oid.at(oid(1, 8, 2))), "a");
    EXPECT_EQ(varbind_octets(by_oid.at(oid(2, 3, 9))), "guests");
    EXPECT_EQ(by_oid.at(oid(2, 7, 9)).value, "3");
    EXPECT_EQ(by_oid.at(oid(2, 20, 9)).value, "2");
    EXPECT_EQ(by_oid.at(oid(2, 20, 1)).value, "1");
    EXPECT_EQ(by_oid.at(oid(2, 2, 1)).value, "1");   // wlan0bssvap0 up
    EXPECT_EQ(by_oid.at(oid(2, 2, 2)).value, "2");   // wlan0bssvap1 down
    EXPECT_EQ(by_oid.at(oid(2, 13, 1)).value, "1");  // a RADIUS address: ipv4
    // The key is stored and never answered.
    EXPECT_EQ(model("bss", "wlan0bssvap0", "radius-key"), "kobvar");
    EXPECT_EQ(by_oid.at(oid(2, 15, 1)).type, "STRING");
    EXPECT_EQ(varbind_octets(by_oid.at(oid(2, 15, 1))), "");

    // GET of one instance, and instances that are no row.
    auto got = parse_varbinds(snmpd_->get({oid(1, 2, 1), oid(1, 2, 3), oid(2, 4, 17), oid(2, 4, 16)}).output);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].value, "1");
    EXPECT_EQ(got[1].value, "No Such Instance currently exists at this OID");
    EXPECT_EQ(got[2].value, "No Such Instance currently exists at this OID");
    EXPECT_EQ(varbind_octets(got[3]), "wlan1");
    // GETNEXT from the table answers column 2 of the first row.
    auto next = parse_varbinds(snmpd_->getnext({".1.3.6.1.4.1.30518.2.12.1"}).output);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].oid, oid(1, 2, 1));
}

TEST_F(RadioBssModel, SetsWriteTheModelAndReachHostapd) {
    struct Case {
        std::vector<std::string> set;
        const char *cls, *instance, *property, *want;
    } cases[] = {
        {{oid(1, 19, 1), "i", "300"}, "radio", "wlan0", "beacon-interval", "300"},
        {{oid(1, 5, 1), "x", "02 0B 6B AA 01 FE"}, "radio", "wlan0", "static-mac", "02:0b:6b:aa:01:fe"},
        {{oid(1, 5, 2), "s", ""}, "radio", "wlan1", "static-mac", ""},
        {{oid(1, 7, 2), "s", "static"}, "radio", "wlan1", "channel-policy", "static"},
        {{oid(1, 21, 2), "i", "2000"}, "radio", "wlan1", "fragmentation-threshold", "2000"},
        {{oid(1, 23, 1), "i", "1"}, "radio", "wlan0", "atheros-xr", "yes"},
        {{oid(2, 3, 2), "s", "office"}, "bss", "wlan0bssvap1", "description", "office"},
        {{oid(2, 7, 1), "i", "5"}, "bss", "wlan0bssvap0", "dtim-period", "5"},
        {{oid(2, 14, 1), "s", "10.1.2.3"}, "bss", "wlan0bssvap0", "radius-ip", "10.1.2.3"},
        {{oid(2, 15, 1), "s", "n3w-key"}, "bss", "wlan0bssvap0", "radius-key", "n3w-key"},
        {{oid(2, 18, 9), "i", "1"}, "bss", "wlan1bssvap0", "shared-key-authentication", "on"},
    };
    for (const Case& c : cases) {
        auto r = snmpd_->set(c.set);
        EXPECT_EQ(r.status, 0) << c.set[0] << ": " << r.output;
        EXPECT_EQ(model(c.cls, c.instance, c.property), c.want) << c.set[0];
    }
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "beacon_int=300")) << file("/tmp/hostapd.conf.wlan0");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "dtim_period=5"));
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "fragm_threshold=2000"));
    EXPECT_EQ(testsupport::hostapd_command("wlan0", "PING"), "PONG");
}

TEST_F(RadioBssModel, RefusedSetsWriteNothing) {
    struct Case {
        std::vector<std::string> set;
        const char* error;
    } cases[] = {
        {{oid(1, 16, 1), "i", "6"}, "notWritable"},   // kxRadioChannel
        {{oid(1, 3, 1), "s", "x"}, "notWritable"},    // kxRadioDescr
        {{oid(2, 6, 1), "s", "x"}, "notWritable"},    // kxBssMac
        {{oid(1, 19, 3), "i", "100"}, "noCreation"},  // no radio 3
        {{oid(2, 7, 17), "i", "2"}, "noCreation"},
        {{oid(1, 30, 1), "s", "1"}, "wrongType"},
        {{oid(1, 30, 1), "i", "3"}, "inconsistentValue"},
        {{oid(1, 5, 1), "x", "01 02 03 04 05"}, "wrongValue"},
        {{oid(2, 3, 1), "s", std::string(256, 'd')}, "wrongValue"},
        {{oid(2, 3, 1), "x", "41 0A 42"}, "wrongValue"},  // a line break
        {{oid(2, 13, 1), "i", "5"}, "inconsistentValue"},
        {{oid(2, 3, 1), "x", "42 00 43"}, "wrongValue"},  // a NUL: never cut
        {{oid(2, 15, 1), "x", "6B 65 79 00 6B 65 79"}, "wrongValue"},
        // Beyond the INTEGER's 32 bits with a sign: never wrapped to -1.
        {{oid(2, 7, 1), "i", "4294967295"}, "wrongValue"},
        {{oid(1, 2, 1), "i", "2147483650"}, "wrongValue"},
        // Values the write does not take: badValue in ACTION.
        {{oid(1, 2, 1), "i", "3"}, "badValue"},
        {{oid(1, 19, 1), "i", "19"}, "badValue"},
        {{oid(1, 21, 1), "i", "1001"}, "badValue"},
        {{oid(1, 25, 1), "i", "2007"}, "badValue"},
        {{oid(1, 32, 1), "i", "0"}, "badValue"},
        {{oid(1, 8, 1), "s", "G"}, "badValue"},
        // A radio the model does not have.
        {{oid(2, 4, 1), "s", "wlan7"}, "inconsistentValue"},
        // Values the model refuses: commitFailed, never success.
        {{oid(2, 7, 1), "i", "300"}, "commitFailed"},
        {{oid(2, 8, 1), "i", "-1"}, "commitFailed"},
        {{oid(1, 15, 1), "i", "15"}, "commitFailed"},  // no such channel in the domain
        {{oid(2, 10, 1), "s", "everyone"}, "commitFailed"},
    };
    const std::string conf0 = file("/tmp/hostapd.conf.wlan0");
    for (const Case& c : cases) {
        // A good varbind first: it must not stay written either.
        std::vector<std::string> set{oid(2, 3, 1), "s", "never"};
        set.insert(set.end(), c.set.begin(), c.set.end());
        auto r = snmpd_->set(set);
        EXPECT_NE(r.status, 0) << c.set[0];
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.set[0] << ": " << r.output;
        EXPECT_EQ(model("bss", "wlan0bssvap0", "description"), "BSS 1 of wlan0") << c.set[0];
    }
    EXPECT_EQ(model("radio", "wlan0", "beacon-interval"), "100");
    EXPECT_EQ(model("radio", "wlan0", "static-mac"), "");
    EXPECT_EQ(model("bss", "wlan0bssvap0", "radio"), "wlan0");
    EXPECT_EQ(model("bss", "wlan0bssvap0", "dtim-period"), "2");
    EXPECT_EQ(model("radio", "wlan0", "static-channel"), "6");
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), conf0);
}

TEST_F(RadioBssModel, ARefusedWriteIsUndoneWithTheModelsValue) {
    // The snapshot is loaded now; the model moves on behind it, and UNDO
    // must bring back the model's value, not the snapshot's.
    walk(".1.3.6.1.4.1.30518.2.12");
    set_model("bss", "wlan0bssvap0", "description", "moved on");
    set_model("radio", "wlan0", "tx-power", "80");
    auto r = snmpd_->set({oid(2, 3, 1), "s", "changed", oid(1, 17, 1), "i", "50", oid(1, 10, 1), "i", "1",
                          oid(2, 7, 1), "i", "300"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("bss", "wlan0bssvap0", "description"), "moved on");
    EXPECT_EQ(model("radio", "wlan0", "tx-power"), "80");
    EXPECT_EQ(model("radio", "wlan0", "radar-detection"), "off");
    EXPECT_EQ(model("bss", "wlan0bssvap0", "dtim-period"), "2");
    // The key goes back as it was stored.
    r = snmpd_->set({oid(2, 15, 1), "s", "other", oid(2, 7, 1), "i", "0"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("bss", "wlan0bssvap0", "radius-key"), "kobvar");
}

TEST_F(RadioBssModel, OnePduOverRowOneOfBothTables) {
    // Column 7 of row 1 in both tables: kxRadioChannelPolicy of wlan0 and
    // kxBssDtimPeriod of wlan0bssvap0, each written to its own class.
    auto r = snmpd_->set({oid(1, 7, 1), "s", "static", oid(2, 7, 1), "i", "4", oid(1, 17, 1), "i", "60",
                          oid(2, 17, 1), "i", "2"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("radio", "wlan0", "channel-policy"), "static");
    EXPECT_EQ(model("bss", "wlan0bssvap0", "dtim-period"), "4");
    EXPECT_EQ(model("radio", "wlan0", "tx-power"), "60");
    EXPECT_EQ(model("bss", "wlan0bssvap0", "open-system-authentication"), "off");
    // Both tables undone: the BSS write is refused after the radio's.
    r = snmpd_->set({oid(1, 7, 1), "s", "best", oid(2, 7, 1), "i", "9", oid(2, 8, 1), "i", "999"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("radio", "wlan0", "channel-policy"), "static");
    EXPECT_EQ(model("bss", "wlan0bssvap0", "dtim-period"), "4");
    EXPECT_TRUE(snmpd_->running());
}

TEST_F(RadioBssModel, RowNumbersOutliveADeletedBss) {
    auto before = parse_varbinds(snmpd_->get({oid(2, 5, 2), oid(2, 5, 3)}).output);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(varbind_octets(before[1]), "wlan0vap2");
    std::string result = testsupport::qerl("<delete><bss name=\"wlan0bssvap1\"/></delete>");
    ASSERT_NE(result.find("<rc>0</rc>"), std::string::npos) << result;
    // The snapshot is reloaded once it is older than 30 seconds.
    std::this_thread::sleep_for(std::chrono::seconds(31));
    auto after = parse_varbinds(snmpd_->get({oid(2, 5, 2), oid(2, 5, 3)}).output);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].value, "No Such Instance currently exists at this OID");
    EXPECT_EQ(varbind_octets(after[1]), "wlan0vap2");
    // A SET of row 3, as a manager prepared it before, still reaches wlan0bssvap2.
    auto r = snmpd_->set({oid(2, 3, 3), "s", "third"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("bss", "wlan0bssvap2", "description"), "third");
    EXPECT_EQ(model("bss", "wlan0bssvap3", "description"), "BSS 4 of wlan0");
    r = snmpd_->set({oid(2, 3, 2), "s", "gone"});
    EXPECT_NE(r.output.find("noCreation"), std::string::npos) << r.output;
}

}  // namespace
