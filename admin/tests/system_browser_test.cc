// The whole system as `make run` starts it, driven by headless Chromium:
// from the first page to the radio page, wlan0's channel changed and
// submitted; then the page, hostapd's file, the hostapd stand-in's log and
// the IEEE 802.11 MIB all show the new channel, and a second start of the
// system keeps it. And run.sh's cleanup when the daemon dies first.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "testsupport/run_system.h"
#include "testsupport/testsupport.h"
#include "testsupport/webdriver.h"
#include "testsupport/wireless.h"

namespace {

// dot11CurrentChannel of dot11PhyDSSSTable, indexed by ifIndex.
constexpr const char* kCurrentChannel = ".1.2.840.10036.4.5.1.1";

class SystemInBrowser : public ::testing::Test {
protected:
    void SetUp() override { system_.start(); }
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << system_.output();
            const std::string pavo_log = system_.state() + "/pavo.log";
            if (testsupport::file_exists(pavo_log)) std::cerr << testsupport::read_file(pavo_log);
        }
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(system_.http_port()); }
    std::string hostapd_file() const { return testsupport::read_file(system_.root() + "/tmp/hostapd.conf.wlan0"); }

    testsupport::RunSystem system_;
};

TEST_F(SystemInBrowser, ChannelChangedOnTheRadioPageReachesHostapdAndTheMib) {
    const std::string channel = "3";
    ASSERT_EQ(hostapd_file().find("\nchannel=" + channel + "\n"), std::string::npos);
    size_t reloads_before = 0;
    for (const std::string& c : testsupport::hostapd_commands(system_.root(), "wlan0")) reloads_before += c == "RELOAD";
    {
        testsupport::WebDriver browser;
        browser.open(base() + "/");
        browser.click(browser.find("nav a[href='webadmin?action=radio']"));
        std::string select = browser.find("#wlan0-channel");
        EXPECT_EQ(browser.property(select, "value"), "Auto");   // the factory default lets the radio choose
        browser.click(browser.find("#wlan0-channel option[value='" + channel + "']"));
        browser.click(browser.find("#radio-wlan0 form.settings button[type='submit']"));

        // The answer is the radio page again, showing the model after the commit.
        ASSERT_TRUE(testsupport::wait_until([&] {
            return browser.url().find("action=radio") == std::string::npos && browser.exists("#radio-wlan0 td.actual-channel");
        }));
        EXPECT_EQ(browser.property(browser.find("#wlan0-channel"), "value"), channel);
        EXPECT_EQ(browser.text(browser.find("#radio-wlan0 td.actual-channel")), channel);
        EXPECT_FALSE(browser.exists(".errors")) << browser.source();
        browser.screenshot(testsupport::artifacts_dir() + "/radio_page.png");
    }

    EXPECT_NE(hostapd_file().find("\nchannel=" + channel + "\n"), std::string::npos) << hostapd_file();
    EXPECT_NE(hostapd_file().find("\nchannel_policy=0\n"), std::string::npos);
    size_t reloads = 0;
    for (const std::string& c : testsupport::hostapd_commands(system_.root(), "wlan0")) reloads += c == "RELOAD";
    EXPECT_GT(reloads, reloads_before);

    std::string ifindex = testsupport::read_file(system_.root() + "/sys/class/net/wlan0/ifindex");
    ifindex.erase(ifindex.find_last_not_of("\n ") + 1);
    std::string out;
    ASSERT_EQ(system_.snmp("snmpget", {std::string(kCurrentChannel) + "." + ifindex}, &out), 0) << out;
    EXPECT_NE(out.find("= INTEGER: " + channel), std::string::npos) << out;

    // A second start keeps the saved configuration.
    system_.stop();
    std::string saved = testsupport::read_file(system_.root() + "/etc/pavo/startup-config.xml");
    EXPECT_TRUE(std::regex_search(saved, std::regex("<radio name=\"wlan0\">.*<static-channel>" + channel + "</static-channel>")))
        << saved;
    system_.start();
    testsupport::HttpResponse page = system_.get("/webadmin?action=radio");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<option value=\"" + channel + "\" selected>"), std::string::npos) << page.body;
    EXPECT_NE(hostapd_file().find("\nchannel=" + channel + "\n"), std::string::npos);
}

}  // namespace

namespace {

// A process that still runs (a zombie has ended).
bool alive(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    if (!testsupport::file_exists(stat)) return false;
    std::string text = testsupport::read_file(stat);
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The hostapd stand-in serving this device root, or -1.
pid_t hostapd_of(const std::string& root) {
    const std::string program = std::filesystem::canonical(testsupport::binary_dir() + "/platform/hostapd/hostapd");
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) != program || ec) continue;
        std::string environ = testsupport::read_file(entry.path() / "environ");
        if (("\0" + environ + '\0').find(std::string("\0DEVICE_ROOT=", 13) + root + '\0') == std::string::npos) continue;
        return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// The socket inodes of a process's open files.
std::set<std::string> socket_inodes(pid_t pid) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && target.rfind("socket:[", 0) == 0) out.insert(target.substr(8, target.size() - 9));
    }
    return out;
}

pid_t recorded_pid(const testsupport::RunSystem& system, const std::string& service) {
    std::ifstream pids(system.state() + "/pids");
    std::string name;
    pid_t pid = 0;
    while (pids >> name >> pid)
        if (name == service) return pid;
    return -1;
}

TEST(RunScript, SnmpdRunsWithoutSmux) {
    testsupport::RunSystem system;
    system.start();
    const pid_t snmpd = recorded_pid(system, "snmpd");
    ASSERT_GT(snmpd, 0) << system.output();
    const std::set<std::string> sockets = socket_inodes(snmpd);
    ASSERT_FALSE(sockets.empty());
    // No TCP socket of snmpd's, listening or not.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(testsupport::read_file(table));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string field;
            for (int i = 0; i < 10 && fields >> field; ++i) {}
            EXPECT_EQ(sockets.count(field), 0u) << table << ": " << line;
        }
    }
    std::string log = testsupport::read_file(system.state() + "/snmp/snmpd.log");
    std::transform(log.begin(), log.end(), log.begin(), ::tolower);
    EXPECT_EQ(log.find("smux"), std::string::npos) << log;
    system.stop();
}

TEST(RunScript, CleanupStopsTheHostapdStandInWhenTheDaemonDiedFirst) {
    testsupport::RunSystem system;
    system.start();
    const pid_t pavo = recorded_pid(system, "pavo");
    ASSERT_GT(pavo, 0) << system.output();
    const pid_t hostapd = hostapd_of(system.root());
    ASSERT_GT(hostapd, 0) << system.output();

    ::kill(pavo, SIGKILL);
    // The script sees the daemon end and cleans up after it.
    EXPECT_TRUE(testsupport::wait_until([&] { return !alive(hostapd); }, std::chrono::seconds(15))) << system.output();
    EXPECT_NE(system.output().find("stopping the hostapd stand-in left behind"), std::string::npos) << system.output();
    system.stop();
}

}  // namespace
