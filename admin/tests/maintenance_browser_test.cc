// The maintenance and device tool pages of the whole system in headless
// Chromium, logged in as the administrator: a configuration restored and a
// bad one refused, firmware uploaded (good and tampered) and fetched by
// TFTP, reset and reboot; the country and management address, the activity
// log's download, the known access points and the time settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/devtools/firmware_image.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/run_system.h"
#include "testsupport/testsupport.h"
#include "testsupport/webdriver.h"

namespace {

class ToolsInBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        system_.start();
        testsupport::make_dirs(work_.path());
    }
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << system_.output();
            std::cerr << "console:\n" << read("/dev/console");
        }
    }
    std::string login_url() const { return "http://admin:velkiton@127.0.0.1:" + std::to_string(system_.http_port()) + "/"; }
    std::string read(const std::string& device_path) const {
        const std::string file = system_.root() + device_path;
        return testsupport::file_exists(file) ? testsupport::read_file(file) : "";
    }
    bool exists(const std::string& device_path) const { return testsupport::file_exists(system_.root() + device_path); }
    std::string put(const std::string& name, const std::string& bytes) const {
        testsupport::write_file(work_.path() + "/" + name, bytes);
        return work_.path() + "/" + name;
    }
    void open_page(testsupport::WebDriver& browser, const std::string& action) {
        browser.open(login_url());
        browser.click(browser.find("nav a[href='webadmin?action=" + action + "']"));
    }
    // A file input takes the path as typed text; it cannot be cleared first.
    static void choose_file(testsupport::WebDriver& browser, const std::string& css, const std::string& path) {
        std::string quoted;
        for (char c : path) quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        browser.command("POST", "/element/" + browser.find(css) + "/value", "{\"text\": \"" + quoted + "\"}");
    }
    // Submits a file on the maintenance page and waits for the answer page.
    void submit_file(testsupport::WebDriver& browser, const std::string& input, const std::string& button,
                     const std::string& file) {
        open_page(browser, "config_restore");
        choose_file(browser, "#" + input, file);
        browser.click(browser.find("#" + button));
        ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("p.countdown") || browser.exists("p.failure"); }))
            << browser.source();
    }
    std::string query(const std::string& select) const {
        testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
        return testsupport::qerl(select);
    }
    std::string query_document(const std::string& document) const {
        testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
        return testsupport::qerl_eval("<?xml version=\"1.0\"?>" + document);
    }
    // The restore form posted with the file, as a browser sends it.
    testsupport::HttpResponse restore(const std::string& text) const {
        const std::string boundary = "b0undary";
        const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nconfig_restore\r\n--" +
                                 boundary + "\r\nContent-Disposition: form-data; name=\"config-file\"; filename=\"saved.xml\"\r\n" +
                                 "Content-Type: text/xml\r\n\r\n" + text + "\r\n--" + boundary + "--\r\n";
        auto headers = system_.auth_headers();
        headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
        return testsupport::http_request(system_.http_port(), "POST", "/webadmin", headers, body);
    }
    // The delayed child lets the maintenance lock go only when it ends, a
    // moment after its last file is gone.
    bool lock_free() const { return testsupport::flock_free(system_.root() + "/var/run/webadmin-maintenance.lock"); }
    size_t reboots() const {
        std::string record = read("/var/run/reboot-requested");
        return static_cast<size_t>(std::count(record.begin(), record.end(), '\n'));
    }

    testsupport::RunSystem system_;
    testsupport::TempDir work_;
};

TEST_F(ToolsInBrowser, RestoreReplacesTheStartupFileAfterTheAnswer) {
    const std::string factory = read("/etc/pavo/factory-default.xml");
    const std::string saved = std::regex_replace(factory, std::regex("<country>us</country>"), "<country>de</country>");
    ASSERT_NE(saved, factory);
    const std::string before = read("/etc/pavo/startup-config.xml");
    testsupport::WebDriver browser;

    // Refused files: the failure page, and nothing changes.
    const std::pair<std::string, std::string> refused[] = {
        {"broken.xml", "<config><system>"}, {"other.xml", "<settings><system/></settings>"}, {"empty.xml", ""}};
    for (const auto& [name, text] : refused) {
        submit_file(browser, "config-file", "restore", put(name, text));
        EXPECT_TRUE(browser.exists("p.failure")) << name;
        EXPECT_FALSE(browser.exists("p.countdown")) << name;
    }
    EXPECT_TRUE(browser.exists(".errors")) << browser.source();   // the empty upload names its error
    EXPECT_NE(browser.source().find("File read error code: 0"), std::string::npos);

    submit_file(browser, "config-file", "restore", put("saved.xml", saved));
    ASSERT_TRUE(browser.exists("p.countdown")) << browser.source();
    EXPECT_NE(browser.text(browser.find("p.countdown")).find("configuration was accepted"), std::string::npos);
    // The page is there before the restore: the startup file is the old one.
    EXPECT_EQ(read("/etc/pavo/startup-config.xml"), before);
    EXPECT_EQ(reboots(), 0u);
    browser.screenshot(testsupport::artifacts_dir() + "/restore_countdown.png");
    ASSERT_TRUE(testsupport::wait_until([&] { return read("/etc/pavo/startup-config.xml") == saved; },
                                        std::chrono::seconds(15)));
    ASSERT_TRUE(testsupport::wait_until([&] { return reboots() == 1; }));
    // The private file was removed after use.
    EXPECT_TRUE(testsupport::wait_until([&] {
        for (const auto& e : std::filesystem::directory_iterator(system_.root() + "/tmp")) {
            if (e.path().filename().string().rfind("restore.", 0) == 0) return false;
        }
        return true;
    }));
}

