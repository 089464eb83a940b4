// The page of current settings under the older form's field names, as a
// person opens it: the whole system as `make run` starts it, driven by
// headless Chromium from the navigation.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/pavo_daemon.h"
#include "testsupport/run_system.h"
#include "testsupport/testsupport.h"
#include "testsupport/webdriver.h"
#include "testsupport/wireless.h"

namespace {

// What a post may leave behind: the model, the saved configuration and
// the radios' reloads.
struct Footprint {
    std::string model, saved;
    // Counted over both radios together.
    int reloads = 0;
    bool operator==(const Footprint&) const = default;
};

class CompatPageInBrowser : public ::testing::Test {
protected:
    void SetUp() override { system_.start(); }
    // The system's own output is printed only for a failed test, where it helps to explain the
    // failure.
    void TearDown() override {
        if (HasFailure()) std::cerr << system_.output();
    }

    // DEVICE_ROOT points qerl at this test's system for the length of the call. The answer is
    // returned unchecked, so callers look for <rc>0</rc> themselves.
    std::string write(const std::string& statement) {
        testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
        return testsupport::qerl("<write-transaction>" + statement + "</write-transaction>");
    }

    // The user and password travel in the URL for HTTP authentication. The page is reached through
    // its navigation link, so that link is tested too, and the last find looks for a field of the
    // form before the caller goes on.
    void open_page(testsupport::WebDriver& browser) {
        browser.open("http://admin:" + system_.password() + "@127.0.0.1:" + std::to_string(system_.http_port()) + "/");
        browser.click(browser.find("nav a[href='webadmin?action=apc_compat']"));
        browser.find("#accessPointName");
    }

    Footprint footprint() {
        testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
        Footprint f;
        f.model = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
        const std::string saved = system_.root() + "/etc/pavo/startup-config.xml";
        // The placeholder keeps a missing file apart from an empty one, and makes a file that
        // first appears after a post count as a difference.
        f.saved = testsupport::file_exists(saved) ? testsupport::read_file(saved) : "(none)";
        for (const char* radio : {"wlan0", "wlan1"}) {
            for (const std::string& command : testsupport::hostapd_commands(system_.root(), radio)) {
                // rfind from position 0 tests for a prefix, and the result adds 1 or 0: a command
                // starting with RELOAD counts, one that merely contains the word later does not.
                f.reloads += command.rfind("RELOAD", 0) == 0;
            }
        }
        return f;
    }

