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
    // The first page, logged in as the administrator; the browser keeps the
    // credentials for the pages that follow.
    std::string login_url(const std::string& password = "velkiton") const {
        return "http://admin:" + password + "@127.0.0.1:" + std::to_string(system_.http_port()) + "/";
    }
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
        browser.open(login_url());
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

// The web server asks for the administrator password: none or a wrong one
// is answered 401 and runs nothing; the password page changes it, and from
// then on only the new one opens the pages.
TEST_F(SystemInBrowser, PasswordPageChangesThePasswordTheWebServerAsks) {
    const std::string password_file = system_.root() + "/etc/webadmin/htpasswd";
    const std::string before = testsupport::read_file(password_file);
    const std::string change = "action=changepassword&currentpassword=velkiton&adminpassword=n3wpass&adminpasswordconfirm=n3wpass";
    EXPECT_EQ(testsupport::http_request(system_.http_port(), "GET", "/").status, 401);
    EXPECT_EQ(testsupport::http_request(system_.http_port(), "GET", "/webadmin?action=radio").status, 401);
    for (const char* wrong : {"wrong", "velkiton ", ""}) {
        testsupport::HttpResponse r = testsupport::http_request(
            system_.http_port(), "POST", "/webadmin",
            {{"Authorization", "Basic " + testsupport::base64(std::string("admin:") + wrong)},
             {"Content-Type", "application/x-www-form-urlencoded"}},
            change);
        EXPECT_EQ(r.status, 401) << wrong;
        EXPECT_EQ(r.body.find("changes have been updated"), std::string::npos);
    }
    EXPECT_EQ(testsupport::read_file(password_file), before);
    EXPECT_EQ(system_.get("/webadmin?action=changepassword").status, 200);
    {
        testsupport::WebDriver browser;
        browser.open(login_url());
        browser.click(browser.find("nav a[href='webadmin?action=changepassword']"));
        EXPECT_TRUE(browser.exists("p.warning")) << browser.source();   // still the factory password
        browser.type(browser.find("#currentpassword"), "velkiton");
        browser.type(browser.find("#adminpassword"), "n3wpass");
        browser.type(browser.find("#adminpasswordconfirm"), "n3wpass");
        browser.click(browser.find("form.password button[type='submit']"));
        ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("p.message"); })) << browser.source();
        EXPECT_EQ(browser.text(browser.find("p.message")), "The changes have been updated.");
        EXPECT_FALSE(browser.exists(".errors")) << browser.source();
        EXPECT_FALSE(browser.exists("p.warning"));
        browser.screenshot(testsupport::artifacts_dir() + "/password_page.png");
    }
    EXPECT_NE(testsupport::read_file(password_file), before);
    EXPECT_EQ(system_.get("/webadmin?action=changepassword").status, 401);
    system_.set_password("n3wpass");
    EXPECT_EQ(system_.get("/webadmin?action=changepassword").status, 200);
}

// The security page: WPA personal chosen, its settings shown, a key typed
// and applied; hostapd's files carry it after a RELOAD, and the page shows
// the mode without the key.
TEST_F(SystemInBrowser, SecurityPageSetsWpaPersonal) {
    size_t reloads_before = 0;
    for (const std::string& c : testsupport::hostapd_commands(system_.root(), "wlan0")) reloads_before += c == "RELOAD";
    {
        testsupport::WebDriver browser;
        browser.open(login_url());
        browser.click(browser.find("nav a[href='webadmin?action=security_settings']"));
        EXPECT_EQ(browser.text(browser.find("#current-mode")), "plain-text");
        browser.click(browser.find("#security_mode option[value='wpa-personal']"));
        browser.click(browser.find("#change_mode_view"));
        browser.type(browser.find("#wpa-personal-key"), "browser-key-77");
        std::string tkip = browser.find("#wpa-cipher-tkip");
        if (browser.property(tkip, "checked") == "true") browser.click(tkip);
        browser.click(browser.find("#update_settings"));
        ASSERT_TRUE(testsupport::wait_until([&] {
            return browser.exists("#current-mode") && browser.text(browser.find("#current-mode")) == "wpa-personal";
        })) << browser.source();
        EXPECT_FALSE(browser.exists(".errors")) << browser.source();
        EXPECT_EQ(browser.property(browser.find("#wpa-personal-key"), "value"), "@unchanged@");
        EXPECT_EQ(browser.property(browser.find("#wpa-cipher-tkip"), "checked"), "false");
        EXPECT_EQ(browser.source().find("browser-key-77"), std::string::npos);
        browser.screenshot(testsupport::artifacts_dir() + "/security_page.png");
    }
    for (const char* radio : {"wlan0", "wlan1"}) {
        std::string file = testsupport::read_file(system_.root() + "/tmp/hostapd.conf." + radio);
        EXPECT_NE(file.find("\nwpa_psk_ascii=browser-key-77\n"), std::string::npos) << file;
    }
    size_t reloads = 0;
    for (const std::string& c : testsupport::hostapd_commands(system_.root(), "wlan0")) reloads += c == "RELOAD";
    EXPECT_GT(reloads, reloads_before);
}

