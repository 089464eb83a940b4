#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "platform/hostapd/hostapd_conf.h"
#include "platform/hostapd/scenario.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

using testsupport::hostapd_command;

// Holds one of each case the parser tells apart: radio keys, a WDS link, a BSS with its own key, a
// primary and a secondary service set, and a second BSS.
const char* const radio0 =
    "logger_syslog_level=2\n"
    "hw_mode=g\n"
    "channel=6\n"
    "channel_policy=0\n"
    "basic_rates=10 20\n"
    "\n"
    "wds=wlan0wds0\n"
    "wds_remote_addr=00:11:22:33:44:55\n"
    "\n"
    "interface=wlan0\n"
    "dtim_period=2\n"
    "\n"
    "ssid=office\n"
    "wpa=2\n"
    "\n"
    "multi_ssid=guest\n"
    "vlan=wlan0vap1\n"
    "security_policy=0\n"
    "\n"
    "bss=wlan0bssvap2\n"
    "\n"
    "ssid=lab\n"
    "wpa=0\n";

TEST(HostapdConf, SectionsAndInterfaces) {
    std::string error;
    auto radio = standin::parse_radio_conf("/tmp/hostapd.conf.wlan0", radio0, &error);
    ASSERT_TRUE(radio) << error;
    EXPECT_EQ(radio->name, "wlan0");
    EXPECT_EQ(radio->keys.at("hw_mode"), "g");
    ASSERT_EQ(radio->bsses.size(), 2u);
    // dtim_period stands before the first "ssid=", so it belongs to the BSS and not to a service
    // set.
    EXPECT_EQ(radio->bsses[0].keys.at("dtim_period"), "2");
    ASSERT_EQ(radio->bsses[0].service_sets.size(), 2u);
    EXPECT_EQ(radio->bsses[0].service_sets[1].name, "wlan0vap1");
    EXPECT_EQ(radio->bsses[0].service_sets[1].ssid, "guest");
    EXPECT_EQ(radio->wds.at(0).keys.at("wds_remote_addr"), "00:11:22:33:44:55");
    // The WDS link comes last although the file names it first, because links are added after the
    // control names. wlan0 is the radio, a BSS and a primary set, yet appears once.
    EXPECT_EQ(radio->interfaces(),
              (std::vector<std::string>{"wlan0", "wlan0vap1", "wlan0bssvap2", "wlan0wds0"}));
    EXPECT_EQ(radio->control_names(), (std::vector<std::string>{"wlan0", "wlan0vap1", "wlan0bssvap2"}));
}

TEST(HostapdConf, LineWithoutEqualsIsRefused) {
    std::string error;
    EXPECT_FALSE(standin::parse_radio_conf("/tmp/x", "interface=wlan0\nssid=a\nb\n", &error));
    // The line without "=" is the third one, and the message must carry that number.
    EXPECT_NE(error.find(":3:"), std::string::npos) << error;
    // With no "interface=" line the name has to come from the suffix of the file name.
    auto noname = standin::parse_radio_conf("/tmp/hostapd.conf.wlan1", "hw_mode=a\n", &error);
    ASSERT_TRUE(noname);
    EXPECT_EQ(noname->name, "wlan1");
}

