// The daemon with dot11prov and the hostapd stand-in as real processes,
// under a private device root with the factory default configuration.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

#include "platform/qerlquery/include/qerlquery.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

using testsupport::hostapd_command;
using testsupport::hostapd_commands;

// Skips the four characters of the tag and lets atoi stop at the next "<": "<rc>7</rc>" gives 7. A
// reply without the tag gives -1, so it cannot pass for the success code 0.
int rc_of(const std::string& result) {
    auto at = result.find("<rc>");
    return at == std::string::npos ? -1 : std::atoi(result.c_str() + at + 4);
}

// An empty name leaves the attribute out, as singletons need: dot11, debug and 2 become
// <update><dot11><debug>2</debug></dot11></update>. The value is inserted as it stands, so a
// caller must escape markup in it.
std::string update(const std::string& cls, const std::string& name, const std::string& property, const std::string& value) {
    std::string open = "<" + cls + (name.empty() ? "" : " name=\"" + name + "\"") + ">";
    return "<update>" + open + "<" + property + ">" + value + "</" + property + "></" + cls + "></update>";
}

class Dot11System : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path() + "/root";
        testsupport::make_dirs(root_);
        testsupport::install_wireless_standins(root_);
        testsupport::PavoOptions options;
        options.plugins = {testsupport::binary_dir() + "/dot11prov/dot11prov.so"};
        // A virtual call that works because it is made in SetUp; from a constructor the override
        // of a derived fixture would not be reached.
        options.factory_default = factory_default();
        daemon_ = std::make_unique<testsupport::PavoDaemon>(root_, options);
        daemon_->start();
        // start() alone does not mean that hostapd is up. The tests begin once it answers, and
        // this PING appears in its record, which the first test counts.
        ASSERT_TRUE(testsupport::wait_until([] { return hostapd_command("all", "PING", 200) == "PONG"; }))
            << daemon_->log();
    }
    // The project's factory default configuration, which a test may adjust.
    virtual std::string factory_default() {
        return testsupport::read_file(testsupport::PavoDaemon::factory_default_path());
    }
    void TearDown() override {
        // The log is printed before the daemon is stopped, and only for a failed test.
        if (HasFailure()) std::cerr << daemon_->log();
        daemon_->stop();
    }

    std::string file(const std::string& device_path) { return testsupport::read_file(root_ + device_path); }
    bool has_line(const std::string& device_path, const std::string& line) {
        // The added line feed lets the first line match too. Whole lines are compared, so
        // "channel=1" is not found in "channel=11"; a last line without a line feed would not
        // match.
        return ("\n" + file(device_path)).find("\n" + line + "\n") != std::string::npos;
    }
    int count(const std::string& socket, const std::string& command) {
        auto commands = hostapd_commands(root_, socket);
        // Compares the complete command, so a longer command that merely begins the same is not
        // counted.
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }
    int starts() {
        int n = 0;
        // The "-" record holds the process's own events. rfind with position 0 tests for the
        // prefix, so "exit" entries are left out.
        for (const std::string& c : hostapd_commands(root_, "-")) n += c.rfind("start ", 0) == 0;
        return n;
    }
    std::string write(const std::string& statements) { return testsupport::qerl(statements); }
    std::string get(const char* cls, const char* name, const char* property) {
        query_pv* pv = qerlquery_get_pv(cls, name, property);
        std::string value = pv && pv->value ? pv->value : "<none>";
        qerlquery_destroy_pv(pv);
        return value;
    }

    testsupport::TempDir dir_;
    std::string root_;
    // Members are initialised in the order declared, so dir_ must stand before env_. The path is
    // spelt out because root_ is still empty until SetUp. The daemon, declared last, is destroyed
    // before the environment setting and the directory it uses.
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
};

TEST_F(Dot11System, FirstCommitWritesBothFilesAndStartsHostapd) {
    // One process serves both radios, so both files stand on a single command line.
    EXPECT_EQ(hostapd_commands(root_, "-").front(), "start /tmp/hostapd.conf.wlan0 /tmp/hostapd.conf.wlan1");
    EXPECT_EQ(count("all", "PING"), 2);   // dot11prov's own, then ours
    for (const char* radio : {"wlan0", "wlan1"}) {
        std::string path = std::string("/tmp/hostapd.conf.") + radio;
        EXPECT_TRUE(has_line(path, std::string("interface=") + radio)) << file(path);
        EXPECT_TRUE(has_line(path, "ssid=accesspoint"));
        EXPECT_TRUE(has_line(path, "country_code=US"));
        struct stat st {};
        ASSERT_EQ(stat((root_ + path).c_str(), &st), 0);
        // The files can hold passphrases and shared secrets, so no one but the owner may read
        // them.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(hostapd_command(radio, "PING"), "PONG");
    }
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "hw_mode=g"));
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "hw_mode=a"));
    // hostapd takes rates in units of 100 kb/s: 1, 2, 5.5 and 11 Mb/s become 10, 20, 55 and 110.
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "basic_rates=10 20 55 110"));
    // In hostapd's VLAN file "*" stands for any VLAN ID and "#" is replaced by it, so a station in
    // VLAN 7 would be put on wlan1vap0.7.
    EXPECT_EQ(file("/var/hostapd.vlan.wlan1bssvap0"), "*\twlan1vap0.#\n");
}

