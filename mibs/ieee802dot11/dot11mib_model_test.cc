// dot11mib inside snmpd, served from the device-model daemon with the
// 802.11 classes of a test plug-in, everything under a private device root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "qerlquery.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/snmpd.h"

namespace {

using testsupport::parse_varbinds;
using testsupport::Varbind;
using testsupport::varbind_octets;
using testsupport::write_file;


constexpr int wlan0 = 5;
constexpr int wlan1 = 9;

std::string oid(const std::string& table_and_column, int ifindex, int second = 0) {
    std::string o = ".1.2.840.10036." + table_and_column + "." + std::to_string(ifindex);
    if (second) o += "." + std::to_string(second);
    return o;
}

class Dot11Model : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        root_ = dir_->path() + "/root";
        for (auto [name, index, mac] : {std::tuple{"wlan0", wlan0, "00:0b:6b:aa:01:ff"},
                                        std::tuple{"wlan1", wlan1, "00:0b:6b:aa:02:00"},
                                        std::tuple{"wlan0vap1", 77, "00:0b:6b:aa:01:fe"}}) {
            write_file(root_ + "/sys/class/net/" + name + "/ifindex", std::to_string(index) + "\n");
            write_file(root_ + "/sys/class/net/" + name + "/address", std::string(mac) + "\n");
        }
        write_file(root_ + "/var/run/dot11-counters",
                   "wlan0 failed-count 3000000000\nwlan0 retry-count 17\nwlan1 fcs-error-count 4\n"
                   "wlan0 dot11-authentication-response-time-out 512\n");
        write_file(root_ + "/proc/net/mirv/wlan0.11/info", "ccaThreshold=-62\n");
        setenv("DEVICE_ROOT", root_.c_str(), 1);

        testsupport::PavoOptions po;
        po.plugins = {testsupport::binary_dir() + "/mibs/ieee802dot11/testplugin/dot11mib_test_plugin.so"};
        po.factory_default = testsupport::read_file(testsupport::source_dir() + "/mibs/ieee802dot11/testplugin/factory-default.xml");
        daemon_ = new testsupport::PavoDaemon(root_, po);
        daemon_->start();

        testsupport::SnmpdOptions so;
        so.modules = {{"ieee802dot11", testsupport::binary_dir() + "/mibs/ieee802dot11/dot11mib.so"}};
        so.write_subtree = ".1.2.840.10036";
        so.env = {"DEVICE_ROOT=" + root_};
        snmpd_ = new testsupport::Snmpd(dir_->path() + "/snmp", so);
        snmpd_->start();
    }
    static void TearDownTestSuite() {
        delete snmpd_;
        delete daemon_;
        delete dir_;
    }

    // A property as the model holds it now.
    static std::string model(const std::string& cls, const std::string& instance, const std::string& property) {
        query_pv* pv = qerlquery_get_pv(cls.c_str(), instance.c_str(), property.c_str());
        std::string value = pv && pv->value ? pv->value : "(none)";
        qerlquery_destroy_pv(pv);
        return value;
    }
    static void set_model(const std::string& cls, const std::string& instance, const std::string& property,
                          const std::string& value) {
        query_pv* list = qerlquery_new_pv_solo(property.c_str(), value.c_str());
        ASSERT_EQ(qerlquery_set_pv(cls.c_str(), instance.c_str(), list, nullptr), 0) << property;
        qerlquery_destroy_pv(list);
    }

    static std::map<std::string, Varbind> walk(const std::string& from, bool bulk = false) {
        auto r = bulk ? snmpd_->bulkwalk(from) : snmpd_->walk(from);
        EXPECT_EQ(r.status, 0) << r.output;
        std::map<std::string, Varbind> out;
        for (Varbind& vb : parse_varbinds(r.output)) out[vb.oid] = vb;
        return out;
    }

    static testsupport::TempDir* dir_;
    static std::string root_;
    static testsupport::PavoDaemon* daemon_;
    static testsupport::Snmpd* snmpd_;
};

