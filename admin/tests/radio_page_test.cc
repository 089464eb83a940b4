// The radio page against the device-model daemon with dot11prov and the
// hostapd stand-in: each posted setting as the statements webadmin
// commits, and the model, hostapd's file and the page that follow. A tap on
// the daemon's socket shows what webadmin sends.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "admin/radio.h"
#include "admin/tests/model_page.h"
#include "framework/controller.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

using admintest::Form;

std::string update(const std::string& radio, const std::string& property, const std::string& value) {
    return "<update><radio name=\"" + radio + "\"><" + property + ">" + value + "</" + property + "></radio></update>";
}
std::string delete_rates(const std::string& rate_class, const std::string& radio) {
    return "<delete><" + rate_class + " name=\"" + radio + "\"></" + rate_class + "></delete>";
}
std::string insert_rate(const std::string& rate_class, const std::string& radio, const std::string& rate) {
    return "<insert><" + rate_class + " name=\"" + radio + "\"><rate>" + rate + "</rate></" + rate_class + "></insert>";
}
std::vector<std::string> insert_rates(const std::string& rate_class, const std::string& radio,
                                      const std::vector<std::string>& rates) {
    std::vector<std::string> out;
    for (const std::string& r : rates) out.push_back(insert_rate(rate_class, radio, r));
    return out;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RadioPage : public admintest::ModelPage {};

// The factory default: wlan0 is an 802.11g radio with rates of its own.
TEST_F(RadioPage, ModeChangeWithoutRateInputsWritesTheModesDefaultRates) {
    std::string page = post({{"action", "radio"}, {"radio.wlan0.mode", "IEEE 802.11b"}});
    expect_committed(std::vector<std::string>{delete_rates("basic-rate", "wlan0"), delete_rates("supported-rate", "wlan0")} +
                     insert_rates("basic-rate", "wlan0", {"2", "1"}) +
                     insert_rates("supported-rate", "wlan0", {"11", "5.5", "2", "1"}) +
                     std::vector<std::string>{update("wlan0", "mode", "b")});
    EXPECT_EQ(property("radio", "wlan0", "mode"), "b");
    EXPECT_EQ(rates("basic-rate", "wlan0"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(rates("supported-rate", "wlan0"), (std::vector<std::string>{"11", "5.5", "2", "1"}));
    EXPECT_TRUE(has_line(hostapd_file("wlan0"), "hw_mode=b")) << hostapd_file("wlan0");
    EXPECT_NE(page.find("<option value=\"IEEE 802.11b\" selected>"), std::string::npos) << page;
    EXPECT_NE(page.find("name=\"basic-rate.wlan0.r1\" value=\"2\" checked"), std::string::npos);
    EXPECT_EQ(admintest::page_errors(page), "");

    // To 802.11g: the other default sets; the radio's own rates are gone.
    post({{"action", "radio"}, {"radio.wlan0.mode", "IEEE 802.11g"}});
    EXPECT_EQ(rates("basic-rate", "wlan0"), (std::vector<std::string>{"11", "5.5", "2", "1"}));
    EXPECT_EQ(rates("supported-rate", "wlan0"),
              (std::vector<std::string>{"54", "48", "36", "24", "18", "12", "11", "9", "6", "5.5", "2", "1"}));
}

// The page's reads, whatever their number, go to the model as one
// document; a channel change adds the handler's reads, one commit and one
// save.
TEST_F(RadioPage, ThePageReadsTheModelInOneRequest) {
    tap_->clear();
    admintest::Response r = admintest::get("action=radio");
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_EQ(admintest::page_errors(r.text), "");
    std::vector<std::string> requests = tap_->requests();
    ASSERT_EQ(requests.size(), 1u);
    for (const char* select : {"<radio properties=\"all\">", "<basic-rate properties=\"all\">",
                               "<supported-rate properties=\"all\">", "<dot11 properties=\"all\">",
                               "<service-set name=\"wlan0\"><ssid>", "<service-set name=\"wlan1\"><ssid>"}) {
        EXPECT_NE(requests[0].find(select), std::string::npos) << select << " in " << requests[0];
    }

    post({{"action", "radio"}, {"radio.wlan0.channel", "11"}});
    std::vector<std::string> reads;
    for (const std::string& request : tap_->requests()) {
        if (request.find("<select>") != std::string::npos) reads.push_back(request);
    }
    EXPECT_EQ(committed_.size(), 1u);
    EXPECT_EQ(saves_, 1);
    ASSERT_FALSE(reads.empty());
    EXPECT_NE(reads.back().find("<supported-rate properties=\"all\">"), std::string::npos) << reads.back();
    EXPECT_LE(reads.size(), 2u);
}

TEST_F(RadioPage, TheModeARadioHasWritesNothing) {
    std::string page = post({{"action", "radio"}, {"radio.wlan0.mode", "IEEE 802.11g"}, {"radio.wlan1.mode", "IEEE 802.11a"}});
    EXPECT_TRUE(committed_.empty());
    EXPECT_EQ(saves_, 0);
    EXPECT_EQ(rates("basic-rate", "wlan0"), (std::vector<std::string>{"1", "2", "5.5", "11"}));
    EXPECT_EQ(admintest::page_errors(page), "");
}

// Posted rates replace the first named radio's sets and keep a mode change
// from writing default rates.
TEST_F(RadioPage, PostedRatesReplaceTheFirstRadiosSets) {
    post({{"action", "radio"}, {"basic-rate.wlan0.r0", "1"}, {"basic-rate.wlan0.r1", "2"},
          {"basic-rate.wlan1.r0", "54"}, {"supported-rate.wlan0.r0", "1"}, {"supported-rate.wlan0.r1", "2"},
          {"supported-rate.wlan0.r2", "11"}, {"radio.wlan0.mode", "IEEE 802.11b"}});
    expect_committed(std::vector<std::string>{delete_rates("basic-rate", "wlan0")} + insert_rates("basic-rate", "wlan0", {"1", "2"}) +
                     std::vector<std::string>{delete_rates("supported-rate", "wlan0")} +
                     insert_rates("supported-rate", "wlan0", {"1", "2", "11"}) +
                     std::vector<std::string>{update("wlan0", "mode", "b")});
    EXPECT_EQ(rates("basic-rate", "wlan0"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(rates("supported-rate", "wlan0"), (std::vector<std::string>{"1", "2", "11"}));
    EXPECT_EQ(rates("basic-rate", "wlan1"), (std::vector<std::string>{"6", "12", "24"}));

    // A rate object without children writes no rates and still keeps the
    // defaults away.
    post({{"action", "radio"}, {"basic-rate", "none"}, {"radio.wlan0.mode", "IEEE 802.11g"}});
    expect_committed({update("wlan0", "mode", "g")});
    EXPECT_EQ(rates("basic-rate", "wlan0"), (std::vector<std::string>{"1", "2"}));
}

struct ChannelCase {
    const char* posted;
    std::vector<std::string> statements;
    const char* policy;
    const char* file_line;
    const char* selected;
};

TEST_F(RadioPage, ChannelIsAutomaticOrFixed) {
    const ChannelCase cases[] = {
        {"11", {update("wlan0", "channel-policy", "static"), update("wlan0", "static-channel", "11")}, "static",
         "channel=11", "<option value=\"11\" selected>"},
        {"Auto", {update("wlan0", "channel-policy", "best")}, "best", "channel_policy=2", "<option value=\"Auto\" selected>"},
        {"1", {update("wlan0", "channel-policy", "static"), update("wlan0", "static-channel", "1")}, "static", "channel=1",
         "<option value=\"1\" selected>"},
        // "auto" in other case is no static channel the model could take.
        {"auto", {update("wlan0", "channel-policy", "best")}, "best", "channel_policy=2", "<option value=\"Auto\" selected>"},
    };
    for (const ChannelCase& c : cases) {
        std::string page = post({{"action", "radio"}, {"radio.wlan0.channel", c.posted}});
        expect_committed(c.statements);
        EXPECT_EQ(property("radio", "wlan0", "channel-policy"), c.policy) << c.posted;
        EXPECT_TRUE(has_line(hostapd_file("wlan0"), c.file_line)) << c.posted << "\n" << hostapd_file("wlan0");
        EXPECT_NE(page.find(c.selected), std::string::npos) << c.posted;
        EXPECT_EQ(admintest::page_errors(page), "") << c.posted;
    }
}

TEST_F(RadioPage, StatusAndVendorOptions) {
    std::string page = post({{"action", "radio"},
                             {"radio.wlan1.status", "up"},
                             {"radio.wlan1.super-ag", "no"},   // directly under the radio: not an option
                             {"radio.wlan1.first.super-ag", "yes"},
                             {"radio.wlan1.second.super-ag", "no"},
                             {"radio.wlan1.second.atheros-xr", "yes"}});
    // wlan1 is up already: its status is not written again.
    expect_committed({update("wlan1", "super-ag", "yes"), update("wlan1", "atheros-xr", "yes")});
    EXPECT_EQ(property("radio", "wlan1", "super-ag"), "yes");
    EXPECT_EQ(property("radio", "wlan1", "atheros-xr"), "yes");
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "atheros_xr=1")) << hostapd_file("wlan1");
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "atheros_super_ag=3")) << hostapd_file("wlan1");
    EXPECT_NE(page.find("<select id=\"wlan1-atheros-xr\" name=\"radio.wlan1.options.atheros-xr\">\n"
                        "<option value=\"yes\" selected>"),
              std::string::npos)
        << page;

    page = post({{"action", "radio"}, {"radio.wlan1.status", "down"}});
    expect_committed({update("wlan1", "status", "down")});
    EXPECT_EQ(property("radio", "wlan1", "status"), "down");
    EXPECT_NE(page.find("<option value=\"down\" selected>"), std::string::npos);
}

// A setting the model refuses refuses the whole commit: nothing changes,
// nothing is saved, and the page says why.
TEST_F(RadioPage, AChannelTheCountryDoesNotAllowChangesNothing) {
    std::string page = post({{"action", "radio"}, {"radio.wlan0.status", "down"}, {"radio.wlan0.channel", "14"}});
    ASSERT_EQ(committed_.size(), 1u);
    EXPECT_EQ(saves_, 0);
    EXPECT_NE(admintest::page_errors(page).find("refuses the value of static-channel"), std::string::npos) << page;
    EXPECT_EQ(property("radio", "wlan0", "status"), "up");
    EXPECT_EQ(property("radio", "wlan0", "channel-policy"), "best");
}

// The settings form of a radio as a browser posts it back from the page:
// each <select> of the form with its selected option.
Form settings_form(const std::string& page, const std::string& radio) {
    Form form{{"action", "radio"}};
    const std::regex field("<select id=\"[^\"]*\" name=\"(radio\\." + radio +
                           "\\.[^\"]*)\">[^]*?<option value=\"([^\"]*)\" selected>");
    for (std::sregex_iterator m(page.begin(), page.end(), field), end; m != end; ++m) {
        form.emplace_back((*m)[1].str(), (*m)[2].str());
    }
    return form;
}

// Each radio's settings form posted back as shown, in the factory default
// and after changes: nothing committed or saved, the page read in one
// request, and the page the same as the one shown.
TEST_F(RadioPage, TheSettingsFormPostedBackAsShownWritesNothing) {
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            post({{"action", "radio"},
                  {"radio.wlan0.channel", "11"},
                  {"radio.wlan0.status", "down"},
                  {"radio.wlan1.channel", "Auto"},
                  {"radio.wlan1.options.super-ag", "yes"}});
            ASSERT_EQ(committed_.size(), 1u);
            // A network name beyond ASCII: the page's answer goes through
            // libxml2, and the radios are compared from their HDF.
            post({{"action", "radio_interface_update"}, {"radio_interface.wlan0.ssid", "caf\xc3\xa9"}});
            ASSERT_EQ(committed_.size(), 1u);
        }
        admintest::Response shown = admintest::get("action=radio");
        ASSERT_FALSE(shown.failed) << shown.error;
        for (const char* radio : {"wlan0", "wlan1"}) {
            Form form = settings_form(shown.text, radio);
            ASSERT_EQ(form.size(), 6u) << radio << "\n" << shown.text;
            std::string page = post(form);
            EXPECT_TRUE(committed_.empty()) << radio << " round " << round;
            EXPECT_EQ(saves_, 0) << radio;
            EXPECT_EQ(tap_->requests().size(), 1u) << radio;
            EXPECT_EQ(page, shown.text) << radio;
        }
    }
    EXPECT_EQ(property("radio", "wlan0", "static-channel"), "11");
    EXPECT_EQ(property("radio", "wlan0", "status"), "down");
    EXPECT_EQ(property("service-set", "wlan0", "ssid"), "caf\xc3\xa9");
}