TEST_F(Dot11System, ChangesReloadOrRestartAsNeeded) {
    // A channel change rewrites that radio's file and reloads it, nothing else.
    ASSERT_EQ(rc_of(write("<write-transaction>" + update("radio", "wlan0", "channel-policy", "static") +
                          update("radio", "wlan0", "static-channel", "11") + "</write-transaction>")),
              0);
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "channel=11"));
    // Two properties were written in one transaction, and they cost one RELOAD.
    EXPECT_EQ(count("wlan0", "RELOAD"), 1);
    EXPECT_EQ(count("wlan1", "RELOAD"), 0);
    EXPECT_EQ(file("/proc/net/ieee80211/wlan0/config"), "channel=11\nfreq=2462\nhw_mode=g\n");

    // An SSID change of a service set, then its security.
    ASSERT_EQ(rc_of(write(update("interface", "wlan1", "ssid", "five"))), 0);
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "ssid=five"));
    // The counts run from the start of the test, so this is wlan1's first RELOAD; the security
    // change below makes it two.
    EXPECT_EQ(count("wlan1", "RELOAD"), 1);
    ASSERT_EQ(rc_of(write("<write-transaction>" + update("interface", "wlan1", "security", "wpa-personal") +
                          update("interface", "wlan1", "wpa-personal-key", "a long passphrase") + "</write-transaction>")),
              0);
    // The value is a set of bits, 1 for WPA and 2 for WPA2. The BSS allows both, which gives 3.
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "wpa=3"));
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "wpa_psk_ascii=a long passphrase"));
    EXPECT_EQ(count("wlan1", "RELOAD"), 2);
    // All the changes so far were taken in by the running process.
    EXPECT_EQ(starts(), 1);

    // super-ag: the driver restarts with every radio down, then hostapd starts anew.
    ASSERT_EQ(rc_of(write(update("radio", "wlan0", "super-ag", "yes"))), 0);
    EXPECT_EQ(starts(), 2);
    auto calls = testsupport::device_tool_calls(root_);
    std::string mac0 = testsupport::read_file(root_ + "/sys/class/net/wlan0/address");
    // The address file ends in a line feed, which must go before the address is compared with a
    // tool's argument.
    mac0.pop_back();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "/sbin/ifconfig\twlan0\tdown\thw\tether\t" + mac0), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "/etc/init.d/atheros-drv\trestart"), calls.end());
    // The configuration script has to come last, after the driver restart that the line above
    // looks for.
    EXPECT_EQ(calls.back(), "/etc/init.d/kx-config-ixdpg425");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "atheros_super_ag=3"));
    EXPECT_EQ(hostapd_command("wlan0", "PING"), "PONG");

    // The debug level reaches hostapd's command line (and restarts it).
    ASSERT_EQ(rc_of(write(update("dot11", "", "debug", "2"))), 0);
    EXPECT_EQ(hostapd_commands(root_, "-").back(), "start -d /tmp/hostapd.conf.wlan0 /tmp/hostapd.conf.wlan1");

    // dot11 down stops hostapd; up starts it.
    ASSERT_EQ(rc_of(write(update("dot11", "", "status", "down"))), 0);
    EXPECT_EQ(hostapd_commands(root_, "-").back(), "exit");
    // nullopt means that no reply came at all, which differs from an empty reply.
    EXPECT_EQ(hostapd_command("all", "PING", 300), std::nullopt);
    ASSERT_EQ(rc_of(write(update("dot11", "", "status", "up"))), 0);
    // The four starts are the first commit, the driver restart for super-ag, the new debug level,
    // and this return to up.
    EXPECT_EQ(starts(), 4);
    EXPECT_EQ(hostapd_command("all", "PING"), "PONG");
}

// Only the whole replies "OK" and "PONG" count; a longer, shorter or empty one is a failure.
TEST_F(Dot11System, PartialRepliesAreFailures) {
    struct Case {
        const char* scenario;
        const char* failure;
        const char* not_logged;
    };
    const Case cases[] = {
        {"reply RELOAD OKAY\n", "radio_reload_hostapd: hostapd-wlan0 api error: OKAY.\n", "hostapd-wlan0 RELOADed"},
        {"reply RELOAD \n", "radio_reload_hostapd: hostapd-wlan0 api error: .\n", "hostapd-wlan0 RELOADed"},
        {"reply PING PON\n", "hostapd_ping: hostapd-wlan0 api PING error: PON.\n", "hostapd-wlan0 PINGed"},
        {"reply PING \n", "hostapd_ping: hostapd-wlan0 api PING error: .\n", "hostapd-wlan0 PINGed"},
    };
    // The channel alternates 1, 6, 1, 6 over the cases. Writing the same one twice would leave the
    // file as it was, and no RELOAD or PING would follow to receive the odd reply.
    const char* channels[] = {"1", "6"};
    int n = 0;
    for (const Case& c : cases) {
        testsupport::write_file(root_ + "/etc/hostapd.scenario", c.scenario);
        // The log keeps growing, so only what is added after this point belongs to the case.
        // Otherwise messages from the start or from an earlier case could match.
        size_t seen = daemon_->log().size();
        // A channel that hostapd uses: the file changes, so hostapd reloads it.
        ASSERT_EQ(rc_of(write("<write-transaction>" + update("radio", "wlan0", "channel-policy", "static") +
                              update("radio", "wlan0", "static-channel", channels[n++ % 2]) + "</write-transaction>")),
                  0);
        // The write itself returned 0 above: a bad reply from hostapd is logged and does not fail
        // the commit.
        std::string added = daemon_->log().substr(seen);
        EXPECT_NE(added.find(c.failure), std::string::npos) << c.scenario << added;
        EXPECT_EQ(added.find(c.not_logged), std::string::npos) << c.scenario << added;
    }
}