TEST(Scenario, StatementsAndWildcards) {
    std::vector<std::string> warnings;
    // The third statement is unknown. It must cost one warning and nothing else, so the counters
    // after it are checked too.
    auto s = standin::parse_scenario("stats wlan0 3 27\nap * a|b||d\nbogus x\ncounters * A=1 B=2\n", &warnings);
    EXPECT_EQ(s.stats.at("wlan0").utilization, "27");
    // wlan1 has no entry of its own, so the lookup falls back to the "*" one.
    const auto* aps = standin::Scenario::find(s.aps, "wlan1");
    ASSERT_NE(aps, nullptr);
    // The empty field between the two bars keeps its place; dropping it would shift "d" to the
    // wrong column.
    EXPECT_EQ(aps->at(0), (std::vector<std::string>{"a", "b", "", "d"}));
    EXPECT_EQ(s.counters.at("*").size(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("line 3"), std::string::npos);
}

TEST(Scenario, EscapesAndPrefixReplies) {
    // Complete escapes are decoded, while "\x4", which has one digit too few, and the unknown "\q"
    // stay as written.
    EXPECT_EQ(standin::unescape("a\\tb\\nc\\\\d\\x41\\xff\\x4\\q"), "a\tb\nc\\dA\xff\\x4\\q");
    auto s = standin::parse_scenario("ap wlan0 m|ss\\x7cid|x\\t\n"
                                     "reply AP- a\\x20b\n"
                                     "reply AP-NEXT- next\n"
                                     "reply-on wlan1 AP-NEXT-00 one\n"
                                     "reply MLME-DEAUTHENTICATE-REQUEST\\x2000 -\n"
                                     "arp 10.0.0.1 00:11:22:33:44:55\n"
                                     "ifstats br0 rx_bytes=1 multicast=2\n"
                                     "bridge br0 eth0 wlan0\n",
                                     nullptr);
    // "\x7c" is a bar. It stays inside its field, which shows that fields are split before escapes
    // are decoded.
    EXPECT_EQ(s.aps.at("wlan0").at(0), (std::vector<std::string>{"m", "ss|id", "x\t"}));
    struct Case {
        const char* socket;
        const char* command;
        const char* reply;   // null: no fixed reply
    };
    // "AP-NEXT-00:11" fits several prefixes, and the socket decides between "next" and "one".
    // "AP-NEXT-11" misses wlan1's own prefix and gets the general reply, and "AP" is too short for
    // "AP-". The "-" text is returned as it stands.
    const Case cases[] = {
        {"wlan0", "AP-FIRST", "a b"},   {"wlan0", "AP-NEXT-00:11", "next"}, {"wlan1", "AP-NEXT-00:11", "one"},
        {"wlan1", "AP-NEXT-11", "next"}, {"wlan0", "STATS", nullptr},        {"wlan0", "AP", nullptr},
        {"wlan0", "MLME-DEAUTHENTICATE-REQUEST 00:1b 3", "-"},
    };
    for (const Case& c : cases) {
        const standin::Scenario::Reply* reply = s.reply_for(c.socket, c.command);
        // Checks that both are present or both absent, so an unexpected reply fails as well as a
        // missing one.
        ASSERT_EQ(reply != nullptr, c.reply != nullptr) << c.command;
        if (reply) {
            EXPECT_EQ(reply->text, c.reply) << c.command;
        }
    }
    ASSERT_EQ(s.arp.size(), 1u);
    // The arp statement names no device, so br0 is the default.
    EXPECT_EQ(s.arp[0].device, "br0");
    EXPECT_EQ(s.ifstats.at("br0"), (std::vector<std::string>{"rx_bytes=1", "multicast=2"}));
    EXPECT_EQ(s.bridges.at("br0"), (std::vector<std::string>{"eth0", "wlan0"}));
}

class StandIn : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path() + "/root";
        testsupport::install_wireless_standins(root_);
        testsupport::write_file(root_ + "/tmp/hostapd.conf.wlan0", radio0);
        // Policy 2 and no channel key make wlan1 take its channel from the scenario, whereas wlan0
        // has a fixed one.
        testsupport::write_file(root_ + "/tmp/hostapd.conf.wlan1",
                                "hw_mode=a\nchannel_policy=2\n\ninterface=wlan1\n\nssid=five\nwpa=0\n");
    }

    // Returns nothing because ASSERT_TRUE can be used only in a void function. It comes back once
    // the process answers, so callers need no wait of their own.
    void start() {
        testsupport::ProcessOptions options;
        options.env = {"DEVICE_ROOT=" + root_};
        options.output_file = dir_.path() + "/hostapd.out";
        // The program is named by its host path, but the configuration files by device paths,
        // which the process finds under DEVICE_ROOT.
        hostapd_ = testsupport::Process({root_ + "/usr/sbin/hostapd", "-d", "/tmp/hostapd.conf.wlan0",
                                         "/tmp/hostapd.conf.wlan1"},
                                        options);
        ASSERT_TRUE(testsupport::wait_until([] { return hostapd_command("all", "PING", 200) == "PONG"; }))
            << testsupport::read_file(dir_.path() + "/hostapd.out");
    }

    // Members are destroyed in reverse order, so the process object goes before the directory it
    // works in.
    testsupport::TempDir dir_;
    std::string root_;
    testsupport::Process hostapd_;
};