// The access-list page: a MAC added to wlan0's accept list and the list
// put to use; hostapd's file names the list's file, which holds the MAC.
TEST_F(SystemInBrowser, AccessListPageAddsAStation) {
    {
        testsupport::WebDriver browser;
        browser.open(login_url());
        browser.click(browser.find("nav a[href='webadmin?action=acl_status']"));
        browser.type(browser.find("#wlan0-new-mac"), "00:11:22:aa:bb:cc");
        browser.click(browser.find("#acl-wlan0 form.list button[type='submit']"));
        ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("#acl-wlan0 input.mac[value='00:11:22:aa:bb:cc']"); }))
            << browser.source();
        browser.click(browser.find("#wlan0-acl-status option[value='accept-list']"));
        browser.click(browser.find("#wlan0-acl-auth option[value='local']"));
        browser.click(browser.find("#acl-wlan0 form.control button[type='submit']"));
        ASSERT_TRUE(testsupport::wait_until([&] {
            return browser.exists("p.message") && browser.property(browser.find("#wlan0-acl-status"), "value") == "accept-list";
        })) << browser.source();
        EXPECT_FALSE(browser.exists(".errors")) << browser.source();
        EXPECT_EQ(browser.property(browser.find("#wlan1-acl-status"), "value"), "deny-list");
        browser.screenshot(testsupport::artifacts_dir() + "/access_page.png");
    }
    std::string file = testsupport::read_file(system_.root() + "/tmp/hostapd.conf.wlan0");
    EXPECT_NE(file.find("\nmacaddr_acl=1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\naccept_mac_file="), std::string::npos) << file;
    std::string list = testsupport::read_file(system_.root() + "/tmp/mac_acl.acceptList0");
    EXPECT_NE(list.find("00:11:22:aa:bb:cc"), std::string::npos) << list;
}

// The management page: the switch addresses and the supplicant's user.
TEST_F(SystemInBrowser, ManagementPageSetsTheSwitchAddresses) {
    testsupport::WebDriver browser;
    browser.open(login_url());
    browser.click(browser.find("nav a[href='webadmin?action=managed_ap']"));
    browser.type(browser.find("#switch-address-2"), "10.20.30.40");
    browser.click(browser.find("form.managed-ap button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#switch-address-2") && browser.property(browser.find("#switch-address-2"), "value") == "10.20.30.40";
    })) << browser.source();
    browser.type(browser.find("#supplicant-user"), "<b>ap</b>");
    browser.click(browser.find("form.supplicant button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#supplicant-user") && browser.property(browser.find("#supplicant-user"), "value") == "<b>ap</b>";
    })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    std::string saved = testsupport::read_file(system_.root() + "/etc/pavo/startup-config.xml");
    EXPECT_NE(saved.find("<switch-address-2>10.20.30.40</switch-address-2>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<user>&lt;b&gt;ap&lt;/b&gt;</user>"), std::string::npos);
}