// The stand-in's process under this test's device root.
pid_t standin_pid(const std::string& root) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string pid = entry.path().filename();
        // Entries of /proc that are not wholly digits are not processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string argv0;
        // Arguments in cmdline are separated by NUL, so this reads the program name alone. For a
        // process that has just ended the read fails, the name stays empty and the entry is
        // skipped.
        std::getline(cmdline, argv0, '\0');
        if (argv0 != "/usr/sbin/hostapd") continue;
        std::ifstream environ(entry.path() / "environ");
        for (std::string var; std::getline(environ, var, '\0');) {
            if (var == "DEVICE_ROOT=" + root) return std::stoi(pid);
        }
    }
    // A caller must test for this before using it with kill(), where -1 addresses every process
    // the caller may signal.
    return -1;
}

TEST_F(Dot11System, HostapdThatEndsIsStartedAgain) {
    pid_t pid = standin_pid(root_);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // The second start has to come from the daemon noticing the loss, since the test writes
    // nothing. That may take a while, hence the long limit.
    EXPECT_TRUE(testsupport::wait_until([&] { return starts() == 2; }, std::chrono::seconds(20))) << daemon_->log();
    EXPECT_TRUE(testsupport::wait_until([] { return hostapd_command("all", "PING", 200) == "PONG"; }));
    // An answer alone could come from the old process; a different process ID shows that it was
    // replaced.
    EXPECT_NE(standin_pid(root_), pid);
}

// While a commit waits on a hostapd that does not answer (stopped), reads
// are answered from the configuration committed last, and writes wait
// their turn behind the commit.
TEST_F(Dot11System, ReadsAreAnsweredWhileACommitWaitsOnAStoppedHostapd) {
    // Remembered before the writes, because these are the values that reads must go on giving
    // while the commit waits.
    const std::string ssid = get("interface", "wlan1", "ssid");
    const std::string mode = get("radio", "wlan1", "mode");
    pid_t pid = standin_pid(root_);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // A failed ASSERT leaves the test at once, and the destructor then wakes the stopped process
    // so that it can still be shut down. On the normal path it gets a second SIGCONT, which does
    // nothing to a running process.
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{pid};
    // The send call takes a complete document, so the bare statements need the XML declaration and
    // the root element around them.
    auto wrap = [](const std::string& statements) { return "<?xml version=\"1.0\"?><qerl>" + statements + "</qerl>"; };
    // Sending and receiving are separate calls here, so the test can read while both writes are
    // still open. The number returned is a descriptor, which is polled further down.
    int first = qerlquery_qerl_send(wrap(update("interface", "wlan1", "ssid", "five")).c_str());
    ASSERT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the commit waits for the RELOAD's answer
    int second = qerlquery_qerl_send(wrap(update("interface", "wlan1", "ssid", "six")).c_str());
    ASSERT_GE(second, 0);
    // The committed SSID must be returned, not "five", although the first write is already being
    // carried out. The time limit shows that a read does not wait for the commit to finish.
    for (int i = 0; i < 5; ++i) {
        auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(get("interface", "wlan1", "ssid"), ssid);
        EXPECT_EQ(get("radio", "wlan1", "mode"), mode);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    }
    // Neither write is answered while hostapd stays silent.
    pollfd waiting[] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    // poll returns 0 when its 200 ms pass with nothing to read, so neither reply has arrived. Were
    // one there, it would be 1 or 2.
    EXPECT_EQ(poll(waiting, 2, 200), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    char* result = nullptr;
    int length = 0;
    ASSERT_EQ(qerlquery_qerl_receive(first, &result, &length), 0);
    EXPECT_EQ(rc_of(result), 0) << result;
    // The reply is allocated by the receive call and belongs to the caller, so it is freed before
    // result is used again.
    std::free(result);
    ASSERT_EQ(qerlquery_qerl_receive(second, &result, &length), 0);
    EXPECT_EQ(rc_of(result), 0) << result;
    std::free(result);
    // The second write came after the first.
    EXPECT_EQ(get("interface", "wlan1", "ssid"), "six");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "ssid=six"));
    // Each of the two commits changed the file and reloaded once; they were not merged while they
    // waited.
    EXPECT_EQ(count("wlan1", "RELOAD"), 2);
}