testsupport::TempDir* Dot11Model::dir_;
std::string Dot11Model::root_;
testsupport::PavoDaemon* Dot11Model::daemon_;
testsupport::Snmpd* Dot11Model::snmpd_;

TEST_F(Dot11Model, AWalkAnswersEveryColumnOfEveryRowWithTheModelsValues) {
    auto all = walk(".1.2.840.10036");
    // Columns per table with rows, and rows per interface.
    struct Table {
        const char* arc;
        unsigned first, last, per_interface;
    } tables[] = {{"1.1.1", 1, 23, 1}, {"1.2.1", 2, 3, 2}, {"1.3.1", 2, 2, 4}, {"1.5.1", 1, 6, 1},
                  {"2.1.1", 1, 9, 1},  {"2.2.1", 1, 14, 1}, {"3.1.2.1", 1, 4, 1}, {"4.1.1", 1, 3, 1},
                  {"4.3.1", 1, 10, 1}, {"4.5.1", 1, 4, 1}, {"4.7.1", 2, 2, 1}};
    for (const Table& t : tables) {
        for (unsigned column = t.first; column <= t.last; ++column) {
            for (int ifindex : {wlan0, wlan1}) {
                for (unsigned sub = 1; sub <= t.per_interface; ++sub) {
                    bool two_part = t.per_interface > 1 || std::string(t.arc) == "4.7.1";
                    std::string o = oid(std::string(t.arc) + "." + std::to_string(column), ifindex,
                                        two_part ? static_cast<int>(sub) : 0);
                    EXPECT_TRUE(all.count(o)) << o;
                }
            }
        }
    }
    // The service set wlan0vap1 is no row.
    for (const auto& [o, vb] : all) {
        EXPECT_EQ(o.find(".77."), std::string::npos) << o;
        EXPECT_NE(o.substr(o.size() - 3), ".77") << o;
    }

    EXPECT_EQ(varbind_octets(all.at(oid("1.1.1.9", wlan0))), "lobby");
    EXPECT_EQ(varbind_octets(all.at(oid("1.1.1.9", wlan1))), "guest");
    EXPECT_EQ(varbind_octets(all.at(oid("1.1.1.1", wlan0))), std::string("\x00\x0b\x6b\xaa\x01\xff", 6));
    EXPECT_EQ(all.at(oid("1.1.1.12", wlan0)).value, "100");  // beacon period of radio wlan0
    EXPECT_EQ(all.at(oid("1.1.1.12", wlan1)).value, "200");
    EXPECT_EQ(all.at(oid("1.1.1.13", wlan0)).value, "2");  // DTIM period of its bss
    EXPECT_EQ(varbind_octets(all.at(oid("1.1.1.11", wlan0))), "\x6c\x0b\x02");
    EXPECT_EQ(varbind_octets(all.at(oid("1.1.1.23", wlan0))), "US ");
    EXPECT_EQ(all.at(oid("1.1.1.22", wlan0)).value, "1");
    EXPECT_EQ(all.at(oid("1.1.1.6", wlan0)).type, "Gauge32");
    EXPECT_EQ(all.at(oid("1.1.1.6", wlan0)).value, "512");
    EXPECT_EQ(all.at(oid("1.1.1.7", wlan0)).value, "1");  // static-wep: privacy option implemented
    EXPECT_EQ(all.at(oid("1.1.1.7", wlan1)).value, "2");
    EXPECT_EQ(all.at(oid("1.2.1.3", wlan1, 2)).value, "1");  // shared key on
    EXPECT_EQ(all.at(oid("1.2.1.3", wlan0, 2)).value, "2");
    EXPECT_EQ(all.at(oid("1.5.1.2", wlan0)).value, "1");  // model key 2 is MIB key id 1
    EXPECT_EQ(all.at(oid("1.5.1.3", wlan0)).value, "10000");
    // Keys are write-only.
    EXPECT_EQ(varbind_octets(all.at(oid("1.3.1.2", wlan0, 1))), "");
    EXPECT_EQ(all.at(oid("2.1.1.2", wlan0)).value, "2000");
    EXPECT_EQ(all.at(oid("2.2.1.3", wlan0)).type, "Counter32");
    EXPECT_EQ(all.at(oid("2.2.1.3", wlan0)).value, "3000000000");
    EXPECT_EQ(all.at(oid("2.2.1.4", wlan0)).value, "17");
    EXPECT_EQ(all.at(oid("2.2.1.12", wlan1)).value, "4");
    EXPECT_EQ(all.at(oid("4.5.1.1", wlan0)).value, "6");  // channel of radio wlan0
    EXPECT_EQ(all.at(oid("4.5.1.1", wlan1)).value, "11");
    EXPECT_EQ(all.at(oid("4.5.1.4", wlan0)).value, "-62");
    // Supported rates: rows (ifIndex, n) in units of 500 kb/s.
    EXPECT_EQ(all.at(oid("4.9.1.2", wlan0, 1)).value, "108");
    EXPECT_EQ(all.at(oid("4.9.1.2", wlan0, 2)).value, "11");
    EXPECT_EQ(all.at(oid("4.10.1.2", wlan0, 3)).value, "2");
    EXPECT_EQ(all.at(oid("4.10.1.2", wlan1, 1)).value, "22");
    EXPECT_FALSE(all.count(oid("4.9.1.2", wlan1, 2)));

    // GETBULK sees the same.
    auto bulk = walk(".1.2.840.10036", true);
    EXPECT_EQ(bulk.size(), all.size());
}