TEST_F(StandIn, AnswersOnEverySocketAndKeepsDriverFiles) {
    testsupport::ScopedEnv env("DEVICE_ROOT", root_);
    start();
    for (const char* name : {"wlan0", "wlan0vap1", "wlan0bssvap2", "wlan1"}) {
        EXPECT_EQ(hostapd_command(name, "PING"), "PONG") << name;
    }
    // A WDS link has an interface but no control socket, so no answer is the right result.
    EXPECT_EQ(hostapd_command("wlan0wds0", "PING", 200), std::nullopt);
    EXPECT_EQ(hostapd_command("wlan0", "STATS"), "3 27");
    EXPECT_EQ(hostapd_command("wlan0", "NONSENSE"), "UNKNOWN COMMAND\n");

    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/ieee80211/wlan0/config"), "channel=6\nfreq=2437\nhw_mode=g\n");
    // wlan1 picks its own channel: the scenario's.
    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/ieee80211/wlan1/config"), "channel=40\nfreq=5200\nhw_mode=a\n");
    // wlan0 has "wpa=2" and hides unencrypted frames; the guest set has "security_policy=0" and
    // does not.
    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/ieee80211/wlan0/iface/wlan0"), "drop_unencrypted=1\n");
    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/ieee80211/wlan0/iface/wlan0vap1"), "drop_unencrypted=0\n");
    // A counter missing from the scenario is written as 0, so a 6 can only have come from the
    // scenario.
    EXPECT_NE(testsupport::read_file(root_ + "/proc/net/ieee80211/wlan0vap1/counters").find("FCSErrorCount=6\n"),
              std::string::npos);
    for (const char* name : {"wlan0", "wlan0vap1", "wlan0bssvap2", "wlan0wds0", "wlan1"}) {
        EXPECT_TRUE(testsupport::file_exists(root_ + "/sys/class/net/" + name + "/address")) << name;
        EXPECT_TRUE(testsupport::file_exists(root_ + "/sys/class/net/" + name + "/ifindex")) << name;
    }
    EXPECT_TRUE(testsupport::file_exists(root_ + "/proc/net/ieee80211/wlan0/sta/00:1b:63:01:02:03"));
    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/mirv/wlan0vap1.11/info"), "ccaThreshold=-62\nnoiseFloor=-95\n");
    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/mirv/wlan1.11/info"), "ccaThreshold=-65\nnoiseFloor=-92\n");

    // The pings from start went to the "all" socket and so do not count here.
    EXPECT_EQ(testsupport::hostapd_commands(root_, "wlan0"),
              (std::vector<std::string>{"PING", "STATS", "NONSENSE"}));
    EXPECT_EQ(hostapd_.stop(15), 0);
    // Read after the stop, since the "exit" entry is the last thing logged.
    EXPECT_EQ(testsupport::hostapd_commands(root_, "-").back(), "exit");
}