// The virtual network page: the third network of wlan1 gets a VLAN and a
// name; the page, the saved configuration and hostapd's file show them.
TEST_F(SystemInBrowser, VirtualNetworkPageSetsAVap) {
    testsupport::WebDriver browser;
    browser.open(login_url());
    browser.click(browser.find("nav a[href='webadmin?action=vwn']"));
    browser.click(browser.find("#hstatus-wlan1-3 option[value='up']"));
    browser.type(browser.find("#vlan-wlan1-3"), "30");
    browser.type(browser.find("#ssid-wlan1-3"), "Lab <3>");
    browser.click(browser.find("#vaps-wlan1 button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#ssid-wlan1-3") && browser.property(browser.find("#ssid-wlan1-3"), "value") == "Lab <3>";
    })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    EXPECT_EQ(browser.property(browser.find("#vlan-wlan1-3"), "value"), "30");
    EXPECT_EQ(browser.property(browser.find("#hstatus-wlan1-3"), "value"), "up");
    EXPECT_EQ(browser.property(browser.find("#vlan-wlan0-3"), "value"), "1");
    browser.screenshot(testsupport::artifacts_dir() + "/vwn_page.png");
    std::string saved = testsupport::read_file(system_.root() + "/etc/pavo/startup-config.xml");
    EXPECT_NE(saved.find("<ssid>Lab &lt;3&gt;</ssid>"), std::string::npos) << saved;
    EXPECT_TRUE(std::regex_search(saved, std::regex("<vap name=\"vap3\"><radio>wlan1</radio><status>up</status><vlan-id>30</vlan-id>")))
        << saved;
    // The VAP's BSS is up with it, so wlan1's hostapd file carries its section.
    const std::string conf = testsupport::read_file(system_.root() + "/tmp/hostapd.conf.wlan1");
    const size_t at = conf.find("\nbss=wlan1vap3\n");
    ASSERT_NE(at, std::string::npos) << conf;
    EXPECT_NE(conf.find("\nssid=Lab <3>\n", at), std::string::npos) << conf;
}

// The WDS page: a link of wlan0 brought up with a remote address and a
// pre-shared key; hostapd's file carries it after a RELOAD, the page shows
// the key masked.
TEST_F(SystemInBrowser, WdsPageSetsALink) {
    size_t reloads_before = 0;
    for (const std::string& c : testsupport::hostapd_commands(system_.root(), "wlan0")) reloads_before += c == "RELOAD";
    testsupport::WebDriver browser;
    browser.open(login_url());
    browser.click(browser.find("nav a[href='webadmin?action=wds']"));
    browser.click(browser.find("#status-wlan0wds0 option[value='up']"));
    browser.type(browser.find("#remote-wlan0wds0"), "00:11:22:33:44:55");
    browser.click(browser.find("#policy-wlan0wds0 option[value='wpa-personal']"));
    browser.type(browser.find("#key-wlan0wds0"), "wds-link-key");
    browser.click(browser.find("form.wds button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#remote-wlan0wds0") &&
               browser.property(browser.find("#remote-wlan0wds0"), "value") == "00:11:22:33:44:55";
    })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    EXPECT_EQ(browser.property(browser.find("#key-wlan0wds0"), "value"), "@unchanged@");
    EXPECT_EQ(browser.source().find("wds-link-key"), std::string::npos);
    browser.screenshot(testsupport::artifacts_dir() + "/wds_page.png");
    std::string file = testsupport::read_file(system_.root() + "/tmp/hostapd.conf.wlan0");
    EXPECT_NE(file.find("\nwds_wpa_psk_ascii=wds-link-key\n"), std::string::npos) << file;
    size_t reloads = 0;
    for (const std::string& c : testsupport::hostapd_commands(system_.root(), "wlan0")) reloads += c == "RELOAD";
    EXPECT_GT(reloads, reloads_before);
}