TEST_F(Dot11Model, SetsWriteTheModel) {
    struct Case {
        std::vector<std::string> set;
        const char *cls, *instance, *property, *want;
    } cases[] = {
        {{oid("1.1.1.9", wlan1), "s", "visitors"}, "interface", "wlan1", "ssid", "visitors"},
        {{oid("1.1.1.9", wlan1), "s", ""}, "interface", "wlan1", "ssid", ""},
        {{oid("1.1.1.12", wlan1), "i", "300"}, "radio", "wlan1", "beacon-interval", "300"},
        {{oid("1.1.1.13", wlan1), "i", "3"}, "bss", "wlan1bssvap0", "dtim-period", "3"},
        {{oid("1.2.1.3", wlan1, 2), "i", "2"}, "bss", "wlan1bssvap0", "shared-key-authentication", "off"},
        {{oid("1.5.1.2", wlan1), "i", "3"}, "interface", "wlan1", "wep-default-key", "4"},
        {{oid("1.3.1.2", wlan1, 3), "x", "0A0001AB22"}, "interface", "wlan1", "wep-key-3", "0a0001ab22"},
        {{oid("2.1.1.2", wlan1), "i", "1000"}, "radio", "wlan1", "rts-threshold", "1000"},
    };
    for (const Case& c : cases) {
        auto r = snmpd_->set(c.set);
        EXPECT_EQ(r.status, 0) << c.set[0] << ": " << r.output;
        EXPECT_EQ(model(c.cls, c.instance, c.property), c.want) << c.set[0];
    }
}

TEST_F(Dot11Model, ReadOnlyPropertiesAndColumnsWithoutAModelWriteAnswerAnError) {
    struct Case {
        std::vector<std::string> set;
        const char* error;
    } cases[] = {
        {{oid("1.1.1.1", wlan0), "x", "000B6BAA0100"}, "commitFailed"},  // mac is the driver's
        {{oid("1.1.1.6", wlan0), "u", "600"}, "commitFailed"},
        {{oid("1.5.1.3", wlan0), "u", "20"}, "commitFailed"},
        {{oid("1.1.1.2", wlan0), "i", "50"}, "notWritable"},
        {{oid("4.5.1.1", wlan0), "i", "3"}, "notWritable"},
        {{oid("4.3.1.10", wlan0), "i", "2"}, "notWritable"},
        {{oid("2.2.1.3", wlan0), "i", "1"}, "notWritable"},
        {{oid("1.5.1.5", wlan0), "i", "1"}, "notWritable"},
    };
    for (const Case& c : cases) {
        auto r = snmpd_->set(c.set);
        EXPECT_NE(r.status, 0) << c.set[0];
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.set[0] << ": " << r.output;
    }
    EXPECT_EQ(model("interface", "wlan0", "mac"), "00:0b:6b:aa:01:ff");
}