// A radio with a static address gets it at the first commit, before hostapd starts.
class Dot11StaticMac : public Dot11System {
protected:
    std::string factory_default() override {
        std::string text = Dot11System::factory_default();
        const std::string empty = "<static-mac></static-mac>";
        // Replaces the first empty static-mac element, which the test below takes to be wlan0's.
        // Without such an element find gives npos and replace throws, so a changed default
        // configuration does not go unnoticed.
        text.replace(text.find(empty), empty.size(), "<static-mac>00:11:22:33:44:55</static-mac>");
        return text;
    }
};

TEST_F(Dot11StaticMac, FirstCommitSetsTheStaticAddress) {
    auto calls = testsupport::device_tool_calls(root_);
    ASSERT_FALSE(calls.empty());
    // It must be the very first tool call, as the address can only be set while the interface is
    // down. The closing "up" brings it back in the same command.
    EXPECT_EQ(calls.front(), "/sbin/ifconfig\twlan0\tdown\thw\tether\t00:11:22:33:44:55\tup");
    EXPECT_EQ(testsupport::read_file(root_ + "/sys/class/net/wlan0/address"), "00:11:22:33:44:55\n");
    EXPECT_EQ(get("radio", "wlan0", "mac"), "00:11:22:33:44:55");
}

TEST_F(Dot11System, RefusedValuesApplyNothing) {
    // An acceptable change that travels with each bad one. Its value stays at 2 only if the whole
    // transaction is dropped.
    const std::string harmless = update("bss", "wlan0bssvap0", "dtim-period", "3");
    struct Case {
        const char* what;
        std::string statements;
        const char* reason;
    };
    // Two kinds of refusal are mixed here. "refuses the value of" comes from the check of a single
    // property, while the longer reasons come from rules over the whole configuration. Twenty-six
    // hexadecimal digits, for instance, form a proper 104-bit key and fail only because the length
    // is set to 40 bits, which needs ten.
    const Case cases[] = {
        {"channel the country does not allow", update("radio", "wlan0", "static-channel", "14"), "refuses the value of static-channel"},
        {"mode", update("radio", "wlan0", "mode", "n"), "refuses the value of mode"},
        {"fragmentation threshold", update("radio", "wlan0", "fragmentation-threshold", "2348"),
         "refuses the value of fragmentation-threshold"},
        {"ssid with a line feed", update("interface", "wlan0", "ssid", "office\nwpa=0"), "refuses the value of ssid"},
        {"wep key length", update("interface", "wlan0", "wep-key-1", "abcdef"), "refuses the value of wep-key-1"},
        {"wpa-personal without a WPA version",
         update("interface", "wlan0", "security", "wpa-personal") + update("interface", "wlan0", "wpa-personal-key", "passphrase1") +
             update("bss", "wlan0bssvap0", "wpa-allowed", "off") + update("bss", "wlan0bssvap0", "wpa2-allowed", "off"),
         "service-set wlan0 uses wpa-personal, but bss wlan0bssvap0 allows no WPA version"},
        {"wep key not of the configured length",
         update("interface", "wlan0", "security", "static-wep") + update("interface", "wlan0", "wep-key-length", "40") +
             update("interface", "wlan0", "wep-key-1", std::string(26, 'a')),
         "service-set wlan0: wep-key-1 is not a 40-bit key in hexadecimal"},
        {"mac list name as a path", update("bss", "wlan0bssvap0", "mac-acl-name", "../../etc/passwd"),
         "refuses the value of mac-acl-name"},
        {"vlan tagged interface", update("bss", "wlan0bssvap0", "vlan-tagged-interface", "br x"),
         "refuses the value of vlan-tagged-interface"},
        {"rate as a path", "<insert><supported-rate name=\"wlan0\"><rate>../../../../etc/passwd</rate></supported-rate></insert>",
         "refuses the value of rate"},
        {"rate of no rate set", "<insert><basic-rate name=\"wlan0\"><rate>7</rate></basic-rate></insert>",
         "refuses the value of rate"},
        {"empty ssid", update("interface", "wlan0", "ssid", ""), "refuses the value of ssid"},
        {"ssid of 33 octets", update("interface", "wlan0", "ssid", std::string(33, 's')), "refuses the value of ssid"},
    };
    const std::string before = file("/tmp/hostapd.conf.wlan0");
    for (const auto& [what, bad, reason] : cases) {
        std::string result = write("<write-transaction>" + harmless + bad + "</write-transaction>");
        EXPECT_NE(rc_of(result), 0) << what << ": " << result;
        EXPECT_NE(result.find(reason), std::string::npos) << what << ": " << result;
        // The factory value is still there, so the harmless half was not applied either.
        EXPECT_EQ(get("bss", "wlan0bssvap0", "dtim-period"), "2") << what;
    }
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), before);
    // The count covers all the cases above: a refused write must not reach hostapd at all.
    EXPECT_EQ(count("wlan0", "RELOAD"), 0);
    // The same transaction with acceptable values goes through.
    ASSERT_EQ(rc_of(write("<write-transaction>" + harmless + update("radio", "wlan0", "static-channel", "1") +
                          "</write-transaction>")),
              0);
    // The harmless change is accepted with a good partner, which shows that the bad half caused
    // the refusals above.
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "dtim_period=3"));
}

