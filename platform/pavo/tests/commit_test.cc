// Commits, refresh and services as a plug-in sees them, through the test
// plug-in's record of every call.
#include "platform/pavo/tests/fixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace pavotest {
namespace {

// The tests send XML requests and compare the reply or the log the test plug-in keeps of its
// calls. Those that look at the log of a later commit clear it first, because the start-up commit
// has already written to it.
class CommitTest : public DaemonTest {
protected:
    // Restarts the daemon with refreshes kept for a minute; wlan0's channel
    // is read as 11 and then changes to 13 in the driver.
    void restart_with_refreshes_kept() {
        // The time to live is an option given at start-up, so the running daemon has to stop
        // first.
        daemon_->stop();
        testsupport::PavoOptions options;
        options.refresh_ttl_ms = 60000;
        start(options);
        testsupport::write_file(root() + "/proc/radio/wlan0/channel", "11\n");
        // This read makes the daemon refresh and keep 11 before the file changes. From here on 11
        // in a reply means a kept refresh and 13 a new one.
        EXPECT_NE(q("<select><radio name=\"wlan0\"><channel/></radio></select>").find(">11<"), std::string::npos);
        testsupport::write_file(root() + "/proc/radio/wlan0/channel", "13\n");
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A last line without a newline is still returned, and a trailing newline adds no empty line.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(CommitTest, StartUpIsOneCommitFromNothing) {
    std::vector<std::string> log = lines(plugin_log());
    ASSERT_FALSE(log.empty());
    // At start-up the before side is empty and the loaded configuration is already the running
    // one, so radio and interface both count as changed.
    EXPECT_EQ(log[0], "commit first start-up=1 before-empty=1 running-is-after=1 radio-changed=1 "
                      "interface-changed=1 exited=0");
    // Every radio is new; the group functions see each group once.
    const std::string text = plugin_log();
    EXPECT_NE(text.find("radio_change wlan0 old-status=NEW status-changed=1"), std::string::npos);
    // The newline in the pattern pins the whole list: a further rate after 2 would make the search
    // fail.
    EXPECT_NE(text.find("rate_change basic-rate wlan0 1 2\n"), std::string::npos);
    EXPECT_NE(text.find("rate_change basic-rate wlan1 6\n"), std::string::npos);
    // The first match stands at offset 0, so a search from 1 can find only a second commit, and
    // there must be none.
    EXPECT_EQ(text.find("commit first", 1), std::string::npos);
}

TEST_F(CommitTest, ProvidersRunInOrderWithCommitInfo) {
    clear_plugin_log();
    // The whole log is compared below, so an extra call, for instance for the untouched wlan0,
    // fails the test just as a missing one does.
    ASSERT_EQ(rc_of(q("<update><radio name=\"wlan1\"><status>down</status></radio></update>")), 0);
    // "first", then "radio" which marks the BSSes of wlan1 changed, then
    // "bss", which sees the mark.
    EXPECT_EQ(plugin_log(),
              "commit first start-up=0 before-empty=0 running-is-after=1 radio-changed=1 interface-changed=0 exited=0\n"
              "radio_change wlan1 old-status=up status-changed=1\n"
              "bss_change wlan1bssvap0\n");
}

TEST_F(CommitTest, WhatAProviderCouldNotCarryOutIsTheRequestsFailure) {
    const std::string result = q("<write-transaction><update><radio name=\"wlan0\"><channel>199</channel></radio></update>"
                                 "<update><radio name=\"wlan1\"><channel>199</channel></radio></update></write-transaction>");
    // Both radios appear in one error, joined by a semicolon: the failure on wlan0 must not keep
    // wlan1 from being tried.
    EXPECT_EQ(rc_of(result), 7) << result;
    EXPECT_NE(result.find("<error>radio wlan0 could not be applied; radio wlan1 could not be applied</error>"),
              std::string::npos)
        << result;
    // The writes stand; the next commit starts without the old failures.
    EXPECT_EQ(q("<select><radio name=\"wlan1\"><channel/></radio></select>"),
              ok("<radio name=\"wlan1\"><channel>199</channel></radio>", 1));
    // A write to another class has to succeed; failures left over from the request above would
    // show here as a nonzero code.
    const std::string next = q("<update><host><id>next</id></host></update>");
    EXPECT_EQ(rc_of(next), 0) << next;
}

TEST_F(CommitTest, SameValueWritesCallPropertyFunctionsButChangeNothing) {
    clear_plugin_log();
    ASSERT_EQ(rc_of(q("<update><known-ap-list><action>export</action></known-ap-list></update>")), 0);
    ASSERT_EQ(rc_of(q("<update><known-ap-list><action>export</action></known-ap-list></update>")), 0);
    ASSERT_EQ(rc_of(q("<update><radio name=\"wlan0\"><status>up</status></radio></update>")), 0);
    std::string log = plugin_log();
    // The second export writes the value already held and must still call the property function,
    // so the search goes on past the first match. The radio was up before, so writing up gives no
    // radio_change.
    size_t first = log.find("property_change action export\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("property_change action export\n", first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("radio_change"), std::string::npos) << log;
}

TEST_F(CommitTest, ValuesSetDuringACommitStayOutOfTheBeforeConfiguration) {
    clear_plugin_log();
    // The probe action makes the test plug-in set the host id in the middle of the commit. The
    // after side then shows the new id while the before side still shows ap, so the late write
    // must reach only one of them.
    ASSERT_EQ(rc_of(q("<update><known-ap-list><action>probe</action></known-ap-list></update>")), 0);
    EXPECT_NE(plugin_log().find("property_change action probe\nprobe after=set-in-commit\nprobe before=ap\n"),
              std::string::npos) << plugin_log();
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id>set-in-commit</id></host>", 1));
}

TEST_F(CommitTest, CreatedDeletedAndGroupChanges) {
    clear_plugin_log();
    // Basic rates start as 1 2 for wlan0 and 6 for wlan1. Deleting where the rate is 2 leaves 1,
    // and inserting 12 and 24 gives 6 12 24, reported in one call for the two new members.
    ASSERT_EQ(rc_of(q("<write-transaction>"
                      "<insert><bss name=\"wlan0bssvap1\"><radio>wlan0</radio><dtim-period>3</dtim-period></bss></insert>"
                      "<delete><bss name=\"wlan1bssvap0\"/></delete>"
                      "<insert><basic-rate name=\"wlan1\"><rate>12</rate><rate>24</rate></basic-rate></insert>"
                      "<delete><basic-rate name=\"wlan0\"/></delete><where><eq><property>rate</property>"
                      "<value>2</value></eq></where>"
                      "</write-transaction>")), 0);
    std::string log = plugin_log();
    EXPECT_NE(log.find("bss_change wlan0bssvap1 new\n"), std::string::npos) << log;
    // The deleted instance comes with its last values and status 0.
    EXPECT_NE(log.find("bss_delete wlan1bssvap0 status=0 dtim=2\n"), std::string::npos) << log;
    // Once per changed group, with the configuration after the commit.
    EXPECT_NE(log.find("rate_change basic-rate wlan0 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("rate_change basic-rate wlan1 6 12 24\n"), std::string::npos) << log;
    // The transaction touches basic-rate only, so a group of the other rate class must not be
    // reported.
    EXPECT_EQ(log.find("supported-rate"), std::string::npos) << log;
}

TEST_F(CommitTest, ValidatorsSeeTheRunningConfiguration) {
    // The test plug-in accepts a static channel only while system.country is "us".
    EXPECT_EQ(rc_of(q("<update><radio name=\"wlan0\"><static-channel>11</static-channel></radio></update>")), 0);
    // The country written in the same transaction is not yet running.
    EXPECT_EQ(rc_of(q("<write-transaction><update><system><country>de</country></system></update>"
                      "<update><radio name=\"wlan0\"><static-channel>12</static-channel></radio></update>"
                      "</write-transaction>")), 0);
    // The transaction above has made de the running country, so the kind of write that passed with
    // 11 and 12 is now refused with code 4.
    EXPECT_EQ(rc_of(q("<update><radio name=\"wlan0\"><static-channel>13</static-channel></radio></update>")), 4);
}

TEST_F(CommitTest, RefreshBeforeEveryRead) {
    testsupport::write_file(root() + "/proc/radio/wlan0/channel", "11\n");
    EXPECT_EQ(q("<select><radio name=\"wlan0\"><channel/></radio></select>"),
              ok("<radio name=\"wlan0\"><channel>11</channel></radio>", 1));
    testsupport::write_file(root() + "/proc/radio/wlan0/channel", "13\n");
    EXPECT_EQ(q("<select><radio name=\"wlan0\"><channel/></radio></select>"),
              ok("<radio name=\"wlan0\"><channel>13</channel></radio>", 1));
    // One refresh per read, whatever the number of properties read; only
    // the instance read is refreshed.
    auto refreshes = [this](const std::string& radio) {
        // Each call is itself a read of the radio and so adds one refresh to the count. The 11
        // below skips the length of the opening tag, and -1 means that the property was missing
        // from the reply.
        std::string r = q("<select><radio name=\"" + radio + "\"><refreshes/></radio></select>");
        size_t at = r.find("<refreshes>");
        return at == std::string::npos ? -1 : std::atoi(r.c_str() + at + 11);
    };
    int wlan0 = refreshes("wlan0");
    int wlan1 = refreshes("wlan1");
    q("<select><radio name=\"wlan0\" properties=\"all\"/></select>");
    q("<select><radio name=\"wlan0\"><channel/><mode/><status/></radio></select>");
    // Two selects plus the helper's own read make three for wlan0, although the selects name
    // different numbers of properties. wlan1 sees only the helper's read and grows by one.
    EXPECT_EQ(refreshes("wlan0"), wlan0 + 3);
    EXPECT_EQ(refreshes("wlan1"), wlan1 + 1);
}

TEST_F(CommitTest, RefreshesAreReusedWithinTheirTimeToLive) {
    restart_with_refreshes_kept();
    // The driver file says 13 by now, so 11 shows that this read ran no new refresh.
    EXPECT_NE(q("<select><radio name=\"wlan0\"><channel/></radio></select>").find(">11<"), std::string::npos);
    // What the grid flag 0 asks for: a refresh now.
    EXPECT_NE(q("<select><radio name=\"wlan0\" refresh=\"now\"><channel/></radio></select>").find(">13<"),
              std::string::npos);
}

// A write of the values the model already holds runs no provider and keeps
// what the refreshes read; a real change does both.
TEST_F(CommitTest, ACommitThatChangesNothingRunsNoProviderAndKeepsTheRefreshes) {
    restart_with_refreshes_kept();
    clear_plugin_log();
    // wlan0 is up and the host id is ap already, so both updates write what is there.
    ASSERT_EQ(rc_of(q("<write-transaction><update><radio name=\"wlan0\"><status>up</status></radio></update>"
                      "<update><host><id>ap</id></host></update></write-transaction>")),
              0);
    // Changed and changed back within one transaction.
    ASSERT_EQ(rc_of(q("<write-transaction><update><radio name=\"wlan1\"><status>down</status></radio></update>"
                      "<update><radio name=\"wlan1\"><status>up</status></radio></update></write-transaction>")),
              0);
    // An empty log means that not even the provider called first was run, neither for the equal
    // values nor for the down and up that cancel out.
    EXPECT_EQ(plugin_log(), "");
    EXPECT_NE(q("<select><radio name=\"wlan0\"><channel/></radio></select>").find(">11<"), std::string::npos);

    ASSERT_EQ(rc_of(q("<update><radio name=\"wlan1\"><status>down</status></radio></update>")), 0);
    EXPECT_NE(plugin_log().find("commit first"), std::string::npos) << plugin_log();
    // The commit changed wlan1, yet the refresh kept for wlan0 is gone too: a real change drops
    // more than the readings of the instance written.
    EXPECT_NE(q("<select><radio name=\"wlan0\"><channel/></radio></select>").find(">13<"), std::string::npos);
}

TEST_F(CommitTest, ListsAreRebuiltAndTextTablesRead) {
    testsupport::write_file(root() + "/proc/aps", "00:11:22:33:44:55 alpha\n66:77:88:99:aa:bb beta\n");
    // Each line of the table makes one instance. The emptied file further down must give none, so
    // instances of an earlier refresh may not linger.
    EXPECT_EQ(q("<select><detected-ap properties=\"all\" refresh=\"now\"/></select>"),
              ok("<detected-ap><mac>00:11:22:33:44:55</mac><ssid>alpha</ssid></detected-ap>"
                 "<detected-ap><mac>66:77:88:99:aa:bb</mac><ssid>beta</ssid></detected-ap>", 2));
    testsupport::write_file(root() + "/proc/aps", "");
    EXPECT_EQ(q("<select><detected-ap properties=\"all\"/></select>"), ok("", 0));
    // A tab-separated table whose "*name" column names the interface.
    testsupport::write_file(root() + "/proc/counters", "wlan0\t10\tdropped\t20\nwlan1\t30\t\t\n");
    // The column marked dropped is skipped, so wlan0 reads 10 and 20. The empty last field of
    // wlan1 gives no tx-frames element at all, not an empty one.
    EXPECT_EQ(q("<select><interface><rx-frames/><tx-frames/></interface></select><where><eq><property>type</property>"
                "<value>service-set</value></eq></where>"),
              ok("<interface name=\"wlan0\"><rx-frames>10</rx-frames><tx-frames>20</tx-frames></interface>"
                 "<interface name=\"wlan1\"><rx-frames>30</rx-frames></interface>", 2));
}

TEST_F(CommitTest, DirectoryWalksGatherDriverFiles) {
    testsupport::write_file(root() + "/proc/ieee/wlan0/counters", "TxCount=5\nRxCount: 7\nOther=1\n");
    testsupport::write_file(root() + "/proc/ieee/wlan1/counters", "RxCount 9\n");
    testsupport::write_file(root() + "/proc/ieee/radio0/iface/wlan1", "drop_unencrypted=1\n");
    // The number may follow an equals sign, a colon or a blank, and all three forms are read; the
    // line Other shows up nowhere. wlan1 has no TxCount line and so no tx-count. Its
    // exclude-unencrypted comes from a file in another directory that bears the interface's name.
    EXPECT_EQ(q("<select><interface><tx-count/><rx-count/><exclude-unencrypted/></interface></select><where><eq>"
                "<property>type</property><value>service-set</value></eq></where>"),
              ok("<interface name=\"wlan0\"><tx-count>5</tx-count><rx-count>7</rx-count></interface>"
                 "<interface name=\"wlan1\"><rx-count>9</rx-count><exclude-unencrypted>1</exclude-unencrypted>"
                 "</interface>", 2));
}

TEST_F(CommitTest, InterfaceStatusComesFromTheDevice) {
    testsupport::write_file(root() + "/sys/class/net/brvlan1/address", "00:AA:bb:cc:dd:01\n");
    testsupport::write_file(root() + "/sys/class/net/brvlan1/statistics/rx_bytes", "12345\n");
    // The address was written partly in upper case and comes back in lower case. tx-bytes is left
    // out because no file was written for it.
    EXPECT_EQ(q("<select><interface name=\"brvlan1\"><mac/><rx-bytes/><tx-bytes/></interface></select>"),
              ok("<interface name=\"brvlan1\"><mac>00:aa:bb:cc:dd:01</mac><rx-bytes>12345</rx-bytes></interface>", 1));
}

void install_service(const std::string& root, const std::string& script) {
    // Mode 0755 makes the script executable, and $1 in a script is the first argument it is
    // started with.
    testsupport::write_file(root + "/bin/svc", "#!/bin/sh\n" + script + "\n", 0755);
    testsupport::make_dirs(root + "/tmp");
}

TEST_F(CommitTest, ServicesStartStopAndReportTheirExit) {
    // exec replaces the shell, so the sleep keeps the pid that was started and receives the stop
    // signal itself.
    install_service(root(), "exec sleep \"$1\"");
    testsupport::write_file(root() + "/bin/true-command", "#!/bin/sh\nexit 7\n", 0755);
    clear_plugin_log();
    ASSERT_EQ(rc_of(q("<update><dot11><status>up</status></dot11></update>")), 0);
    // The 7 is the exit code of true-command, handed through to the plug-in.
    EXPECT_NE(plugin_log().find("service_started\ncommand 7\n"), std::string::npos) << plugin_log();
    ASSERT_EQ(rc_of(q("<update><dot11><status>down</status></dot11></update>")), 0);
    EXPECT_NE(plugin_log().find("service_stopped"), std::string::npos);
    // A stop by the plug-in is no exit of the service.
    EXPECT_EQ(plugin_log().find("service_exited"), std::string::npos);
}

TEST_F(CommitTest, ExitedServiceIsRestartedByAnActionCommitWithinLimits) {
    install_service(root(), "exit 3");
    clear_plugin_log();
    ASSERT_EQ(rc_of(q("<update><dot11><status>up</status></dot11></update>")), 0);
    // The service exits at once, every time: the restart loop is cut off.
    ASSERT_TRUE(testsupport::wait_until([&] { return daemon_->log().find("asked for too often") != std::string::npos; }))
        << daemon_->log();
    // Taken only after the limit was logged: exits and restarts go on after the update was
    // answered, and an earlier copy could hold fewer starts.
    std::string log = plugin_log();
    size_t starts = 0;
    for (size_t at = log.find("service_started"); at != std::string::npos; at = log.find("service_started", at + 1)) ++starts;
    EXPECT_EQ(starts, 6u) << log;  // the first start and five restarts
    EXPECT_NE(log.find("service_exited svc 3\n"), std::string::npos);
    EXPECT_NE(log.find("exited=1"), std::string::npos);
    // The daemon must still answer after the loop was cut off, with the host id as it was.
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id>ap</id></host>", 1));
}

TEST_F(CommitTest, CommandsThatCannotRunGiveMinusOne) {
    install_service(root(), "exec sleep \"$1\"");
    clear_plugin_log();
    ASSERT_EQ(rc_of(q("<update><dot11><status>up</status></dot11></update>")), 0);
    // Unlike the test that starts and stops the service, this one installs no true-command, so the
    // plug-in gets -1 in place of an exit code.
    EXPECT_NE(plugin_log().find("command -1\n"), std::string::npos) << plugin_log();
}

}  // namespace
}  // namespace pavotest