// What this unit saved restores to the same model after the recorded
// reboot: the first saved configuration, and one saved after changes on
// every page.
TEST_F(ToolsInBrowser, SavedConfigurationsRestoreToTheSameModel) {
    auto conf = [&] { return query_document("<get_conf/>"); };
    auto save = [&] { ASSERT_NE(query("<update><config><startup>running</startup></config></update>").find("<rc>0</rc>"), std::string::npos); };
    save();
    const std::string saved_first = read("/etc/pavo/startup-config.xml");
    const std::string conf_first = conf();

    using Form = std::vector<std::pair<std::string, std::string>>;
    const Form pages[] = {
        {{"action", "radio"}, {"radio.wlan0.channel", "11"}},
        {{"action", "security_settings"}, {"update_settings", "1"}, {"security_mode", "wpa-personal"},
         {"wpa-personal-key", "correct horse 42"}, {"wpa-allowed", "on"}, {"wpa2-allowed", "on"}},
        {{"action", "basic_settings"}, {"updatesettings", "1"}, {"ssid", "Lab net"}, {"currentpassword", "velkiton"},
         {"adminpassword", "@unchanged@"}, {"adminpasswordconfirm", "@unchanged@"}},
        {{"action", "vwn"}, {"grs.global-settings", "on"}, {"grs.radius-ip", "10.0.0.9"}, {"grs.radius-key", "sharedkey"}},
        {{"action", "snmp"}, {"traphost.host", "10.0.0.9"}, {"traphost.community", "traps"}},
        {{"action", "acl_mac"}, {"acl-list-radio", "wlan1"}, {"mac-acl.mac", "00:11:22:33:44:99"}},
        {{"action", "managed_ap"}, {"mode", "up"}, {"switch-address-1", "10.1.1.1"}},
        {{"action", "rogue_ap"}, {"grantedMac", "00:1a:2b:3c:4d:5e"}},
        {{"action", "ntp_handler"}, {"time_zone", "Germany"}},
        {{"action", "basic_settings_handler"}, {"countrycode", "de"}},
        {{"action", "apc_compat"}, {"accessPointName", "lab-ap"}},
        {{"action", "changepassword"}, {"currentpassword", "velkiton"}, {"adminpassword", "s3cond-pass"},
         {"adminpasswordconfirm", "s3cond-pass"}},
    };
    for (const Form& form : pages) {
        testsupport::HttpResponse r = system_.post("/webadmin", testsupport::form_encode(form));
        EXPECT_EQ(r.status, 200) << form[0].second;
        EXPECT_EQ(r.body.find("<div class='errors'"), std::string::npos) << form[0].second << "\n" << r.body;
    }
    // The web server takes the new password once it has read its file anew.
    system_.set_password("s3cond-pass");
    ASSERT_TRUE(testsupport::wait_until([&] { return system_.get("/webadmin?action=radio").status == 200; }));
    save();
    const std::string saved_changed = read("/etc/pavo/startup-config.xml");
    const std::string conf_changed = conf();
    ASSERT_NE(conf_changed, conf_first);

    struct Restore {
        const std::string& saved;
        const std::string& model;
        const char* password;
    };
    const Restore restores[] = {{saved_first, conf_first, "velkiton"}, {saved_changed, conf_changed, "s3cond-pass"}};
    size_t reboots_before = reboots();
    for (const Restore& each : restores) {
        testsupport::HttpResponse r = restore(each.saved);
        ASSERT_NE(r.body.find("data-reason=\"config-upload\""), std::string::npos) << r.body;
        ASSERT_TRUE(testsupport::wait_until([&] { return reboots() == reboots_before + 1 && lock_free(); },
                                            std::chrono::seconds(20)));
        reboots_before = reboots();
        // The reboot: the system starts again from its startup file.
        system_.stop();
        system_.start();
        EXPECT_EQ(conf(), each.model);
        // Taken as it stands: nothing was mended.
        const std::string log = testsupport::read_file(system_.state() + "/pavo.log");
        EXPECT_NE(log.find("loaded the startup configuration"), std::string::npos);
        EXPECT_EQ(log.find("startup configuration /etc/pavo/startup-config.xml:"), std::string::npos) << log;
        system_.set_password(each.password);
    }
    // The restored file holds keys and the password hash: its owner's alone.
    struct stat st {};
    ASSERT_EQ(stat((system_.root() + "/etc/pavo/startup-config.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ToolsInBrowser, FirmwareUploadAndTftpFetch) {
    const std::string good = devtools::make_image({{"kernel.bin", "kernel 2.1.1"}, {"rootfs.img", "root file system"}});
    std::string tampered = good;
    tampered[tampered.find("root file system")] = 'R';
    testsupport::WebDriver browser;

    submit_file(browser, "firmware-upgrade-file", "upgrade", put("tampered.tar", tampered));
    EXPECT_TRUE(browser.exists("p.failure")) << browser.source();

    submit_file(browser, "firmware-upgrade-file", "upgrade", put("good.tar", good));
    ASSERT_TRUE(browser.exists("p.countdown")) << browser.source();
    EXPECT_FALSE(exists("/var/lib/firmware/flashed.tar"));
    ASSERT_TRUE(testsupport::wait_until([&] { return read("/var/lib/firmware/flashed.tar") == good; }, std::chrono::seconds(15)));
    ASSERT_TRUE(testsupport::wait_until([&] { return reboots() == 1 && lock_free(); }));

    // By TFTP: a missing file and a refused name fail; the server's image is flashed.
    const std::string other = devtools::make_image({{"kernel.bin", "kernel 2.1.2"}});
    testsupport::write_file(system_.root() + "/srv/tftp/192.0.2.5/fw-2.1.2.tar", other);
    auto fetch = [&](const std::string& file, const std::string& server) {
        open_page(browser, "config_restore");
        browser.click(browser.find("#optprotocol-tftp"));
        browser.type(browser.find("#firmwareRestore"), file);
        browser.type(browser.find("#firmwareServerip"), server);
        browser.click(browser.find("#upgrade"));
        EXPECT_TRUE(testsupport::wait_until([&] { return browser.exists("p.countdown") || browser.exists("p.failure"); }));
        return browser.exists("p.countdown");
    };
    EXPECT_FALSE(fetch("missing.tar", "192.0.2.5"));
    EXPECT_FALSE(fetch("../fw-2.1.2.tar", "192.0.2.5"));
    EXPECT_FALSE(fetch("fw-2.1.2.tar", "-x"));
    EXPECT_EQ(read("/var/lib/firmware/flashed.tar"), good);
    EXPECT_TRUE(fetch("fw-2.1.2.tar", "192.0.2.5")) << browser.source();
    ASSERT_TRUE(testsupport::wait_until([&] { return read("/var/lib/firmware/flashed.tar") == other; }, std::chrono::seconds(15)));
}

TEST_F(ToolsInBrowser, ResetAndRebootAreRecordedAfterThePage) {
    testsupport::WebDriver browser;
    open_page(browser, "config_restore");
    browser.click(browser.find("#reboot-system"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("p.countdown"); })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    ASSERT_TRUE(testsupport::wait_until([&] { return reboots() == 1; }));
    EXPECT_FALSE(exists("/etc/pavo/factory-reset"));

    open_page(browser, "config_restore");
    browser.click(browser.find("#reset-configuration"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("p.countdown"); })) << browser.source();
    EXPECT_NE(browser.text(browser.find("p.countdown")).find("factory configuration"), std::string::npos);
    ASSERT_TRUE(testsupport::wait_until([&] { return reboots() == 2; }));
    EXPECT_TRUE(exists("/etc/pavo/factory-reset"));

    // A link (a GET) neither resets nor reboots.
    testsupport::HttpResponse r = system_.get("/webadmin?action=reset_reboot&reboot-system=1&reset-configuration=1");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.find("class='countdown'"), std::string::npos);
    sleep(1);
    EXPECT_EQ(reboots(), 2u);
}

TEST_F(ToolsInBrowser, CountryAndManagementAddress) {
    testsupport::WebDriver browser;
    open_page(browser, "basic_settings_handler");
    EXPECT_EQ(browser.property(browser.find("#countrycode"), "value"), "us");
    browser.type(browser.find("#countrycode"), "ru");
    browser.click(browser.find("#apply-country"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.text(browser.find("#current-country")) == "ru"; }))
        << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    std::string radio = query("<select><radio name=\"wlan1\"><status/><channel-policy/></radio></select>");
    EXPECT_NE(radio.find("<status>down</status>"), std::string::npos) << radio;
    EXPECT_NE(radio.find("<channel-policy>best</channel-policy>"), std::string::npos) << radio;

    browser.type(browser.find("#static-ip-update"), "192.168.7.9");
    browser.click(browser.find("#apply-address"));
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.property(browser.find("#static-ip-update"), "value") == "192.168.7.9";
    })) << browser.source();
    EXPECT_NE(query("<select><management><static-ip/></management></select>").find("192.168.7.9"), std::string::npos);
    browser.screenshot(testsupport::artifacts_dir() + "/country_page.png");
}