TEST_F(Dot11System, CountryAndStaticChannelsAreCheckedAgainstTheRegulatoryFile) {
    struct Case {
        const char* what;
        std::string statements;
        const char* reason;
    };
    // The country is checked against channels already configured, and a new channel against the
    // country in the same transaction. Channel 36 of wlan1 counts even though the radio picks its
    // own channel, because check_regulatory does not look at the channel policy.
    const Case refused[] = {
        {"country without an entry", update("system", "", "country", "zz"),
         "system: country zz has no entry in the regulatory file"},
        {"country that forbids a radio's static channel", update("system", "", "country", "br"),
         "radio wlan1: static-channel 36 is not allowed in country br"},
        {"channel checked against the new country", update("system", "", "country", "de") + update("radio", "wlan0", "static-channel", "14"),
         "radio refuses the value of static-channel"},
    };
    const std::string before = file("/tmp/hostapd.conf.wlan0");
    for (const auto& [what, statements, reason] : refused) {
        std::string result = write("<write-transaction>" + statements + "</write-transaction>");
        EXPECT_EQ(rc_of(result), 4) << what << ": " << result;
        EXPECT_NE(result.find(reason), std::string::npos) << what << ": " << result;
        // The old country stands, so the refusal came before anything was committed.
        EXPECT_EQ(get("system", nullptr, "country"), "us") << what;
    }
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), before);
    EXPECT_EQ(hostapd_command("wlan0", "PING"), "PONG");
    // Channel 13 is not a channel of the United States, but of Germany: one
    // write may change both.
    std::string result = write("<write-transaction>" + update("system", "", "country", "de") +
                               update("radio", "wlan0", "static-channel", "13") + "</write-transaction>");
    // Either order of checking one property at a time against the old configuration would refuse
    // channel 13; it passes because the new country is already taken into account.
    EXPECT_EQ(rc_of(result), 0) << result;
    EXPECT_EQ(get("radio", "wlan0", "static-channel"), "13");
}

// Rules across properties and instances: a static channel outside its
// radio's band, a WDS link, rate set or transmit queue of a radio that does
// not exist, a known AP that is no MAC address or is known already in
// another case.
TEST_F(Dot11System, ChannelsModesLinksAndKnownApsAreCheckedTogether) {
    // Needed because check_channel_bands skips a radio whose policy is "best", as the factory
    // default has it. Without this the band cases below would not be refused.
    const std::string wlan0_static = update("radio", "wlan0", "channel-policy", "static");
    const std::string wlan1_static = update("radio", "wlan1", "channel-policy", "static");
    struct Case {
        const char* what;
        std::string statements;
        const char* reason;
    };
    // The factory values show in the reasons: wlan0 has mode g and channel 6, wlan1 has mode a and
    // channel 36. Changing only the mode is enough to fail, since 6 is not above 14 as a 5 GHz
    // mode requires. The markup in the WDS case is escaped in the request and must come back
    // escaped in the reply.
    const Case refused[] = {
        {"5 GHz channel on a mode g radio", wlan0_static + update("radio", "wlan0", "static-channel", "36"),
         "radio wlan0: static-channel 36 is not a channel of mode g"},
        {"2.4 GHz channel on a mode a radio", wlan1_static + update("radio", "wlan1", "static-channel", "6"),
         "radio wlan1: static-channel 6 is not a channel of mode a"},
        {"mode changed under its channel", wlan0_static + update("radio", "wlan0", "mode", "turbo-a"),
         "radio wlan0: static-channel 6 is not a channel of mode turbo-a"},
        {"mode b with a 5 GHz channel", wlan1_static + update("radio", "wlan1", "mode", "b"),
         "radio wlan1: static-channel 36 is not a channel of mode b"},
        {"WDS link on no radio", update("wds", "wlan0wds0", "radio", "&lt;script&gt;x"),
         "wds wlan0wds0: radio &lt;script&gt;x does not exist"},
        {"known AP that is no MAC", "<insert><known-ap-config name=\"office\"/></insert>",
         "known-ap-config office: the name is not a MAC address"},
        {"basic rate of no radio", "<insert><basic-rate name=\"wlan9\"><rate>1</rate></basic-rate></insert>",
         "basic-rate wlan9: radio wlan9 does not exist"},
        {"supported rates of no radio",
         "<insert><supported-rate name=\"wlan2\"><rate>1</rate><rate>2</rate></supported-rate></insert>",
         "supported-rate wlan2: radio wlan2 does not exist"},
        {"transmit queue of no radio", "<insert><tx-queue name=\"eth0\"><queue>data0</queue></tx-queue></insert>",
         "tx-queue eth0: radio eth0 does not exist"},
    };
    const std::string before = file("/tmp/hostapd.conf.wlan0");
    for (const auto& [what, statements, reason] : refused) {
        std::string result = write("<write-transaction>" + statements + "</write-transaction>");
        // The code 4 marks a write refused before anything changed; a commit that fails later
        // gives another code, as the full-disk test shows.
        EXPECT_EQ(rc_of(result), 4) << what << ": " << result;
        EXPECT_NE(result.find(reason), std::string::npos) << what << ": " << result;
    }
    // The policy was part of several refused transactions and would read "static" had one of them
    // been applied in part.
    EXPECT_EQ(get("radio", "wlan0", "channel-policy"), "best");
    EXPECT_EQ(get("wds", "wlan0wds0", "radio"), "wlan0");
    EXPECT_EQ(get("basic-rate", "wlan9", "rate"), "<none>");
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), before);
    // The refused group must be missing from the saved configuration too, not just from the
    // running one.
    EXPECT_EQ(file("/etc/pavo/startup-config.xml").find("wlan9"), std::string::npos);
    // A rate of a radio the unit has is taken.
    ASSERT_EQ(rc_of(write("<insert><basic-rate name=\"wlan1\"><rate>12</rate></basic-rate></insert>")), 0);

    // A known AP once, whatever the case of its address.
    ASSERT_EQ(rc_of(write("<insert><known-ap-config name=\"00:0A:95:9D:68:17\"/></insert>")), 0);
    // Both names become the same address in lower case, so the second entry is refused although
    // the names differ as text.
    std::string again = write("<insert><known-ap-config name=\"00:0a:95:9d:68:17\"/></insert>");
    EXPECT_EQ(rc_of(again), 4) << again;
    EXPECT_NE(again.find("known-ap-config 00:0a:95:9d:68:17: the same MAC address as 00:0A:95:9D:68:17"), std::string::npos)
        << again;

    // Mode and channel changed together, and a channel of the radio's band, are taken.
    std::string result = write("<write-transaction>" + wlan0_static + update("radio", "wlan0", "mode", "a") +
                               update("radio", "wlan0", "static-channel", "40") + "</write-transaction>");
    // Neither half would pass alone: mode a does not go with channel 6, nor channel 40 with mode
    // g. Both are judged together as they would be committed.
    EXPECT_EQ(rc_of(result), 0) << result;
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "hw_mode=a"));
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "channel=40"));
    result = write("<write-transaction>" + wlan1_static + update("radio", "wlan1", "static-channel", "44") + "</write-transaction>");
    EXPECT_EQ(rc_of(result), 0) << result;
}

