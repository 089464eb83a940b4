// apmib inside snmpd against the real system: the device-model daemon with
// the base plug-in and dot11prov on the factory default configuration, and
// the hostapd stand-in, under a private device root whose PCI listing
// makes a dual-radio unit (a single-radio one where a test says so).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include <sys/stat.h>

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

    // A SET that succeeds, the model's text it leaves (no class: not
    // looked at) and the GET answer afterwards, as printed.
    struct Written {
        std::vector<std::string> set;
        const char *cls, *instance, *property, *want;
        std::string read_back;
    };
    void expect_written(const std::vector<Written>& cases) {
        for (const Written& c : cases) {
            auto r = set(c.set);
            EXPECT_EQ(r.status, 0) << c.set[0] << ": " << r.output;
            if (*c.cls) {
                EXPECT_EQ(testsupport::model_property(c.cls, c.instance, c.property), c.want) << c.set[0];
            }
            EXPECT_EQ(get(c.set[0]).value, c.read_back) << c.set[0];
        }
    }
    // A SET refused with an error; `first`, a good varbind sent before it,
    // must not stay written either.
    struct Refused {
        std::vector<std::string> set;
        const char* error;
    };
    void expect_refused(const std::vector<Refused>& cases, const std::vector<std::string>& first = {}) {
        for (const Refused& c : cases) {
            std::vector<std::string> triples = first;
            triples.insert(triples.end(), c.set.begin(), c.set.end());
            auto r = set(triples);
            EXPECT_NE(r.status, 0) << c.set[0];
            EXPECT_NE(r.output.find(c.error), std::string::npos) << c.set[0] << ": " << r.output;
        }
    }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    // The module's model requests are traced into the agent's log.
    testsupport::ModuleOnModel system_{dir_.path(),
                                       {"tarvo", testsupport::binary_dir() + "/mibs/ap/apmib.so"},
                                       ".1.3.6.1.4.1.7391.4",
                                       "apmib:model"};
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

// A GETBULK request asks the daemon once at most, whichever objects its
// varbinds span: scalars, a table's columns, the next table or scalars.
// The tables' rows are those the first walk loaded.
TEST_F(ApMib, AGetBulkRequestAsksTheDaemonOnceAtMost) {
    start();
    ASSERT_EQ(snmpd_->bulkwalk(prefix_).status, 0);
    const size_t from = snmpd_->log().size();
    auto r = snmpd_->bulkwalk(prefix_);
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t varbinds = parse_varbinds(r.output).size();
    // The agent logs every request it takes; the module's model requests
    // follow the request they serve.
    std::istringstream log(snmpd_->log().substr(from));
    size_t requests = 0, asked = 0, most = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("Connection from", 0) == 0) {
            ++requests;
            asked = 0;
        } else if (line.rfind("apmib:model:", 0) == 0) {
            most = std::max(most, ++asked);
        }
    }
    EXPECT_GE(requests, varbinds / 10);
    EXPECT_EQ(most, 1u);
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

TEST_F(ApMib, ScalarSetsWriteTheModelAndReadBack) {
    start();
    expect_written({
        {{at("1.1.0"), "s", std::string(32, 'n')}, "host", "", "id", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         "\"" + std::string(32, 'n') + "\""},
        // Addresses are written to the static settings; the address in use reads them here.
        {{at("1.8.0"), "a", "10.0.0.5"}, "management", "", "static-ip", "10.0.0.5", "10.0.0.5"},
        {{at("1.11.0"), "a", "10.0.0.53"}, "host", "", "static-dns-1", "10.0.0.53", "10.0.0.53"},
        {{at("1.10.0"), "a", "10.0.0.1"}, "ip-route", "", "gateway", "10.0.0.1", "10.0.0.1"},
        {{at("1.7.0"), "i", "0"}, "management", "", "dhcp-status", "down", "0"},
        {{at("1.13.0"), "i", "1"}, "interface", "brvlan1", "stp", "on", "1"},
        {{at("4.1.0"), "i", "1"}, "ssh", "", "status", "up", "1"},
        {{at("4.5.0"), "s", "c0mmunity"}, "snmp", "", "ro-community", "c0mmunity", "\"\""},
        {{at("8.1.2.0"), "i", "1645"}, "radius-client", "", "primary-authentication-port", "1645", "1645"},
        {{at("8.2.4.0"), "a", "10.9.8.7"}, "radius-client", "", "secondary-accounting-server", "10.9.8.7", "10.9.8.7"},
        {{at("8.1.3.0"), "s", ""}, "radius-client", "", "primary-authentication-key", "", "\"\""},
        {{at("8.2.6.0"), "s", "acct secret"}, "radius-client", "", "secondary-accounting-key", "acct secret", "\"\""},
        {{at("11.1.0"), "i", "1"}, "dhcp-server", "", "status", "up", "1"},
        {{at("11.7.0"), "a", "10.0.0.54"}, "dhcp-server", "", "dns2", "10.0.0.54", "10.0.0.54"},
        {{at("11.10.0"), "i", "15"}, "dhcp-server", "", "lease", "15", "15"},
        {{at("12.1.0"), "i", "1"}, "log", "", "relay-enabled", "1", "1"},
        {{at("12.1.0"), "i", "2"}, "log", "", "relay-enabled", "0", "2"},
        {{at("12.2.0"), "a", "10.0.0.9"}, "log", "", "relay-host", "10.0.0.9", "10.0.0.9"},
        {{at("13.1.0"), "i", "1"}, "http-redirect", "", "status", "up", "1"},
        {{at("13.2.0"), "s", "http://portal.example/"}, "http-redirect", "", "url", "http://portal.example/",
         "\"http://portal.example/\""},
        {{at("1.4.0"), "i", "392"}, "system", "", "country", "JP", "392"},
        {{at("10.2.0"), "i", "0"}, "time", "", "zone", "Afghanistan", "0"},
        {{at("10.2.0"), "i", "279"}, "time", "", "zone", "Zimbabwe", "279"},
        {{at("10.2.0"), "i", "168"}, "time", "", "zone", "The Netherlands", "168"},
    });
}