// The SNMP page: the trap receiver replaced by the one entered.
TEST_F(SystemInBrowser, SnmpPageSetsTheTrapReceiver) {
    testsupport::WebDriver browser;
    browser.open(login_url());
    browser.click(browser.find("nav a[href='webadmin?action=snmp']"));
    browser.type(browser.find("#traphost-host"), "10.1.2.3");
    browser.type(browser.find("#traphost-community"), "traps");
    browser.click(browser.find("form.traphost button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("td.trap-host"); })) << browser.source();
    EXPECT_EQ(browser.text(browser.find("td.trap-host")), "10.1.2.3");
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    EXPECT_EQ(browser.source().find("traps<"), std::string::npos);
    std::string saved = testsupport::read_file(system_.root() + "/etc/pavo/startup-config.xml");
    EXPECT_NE(saved.find("<traphost><host>10.1.2.3</host><community>traps</community></traphost>"), std::string::npos) << saved;
}

// The SNMPv3 page: a group added through the form (its fields joined into
// one row); a user with a short password is refused and not added.
TEST_F(SystemInBrowser, Snmpv3PageAddsAGroup) {
    testsupport::WebDriver browser;
    browser.open(login_url());
    browser.click(browser.find("nav a[href='webadmin?action=snmpv3']"));
    browser.type(browser.find("#group-name"), "operators");
    browser.click(browser.find("#group-level option[value='authNoPriv']"));
    browser.click(browser.find("#groups form.v3 button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.source().find("<td>operators</td><td>authNoPriv</td>") != std::string::npos; }))
        << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();

    browser.type(browser.find("#user-name"), "eve");
    browser.type(browser.find("#user-group"), "operators");
    browser.type(browser.find("#user-auth-pass"), "short");
    browser.type(browser.find("#user-priv-pass"), "longenough");
    browser.click(browser.find("#users form.v3 button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists(".errors"); })) << browser.source();
    EXPECT_NE(browser.text(browser.find(".errors")).find("password shorter than 8 characters"), std::string::npos);
    EXPECT_FALSE(browser.exists("tr.user"));
    EXPECT_EQ(browser.source().find("longenough"), std::string::npos);
    browser.screenshot(testsupport::artifacts_dir() + "/snmpv3_page.png");
}

// The basic settings page: one SSID for every radio, and a password change
// refused while its repetition differs; the factory password warning stays.
// The navigation has its configured order on every install, and at
// 1280 pixels every entry stands inside the window, in English and German.
TEST_F(SystemInBrowser, NavigationKeepsItsOrderAndFitsAt1280Pixels) {
    testsupport::WebDriver browser;
    browser.command("POST", "/window/rect", R"({"width":1280,"height":800})");
    browser.open(login_url());
    auto script = [&](const std::string& code) {
        return browser.command("POST", "/execute/sync", "{\"script\":" + testsupport::json_string(code) + ",\"args\":[]}");
    };
    testsupport::Json hrefs = script("return Array.from(document.querySelectorAll('nav.nav > ul > li > a'), a => a.getAttribute('href'));");
    std::vector<std::string> actions;
    for (const testsupport::Json& h : hrefs.array) actions.push_back(h.string.substr(h.string.find('=') + 1));
    EXPECT_EQ(actions, (std::vector<std::string>{"home", "basic_settings", "radio", "security_settings", "vwn", "wds",
                                                 "acl_status", "managed_ap", "snmp", "snmpv3", "changepassword",
                                                 "ntp_handler", "basic_settings_handler", "activity_log", "rogue_ap",
                                                 "config_restore", "apc_compat"}));
    for (const char* locale : {"en", "de"}) {
        browser.open(base() + "/webadmin?action=home&locale=" + locale);
        EXPECT_LE(script("return window.innerWidth;").number, 1280);
        testsupport::Json outside = script(
            "const w = document.documentElement.clientWidth;"
            "return Array.from(document.querySelectorAll('nav.nav a'))"
            ".filter(a => a.getBoundingClientRect().right > w || a.getBoundingClientRect().left < 0)"
            ".map(a => a.textContent);");
        EXPECT_TRUE(outside.array.empty()) << locale << ": " << outside.array.size() << " entries outside, the first "
                                           << (outside.array.empty() ? "" : outside.array[0].string);
        EXPECT_LE(script("return document.documentElement.scrollWidth;").number,
                  script("return document.documentElement.clientWidth;").number);
        browser.screenshot(testsupport::artifacts_dir() + "/navigation_1280_" + locale + ".png");
    }
}

TEST_F(SystemInBrowser, BasicSettingsPageSetsTheSsidOfEveryRadio) {
    testsupport::WebDriver browser;
    browser.open(login_url());
    browser.click(browser.find("nav a[href='webadmin?action=basic_settings']"));
    EXPECT_TRUE(browser.exists("#warning-factory"));
    browser.type(browser.find("#ssid"), "Office <net>");
    browser.type(browser.find("#currentpassword"), "velkiton");
    browser.type(browser.find("#adminpassword"), "one-pass");
    browser.type(browser.find("#adminpasswordconfirm"), "other-pass");
    browser.click(browser.find("form.basic button[type='submit']"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("#error-notconfirmed"); })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    // The refused password refuses the form: the SSID stays.
    EXPECT_EQ(browser.property(browser.find("#ssid"), "value"), "accesspoint");
    browser.type(browser.find("#ssid"), "Office <net>");
    browser.click(browser.find("form.basic button[type='submit']"));
    // Markup is taken out of the SSID.
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.property(browser.find("#ssid"), "value") == "Office"; }))
        << browser.source();
    EXPECT_TRUE(browser.exists("#warning-factory"));
    browser.screenshot(testsupport::artifacts_dir() + "/basic_settings_page.png");
    for (const char* radio : {"wlan0", "wlan1"}) {
        std::string file = testsupport::read_file(system_.root() + "/tmp/hostapd.conf." + radio);
        EXPECT_NE(file.find("\nssid=Office \n"), std::string::npos) << file;
    }
    EXPECT_EQ(system_.get("/webadmin?action=basic_settings").status, 200);   // the password stayed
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

// The web server keeps a password it has checked, so a click costs no
// hashing; a new password must still shut the old one out from the next
// request on, also after the old one was kept.
TEST(RunScript, ANewPasswordShutsTheOldOneOutAtOnce) {
    testsupport::RunSystem system;
    system.start();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(system.get("/webadmin?action=home").status, 200) << system.output();
    const std::string pid_file = system.root() + "/var/run/lighttpd.pid";
    const std::string pid_before = testsupport::read_file(pid_file);
    testsupport::HttpResponse changed = system.post(
        "/webadmin", "action=changepassword&currentpassword=velkiton&adminpassword=n3wpass&adminpasswordconfirm=n3wpass");
    ASSERT_NE(changed.body.find("The changes have been updated."), std::string::npos) << changed.body;
    EXPECT_EQ(system.get("/webadmin?action=home").status, 401);
    EXPECT_EQ(system.get("/style.css").status, 200);
    system.set_password("n3wpass");
    EXPECT_EQ(system.get("/webadmin?action=home").status, 200);
    // The server restarted in place: the script still watches the same process.
    EXPECT_EQ(testsupport::read_file(pid_file), pid_before);
    EXPECT_EQ(recorded_pid(system, "lighttpd"), std::stoi(pid_before));
    system.stop();
}

TEST(RunScript, CleanupStopsTheHostapdStandInWhenTheDaemonDiedFirst) {
    testsupport::RunSystem system;
    system.start();
    const pid_t pavo = recorded_pid(system, "pavo");
    ASSERT_GT(pavo, 0) << system.output();
    const pid_t hostapd = testsupport::hostapd_pid(system.root());
    ASSERT_GT(hostapd, 0) << system.output();

    ::kill(pavo, SIGKILL);
    // The script sees the daemon end and cleans up after it.
    EXPECT_TRUE(testsupport::wait_until([&] { return !alive(hostapd); }, std::chrono::seconds(15))) << system.output();
    EXPECT_NE(system.output().find("stopping the hostapd stand-in left behind"), std::string::npos) << system.output();
    system.stop();
}

// A SET the agent answered is saved before the answer: stopped at once,
// as Ctrl-C does, the system starts again with it. snmpd's log keeps
// warnings, not a line per request.
TEST(RunScript, AnAnsweredSnmpSetSurvivesAnImmediateStop) {
    const std::string ap_name = ".1.3.6.1.4.1.7391.4.7.1.1.0";
    testsupport::RunSystem system;
    system.start();
    std::string out;
    ASSERT_EQ(system.snmp("snmpset", {ap_name, "s", "kept-after-a-stop"}, &out, "private"), 0) << out;
    system.stop();
    system.start();
    ASSERT_EQ(system.snmp("snmpget", {ap_name}, &out), 0) << out;
    EXPECT_NE(out.find("\"kept-after-a-stop\""), std::string::npos) << out;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(system.snmp("snmpget", {ap_name}, &out), 0) << out;
    const std::string log = testsupport::read_file(system.state() + "/snmp/snmpd.log");
    EXPECT_EQ(log.find("Connection from"), std::string::npos) << log;
    system.stop();
}

}  // namespace