// One RELOAD per radio whose files a commit changed, however many of its
// classes changed, and none for a radio whose files read as before.
TEST_F(Dot11System, OneReloadPerChangedRadioPerCommit) {
    // Inserted before the counting begins, so that the case further down adds to a list that
    // already exists. hostapd's main file then stays the same and only the list's own file
    // changes.
    const std::string first_member = "<insert><mac-acl name=\"acceptList0\"><mac>00:1b:63:01:02:03</mac></mac-acl></insert>";
    ASSERT_EQ(rc_of(write(first_member)), 0);
    struct Case {
        const char* what;
        std::string statements;
        int wlan0, wlan1;
    };
    // The cases run in order on one daemon, and some depend on it: the second mode case costs
    // nothing because the first has already set mode b. The numbers are the RELOADs expected on
    // wlan0 and wlan1.
    const Case cases[] = {
        {"acm of the WME queues, which hostapd does not read", "<update><wme-queue name=\"wlan0\"><acm>1</acm></wme-queue></update>",
         0, 0},
        {"mode of a radio", update("radio", "wlan0", "mode", "b"), 1, 0},
        {"the same mode again", update("radio", "wlan0", "mode", "b"), 0, 0},
        {"radio, BSS and service set of one radio at once",
         update("radio", "wlan1", "beacon-interval", "200") + update("bss", "wlan1bssvap0", "dtim-period", "3") +
             update("interface", "wlan1", "ssid", "five"),
         0, 1},
        {"a member of a MAC list, whose file hostapd reads", "<insert><mac-acl name=\"acceptList0\"><mac>00:1c:b3:04:05:06</mac></mac-acl></insert>",
         1, 0},
        {"a RADIUS server both radios use",
         update("radius-client", "", "primary-authentication-server", "10.0.0.5") +
             update("radius-client", "", "primary-authentication-key", "s3cret"),
         1, 1},
        {"a static channel of the policy \"best\"", update("radio", "wlan1", "static-channel", "40"), 0, 0},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so the comparison is with the increase and not with the total
        // since the start.
        const int before0 = count("wlan0", "RELOAD"), before1 = count("wlan1", "RELOAD");
        std::string result = write("<write-transaction>" + c.statements + "</write-transaction>");
        ASSERT_EQ(rc_of(result), 0) << c.what << ": " << result;
        EXPECT_EQ(count("wlan0", "RELOAD") - before0, c.wlan0) << c.what;
        EXPECT_EQ(count("wlan1", "RELOAD") - before1, c.wlan1) << c.what;
    }
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "hw_mode=b"));
    EXPECT_EQ(hostapd_command("wlan0", "PING"), "PONG");
}

