// What dot11prov does about names and interfaces it does not own: BSS and
// radio names hostapd's files cannot carry are refused, bridges that the
// files name rewrite the radios when they change, and a driver that cannot
// be read leaves no stale channel.
#include <algorithm>
#include <filesystem>

#include "dot11prov/e2e_daemon.h"
#include "platform/qerlquery/include/qerlquery.h"

namespace {

using dot11test::rc_of;

// Each test runs its own daemon on a private root directory. Files and recorded hostapd commands
// are read from that root, while get() asks the daemon itself.
class NetworkSystem : public ::testing::Test {
protected:
    void SetUp() override { daemon_ = dot11test::start_daemon(root_); }
    void TearDown() override {
        // The daemon's log is printed for failed tests only, and before the daemon is stopped.
        if (HasFailure()) std::cerr << daemon_->log();
        daemon_->stop();
    }
    std::string file(const std::string& device_path) { return testsupport::read_file(root_ + device_path); }
    // Counts the RELOAD commands recorded since the test began. The number is a running total, so
    // later expectations include earlier reloads.
    int reloads(const std::string& socket) {
        auto commands = testsupport::hostapd_commands(root_, socket);
        return static_cast<int>(std::count(commands.begin(), commands.end(), "RELOAD"));
    }
    std::string get(const char* cls, const char* name, const char* property) {
        query_pv* pv = qerlquery_get_pv(cls, name, property);
        std::string value = pv && pv->value ? pv->value : "<none>";
        qerlquery_destroy_pv(pv);
        return value;
    }

    // The order of these members matters: root_ and env_ are built from dir_, and destruction runs
    // backwards, so the daemon object goes before the directory it works in.
    testsupport::TempDir dir_;
    std::string root_ = dir_.path() + "/root";
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
};

TEST_F(NetworkSystem, NamesHostapdCannotCarryAreRefused) {
    const std::string before = file("/tmp/hostapd.conf.wlan1");
    // The names differ only in the character after "wlan1bss": a dot, a colon and an at sign.
    for (const char* name : {"wlan1bss.x", "wlan1bss:x", "wlan1bss@x"}) {
        std::string insert = std::string("<insert><bss name=\"") + name +
                             "\"><status>up</status><radio>wlan1</radio><beacon-interface>wlan1vap5</beacon-interface>"
                             "</bss></insert>";
        EXPECT_NE(rc_of(testsupport::qerl(insert)), 0) << name;
    }
    EXPECT_NE(rc_of(testsupport::qerl("<insert><radio name=\"wlan.2\"><status>down</status></radio></insert>")), 0);
    // A refused insert must also leave no trace in the configuration, in the file or in the reload
    // count.
    std::string conf = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
    EXPECT_EQ(conf.find("wlan1bss."), std::string::npos);
    EXPECT_EQ(conf.find("wlan.2"), std::string::npos);
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan1"), before);
    EXPECT_EQ(reloads("wlan1"), 0);
    // The name form itself is the daemon's: a usable one passes the check.
    EXPECT_EQ(rc_of(testsupport::qerl("<insert><bss name=\"wlan1bss-extra_1\"><status>down</status>"
                                      "<radio>wlan1</radio></bss></insert>")),
              0);
}

TEST_F(NetworkSystem, BridgeChangesRewriteTheRadiosThatNameThem) {
    // Starting point: brvlan1 is the bridge named in wlan0's file. Without it the checks for its
    // removal below would pass without proving anything.
    ASSERT_NE(file("/tmp/hostapd.conf.wlan0").find("iapp_interface=brvlan1\n"), std::string::npos);
    ASSERT_EQ(rc_of(testsupport::qerl("<update><interface name=\"brvlan1\"><status>down</status></interface></update>")), 0);
    for (const char* radio : {"wlan0", "wlan1"}) {
        EXPECT_EQ(file(std::string("/tmp/hostapd.conf.") + radio).find("iapp_interface="), std::string::npos) << radio;
        // Both files lose their bridge line, and each radio is reloaded once for the one commit.
        EXPECT_EQ(reloads(radio), 1) << radio;
    }
    ASSERT_EQ(rc_of(testsupport::qerl("<update><interface name=\"brguest\"><status>up</status></interface></update>")), 0);
    EXPECT_NE(file("/tmp/hostapd.conf.wlan0").find("iapp_interface=brguest\n"), std::string::npos);
    // One reload for brvlan1 going down plus one for brguest coming up makes two.
    EXPECT_EQ(reloads("wlan0"), 2);
    // A change no file shows reloads nothing.
    ASSERT_EQ(rc_of(testsupport::qerl(
                  "<update><interface name=\"brguest\"><description>guests</description></interface></update>")),
              0);
    // The interface is a bridge, so its change does rebuild the texts, but they equal the files
    // and both counts stay at 2.
    EXPECT_EQ(reloads("wlan0"), 2);
    EXPECT_EQ(reloads("wlan1"), 2);
}

TEST_F(NetworkSystem, UnreadableDriverClearsChannelAndFrequency) {
    EXPECT_EQ(get("radio", "wlan0", "channel"), "11");
    // The two values agree: in the 2.4 GHz band the frequency is 2407 + 5 * channel, so channel 11
    // gives 2462 MHz.
    EXPECT_EQ(get("radio", "wlan0", "frequency"), "2462");
    // Only wlan0 loses its driver file. No write follows, so the queries alone have to notice it,
    // and wlan1 must still report its channel.
    std::filesystem::remove(root_ + "/proc/net/ieee80211/wlan0/config");
    EXPECT_EQ(get("radio", "wlan0", "channel"), "<none>");
    EXPECT_EQ(get("radio", "wlan0", "frequency"), "<none>");
    EXPECT_EQ(get("radio", "wlan1", "channel"), "40");
}

}  // namespace
