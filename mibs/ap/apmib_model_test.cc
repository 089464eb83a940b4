// apmib inside snmpd against the real system: the device-model daemon with
// the base plug-in and dot11prov on the factory default configuration, and
// the hostapd stand-in, under a private device root whose PCI listing
// makes a dual-radio unit (a single-radio one where a test says so).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "testsupport/pavo_daemon.h"
#include "testsupport/snmpd.h"
#include "testsupport/wireless.h"

namespace {

using testsupport::parse_varbinds;
using testsupport::Varbind;
using testsupport::varbind_octets;

const char* const kNoInstance = "No Such Instance currently exists at this OID";

// The kernel's PCI listing of a unit: the bridge, the Ethernet controller
// and `radios` Atheros devices.
std::string pci_listing(int radios) {
    std::string out =
        "PCI devices found:\n"
        "  Bus  0, device   0, function  0:\n"
        "    Host bridge: PCI device 8086:8500 (Intel Corp.) (rev 1).\n";
    for (int i = 0; i < radios; ++i) {
        out += "  Bus  0, device  1" + std::to_string(i) +
               ", function  0:\n"
               "    Ethernet controller: PCI device 168c:0013 (Atheros Communications, Inc.) (rev 1).\n"
               "      IRQ 2" + std::to_string(i) + ".\n"
               "      Master Capable.  Latency=128.\n"
               "      Non-prefetchable 32 bit memory at 0x48000000 [0x4800ffff].\n";
    }
    return out;
}

class ApMib : public ::testing::Test {
protected:
    void start(int radios = 2, const std::vector<std::string>& setup = {}) {
        testsupport::make_dirs(dir_.path() + "/root/proc");
        testsupport::write_file(dir_.path() + "/root/proc/pci", pci_listing(radios));
        prefix_ = radios > 1 ? ".1.3.6.1.4.1.7391.4.7" : ".1.3.6.1.4.1.7391.4.6";
        system_.start(setup);
        root_ = system_.root();
        snmpd_ = &system_.snmpd();
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << system_.logs();
    }