TEST_F(StandIn, WalksApsStationsAndTables) {
    testsupport::ScopedEnv env("DEVICE_ROOT", root_);
    start();
    std::vector<std::string> macs;
    auto reply = hostapd_command("wlan0", "AP-FIRST");
    // Each step asks for the entry after the address just received. The loop ends on an empty
    // reply or on none at all, and the check after it tells the two apart.
    while (reply && !reply->empty()) {
        auto fields = standin::split_fields(*reply, '\t');
        ASSERT_EQ(fields.size(), 13u) << *reply;
        macs.push_back(fields[0]);
        reply = hostapd_command("wlan0", "AP-NEXT-" + fields[0]);
    }
    EXPECT_EQ(reply, "");
    EXPECT_EQ(macs, (std::vector<std::string>{"00:0a:95:9d:68:16", "00:0d:93:12:34:56", "00:0f:b5:aa:bb:cc"}));

    auto station = hostapd_command("wlan0vap1", "STATION-FIRST");
    ASSERT_TRUE(station);
    EXPECT_EQ(*station, "00:21:6a:07:08:09\t[AUTH]\t2\t0\t120\t0");
    // There is just one station, so asking for the next one gives an empty reply, not an error.
    EXPECT_EQ(hostapd_command("wlan0vap1", "STATION-NEXT-00:21:6a:07:08:09"), "");

    // A "*" row stands for every service set of every radio.
    auto table = hostapd_command("all", "snmpget 7");
    // Rows follow the order of the control names, radio by radio, and the WDS link is absent.
    EXPECT_EQ(table, "wlan0\t2\nwlan0vap1\t2\nwlan0bssvap2\t2\nwlan1\t2\n");
    // A table without rows gives an empty reply and not "UNKNOWN COMMAND".
    EXPECT_EQ(hostapd_command("all", "snmpget 9"), "");
    // The ssid is in hexadecimal: 6f 66 66 69 63 65 spells "office".
    EXPECT_EQ(hostapd_command("wlan0", "STA-00:1b:63:01:02:03"), "wpa_ie=\nssid=6f6666696365\n");
}

TEST_F(StandIn, ReloadRereadsOnlyThatRadio) {
    testsupport::ScopedEnv env("DEVICE_ROOT", root_);
    start();
    // The new file drops the guest set, the old second BSS and the WDS link, adds wlan0bssvap3 and
    // moves to channel 11, which is 2407 + 55 = 2462 MHz.
    testsupport::write_file(root_ + "/tmp/hostapd.conf.wlan0",
                            "hw_mode=g\nchannel=11\nchannel_policy=0\n\ninterface=wlan0\n\nssid=office\n"
                            "\nbss=wlan0bssvap3\n\nssid=new\n");
    EXPECT_EQ(hostapd_command("wlan0", "RELOAD"), "OK");
    EXPECT_EQ(testsupport::read_file(root_ + "/proc/net/ieee80211/wlan0/config"), "channel=11\nfreq=2462\nhw_mode=g\n");
    EXPECT_EQ(hostapd_command("wlan0bssvap3", "PING"), "PONG");
    // Both the socket and the sysfs directory of a dropped interface must be gone.
    EXPECT_EQ(hostapd_command("wlan0vap1", "PING", 200), std::nullopt);
    EXPECT_FALSE(testsupport::file_exists(root_ + "/sys/class/net/wlan0vap1"));

    // A broken file is refused and the running configuration stays.
    testsupport::write_file(root_ + "/tmp/hostapd.conf.wlan0", "hw_mode=g\ninterface=wlan0\nssid=a\nevil\n");
    EXPECT_EQ(hostapd_command("wlan0", "RELOAD"), "FAIL");
    // wlan0bssvap3 is not in the broken file, so its answer shows that the earlier configuration
    // is still in force.
    EXPECT_EQ(hostapd_command("wlan0bssvap3", "PING"), "PONG");
    EXPECT_TRUE(hostapd_.running());
}