TEST_F(ApMib, ScalarsReadTheModelsForms) {
    start();
    auto set_model = [](const char* cls, const char* instance, const char* property, const char* value) {
        EXPECT_TRUE(testsupport::set_model_property(cls, instance, property, value)) << property << "=" << value;
    };
    struct Case {
        const char *cls, *instance, *property, *text, *oid;
        std::string want;
    } cases[] = {
        {"interface", "brvlan1", "stp", "off", "1.13.0", "2"},
        {"ssh", "", "status", "down", "4.1.0", "2"},
        {"log", "", "relay-enabled", "7", "12.1.0", "1"},
        {"log", "", "relay-enabled", "", "12.1.0", "2"},
        {"system", "", "country", "gb", "1.4.0", "826"},
        {"system", "", "country", "DE", "1.4.0", "276"},
        {"time", "", "zone", "Mexico", "10.2.0", "153"},
        {"time", "", "zone", "The Netherlands Antilles", "10.2.0", "167"},
        {"time", "", "zone", "Australia", "10.2.0", kNoInstance},  // no whole name
        {"log", "", "relay-host", "", "12.2.0", kNoInstance},
        {"log", "", "relay-host", "syslog.example", "12.2.0", kNoInstance},  // no IPv4 address
        {"dhcp-server", "", "lease", "", "11.10.0", kNoInstance},
        {"management", "", "vlan-id", "", "1.15.0", kNoInstance},
        {"management", "", "vlan-id", "42", "1.15.0", "42"},
        {"radius-client", "", "primary-authentication-key", "stored", "8.1.3.0", "\"\""},
    };
    for (const Case& c : cases) {
        set_model(c.cls, c.instance, c.property, c.text);
        EXPECT_EQ(get(at(c.oid)).value, c.want) << c.property << "=" << c.text;
    }
}

TEST_F(ApMib, RefusedScalarSetsWriteNothing) {
    start();
    expect_refused({
        {{at("1.1.0"), "s", std::string(33, 'n')}, "wrongLength"},
        {{at("1.1.0"), "s", ""}, "wrongLength"},
        {{at("1.1.0"), "i", "1"}, "wrongType"},
        {{at("1.1.0"), "x", "41 0A 42"}, "wrongLength"},  // a line break
        {{at("4.5.0"), "s", "two words"}, "wrongLength"},
        {{at("4.6.0"), "s", ""}, "wrongLength"},
        {{at("4.4.0"), "x", "70 75 62 09"}, "wrongLength"},
        {{at("13.2.0"), "x", "68 74 74 70 0D 0A"}, "wrongLength"},
        {{at("13.2.0"), "s", std::string(120, 'u')}, "wrongLength"},
        {{at("8.1.3.0"), "s", std::string(128, 'k')}, "wrongLength"},
        {{at("1.8.0"), "s", "10.0.0.5"}, "wrongType"},
        {{at("11.10.0"), "i", "14"}, "wrongValue"},
        {{at("11.10.0"), "i", "86401"}, "wrongValue"},
        {{at("8.1.2.0"), "i", "65536"}, "wrongValue"},
        {{at("1.7.0"), "i", "2"}, "wrongValue"},
        {{at("4.1.0"), "i", "0"}, "wrongValue"},
        {{at("1.4.0"), "i", "0"}, "wrongValue"},
        {{at("1.4.0"), "i", "1000"}, "wrongValue"},
        {{at("1.4.0"), "i", "-1"}, "wrongValue"},
        {{at("10.2.0"), "i", "280"}, "wrongValue"},
        {{at("10.2.0"), "i", "-1"}, "wrongValue"},
        {{at("9.1.0"), "i", "2"}, "inconsistentValue"},
        {{at("1.3.0"), "s", "9.9"}, "notWritable"},
        {{at("10.1.0"), "s", "now"}, "notWritable"},
        {{at("5.1.1.0"), "u", "1"}, "notWritable"},
    }, {at("1.1.0"), "s", "never"});
    EXPECT_EQ(model_property("host", "", "id"), "accesspoint");
    EXPECT_EQ(model_property("snmp", "", "ro-community"), "public");
    EXPECT_EQ(model_property("snmp", "", "rw-community"), "private");
    EXPECT_EQ(model_property("dhcp-server", "", "lease"), "86400");
    EXPECT_EQ(model_property("system", "", "country"), "us");
    EXPECT_EQ(model_property("time", "", "zone"), "UTC");
    EXPECT_EQ(model_property("http-redirect", "", "url"), "");
    EXPECT_FALSE(testsupport::file_exists(root_ + "/var/run/reboot-requested"));
}