    std::string at(const std::string& suffix) const { return prefix_ + "." + suffix; }
    std::vector<Varbind> walk(const std::string& from) {
        auto r = snmpd_->walk(from);
        EXPECT_EQ(r.status, 0) << r.output;
        return parse_varbinds(r.output);
    }
    Varbind get(const std::string& oid) {
        auto r = parse_varbinds(snmpd_->get({oid}).output);
        EXPECT_EQ(r.size(), 1u) << oid;
        return r.empty() ? Varbind{} : r.front();
    }
    testsupport::SnmpResult set(const std::vector<std::string>& triples) { return snmpd_->set(triples); }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    testsupport::ModuleOnModel system_{
        dir_.path(), {"tarvo", testsupport::binary_dir() + "/mibs/ap/apmib.so"}, ".1.3.6.1.4.1.7391.4"};
    std::string prefix_;
    std::string root_;
    testsupport::Snmpd* snmpd_ = nullptr;
};

using testsupport::model_property;

// The interface index the device layer gives a radio, as dot11mib's ifIndex.
std::string ifindex(const std::string& root, const std::string& name) {
    std::string text = testsupport::read_file(root + "/sys/class/net/" + name + "/ifindex");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Each object's instance once, by OID suffix.
std::map<std::string, Varbind> by_suffix(const std::vector<Varbind>& all, const std::string& prefix) {
    std::map<std::string, Varbind> out;
    for (const Varbind& vb : all) out[vb.oid.substr(prefix.size() + 1)] = vb;
    return out;
}

TEST_F(ApMib, AWalkOfTheFactoryDefaultCompletes) {
    start();
    const std::string w0 = ifindex(root_, "wlan0"), w1 = ifindex(root_, "wlan1");
    ASSERT_FALSE(w0.empty());
    auto all = walk(prefix_);
    // The walk ends past the subtree, not at a refused varbind.
    auto next = parse_varbinds(snmpd_->getnext({all.back().oid}).output);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0].oid.rfind(prefix_ + ".", 0), 0u) << next[0].oid;
    for (const Varbind& vb : all) {
        // Never an empty number or address: a value the model lacks has no instance.
        EXPECT_FALSE(vb.type.empty()) << vb.oid << " " << vb.value;
        if (vb.type == "INTEGER" || vb.type == "IpAddress" || vb.type == "Gauge32") {
            EXPECT_FALSE(vb.value.empty()) << vb.oid;
        }
    }
    auto v = by_suffix(all, prefix_);
    struct Want {
        std::string suffix, type, value;
    } wants[] = {
        {"1.1.0", "STRING", "\"accesspoint\""},
        {"1.3.0", "STRING", "\"2.1.0\""},
        {"1.4.0", "INTEGER", "840"},  // "us"
        {"1.7.0", "INTEGER", "1"},
        {"1.8.0", "IpAddress", "192.168.1.10"},
        {"1.9.0", "IpAddress", "255.255.255.0"},
        {"1.10.0", "IpAddress", "192.168.1.1"},
        {"1.13.0", "INTEGER", "2"},
        {"1.14.0", "INTEGER", "1"},
        {"1.15.0", "INTEGER", "1"},
        {"4.1.0", "INTEGER", "2"},
        {"4.2.0", "INTEGER", "1"},
        {"4.4.0", "STRING", "\"\""},  // secrets: zero length, whether stored or not
        {"4.5.0", "STRING", "\"\""},  // "public" is stored, never answered
        {"4.6.0", "STRING", "\"\""},
        {"5.1.1.0", "Gauge32", "6400"},
        {"5.1.4.0", "Gauge32", "10880000"},
        {"8.1.1.0", "IpAddress", "0.0.0.0"},
        {"8.1.2.0", "INTEGER", "1812"},
        {"8.2.5.0", "INTEGER", "1813"},
        {"9.1.0", "INTEGER", "0"},
        {"11.1.0", "INTEGER", "2"},
        {"11.2.0", "IpAddress", "192.168.1.100"},
        {"11.10.0", "INTEGER", "86400"},
        {"12.1.0", "INTEGER", "2"},
        {"12.3.0", "INTEGER", "514"},
        {"13.1.0", "INTEGER", "2"},
        {"13.2.0", "STRING", "\"\""},
        // Radio settings of wlan0 (g, channel 6) and wlan1 (a, 36).
        {"2.1.1." + w0, "INTEGER", "3"},
        {"2.1.1." + w1, "INTEGER", "0"},
        {"2.1.3." + w0, "INTEGER", "6"},
        {"2.1.3." + w1, "INTEGER", "36"},
        {"2.1.4." + w0, "INTEGER", "54"},
        {"2.1.9." + w0, "INTEGER", "2"},
        {"2.1.11." + w0, "INTEGER", "0"},
        {"2.1.13." + w1, "INTEGER", "0"},
        // VAP 3 of wlan1: the service set wlan1vap2, its ssid.
        {"3.2.1.1." + w1 + ".3", "INTEGER", "3"},
        {"3.2.1.3." + w1 + ".3", "STRING", "\"accesspoint-2\""},
        {"3.2.1.2." + w1 + ".1", "INTEGER", "1"},
        {"3.2.1.2." + w1 + ".2", "INTEGER", "2"},
        {"3.2.1.7." + w0 + ".1", "STRING", "\"\""},
        {"3.1.1.1." + w0 + ".1", "INTEGER", "104"},
        // Interface statistics of the radios; received multicast is the kernel's.
        {"5.2.1.5." + w0, "Gauge32", "75"},
        {"5.2.1.7." + w1, "Gauge32", "5000"},
        {"5.2.1.10." + w0, "Gauge32", "1321600"},
        {"7.1.1." + w0, "INTEGER", "0"},
    };
    for (const Want& want : wants) {
        ASSERT_TRUE(v.count(want.suffix)) << want.suffix;
        EXPECT_EQ(v[want.suffix].type, want.type) << want.suffix;
        EXPECT_EQ(v[want.suffix].value, want.value) << want.suffix;
    }
    EXPECT_EQ(varbind_octets(v["1.2.0"]).size(), 6u);
    EXPECT_EQ(v["10.1.0"].value.size(), 24u + 2u + 1u) << v["10.1.0"].value;  // quoted, with its line feed
    // No value in the model, or none of the object's form: no instance.
    for (const char* missing : {"1.11.0", "1.12.0", "4.3.0", "10.2.0", "11.6.0", "11.9.0", "12.2.0"})
        EXPECT_EQ(v.count(missing), 0u) << missing << " " << v[missing].value;
    auto rows = [&](const std::string& column) {
        size_t n = 0;
        for (const auto& [suffix, vb] : v) n += suffix.rfind(column + ".", 0) == 0;
        return n;
    };
    for (int c = 1; c <= 14; ++c) EXPECT_EQ(rows("2.1." + std::to_string(c)), 2u) << c;
    for (int c : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) EXPECT_EQ(rows("3.2.1." + std::to_string(c)), 16u) << c;
    EXPECT_EQ(rows("3.2.1.6"), 0u);  // no VAP has a profile
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(rows("3.1.1." + std::to_string(c)), 16u) << c;
    for (int c : {7, 8, 9, 10}) EXPECT_EQ(rows("3.1.1." + std::to_string(c)), 0u) << c;
    for (int c : {1, 2, 3, 4, 6}) EXPECT_EQ(rows("5.2.1." + std::to_string(c)), 0u) << c;
    EXPECT_EQ(rows("6.1.1"), 3u);  // the stations of the radios' own service sets
    EXPECT_EQ(rows("7.1.2"), 0u);  // no WDS peer
    EXPECT_EQ(rows("7.1.11"), 2u);
    // AP detection is off and no access list has members.
    for (const char* table : {"14", "15", "16", "17"}) EXPECT_EQ(rows(std::string(table) + ".1.1"), 0u) << table;

    // A GET of a missing value answers noSuchInstance, never genErr.
    auto got = parse_varbinds(snmpd_->get({at("1.11.0"), at("1.1.0"), at("10.2.0")}).output);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].value, kNoInstance);
    EXPECT_EQ(got[1].value, "\"accesspoint\"");
    EXPECT_EQ(got[2].value, kNoInstance);
}

TEST_F(ApMib, ASingleRadioUnitServesTheOtherOidSet) {
    start(1);
    auto all = walk(prefix_);
    EXPECT_GT(all.size(), 100u);
    for (const Varbind& vb : parse_varbinds(snmpd_->walk(".1.3.6.1.4.1.7391.4.7").output))
        EXPECT_TRUE(vb.type.empty()) << vb.oid;  // only "no such object"
    // The channel check follows the unit: 1 to 14 here.
    const std::string w1 = ifindex(root_, "wlan1");
    auto r = set({at("2.1.3." + w1), "i", "40"});
    EXPECT_NE(r.output.find("wrongValue"), std::string::npos) << r.output;
    EXPECT_EQ(model_property("radio", "wlan1", "static-channel"), "36");
    r = set({at("2.1.3." + ifindex(root_, "wlan0")), "i", "11"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model_property("radio", "wlan0", "static-channel"), "11");
}

}  // namespace