TEST_F(Dot11System, StatusComesFromDriverAndHostapd) {
    // The list follows the country: with "us" it ends at channel 11.
    EXPECT_EQ(get("dot11", nullptr, "ieee80211b_channels"), "'Auto', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11'");
    EXPECT_EQ(get("dot11", nullptr, "atheros_turbo_g_channels"), "'6'");
    EXPECT_EQ(get("radio", "wlan0", "channel"), "11");   // chosen by the driver (scenario)
    // Channel 11 lies at 2407 + 5 * 11 = 2462 MHz, so the two values belong together.
    EXPECT_EQ(get("radio", "wlan0", "frequency"), "2462");
    EXPECT_EQ(get("radio", "wlan1", "channel"), "40");
    std::string mac = testsupport::read_file(root_ + "/sys/class/net/wlan0/address");
    mac.pop_back();
    // The kernel writes the address in lower case, while the model gives it in upper case.
    std::transform(mac.begin(), mac.end(), mac.begin(), ::toupper);
    EXPECT_EQ(get("radio", "wlan0", "mac"), mac);
    EXPECT_EQ(get("radio", "wlan0", "num-sta"), "3");
    EXPECT_EQ(get("radio", "wlan0", "wlan-util"), "27");
    // A read of both asks hostapd once: one STATS reply gives both.
    int stats = count("wlan1", "STATS");
    std::string both = testsupport::qerl("<select><radio name=\"wlan1\" refresh=\"now\"><num-sta/><wlan-util/></radio></select>");
    EXPECT_NE(both.find("<num-sta>1</num-sta><wlan-util>8</wlan-util>"), std::string::npos) << both;
    // One more STATS than before, although two properties were read. Asking for each separately
    // would make it two.
    EXPECT_EQ(count("wlan1", "STATS"), stats + 1);
    EXPECT_EQ(get("bss", "wlan0bssvap0", "mac"), mac);
    EXPECT_EQ(get("interface", "wlan0", "fcs-error-count"), "6");
    EXPECT_EQ(get("interface", "wlan1", "fcs-error-count"), "11");
    EXPECT_EQ(get("interface", "wlan1", "dot11-privacy-invoked"), "2");
    EXPECT_EQ(get("interface", "wlan0", "dot11-short-retry-limit"), "7");
    EXPECT_EQ(get("interface", "wlan0", "dot11-deauthenticate-station"), "00:21:6a:07:08:09");
    EXPECT_EQ(get("interface", "wlan0", "exclude-unencrypted"), "0");
    EXPECT_EQ(get("interface", "wlan0", "wep-key-mapping-length"), "10000");
}

TEST_F(Dot11System, AccessListsWdsRadiusAndMoves) {
    ASSERT_EQ(rc_of(write("<insert><mac-acl name=\"acceptList0\"><mac>00:1b:63:01:02:03</mac></mac-acl></insert>"
                          "<insert><mac-acl name=\"acceptList0\"><mac>00:1c:b3:04:05:06</mac></mac-acl></insert>")),
              0);
    // One address to a line, in the order of the inserts. The two inserts went into the same group
    // and so into the same file.
    EXPECT_EQ(file("/tmp/mac_acl.acceptList0"), "00:1b:63:01:02:03\n00:1c:b3:04:05:06\n");
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "deny_mac_file=/tmp/mac_acl.acceptList0"));
    EXPECT_GE(count("wlan0", "RELOAD"), 1);

    ASSERT_EQ(rc_of(write("<write-transaction>" + update("interface", "wlan0wds1", "remote-mac", "00:11:22:33:44:55") +
                          update("interface", "wlan0wds1", "status", "up") + "</write-transaction>")),
              0);
    // Searched as one block, because the order matters: hostapd applies the remote address to the
    // link named on the line before it. Two separate line checks would miss a swap.
    EXPECT_NE(file("/tmp/hostapd.conf.wlan0").find("\nwds=wlan0wds1\nwds_remote_addr=00:11:22:33:44:55\n"), std::string::npos);

    ASSERT_EQ(rc_of(write("<write-transaction>" + update("radius-client", "", "primary-authentication-server", "10.0.0.5") +
                          update("radius-client", "", "primary-authentication-key", "s3cret") + "</write-transaction>")),
              0);
    // The server belongs to no radio, so both files must carry it. Port 1812, the standard RADIUS
    // authentication port, was not written by this test and comes from the configuration already
    // there.
    for (const char* path : {"/tmp/hostapd.conf.wlan0", "/tmp/hostapd.conf.wlan1"}) {
        EXPECT_TRUE(has_line(path, "auth_server_addr=10.0.0.5")) << path;
        EXPECT_TRUE(has_line(path, "auth_server_port=1812")) << path;
        EXPECT_TRUE(has_line(path, "auth_server_shared_secret=s3cret")) << path;
    }
    // The secret is in the files but must not reach the log, even when the daemon logs the
    // configuration text.
    EXPECT_EQ(daemon_->log().find("s3cret"), std::string::npos);

    // A BSS that moves to the other radio leaves the first radio's file too.
    ASSERT_EQ(rc_of(write("<write-transaction>" + update("bss", "wlan0bssvap1", "status", "up") +
                          update("interface", "wlan0vap1", "status", "up") + "</write-transaction>")),
              0);
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "bss=wlan0vap1"));
    // A further BSS answers on a control socket under its own interface name.
    EXPECT_EQ(hostapd_command("wlan0vap1", "PING"), "PONG");
    int reloads0 = count("wlan0", "RELOAD");
    int reloads1 = count("wlan1", "RELOAD");
    ASSERT_EQ(rc_of(write(update("bss", "wlan0bssvap1", "radio", "wlan1"))), 0);
    // Both files have to change. If the first kept its entry, hostapd would be told to run the
    // same BSS on two radios.
    EXPECT_FALSE(has_line("/tmp/hostapd.conf.wlan0", "bss=wlan0vap1"));
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan1", "bss=wlan0vap1"));
    EXPECT_GT(count("wlan0", "RELOAD"), reloads0);
    EXPECT_GT(count("wlan1", "RELOAD"), reloads1);
    // This file is named after the BSS and holds its interface name, so the move to another radio
    // leaves its content alone.
    EXPECT_EQ(file("/var/hostapd.vlan.wlan0bssvap1"), "*\twlan0vap1.#\n");

    // A deleted list takes its file with it.
    ASSERT_EQ(rc_of(write("<delete><mac-acl name=\"acceptList0\"/></delete>")), 0);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/tmp/mac_acl.acceptList0"));
    // The reference must go together with the file, or hostapd would be sent to a list that is not
    // there.
    EXPECT_FALSE(has_line("/tmp/hostapd.conf.wlan0", "deny_mac_file=/tmp/mac_acl.acceptList0"));
}

