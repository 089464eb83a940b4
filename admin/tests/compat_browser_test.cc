// The page of current settings under the older form's field names, as a
// person opens it: the whole system as `make run` starts it, driven by
// headless Chromium from the navigation.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/pavo_daemon.h"
#include "testsupport/run_system.h"
#include "testsupport/testsupport.h"
#include "testsupport/webdriver.h"

namespace {

class CompatPageInBrowser : public ::testing::Test {
protected:
    void SetUp() override { system_.start(); }
    void TearDown() override {
        if (HasFailure()) std::cerr << system_.output();
    }

    std::string write(const std::string& statement) {
        testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
        return testsupport::qerl("<write-transaction>" + statement + "</write-transaction>");
    }

    testsupport::RunSystem system_;
};

TEST_F(CompatPageInBrowser, EveryFieldShowsTheModelAsText) {
    for (const char* radio : {"wlan0", "wlan1"}) {
        ASSERT_NE(write("<update><radio name=\"" + std::string(radio) + "\"><ap-detection>on</ap-detection></radio></update>")
                      .find("<rc>0</rc>"),
                  std::string::npos);
    }
    ASSERT_NE(write("<update><interface name=\"wlan0\"><ssid>&lt;i&gt;office&lt;/i&gt;</ssid></interface></update>")
                  .find("<rc>0</rc>"),
              std::string::npos);

    testsupport::WebDriver browser;
    browser.open("http://admin:" + system_.password() + "@127.0.0.1:" + std::to_string(system_.http_port()) + "/");
    browser.click(browser.find("nav a[href='webadmin?action=apc_compat']"));
    browser.find("#field-accessPointName");
    EXPECT_EQ(browser.text(browser.find("#field-r1Mode")), "IEEE 802.11g");
    EXPECT_EQ(browser.text(browser.find("#field-r2Mode")), "IEEE 802.11a");
    EXPECT_EQ(browser.text(browser.find("#field-firmwareVersion")), "2.1.0");
    EXPECT_EQ(browser.text(browser.find("#field-apDetectionEnabled")), "on");
    // Stored markup is text on the page, not an element.
    EXPECT_EQ(browser.text(browser.find("#field-r1b1s1Ssid")), "<i>office</i>");
    EXPECT_FALSE(browser.exists("#field-r1b1s1Ssid i"));
    // The switches follow the model.
    EXPECT_EQ(browser.property(browser.find("#switch-dynamicDns"), "checked"), "true");
    EXPECT_EQ(browser.property(browser.find("#switch-lanConnectionType"), "value"), "dhcp");
    EXPECT_EQ(browser.property(browser.find("#switch-r1Channel"), "value"), "Auto");
    // What the radios hear, one row per AP, the rates and signal as markup.
    std::string table = browser.find("#field-apsTable table.sectioned");
    EXPECT_NE(browser.text(table).find("lobby-5g"), std::string::npos) << browser.text(table);
    EXPECT_TRUE(browser.exists("#field-apsTable img[src^='signal-']"));
    EXPECT_TRUE(browser.exists("#field-apsTable td.section-cell-nowrap b"));
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    browser.screenshot(testsupport::artifacts_dir() + "/compat_page.png");
}

TEST_F(CompatPageInBrowser, TheSwitchesFormAppliesWhatItPosts) {
    testsupport::WebDriver browser;
    browser.open("http://admin:" + system_.password() + "@127.0.0.1:" + std::to_string(system_.http_port()) + "/");
    browser.click(browser.find("nav a[href='webadmin?action=apc_compat']"));
    browser.type(browser.find("#switch-r1Channel"), "11");
    browser.click(browser.find("#switch-lanConnectionType option[value='staticIp']"));
    browser.click(browser.find("form.compat-switches button[type='submit']"));

    // The answer is the page again, showing the model after the commit.
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#field-r1Channel") && browser.text(browser.find("#field-r1Channel")) == "11";
    })) << browser.source();
    EXPECT_EQ(browser.text(browser.find("#field-lanConnectionType")), "staticIp");
    EXPECT_EQ(browser.property(browser.find("#switch-r1Channel"), "value"), "11");
    EXPECT_EQ(browser.property(browser.find("#switch-dynamicDns"), "checked"), "true");
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();

    testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
    const std::string radio = testsupport::qerl("<select><radio name=\"wlan0\"><channel-policy/><static-channel/></radio></select>");
    EXPECT_NE(radio.find("<channel-policy>static</channel-policy>"), std::string::npos) << radio;
    EXPECT_NE(radio.find("<static-channel>11</static-channel>"), std::string::npos) << radio;
    const std::string management = testsupport::qerl("<select><management><dhcp-status/></management></select>");
    EXPECT_NE(management.find("<dhcp-status>down</dhcp-status>"), std::string::npos) << management;
    EXPECT_NE(testsupport::read_file(system_.root() + "/tmp/hostapd.conf.wlan0").find("\nchannel=11\n"), std::string::npos);
    browser.screenshot(testsupport::artifacts_dir() + "/compat_form.png");
}

}  // namespace