TEST_F(ApMib, ARefusedVarbindUndoesTheOthersWithTheModelsTexts) {
    start(2, {"<update><radio name=\"wlan0\"><tx-power>80</tx-power></radio></update>",
              "<update><bss name=\"wlan0bssvap3\"><mac-acl-mode>accept-list</mac-acl-mode></bss></update>"});
    const std::string w0 = ifindex(root_, "wlan0");
    // The snapshot is loaded first; UNDO must bring back the model's texts.
    walk(at("2"));
    auto r = set({at("1.1.0"), "s", "changed", at("1.13.0"), "i", "1", at("12.1.0"), "i", "1", at("1.4.0"), "i",
                  "826", at("9.1.0"), "i", "1", at("2.1.3." + w0), "i", "11", at("2.1.11." + w0), "i", "3",
                  at("2.1.13." + w0), "i", "2", at("2.1.8." + w0), "i", "257"});  // not even: refused by the model
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model_property("host", "", "id"), "accesspoint");
    EXPECT_EQ(model_property("interface", "brvlan1", "stp"), "off");
    EXPECT_EQ(model_property("log", "", "relay-enabled"), "0");
    EXPECT_EQ(model_property("system", "", "country"), "us");  // verbatim, not "US"
    EXPECT_EQ(model_property("radio", "wlan0", "static-channel"), "6");
    EXPECT_EQ(model_property("radio", "wlan0", "channel-policy"), "best");
    EXPECT_EQ(model_property("radio", "wlan0", "tx-power"), "80");  // not the band's 100
    EXPECT_EQ(model_property("radio", "wlan0", "fragmentation-threshold"), "2346");
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(model_property("bss", "wlan0bssvap" + std::to_string(n), "mac-acl-mode"),
                  n == 3 ? "accept-list" : "deny-list")
            << n;
    }
    // The reboot waits for a request that succeeds as a whole.
    EXPECT_FALSE(testsupport::file_exists(root_ + "/var/run/reboot-requested"));
    r = set({at("9.1.0"), "i", "1", at("1.1.0"), "s", "rebooted"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(testsupport::file_exists(root_ + "/var/run/reboot-requested"));
    EXPECT_EQ(get(at("9.1.0")).value, "0");
    EXPECT_EQ(model_property("host", "", "id"), "rebooted");
}

TEST_F(ApMib, TheTrapHostScalarsServeTheOnlyTrapHost) {
    start();
    EXPECT_EQ(get(at("4.3.0")).value, kNoInstance);
    auto r = set({at("4.3.0"), "a", "10.0.0.7"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(get(at("4.3.0")).value, "10.0.0.7");
    r = set({at("4.4.0"), "s", "traps"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string hosts = testsupport::qerl("<select><traphost/></select>");
    EXPECT_NE(hosts.find("<host>10.0.0.7</host>"), std::string::npos) << hosts;
    EXPECT_NE(hosts.find("<community>traps</community>"), std::string::npos) << hosts;
    EXPECT_EQ(get(at("4.4.0")).value, "\"\"");
    // With several, a SET cannot tell which one it means.
    std::string result = testsupport::qerl("<insert><traphost><host>10.0.0.8</host></traphost></insert>");
    ASSERT_NE(result.find("<rc>0</rc>"), std::string::npos) << result;
    r = set({at("4.3.0"), "a", "10.0.0.9"});
    EXPECT_NE(r.output.find("inconsistentValue"), std::string::npos) << r.output;
    hosts = testsupport::qerl("<select><traphost/></select>");
    EXPECT_EQ(hosts.find("10.0.0.9"), std::string::npos) << hosts;
    EXPECT_EQ(get(at("4.3.0")).value, "10.0.0.7");
}

TEST_F(ApMib, RadioSettingsWriteTheRadioAndItsBsses) {
    start();
    const std::string w0 = ifindex(root_, "wlan0"), w1 = ifindex(root_, "wlan1");
    walk(at("2"));
    expect_written({
        {{at("2.1.2." + w0), "i", "2"}, "radio", "wlan0", "status", "down", "2"},
        {{at("2.1.3." + w0), "i", "11"}, "radio", "wlan0", "static-channel", "11", "11"},
        {{at("2.1.5." + w1), "i", "2"}, "radio", "wlan1", "wme", "off", "2"},
        {{at("2.1.6." + w0), "i", "250"}, "radio", "wlan0", "beacon-interval", "250", "250"},
        {{at("2.1.7." + w0), "i", "0"}, "radio", "wlan0", "rts-threshold", "0", "0"},
        {{at("2.1.8." + w1), "i", "2000"}, "radio", "wlan1", "fragmentation-threshold", "2000", "2000"},
        {{at("2.1.9." + w1), "i", "7"}, "bss", "wlan1bssvap0", "dtim-period", "7", "7"},
        {{at("2.1.11." + w0), "i", "3"}, "radio", "wlan0", "tx-power", "13", "3"},
        {{at("2.1.11." + w0), "i", "1"}, "radio", "wlan0", "tx-power", "50", "1"},
        {{at("2.1.12." + w1), "i", "1"}, "radio", "wlan1", "super-ag", "yes", "1"},
        {{at("2.1.14." + w0), "i", "2"}, "radio", "wlan0", "antenna", "secondary", "2"},
        {{at("2.1.13." + w1), "i", "2"}, "bss", "wlan1bssvap7", "mac-acl-mode", "accept-list", "2"},
        // The rate is the radio's to choose: accepted, nothing written.
        {{at("2.1.4." + w0), "i", "6000"}, "radio", "wlan0", "mode", "g", "54"},
    });
    // A static channel is set with its policy, in one write.
    EXPECT_EQ(model_property("radio", "wlan0", "channel-policy"), "static");
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(model_property("bss", "wlan1bssvap" + std::to_string(n), "mac-acl-mode"), "accept-list") << n;
        EXPECT_EQ(model_property("bss", "wlan0bssvap" + std::to_string(n), "mac-acl-mode"), "deny-list") << n;
    }
    std::string conf = testsupport::read_file(root_ + "/tmp/hostapd.conf.wlan1");
    EXPECT_NE(conf.find("\nfragm_threshold=2000\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("\ndtim_period=7\n"), std::string::npos) << conf;

    expect_refused({
        {{at("2.1.1." + w0), "i", "3"}, "notWritable"},
        {{at("2.1.10." + w0), "i", "1"}, "notWritable"},
        {{at("2.1.3." + w0), "i", "0"}, "wrongValue"},
        {{at("2.1.3." + w0), "i", "166"}, "wrongValue"},
        {{at("2.1.3." + w0), "s", "6"}, "wrongType"},
        {{at("2.1.3." + w0), "i", "15"}, "commitFailed"},  // not a channel of the country
        {{at("2.1.4." + w0), "i", "5000"}, "inconsistentValue"},
        {{at("2.1.11." + w0), "i", "-1"}, "inconsistentValue"},
        {{at("2.1.14." + w0), "i", "3"}, "inconsistentValue"},
        {{at("2.1.13." + w0), "i", "3"}, "inconsistentValue"},  // no third mode
        {{at("2.1.13." + w0), "i", "1"}, "inconsistentValue"},
        {{at("2.1.6." + w0), "i", "1001"}, "wrongValue"},
        {{at("2.1.9." + w0), "i", "0"}, "wrongValue"},
        {{at("2.1.6.103"), "i", "100"}, "noCreation"},
    });
    EXPECT_EQ(model_property("radio", "wlan0", "static-channel"), "11");
    EXPECT_EQ(model_property("radio", "wlan0", "beacon-interval"), "250");
    EXPECT_EQ(model_property("bss", "wlan0bssvap0", "mac-acl-mode"), "deny-list");
}

TEST_F(ApMib, VapSettingsReachTheServiceSetBssAndVap) {
    start();
    const std::string w0 = ifindex(root_, "wlan0"), w1 = ifindex(root_, "wlan1");
    auto vap = [&](const char* table, int column, const std::string& radio, int number) {
        return at(std::string(table) + ".1." + std::to_string(column) + "." + radio + "." + std::to_string(number));
    };
    const char* S = "3.2";
    const char* W = "3.1";
    expect_written({
        // vap0 of wlan1 is the service set wlan1 and the BSS wlan1bssvap0.
        {{vap(S, 3, w1, 1), "s", "second radio"}, "interface", "wlan1", "ssid", "second radio", "\"second radio\""},
        {{vap(S, 4, w1, 1), "i", "1"}, "bss", "wlan1bssvap0", "ignore-broadcast-ssid", "on", "1"},
        // vap2 of wlan0: wlan0vap2 and wlan0bssvap2.
        {{vap(S, 3, w0, 3), "s", "third"}, "interface", "wlan0vap2", "ssid", "third", "\"third\""},
        {{vap(S, 4, w0, 3), "i", "1"}, "bss", "wlan0bssvap2", "ignore-broadcast-ssid", "on", "1"},
        {{vap(S, 6, w0, 3), "s", "guests"}, "", "", "", "", "\"guests\""},
        {{vap(S, 10, w0, 3), "i", "3"}, "interface", "wlan0vap2", "wep-default-key", "3", "3"},
        {{vap(S, 7, w0, 3), "s", "a long passphrase"}, "interface", "wlan0vap2", "wpa-personal-key",
         "a long passphrase", "\"\""},
        {{vap(S, 8, w0, 3), "i", "48"}, "interface", "wlan0vap2", "security", "wpa-personal", "48"},
        {{vap(S, 8, w0, 3), "i", "8"}, "interface", "wlan0vap2", "security", "wpa-enterprise", "8"},
        {{vap(S, 9, w0, 3), "i", "1"}, "interface", "wlan0vap2", "wep-key-length", "128", "1"},
        {{vap(S, 11, w1, 5), "i", "1"}, "radio", "wlan1", "station-isolation", "on", "1"},
        {{vap(W, 1, w0, 2), "i", "40"}, "interface", "wlan0vap1", "wep-key-length", "40", "40"},
        {{vap(W, 3, w0, 2), "s", "0123456789"}, "interface", "wlan0vap1", "wep-key-2", "0123456789", "\"\""},
    });
    std::string vap2 = testsupport::qerl("<select><vap name=\"vap2\"/></select>");
    EXPECT_NE(vap2.find("<radio>wlan0</radio><status>down</status><vlan-id>1</vlan-id><profile>guests</profile>"),
              std::string::npos)
        << vap2;
    EXPECT_EQ(model_property("interface", "wlan0vap2", "security"), "static-wep");
    EXPECT_EQ(model_property("bss", "wlan0bssvap2", "wpa-cipher-tkip"), "off");
    EXPECT_EQ(model_property("bss", "wlan0bssvap2", "wpa-cipher-ccmp"), "on");
    EXPECT_EQ(model_property("interface", "wlan0vap1", "wep-key-ascii"), "no");
    // Station isolation is the radio's: every VAP of it reads it.
    EXPECT_EQ(get(vap(S, 11, w1, 1)).value, "1");
    EXPECT_EQ(get(vap(S, 11, w0, 1)).value, "2");
    // The VAP of the other radio by the same name is left alone.
    auto r = set({vap(S, 2, w1, 1), "i", "2"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::string vaps = testsupport::qerl("<select><vap name=\"vap0\"/></select>");
    EXPECT_NE(vaps.find("<radio>wlan1</radio><status>down</status>"), std::string::npos) << vaps;
    EXPECT_NE(vaps.find("<radio>wlan0</radio><status>up</status>"), std::string::npos) << vaps;
    EXPECT_EQ(get(vap(S, 2, w1, 1)).value, "2");
    EXPECT_EQ(get(vap(S, 2, w0, 1)).value, "1");
    // The profile is the VAP's own.
    EXPECT_EQ(get(vap(S, 6, w1, 3)).value, kNoInstance);
    // A WPA personal service set has no encryption code; WPA re-key settings no instance.
    set({vap(S, 8, w0, 3), "i", "16"});
    EXPECT_EQ(get(vap(S, 9, w0, 3)).value, kNoInstance);
    EXPECT_EQ(get(vap(W, 7, w0, 3)).value, kNoInstance);

    expect_refused({
        {{vap(S, 1, w0, 1), "i", "1"}, "notWritable"},
        {{vap(W, 6, w0, 1), "s", "phrase"}, "notWritable"},
        {{vap(W, 7, w0, 1), "i", "600"}, "notWritable"},
        {{vap(W, 10, w0, 1), "i", "1"}, "notWritable"},
        {{vap(W, 1, w0, 1), "i", "41"}, "inconsistentValue"},
        {{vap(W, 1, w0, 1), "i", "130"}, "inconsistentValue"},
        {{vap(W, 2, w0, 1), "s", std::string(41, 'k')}, "wrongValue"},
        {{vap(S, 2, w0, 1), "i", "3"}, "inconsistentValue"},
        {{vap(S, 3, w0, 1), "s", std::string(33, 's')}, "wrongValue"},
        {{vap(S, 5, w0, 1), "i", "4095"}, "wrongValue"},
        {{vap(S, 6, w0, 1), "s", ""}, "wrongValue"},
        {{vap(S, 7, w0, 1), "s", std::string(64, 'p')}, "wrongValue"},
        {{vap(S, 7, w0, 1), "s", "short"}, "commitFailed"},  // the model wants 8 to 63
        {{vap(S, 8, w0, 1), "i", "64"}, "inconsistentValue"},
        {{vap(S, 9, w0, 1), "i", "3"}, "inconsistentValue"},
        {{vap(S, 10, w0, 1), "i", "5"}, "wrongValue"},
        {{vap(S, 3, w0, 9), "s", "none"}, "noCreation"},
    }, {vap(S, 3, w0, 1), "s", "never"});
    EXPECT_EQ(model_property("interface", "wlan0", "ssid"), "accesspoint");
    EXPECT_EQ(model_property("interface", "wlan0", "wep-key-length"), "104");
    EXPECT_EQ(model_property("interface", "wlan0", "wpa-personal-key"), std::nullopt);
}

TEST_F(ApMib, WdsPeersOfTheFourLinks) {
    start();
    const std::string w0 = ifindex(root_, "wlan0");
    auto col = [&](int c) { return at("7.1." + std::to_string(c) + "." + w0); };
    EXPECT_EQ(get(col(1)).value, "0");
    EXPECT_EQ(get(col(2)).value, kNoInstance);  // no peer
    auto r = set({col(3), "x", "00 11 22 AA BB CC"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model_property("interface", "wlan0wds0", "remote-mac"), "00:11:22:aa:bb:cc");
    for (int c : {2, 3, 7}) EXPECT_EQ(varbind_octets(get(col(c))), std::string("\x00\x11\x22\xaa\xbb\xcc", 6)) << c;
    EXPECT_EQ(get(col(1)).value, "6");
    r = set({col(10), "x", "02 00 00 00 00 04"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model_property("interface", "wlan0wds3", "remote-mac"), "02:00:00:00:00:04");
    EXPECT_EQ(varbind_octets(get(col(6))), std::string("\x02\x00\x00\x00\x00\x04", 6));
    for (const char* octets : {"01 02 03 04 05", "01 02 03 04 05 06 07"}) {
        r = set({col(4), "x", octets});
        EXPECT_NE(r.output.find("wrongValue"), std::string::npos) << r.output;
    }
    r = set({col(11), "x", "00 11 22 33 44 55"});
    EXPECT_NE(r.output.find("notWritable"), std::string::npos) << r.output;
    // UNDO writes the empty peer back as it was, not a zero address.
    r = set({col(8), "x", "00 11 22 33 44 55", at("2.1.8." + w0), "i", "257"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model_property("interface", "wlan0wds1", "remote-mac"), "");
    // The radio's own address, as the model lists it.
    auto mac = model_property("radio", "wlan0", "mac");
    ASSERT_TRUE(mac && mac->size() == 17) << mac.value_or("none");
    std::string octets;
    for (size_t i = 0; i < 17; i += 3) octets.push_back(static_cast<char>(std::stoi(mac->substr(i, 2), nullptr, 16)));
    EXPECT_EQ(varbind_octets(get(col(11))), octets);
}

TEST_F(ApMib, AccessListMembersAreCreatedAndDestroyed) {
    start();
    const std::string w0 = ifindex(root_, "wlan0"), w1 = ifindex(root_, "wlan1");
    const std::string member = ".6.0.15.181.0.0.1";  // 00:0f:b5:00:00:01
    auto status = [&](const std::string& radio, const std::string& mac) { return at("17.1.2." + radio + mac); };
    auto members = [] { return testsupport::qerl("<select><mac-acl/></select>"); };
    auto r = set({status(w1, member), "i", "4"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(members().find("<mac-acl name=\"acceptList1\"><mac>00:0f:b5:00:00:01</mac>"), std::string::npos)
        << members();
    auto rows = walk(at("17"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].oid, at("17.1.1." + w1 + member));
    EXPECT_EQ(varbind_octets(rows[0]), std::string("\x00\x0f\xb5\x00\x00\x01", 6));
    EXPECT_EQ(rows[1].value, "1");
    expect_refused({
        {{status(w1, member), "i", "4"}, "inconsistentValue"},  // already a member
        {{status(w0, member), "i", "5"}, "wrongValue"},
        {{status(w1, member), "i", "2"}, "wrongValue"},
        {{status(w0, member), "i", "1"}, "inconsistentValue"},  // no such member
        {{status(w0, ".5.0.15.181.0.0"), "i", "4"}, "noCreation"},
        {{status(w0, ".7.0.15.181.0.0.1.2"), "i", "4"}, "noCreation"},
        {{status("4242", member), "i", "4"}, "noCreation"},  // no radio's interface
        {{status(w0, member), "s", "4"}, "wrongType"},
        {{at("17.1.1." + w1 + member), "x", "00 0F B5 00 00 02"}, "notWritable"},
    });
    // A createAndGo in a request that fails leaves no member behind.
    r = set({status(w0, member), "i", "4", at("2.1.8." + w0), "i", "257"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(members().find("acceptList0"), std::string::npos) << members();
    // active keeps the member; destroy removes it, and a failed request puts it back.
    r = set({status(w1, member), "i", "1"});
    EXPECT_EQ(r.status, 0) << r.output;
    r = set({status(w1, member), "i", "6", at("2.1.8." + w0), "i", "257"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_NE(members().find("<mac>00:0f:b5:00:00:01</mac>"), std::string::npos) << members();
    r = set({status(w1, member), "i", "6"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(members().find("00:0f:b5:00:00:01"), std::string::npos) << members();
    for (const Varbind& vb : walk(at("17"))) EXPECT_TRUE(vb.type.empty()) << vb.oid;
}

TEST_F(ApMib, ApListsStationsAndStatistics) {
    start(2, {"<update><radio name=\"wlan0\"><ap-detection>on</ap-detection></radio></update>"});
    const std::string w0 = ifindex(root_, "wlan0"), w1 = ifindex(root_, "wlan1");
    const std::string lobby = ".6.0.10.149.157.104.22";  // 00:0a:95:9d:68:16
    auto detected = walk(at("14"));
    auto d = by_suffix(detected, prefix_);
    ASSERT_TRUE(d.count("14.1.1" + lobby)) << detected.size();
    EXPECT_EQ(varbind_octets(d["14.1.2" + lobby]), "lobby");
    EXPECT_EQ(d["14.1.3" + lobby].value, "1");  // privacy on
    EXPECT_EQ(d["14.1.5" + lobby].value, "1");
    EXPECT_EQ(d["14.1.3.6.0.13.147.18.52.86"].value, "2");
    size_t aps = 0;
    for (const auto& [suffix, vb] : d) aps += suffix.rfind("14.1.1.", 0) == 0;
    EXPECT_EQ(aps, 3u);  // the neighbours wlan0 hears
    // Not yet known: listed as unknown; createAndGo makes it known.
    EXPECT_EQ(get(at("16.1.2" + lobby)).value, "\"lobby\"");
    auto r = set({at("15.1.10" + lobby), "i", "4"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(testsupport::qerl("<select><known-ap-config/></select>").find("00:0a:95:9d:68:16"), std::string::npos);
    EXPECT_EQ(get(at("15.1.2" + lobby)).value, "\"lobby\"");
    EXPECT_EQ(get(at("15.1.10" + lobby)).value, "1");
    r = set({at("15.1.10" + lobby), "i", "4"});
    EXPECT_NE(r.output.find("inconsistentValue"), std::string::npos) << r.output;
    r = set({at("15.1.10" + lobby), "i", "6"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::qerl("<select><known-ap-config/></select>").find("00:0a:95:9d:68:16"), std::string::npos);
    EXPECT_EQ(get(at("15.1.2" + lobby)).value, kNoInstance);
    r = set({at("14.1.2" + lobby), "s", "x"});
    EXPECT_NE(r.output.find("notWritable"), std::string::npos) << r.output;

    // Stations: the radio's mode, the ARP address, authenticated and associated.
    const std::string sta = "." + w0 + ".6.0.27.99.1.2.3";  // 00:1b:63:01:02:03
    EXPECT_EQ(get(at("6.1.2" + sta)).value, "192.168.1.21");
    EXPECT_EQ(get(at("6.1.3" + sta)).value, "3");
    EXPECT_EQ(get(at("6.1.4" + sta)).value, "4");
    EXPECT_EQ(get(at("6.1.3." + w1 + ".6.0.35.18.10.11.12")).value, "1");
    // Statistics: the kernel's counters; what it does not count has no instance.
    auto set_counter = [&](const char* name, const char* value) {
        testsupport::write_file(root_ + "/sys/class/net/wlan1/statistics/" + std::string(name), value);
    };
    set_counter("multicast", "4294967296\n");
    set_counter("rx_packets", "123\n");
    EXPECT_EQ(get(at("5.2.1.5." + w1)).value, "4294967295");
    EXPECT_EQ(get(at("5.2.1.7." + w1)).value, "123");
    EXPECT_EQ(get(at("5.2.1.1." + w1)).value, kNoInstance);
    EXPECT_EQ(get(at("5.2.1.6." + w1)).value, kNoInstance);
}

// A PDU that fails puts back what was absent before it: keys, a profile, a
// BSS's access-list mode, a trap host it inserted.
TEST_F(ApMib, AFailedSetTakesAwayTheValuesThatWereAbsent) {
    start(2, {"<update><bss name=\"wlan0bssvap5\"><mac-acl-mode remove=\"yes\"/></bss></update>"});
    const std::string w0 = ifindex(root_, "wlan0");
    auto vap = [&](const char* table, int column, int number) {
        return at(std::string(table) + ".1." + std::to_string(column) + "." + w0 + "." + std::to_string(number));
    };
    struct Absent {
        const char *cls, *instance, *property;
    } absent[] = {
        {"interface", "wlan0", "wpa-personal-key"}, {"interface", "wlan0vap2", "wep-key-1"},
        {"interface", "wlan0vap2", "wep-key-2"},    {"interface", "wlan0vap2", "wep-key-3"},
        {"interface", "wlan0vap2", "wep-key-4"},    {"bss", "wlan0bssvap5", "mac-acl-mode"},
    };
    for (const Absent& a : absent) ASSERT_EQ(model_property(a.cls, a.instance, a.property), std::nullopt) << a.property;
    ASSERT_EQ(testsupport::qerl("<select><vap name=\"vap2\"/></select>").find("<profile>"), std::string::npos);
    auto r = set({vap("3.2", 7, 1), "s", "a long passphrase", vap("3.1", 2, 3), "s", "0123456789",
                  vap("3.1", 3, 3), "s", "1123456789", vap("3.1", 4, 3), "s", "2123456789", vap("3.1", 5, 3), "s",
                  "3123456789", vap("3.2", 6, 3), "s", "guests", at("2.1.13." + w0), "i", "2", at("4.3.0"), "a",
                  "10.0.0.7", at("4.4.0"), "s", "traps", at("2.1.8." + w0), "i", "257"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    for (const Absent& a : absent) EXPECT_EQ(model_property(a.cls, a.instance, a.property), std::nullopt) << a.property;
    EXPECT_EQ(testsupport::qerl("<select><vap name=\"vap2\"/></select>").find("<profile>"), std::string::npos);
    EXPECT_EQ(testsupport::qerl("<select><traphost/></select>").find("<traphost"), std::string::npos);
    EXPECT_EQ(model_property("bss", "wlan0bssvap0", "mac-acl-mode"), "deny-list");
    // The saved file never saw any of it.
    std::string saved = testsupport::read_file(root_ + "/etc/pavo/startup-config.xml");
    for (const char* text : {"a long passphrase", "0123456789", "guests", "10.0.0.7"})
        EXPECT_EQ(saved.find(text), std::string::npos) << text;
}

// An index the agent would have to cut or pad names no row: a SET creates
// none (so no other, real station lands in the list) and a GET finds none.
TEST_F(ApMib, MalformedMacIndexesNameNoRow) {
    start(2, {"<insert><mac-acl name=\"acceptList0\"><mac>00:0f:b5:00:00:03</mac></mac-acl></insert>",
              "<insert><known-ap-config name=\"00:0f:b5:00:00:03\"/></insert>"});
    const std::string w0 = ifindex(root_, "wlan0");
    const char* const malformed[] = {
        ".6.0.15.181.0.0.259",     // 259 is no octet (it would be 3)
        ".6.0.15.181.0.0",         // five octets where six are said (padded with 0)
        ".6.0.15.181.0.0.3.7",     // seven
        ".5.0.15.181.0.0",         // a length of five
        ".7.0.15.181.0.0.3.7",     // a length of seven
    };
    for (const char* mac : malformed) {
        auto r = set({at("17.1.2." + w0 + mac), "i", "4"});
        EXPECT_NE(r.output.find("noCreation"), std::string::npos) << mac << ": " << r.output;
        r = set({at("15.1.10" + std::string(mac)), "i", "6"});
        EXPECT_NE(r.output.find("noCreation"), std::string::npos) << mac << ": " << r.output;
        EXPECT_EQ(get(at("17.1.1." + w0 + mac)).value, kNoInstance) << mac;
    }
    std::string members = testsupport::qerl("<select><mac-acl/></select>");
    EXPECT_NE(members.find("00:0f:b5:00:00:03"), std::string::npos) << members;
    for (const char* other : {"00:0f:b5:00:00:00", "00:0f:b5:00:00:07"})
        EXPECT_EQ(members.find(other), std::string::npos) << members;
    EXPECT_NE(testsupport::qerl("<select><known-ap-config/></select>").find("00:0f:b5:00:00:03"), std::string::npos);
    // The well-formed index reaches the member.
    EXPECT_EQ(get(at("17.1.2." + w0 + ".6.0.15.181.0.0.3")).value, "1");
}

// A number beyond the INTEGER's signed 32 bits is refused, never wrapped
// to a negative one. (net-snmp's own decoder, in the agent and in the
// tools, cuts an encoding wider than 32 bits to its low 32 before any
// module sees it: those reach the module as the number they were cut to.)
TEST_F(ApMib, IntegersBeyond32BitsAreRefused) {
    start();
    const std::string w0 = ifindex(root_, "wlan0"), w1 = ifindex(root_, "wlan1");
    expect_refused({
        {{at("9.1.0"), "i", "4294967295"}, "wrongValue"},
        {{at("2.1.9." + w1), "i", "2147483648"}, "wrongValue"},
        {{at("2.1.2." + w0), "i", "4294967294"}, "wrongValue"},
        {{at("1.4.0"), "i", "4294967295"}, "wrongValue"},
    });
    EXPECT_FALSE(testsupport::file_exists(root_ + "/var/run/reboot-requested"));
    EXPECT_EQ(model_property("bss", "wlan1bssvap0", "dtim-period"), "2");
    EXPECT_EQ(model_property("radio", "wlan0", "status"), "up");
}

// A NUL in a text is refused, not cut where the model's text would end.
TEST_F(ApMib, NulInATextIsRefused) {
    start();
    const std::string w0 = ifindex(root_, "wlan0");
    expect_refused({
        {{at("3.2.1.3." + w0 + ".1"), "x", "6F 66 66 00 69 63 65"}, "wrongValue"},
        {{at("3.2.1.7." + w0 + ".1"), "x", "70 61 73 73 00 77 6F 72 64 31 32"}, "wrongValue"},
        {{at("3.1.1.2." + w0 + ".1"), "x", "6B 00 79"}, "wrongValue"},
        {{at("1.1.0"), "x", "61 70 00 6E 61 6D 65"}, "wrongValue"},
        {{at("8.1.3.0"), "x", "73 00 63"}, "wrongValue"},
        {{at("4.5.0"), "x", "70 00 62"}, "wrongValue"},
    });
    EXPECT_EQ(model_property("interface", "wlan0", "ssid"), "accesspoint");
    EXPECT_EQ(model_property("host", "", "id"), "accesspoint");
    EXPECT_EQ(model_property("interface", "wlan0", "wpa-personal-key"), std::nullopt);
}

// The same createAndGo twice in one PDU adds the member once.
TEST_F(ApMib, ACreateNamedTwiceInOnePduAddsOneMember) {
    start();
    const std::string w0 = ifindex(root_, "wlan0");
    const std::string status = at("17.1.2." + w0 + ".6.0.15.181.0.0.9");
    auto r = set({status, "i", "4", status, "i", "4"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string members = testsupport::qerl("<select><mac-acl/></select>");
    size_t first = members.find("00:0f:b5:00:00:09");
    ASSERT_NE(first, std::string::npos) << members;
    EXPECT_EQ(members.find("00:0f:b5:00:00:09", first + 1), std::string::npos) << members;
    r = set({status, "i", "6", status, "i", "1"});
    EXPECT_NE(r.output.find("inconsistentValue"), std::string::npos) << r.output;
    EXPECT_NE(testsupport::qerl("<select><mac-acl/></select>").find("00:0f:b5:00:00:09"), std::string::npos);
}

// An AP heard on both radios is one row of the known-AP table, and a known
// AP no radio hears now can still be removed.
TEST_F(ApMib, KnownApsHeardTwiceOrNotAtAll) {
    std::string scenario = testsupport::sample_scenario() +
                           "ap wlan1 00:0a:95:9d:68:16|100|0x11|lobby-too|1|8|36|540|-60||9|1700000060|[8c]x\n";
    testsupport::make_dirs(dir_.path() + "/root/proc");
    testsupport::write_file(dir_.path() + "/root/proc/pci", pci_listing(2));
    prefix_ = ".1.3.6.1.4.1.7391.4.7";
    system_.start({"<update><radio name=\"wlan0\"><ap-detection>on</ap-detection></radio></update>",
                   "<update><radio name=\"wlan1\"><ap-detection>on</ap-detection></radio></update>",
                   "<insert><known-ap-config name=\"00:0a:95:9d:68:16\"/></insert>",
                   "<insert><known-ap-config name=\"02:00:00:00:00:55\"/></insert>"},
                  scenario);
    root_ = system_.root();
    snmpd_ = &system_.snmpd();
    const std::string lobby = ".6.0.10.149.157.104.22";  // 00:0a:95:9d:68:16
    std::string heard = testsupport::qerl("<select><known-ap/></select>");
    size_t first = heard.find("00:0a:95:9d:68:16");
    ASSERT_NE(first, std::string::npos) << heard;
    ASSERT_NE(heard.find("00:0a:95:9d:68:16", first + 1), std::string::npos) << heard;  // twice
    auto rows = walk(at("15.1.2"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].oid, at("15.1.2" + lobby));
    const std::string walked = rows[0].value;
    EXPECT_EQ(get(at("15.1.2" + lobby)).value, walked);
    auto next = parse_varbinds(snmpd_->getnext({at("15.1.1" + lobby)}).output);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].oid, at("15.1.2" + lobby));
    EXPECT_EQ(next[0].value, walked);
    auto r = set({at("15.1.10" + lobby), "i", "6"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string known = testsupport::qerl("<select><known-ap-config/></select>");
    EXPECT_EQ(known.find("00:0a:95:9d:68:16"), std::string::npos) << known;
    // Not heard: no row to read, but destroy removes it (and createAndGo
    // finds it there).
    const std::string quiet = ".6.2.0.0.0.0.85";  // 02:00:00:00:00:55
    EXPECT_EQ(get(at("15.1.10" + quiet)).value, kNoInstance);
    r = set({at("15.1.10" + quiet), "i", "4"});
    EXPECT_NE(r.output.find("inconsistentValue"), std::string::npos) << r.output;
    r = set({at("15.1.10" + quiet), "i", "6"});
    ASSERT_EQ(r.status, 0) << r.output;
    known = testsupport::qerl("<select><known-ap-config/></select>");
    EXPECT_EQ(known.find("02:00:00:00:00:55"), std::string::npos) << known;
}

// A country the MIB offers is taken with its regulatory entry (Taiwan, the
// last one added); a static channel the country forbids still refuses it.
TEST_F(ApMib, ACountryIsRefusedOnlyForAChannelItForbids) {
    start();
    auto r = set({at("1.4.0"), "i", "158"});  // Taiwan: no channel 36 for wlan1
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model_property("system", "", "country"), "us");
    ASSERT_TRUE(testsupport::set_model_property("radio", "wlan1", "static-channel", "56"));
    r = set({at("1.4.0"), "i", "158"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model_property("system", "", "country"), "TW");
}

// A SET answered with an error leaves the model, hostapd's file and the
// saved file as they were when hostapd's file could not be written: the
// saved file is not written at all, not even for a moment. One answered
// with success is in all three (the file's save goes on after the answer:
// one that fails then is logged, and the next save carries the change).
TEST_F(ApMib, AnErrorAnswerLeavesModelHostapdAndSavedFileAsTheyWere) {
    start();
    const std::string w0 = ifindex(root_, "wlan0");
    const std::string beacon = at("2.1.6." + w0);
    const std::string conf_path = root_ + "/tmp/hostapd.conf.wlan0";
    const std::string startup = root_ + "/etc/pavo/startup-config.xml";
    auto saved_with = [&](const std::string& interval) {
        return testsupport::wait_until([&] {
            return testsupport::read_file(startup).find("<beacon-interval>" + interval + "</beacon-interval>") !=
                   std::string::npos;
        });
    };
    ASSERT_EQ(set({beacon, "i", "300"}).status, 0);
    const std::string conf = testsupport::read_file(conf_path);
    ASSERT_NE(conf.find("\nbeacon_int=300\n"), std::string::npos) << conf;
    ASSERT_TRUE(saved_with("300"));
    // A save waited for ends after every save queued before it.
    auto saves_done = [] {
        const std::string result =
            testsupport::qerl("<update><config><startup>running</startup></config></update>");
        return result.find("<rc>0</rc>") != std::string::npos;
    };
    ASSERT_TRUE(saves_done());
    const std::string saved = testsupport::read_file(startup);
    struct stat before {};
    ASSERT_EQ(::stat(startup.c_str(), &before), 0);

    // The device's /tmp takes no file: hostapd's file cannot be written.
    ASSERT_EQ(std::rename((root_ + "/tmp").c_str(), (root_ + "/tmp.away").c_str()), 0);
    testsupport::write_file(root_ + "/tmp", "");
    auto r = set({beacon, "i", "400"});
    std::remove((root_ + "/tmp").c_str());
    ASSERT_EQ(std::rename((root_ + "/tmp.away").c_str(), (root_ + "/tmp").c_str()), 0);
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model_property("radio", "wlan0", "beacon-interval"), "300");
    EXPECT_EQ(testsupport::read_file(conf_path), conf);
    // Saves are written through a new file renamed over the old one: the
    // same file, still there, was never written.
    ASSERT_TRUE(saves_done());
    struct stat after {};
    ASSERT_EQ(::stat(startup.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(testsupport::read_file(startup), saved);

    // /etc/pavo takes no file: the SET stands, its save fails afterwards.
    ASSERT_TRUE(std::filesystem::create_directory(startup + ".new"));
    ASSERT_EQ(set({beacon, "i", "500"}).status, 0);
    EXPECT_TRUE(testsupport::wait_until([&] {
        return system_.daemon().log().find("saving the running configuration failed") != std::string::npos;
    }));
    std::filesystem::remove_all(startup + ".new");
    EXPECT_EQ(model_property("radio", "wlan0", "beacon-interval"), "500");
    EXPECT_EQ(testsupport::read_file(startup), saved);
    EXPECT_NE(testsupport::read_file(conf_path).find("\nbeacon_int=500\n"), std::string::npos);

    ASSERT_EQ(set({beacon, "i", "600"}).status, 0);
    EXPECT_NE(testsupport::read_file(conf_path).find("\nbeacon_int=600\n"), std::string::npos);
    EXPECT_TRUE(saved_with("600"));
}

}  // namespace