// A form that changes one setting writes that setting only, and the page
// shows the model after the write.
TEST_F(RadioPage, TheSettingsFormWithOneChangeWritesThatChange) {
    admintest::Response shown = admintest::get("action=radio");
    ASSERT_FALSE(shown.failed) << shown.error;
    Form form = settings_form(shown.text, "wlan0");
    for (auto& [name, value] : form) {
        if (name == "radio.wlan0.channel") value = "6";
    }
    std::string page = post(form);
    expect_committed({update("wlan0", "channel-policy", "static"), update("wlan0", "static-channel", "6")});
    EXPECT_NE(page.find("<option value=\"6\" selected>"), std::string::npos) << page;
    EXPECT_EQ(admintest::page_errors(page), "");
}

struct RefusedCase {
    Form form;
    const char* message;
};

// Names and mode labels are checked before anything is written: a request
// with one bad part writes none of its good parts.
TEST_F(RadioPage, BadNamesAndModesAreRefusedBeforeAnythingIsWritten) {
    const RefusedCase cases[] = {
        {{{"action", "radio"}, {"radio.wlan0.status", "down"}, {"radio.wlan1.mode", "IEEE 802.11n"}},
         "radio_handler, unknown mode IEEE 802.11n for radio wlan1"},
        {{{"action", "radio"}, {"radio.wlan0.mode", "ieee 802.11a"}}, "radio_handler, unknown mode ieee 802.11a for radio wlan0"},
        {{{"action", "radio"}, {"radio.wlan0.status", "down"}, {"radio.wlan0\"x.status", "up"}},
         "radio_handler, illegal name in request: wlan0&quot;x"},
        {{{"action", "radio"}, {"radio.wl an0.status", "down"}}, "radio_handler, illegal name in request: wl an0"},
        {{{"action", "radio"}, {"radio.wlan0.status", "down"}, {"basic-rate.wlan0]<x.r0", "1"}},
         "radio_handler, illegal name in request: wlan0]&lt;x"},
        {{{"action", "radio"}, {"supported-rate.a/b.r0", "1"}}, "radio_handler, illegal name in request: a/b"},
        {{{"action", "radio_interface_update"}, {"radio_interface.wlan0.ssid", "fine"}, {"radio_interface.wlan1.vap[1].ssid", "x"}},
         "radio_interface_update_handler, illegal name in request: vap[1]"},
        {{{"action", "radio_interface_update"}, {"radio_interface.wlan0.vap1.ss<id", "x"}},
         "radio_interface_update_handler, illegal name in request: ss&lt;id"},
        {{{"action", "radio_interface_update"}, {"radio_interface.wlan0.ssid", "fine"}, {"radio_interface.wlan 1.ssid", "x"}},
         "radio_interface_update_handler, illegal name in request: wlan 1"},
        {{{"action", "myradiohandler"}, {"radio.wlan0.channel", "6"}, {"basic-rate.wl<x.r0", "1"}},
         "_my_radio_handler, illegal name in request: wl&lt;x"},
    };
    // The radios as the page shows them, from the first radio's section to
    // the last one's end.
    auto radios_shown = [](const std::string& page) {
        size_t begin = page.find("<section class='radio'");
        size_t end = page.rfind("</section>");
        return begin == std::string::npos || end == std::string::npos ? std::string() : page.substr(begin, end - begin);
    };
    admintest::Response shown = admintest::get("action=radio");
    ASSERT_FALSE(shown.failed) << shown.error;
    ASSERT_NE(radios_shown(shown.text).find("<option value=\"11\">11</option>"), std::string::npos) << shown.text;
    for (const RefusedCase& c : cases) {
        std::string page = post(c.form);
        EXPECT_TRUE(committed_.empty()) << c.message;
        EXPECT_EQ(saves_, 0) << c.message;
        EXPECT_NE(admintest::page_errors(page).find(c.message), std::string::npos) << c.message << "\n"
                                                                                     << admintest::page_errors(page);
        // The page still shows every radio's modes, channels and rates.
        EXPECT_EQ(radios_shown(page), radios_shown(shown.text)) << c.message;
    }
    EXPECT_EQ(property("radio", "wlan0", "status"), "up");
    EXPECT_EQ(property("radio", "wlan0", "mode"), "g");
    EXPECT_EQ(property("service-set", "wlan0", "ssid"), "accesspoint");
}