TEST_F(StandIn, ARestartGivesNoInterfaceIndexTwice) {
    testsupport::ScopedEnv env("DEVICE_ROOT", root_);
    start();
    auto index = [&](const char* name) { return testsupport::read_file(root_ + "/sys/class/net/" + name + "/ifindex"); };
    // Taken while the first process runs, to compare with the index after the restart.
    const std::string wlan1 = index("wlan1");
    ASSERT_FALSE(wlan1.empty());
    EXPECT_EQ(hostapd_.stop(15), 0);
    // Started again with wlan0's file gone: wlan1 keeps its index and wlan0
    // does not take it.
    std::filesystem::remove(root_ + "/tmp/hostapd.conf.wlan0");
    // The files outlive the process, so wlan0's directory is removed by hand. The directories of
    // its other interfaces stay and still hold their indexes, which a count begun afresh could
    // hand out again.
    std::filesystem::remove_all(root_ + "/sys/class/net/wlan0");
    testsupport::ProcessOptions options;
    options.env = {"DEVICE_ROOT=" + root_};
    options.output_file = dir_.path() + "/hostapd2.out";
    hostapd_ = testsupport::Process({root_ + "/usr/sbin/hostapd", "-d", "/tmp/hostapd.conf.wlan1"}, options);
    ASSERT_TRUE(testsupport::wait_until([] { return hostapd_command("wlan1", "PING", 200) == "PONG"; }));
    EXPECT_EQ(index("wlan1"), wlan1);
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/sys/class/net")) {
        std::string i = testsupport::read_file(entry.path().string() + "/ifindex");
        // An entry without an index has nothing to compare. For the others, insert reports false
        // when the number was already seen.
        if (!i.empty()) {
            EXPECT_TRUE(seen.insert(i).second) << entry.path() << " " << i;
        }
    }
}

TEST_F(StandIn, ScenarioRepliesAndStartFailures) {
    testsupport::ScopedEnv env("DEVICE_ROOT", root_);
    start();
    // Replaced while the process runs and without a reload; the next commands must already follow
    // it. The three lines cover a fixed text, "-" for silence and an empty reply.
    testsupport::write_file(root_ + "/etc/hostapd.scenario", "reply PING PONGX\nreply RELOAD -\nreply STATS \n");
    EXPECT_EQ(hostapd_command("wlan0", "PING"), "PONGX");
    // The process stays silent, which differs from the empty reply to STATS below.
    EXPECT_EQ(hostapd_command("wlan0", "RELOAD", 300), std::nullopt);
    EXPECT_EQ(hostapd_command("wlan0", "STATS"), "");

    // What the network holds, written when the scenario changes.
    testsupport::write_file(root_ + "/etc/hostapd.scenario",
                            "arp 10.0.0.7 00:1B:63:01:02:03 br0\nifstats br0 multicast=31\nbridge br0 eth0 wlan0\n"
                            "ifstats ../x rx_bytes=1\n");
    // The ordinary answer shows that the earlier fixed reply is gone and the new scenario is in
    // use before its files are read.
    EXPECT_EQ(hostapd_command("wlan0", "PING"), "PONG");
    std::string arp = testsupport::read_file(root_ + "/proc/net/arp");
    EXPECT_EQ(arp.substr(0, arp.find('\n')).find("HW address") != std::string::npos, true);
    // The columns have fixed widths: the 8 characters of the address are padded to 16, and a space
    // follows. The hardware address keeps its upper-case letters.
    EXPECT_NE(arp.find("10.0.0.7         0x1         0x2         00:1B:63:01:02:03     *        br0\n"),
              std::string::npos)
        << arp;
    EXPECT_EQ(testsupport::read_file(root_ + "/sys/class/net/br0/statistics/multicast"), "31\n");
    EXPECT_TRUE(std::filesystem::exists(root_ + "/sys/class/net/br0/brif/wlan0"));
    // A bridge is numbered like any other interface.
    EXPECT_TRUE(std::filesystem::exists(root_ + "/sys/class/net/br0/ifindex"));
    // "../x" under the interface directory would end up here, so the statement must have been
    // skipped.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/sys/class/x"));
    EXPECT_EQ(hostapd_.stop(15), 0);

    std::string out;
    testsupport::ProcessOptions options;
    options.env = {"DEVICE_ROOT=" + root_};
    // A configuration file that is not there must end the process with status 1 and a message that
    // names the file.
    int status = testsupport::run({root_ + "/usr/sbin/hostapd", "/tmp/hostapd.conf.missing"}, &out, options);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("/tmp/hostapd.conf.missing"), std::string::npos) << out;
}

}  // namespace