TEST_F(Dot11Model, WrongValuesAreRefusedBeforeAnythingIsWritten) {
    const std::string ssid = model("interface", "wlan0", "ssid");
    struct Case {
        std::vector<std::string> bad;
        const char* error;
    } cases[] = {
        {{oid("1.1.1.9", wlan0), "s", std::string(33, 'x')}, "wrongValue"},
        {{oid("1.1.1.9", wlan0), "x", "41 0A 42"}, "wrongValue"},  // a line break
        {{oid("1.1.1.9", wlan0), "i", "5"}, "wrongType"},
        {{oid("1.1.1.12", wlan0), "i", "0"}, "wrongValue"},
        {{oid("1.5.1.2", wlan0), "i", "4"}, "wrongValue"},
        {{oid("1.5.1.1", wlan0), "i", "3"}, "inconsistentValue"},
        {{oid("1.3.1.2", wlan0, 1), "s", "1234567890123"}, "wrongValue"},
    };
    for (const Case& c : cases) {
        // A good varbind first: it must not be written either.
        std::vector<std::string> set{oid("1.1.1.9", wlan0), "s", "never"};
        set.insert(set.end(), c.bad.begin(), c.bad.end());
        auto r = snmpd_->set(set);
        EXPECT_NE(r.status, 0) << c.bad[0];
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.bad[0] << ": " << r.output;
        EXPECT_EQ(model("interface", "wlan0", "ssid"), ssid);
    }
}

TEST_F(Dot11Model, ASetTheModelRefusesIsUndoneAcrossTables) {
    set_model("interface", "wlan0", "ssid", "before");
    set_model("interface", "wlan0", "wep-default-key", "2");
    // ssid (station config) and key id (privacy) are written, then the
    // model refuses a beacon interval of 5000: both go back.
    auto r = snmpd_->set({oid("1.1.1.9", wlan0), "s", "after", oid("1.5.1.2", wlan0), "i", "0",
                          oid("1.1.1.12", wlan0), "i", "5000"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("interface", "wlan0", "ssid"), "before");
    EXPECT_EQ(model("interface", "wlan0", "wep-default-key"), "2");
    EXPECT_EQ(model("radio", "wlan0", "beacon-interval"), "100");
}

TEST_F(Dot11Model, OneSetAcrossSeveralTables) {
    // Same index (ifIndex) in three tables, and like-numbered columns.
    auto r = snmpd_->set({oid("1.1.1.9", wlan1), "s", "multi", oid("1.5.1.2", wlan1), "i", "1",
                          oid("1.2.1.3", wlan1, 1), "i", "1", oid("2.1.1.2", wlan1), "i", "1500",
                          oid("1.1.1.13", wlan1), "i", "4"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model("interface", "wlan1", "ssid"), "multi");
    EXPECT_EQ(model("interface", "wlan1", "wep-default-key"), "2");
    EXPECT_EQ(model("bss", "wlan1bssvap0", "open-system-authentication"), "on");
    EXPECT_EQ(model("radio", "wlan1", "rts-threshold"), "1500");
    EXPECT_EQ(model("bss", "wlan1bssvap0", "dtim-period"), "4");
    EXPECT_TRUE(snmpd_->running());
}

TEST_F(Dot11Model, UndoWritesBackTheKeyThatWasStored) {
    set_model("interface", "wlan0", "wep-key-1", "0102030405");
    auto r = snmpd_->set({oid("1.3.1.2", wlan0, 1), "s", "abcde", oid("1.1.1.12", wlan0), "i", "9999"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model("interface", "wlan0", "wep-key-1"), "0102030405");
}

}  // namespace