TEST_F(ToolsInBrowser, ActivityLogKnownApsAndTime) {
    testsupport::WebDriver browser;
    open_page(browser, "activity_log");
    browser.click(browser.find("#activity_log_save"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("#download"); })) << browser.source();
    testsupport::HttpResponse log = system_.get("/webadmin?action=activity_log&download=log");
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(log.body, read("/var/log/messages"));
    EXPECT_NE(log.headers["content-disposition"].find("attachment"), std::string::npos);

    open_page(browser, "rogue_ap");
    for (const char* mac : {"00:11:22:33:44:55", "00:11:22:33:44:66"}) {
        browser.type(browser.find("#grantedMac"), mac);
        browser.click(browser.find("#add-known-ap"));
        ASSERT_TRUE(testsupport::wait_until([&] { return browser.source().find(mac) != std::string::npos && browser.exists("td.mac"); }));
    }
    browser.click(browser.find("button.remove[value='00:11:22:33:44:55']"));
    ASSERT_TRUE(testsupport::wait_until([&] { return !browser.exists("button.remove[value='00:11:22:33:44:55']"); }));
    EXPECT_TRUE(browser.exists("button.remove[value='00:11:22:33:44:66']"));
    // Known APs added on the page are saved like any other change.
    EXPECT_NE(read("/etc/pavo/startup-config.xml").find("<known-ap-config name=\"00:11:22:33:44:66\">"), std::string::npos);
    browser.click(browser.find("#apListExport"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("#download"); })) << browser.source();
    EXPECT_EQ(browser.text(browser.find("#transfer-result")), "exported 1");
    testsupport::HttpResponse list = system_.get("/webadmin?action=rogue_ap&download=list");
    EXPECT_NE(list.body.find("00:11:22:33:44:66"), std::string::npos) << list.body;
    EXPECT_EQ(list.body.find("00:11:22:33:44:55"), std::string::npos) << list.body;

    open_page(browser, "rogue_ap");
    choose_file(browser, "#uploadfile", put("list.txt", "00:aa:bb:cc:dd:01\n00:aa:bb:cc:dd:02\n"));
    browser.click(browser.find("#merge-replace"));
    browser.click(browser.find("#import"));
    ASSERT_TRUE(testsupport::wait_until([&] { return browser.exists("button.remove[value='00:aa:bb:cc:dd:02']"); }))
        << browser.source();
    EXPECT_FALSE(browser.exists("button.remove[value='00:11:22:33:44:66']"));
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    EXPECT_EQ(browser.text(browser.find("#transfer-result")), "imported 2 new of 2");
    // The imported list is saved: it outlives a restart.
    const std::string saved = read("/etc/pavo/startup-config.xml");
    EXPECT_NE(saved.find("<known-ap-config name=\"00:aa:bb:cc:dd:02\">"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<known-ap-config name=\"00:11:22:33:44:66\">"), std::string::npos);

    open_page(browser, "ntp_handler");
    browser.click(browser.find("#time_zone option[value='Germany']"));
    browser.click(browser.find("#useCustomNtpServer"));
    browser.type(browser.find("#customServerName"), "ntp.example.net");
    browser.click(browser.find("#apply-time"));
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#time_zone") && browser.property(browser.find("#time_zone"), "value") == "Germany";
    })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    std::string ntp = query("<select><ntp/><ntp-servers/><time/></select>");
    EXPECT_NE(ntp.find("<use-default-servers>off</use-default-servers>"), std::string::npos) << ntp;
    EXPECT_NE(ntp.find("<server>ntp.example.net</server>"), std::string::npos) << ntp;
    EXPECT_NE(ntp.find("<zone>Germany</zone>"), std::string::npos) << ntp;
    browser.screenshot(testsupport::artifacts_dir() + "/time_page.png");
}

}  // namespace