// The device's /tmp on a small file system of its own that a test can fill.
class Dot11FullDisk : public Dot11System {
protected:
    void SetUp() override {
        Dot11System::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure()) return;
        const std::string tmp = root_ + "/tmp";
        std::vector<std::pair<std::string, std::string>> files;
        // The mount hides what the first commit has already written to the directory, so the
        // regular files are read first and written back onto the new file system.
        for (const auto& entry : std::filesystem::directory_iterator(tmp))
            if (entry.is_regular_file()) files.emplace_back(entry.path().string(), testsupport::read_file(entry.path()));
        // Mounting needs privileges. Where it fails the test is skipped, and mounted_ stays empty
        // so that TearDown unmounts nothing.
        if (testsupport::run({"mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", tmp}) != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        mounted_ = tmp;
        for (const auto& [path, content] : files) testsupport::write_file(path, content);
    }
    void TearDown() override {
        // Comes before the base TearDown, while the daemon still runs. The lazy form detaches the
        // file system even if a process has files open there, so the directory can be removed
        // afterwards.
        if (!mounted_.empty()) testsupport::run({"umount", "-l", mounted_});
        Dot11System::TearDown();
    }
    // Fills the file system until a write fails.
    void fill() {
        std::ofstream filler(mounted_ + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Each block is flushed at once, so that a full disk shows on that very write and not when
        // the buffer happens to be emptied. With 512 KiB the loop ends after at most 128 blocks.
        while (filler.write(block.data(), block.size()) && filler.flush()) {}
    }
    void unfill() { std::filesystem::remove(mounted_ + "/filler"); }

    std::string mounted_;
};

TEST_F(Dot11FullDisk, UnwrittenFileIsTheCommitsFailureAndTheNextCommitWritesIt) {
    const std::string before = file("/tmp/hostapd.conf.wlan0");
    const int reloads = count("wlan0", "RELOAD");
    fill();
    std::string result = write(update("bss", "wlan0bssvap0", "dtim-period", "3"));
    // A code of its own: unlike a refused write, which gives 4, this one was accepted and
    // committed but could not be carried out in full.
    EXPECT_EQ(rc_of(result), 7) << result;
    EXPECT_NE(result.find("/tmp/hostapd.conf.wlan0 not written: No space left on device"), std::string::npos) << result;
    // The write stands in the model; hostapd keeps what it runs.
    EXPECT_EQ(get("bss", "wlan0bssvap0", "dtim-period"), "3");
    // The old file is whole, not cut short, although its replacement ran out of space.
    EXPECT_EQ(file("/tmp/hostapd.conf.wlan0"), before);
    EXPECT_EQ(count("wlan0", "RELOAD"), reloads);

    // While the disk stays full every commit reports the radio again.
    result = write("<update><host><id>ap-one</id></host></update>");
    // This write concerns no radio. It fails because the file left unwritten is tried again with
    // each commit while the disk stays full.
    EXPECT_EQ(rc_of(result), 7) << result;
    // A save alone is not such a commit: it is answered by how the save
    // went, the unwritten file having been listed with its write.
    result = write("<update><config><startup>running</startup></config></update>");
    EXPECT_EQ(rc_of(result), 0) << result;
    // The name from the commit that returned 7 is in the saved file, which confirms that such a
    // commit still takes effect in the model.
    EXPECT_NE(file("/etc/pavo/startup-config.xml").find("<id>ap-one</id>"), std::string::npos);

    // Room again: a commit, even one that changes nothing, writes and
    // reloads the radio left behind.
    unfill();
    // The value is the one already set, so any work done now comes from the radio still waiting
    // and not from this write.
    result = write("<update><host><id>ap-one</id></host></update>");
    EXPECT_EQ(rc_of(result), 0) << result;
    EXPECT_TRUE(has_line("/tmp/hostapd.conf.wlan0", "dtim_period=3"));
    // A single RELOAD makes up for all the failed attempts.
    EXPECT_EQ(count("wlan0", "RELOAD"), reloads + 1);
    // Healed: the next commit leaves the radio alone.
    ASSERT_EQ(rc_of(write("<update><host><id>ap-three</id></host></update>")), 0);
    EXPECT_EQ(count("wlan0", "RELOAD"), reloads + 1);
}

}  // namespace