    testsupport::RunSystem system_;
};

TEST_F(CompatPageInBrowser, EveryFieldShowsTheModelInTheForm) {
    // The page has one detection field for the unit, so both radios are switched on before it is
    // expected to show "on".
    for (const char* radio : {"wlan0", "wlan1"}) {
        ASSERT_NE(write("<update><radio name=\"" + std::string(radio) + "\"><ap-detection>on</ap-detection></radio></update>")
                      .find("<rc>0</rc>"),
                  std::string::npos);
    }
    // The SSID is escaped for the statement's XML; the value stored is <i>office</i>, markup that
    // the page must show as plain text.
    ASSERT_NE(write("<update><interface name=\"wlan0\"><ssid>&lt;i&gt;office&lt;/i&gt;</ssid></interface></update>")
                  .find("<rc>0</rc>"),
              std::string::npos);

    testsupport::WebDriver browser;
    open_page(browser);
    EXPECT_EQ(browser.property(browser.find("#r1Mode"), "value"), "IEEE 802.11g");
    EXPECT_EQ(browser.property(browser.find("#r2Mode"), "value"), "IEEE 802.11a");
    EXPECT_EQ(browser.property(browser.find("#firmwareVersion"), "value"), "2.1.0");
    EXPECT_EQ(browser.property(browser.find("#firmwareVersion"), "readOnly"), "true");
    EXPECT_EQ(browser.property(browser.find("#apDetectionEnabled"), "value"), "on");
    // Stored markup is the text of the field, not an element.
    EXPECT_EQ(browser.property(browser.find("#r1b1s1Ssid"), "value"), "<i>office</i>");
    // An SSID put into the page unescaped would create an i element in this section.
    EXPECT_FALSE(browser.exists("#section-radios i"));
    EXPECT_EQ(browser.property(browser.find("#dynamicDns"), "value"), "on");
    EXPECT_EQ(browser.property(browser.find("#lanConnectionType"), "value"), "dhcp");
    EXPECT_EQ(browser.property(browser.find("#r1Channel"), "value"), "Auto");
    // A network this unit lacks shows nothing, and posts nothing back.
    EXPECT_EQ(browser.property(browser.find("#vwn2securityMode"), "value"), "");
    // What the radios hear, one row per AP, the rates and signal as markup.
    std::string table = browser.find("#field-apsTable table.sectioned");
    EXPECT_NE(browser.text(table).find("lobby-5g"), std::string::npos) << browser.text(table);
    EXPECT_TRUE(browser.exists("#field-apsTable img[src^='signal-']"));
    EXPECT_TRUE(browser.exists("#field-apsTable td.section-cell-nowrap b"));
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    browser.screenshot(testsupport::artifacts_dir() + "/compat_page.png");
}

TEST_F(CompatPageInBrowser, ApplyingTheFormAsShownChangesNothing) {
    testsupport::WebDriver browser;
    open_page(browser);
    // Taken after the page is open, so whatever opening it does is not charged to the post.
    const Footprint before = footprint();
    browser.click(browser.find("#apply"));
    // The answer to the post (the form posts to "webadmin" itself).
    ASSERT_TRUE(testsupport::wait_until([&] {
        // Both the old page and the answer hold #accessPointName. Only the old one has the action
        // in its URL, so without the first condition the wait would end at once on the page
        // already shown.
        return browser.url().find("action=apc_compat") == std::string::npos && browser.exists("#accessPointName");
    })) << browser.source();
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();
    // One comparison covers the model, the saved file and the reload count, so a commit that
    // rewrote equal values but reloaded a radio would still fail here.
    EXPECT_EQ(footprint(), before);
}

TEST_F(CompatPageInBrowser, TheFormAppliesWhatWasChangedAndSwitchesOff) {
    testsupport::WebDriver browser;
    open_page(browser);
    browser.type(browser.find("#r1Channel"), "11");
    browser.click(browser.find("#lanConnectionType option[value='staticIp']"));
    browser.click(browser.find("#r2RadioStatus option[value='off']"));
    browser.click(browser.find("#dynamicDns option[value='off']"));
    browser.click(browser.find("#apply"));

    // The answer is the page again, showing the model after the commit.
    ASSERT_TRUE(testsupport::wait_until([&] {
        return browser.exists("#r1Channel") && browser.property(browser.find("#r1Channel"), "value") == "11";
    })) << browser.source();
    EXPECT_EQ(browser.property(browser.find("#lanConnectionType"), "value"), "staticIp");
    EXPECT_EQ(browser.property(browser.find("#r2RadioStatus"), "value"), "off");
    EXPECT_EQ(browser.property(browser.find("#dynamicDns"), "value"), "off");
    // Radio 1 was not touched, so switching radio 2 off must not reach it.
    EXPECT_EQ(browser.property(browser.find("#r1RadioStatus"), "value"), "on");
    EXPECT_FALSE(browser.exists(".errors")) << browser.source();

    testsupport::ScopedEnv env("DEVICE_ROOT", system_.root());
    // A channel number typed into one field becomes two properties: the policy turns static and
    // the number is stored beside it.
    const std::string radio = testsupport::qerl("<select><radio name=\"wlan0\"><channel-policy/><static-channel/></radio></select>");
    EXPECT_NE(radio.find("<channel-policy>static</channel-policy>"), std::string::npos) << radio;
    EXPECT_NE(radio.find("<static-channel>11</static-channel>"), std::string::npos) << radio;
    const std::string wlan1 = testsupport::qerl("<select><radio name=\"wlan1\"><tx-rx-status/><channel-policy/></radio></select>");
    // "off" in the form is "down" in the model. The policy still being best shows that radio 1's
    // new channel was not written to radio 2.
    EXPECT_NE(wlan1.find("<tx-rx-status>down</tx-rx-status>"), std::string::npos) << wlan1;
    EXPECT_NE(wlan1.find("<channel-policy>best</channel-policy>"), std::string::npos) << wlan1;
    const std::string management = testsupport::qerl("<select><management><dhcp-status/></management></select>");
    EXPECT_NE(management.find("<dhcp-status>down</dhcp-status>"), std::string::npos) << management;
    const std::string host = testsupport::qerl("<select><host><dns-via-dhcp/></host></select>");
    EXPECT_NE(host.find("<dns-via-dhcp>down</dns-via-dhcp>"), std::string::npos) << host;
    // The newlines on both sides make this match a whole line, so channel=110 or a longer key
    // ending in "channel" would not pass. It shows that the commit reached the radio's
    // configuration file and not just the model.
    EXPECT_NE(testsupport::read_file(system_.root() + "/tmp/hostapd.conf.wlan0").find("\nchannel=11\n"), std::string::npos);
    browser.screenshot(testsupport::artifacts_dir() + "/compat_form.png");
}

}  // namespace