// An interface suffix with properties addresses "<radio><suffix>"; a value
// directly under the radio is a property of the radio's own interface.
TEST_F(RadioPage, RadioInterfaceUpdateWritesTheRadiosInterfaces) {
    std::string page = post({{"action", "radio_interface_update"},
                             {"radio_interface.wlan1.vap2.ssid", "Lab & <co>"},
                             {"radio_interface.wlan1.vap2.status", "up"},
                             {"radio_interface.wlan0.ssid", "Office"}});
    expect_committed({"<update><interface name=\"wlan1vap2\"><ssid>Lab &amp; &lt;co&gt;</ssid><status>up</status></interface></update>",
                      "<update><interface name=\"wlan0\"><ssid>Office</ssid></interface></update>"});
    EXPECT_EQ(property("service-set", "wlan1vap2", "ssid"), "Lab &amp; &lt;co&gt;");
    EXPECT_EQ(property("service-set", "wlan1vap2", "status"), "up");
    EXPECT_EQ(property("service-set", "wlan0", "ssid"), "Office");
    EXPECT_NE(page.find("name=\"radio_interface.wlan0.ssid\" value=\"Office\""), std::string::npos) << page;
    EXPECT_EQ(admintest::page_errors(page), "");

    // Radio names are cut to 15 characters, as interface names are.
    page = post({{"action", "radio_interface_update"}, {"radio_interface.wlan0abcdefghijklmnop.ssid", "x"}});
    ASSERT_EQ(committed_.size(), 1u);
    EXPECT_EQ(committed_[0], "<update><interface name=\"wlan0abcdefghij\"><ssid>x</ssid></interface></update>");
    EXPECT_NE(admintest::page_errors(page).find("no such instance"), std::string::npos) << page;
}

TEST_F(RadioPage, SmallRadioOperations) {
    const std::pair<const char*, const char*> labels[] = {
        {"IEEE 802.11a", "a"}, {"Atheros Turbo 5 GHz", "turbo-a"}, {"IEEE 802.11b", "b"}, {"IEEE 802.11g", "g"},
        {"Atheros Dynamic Turbo 5 GHz", "dynamic-turbo-a"}, {"Atheros Turbo 2.4 GHz", "turbo-g"},
        {"Atheros Dynamic Turbo 2.4 GHz", "dynamic-turbo-g"}, {"IEEE 802.11G", "bad mode"}, {"", "bad mode"},
        {nullptr, "bad mode"},
    };
    for (const auto& [label, keyword] : labels) EXPECT_STREQ(_radio_mode_of_label(label), keyword) << (label ? label : "(null)");

    controller_request request{};
    handler_context context{};
    context.request = &request;
    kx_err* err = radio_set_default_rates(&context, "wlan0", nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "set_default_rates, null mode not allowed.");
    EXPECT_STREQ(err->function, "radio_set_default_rates");
    kx_err_free(err);
    EXPECT_EQ(request.data_changed, 0);
}

}  // namespace
