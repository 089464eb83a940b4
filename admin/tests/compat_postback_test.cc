// The legacy settings page posted back as shown, on units as people have
// them: every field the form holds, the empty ones included, goes back and
// nothing changes (the model, the saved configuration, no radio reloaded),
// however the unit's radios and networks differ from what the form shows
// of radio 1; and one changed field still commits exactly that change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "admin/compat/compat_outputs.h"
#include "admin/tests/compat_form.h"
#include "admin/tests/model_page.h"
#include "testsupport/html_form.h"

namespace {

using admintest::bss;
using admintest::Form;
using admintest::iface;

// What a post may leave behind.
struct Footprint {
    std::string model, saved;
    int reloads = 0;
    bool operator==(const Footprint&) const = default;
};

constexpr const char* kVlanUnit =
    "RADIO_COUNT = 2\nRADIO_COUNT._kx_i = 1\nR1 = wlan0\nR1B1S1 = wlan0\nIF_LAN = brvlan1\nIF_PPP = ppp0\n"
    "GUEST = 0\nVLAN = 1\nVWN_COUNT = 2\nVIRTUAL_WIRELESS_NETWORKS = 1\nVWN1BR = brtrunk\nVWN2BR = brtrunk\n"
    "RADIO_BAND {\n  wlan0 = 2.4GHz\n  wlan1 = 5GHz\n}\n";

// Network 2 of both radios up on VLAN 30 (network 1 is each radio's
// default network and has no VLAN of its own here).
const std::vector<std::string> kSecondNetworkUp = {
    bss("wlan0bssvap1", "status", "up"),
    bss("wlan1bssvap1", "status", "up"),
    "<insert><interface name=\"vlan30\"><type>vlan</type><status>up</status><role>vwn2</role><vlan-id>30</vlan-id>"
    "</interface></insert>",
    "<insert><bridge-port name=\"brtrunk\"><interface>vlan30</interface></bridge-port></insert>",
};

struct UnitState {
    const char* name;
    const char* ap_def;                   // nullptr: the shipped unit
    std::vector<std::string> setup;       // written before the page is shown, one transaction each
    Form change;                          // one field changed in the form
    std::vector<std::string> committed;   // exactly what that change commits
};

void PrintTo(const UnitState& state, std::ostream* out) { *out << state.name; }

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const UnitState kStates[] = {
    {"FactoryDualRadio", nullptr, {},
     // The radios of this unit keep SSIDs of their own.
     {{"r1b1s1Ssid", "office"}},
     {iface("wlan0", "ssid", "office")}},
    {"SecondRadioHasItsOwnSecurity", nullptr,
     {iface("wlan1", "wpa-personal-key", "second-radio-key"), iface("wlan1", "security", "wpa-personal"),
      bss("wlan0bssvap0", "mac-acl-mode", "accept-list"),
      "<insert><mac-acl name=\"acceptList0\"><mac>00:11:22:33:44:55</mac></mac-acl></insert>",
      bss("wlan1bssvap0", "shared-key-authentication", "on"), bss("wlan1bssvap0", "wpa-cipher-tkip", "off")},
     // A field shown from radio 1 and changed is written to both radios.
     {{"wpaPairwiseCipher", "CCMP"}},
     {bss("wlan0bssvap0", "wpa-cipher-tkip", "off")}},
    {"VlanUnitWithTwoNetworks", kVlanUnit,
     joined(kSecondNetworkUp, {iface("wlan0vap1", "wpa-personal-key", "network-two-key"),
                               iface("wlan0vap1", "security", "wpa-personal")}),
     {{"vwn2VlanId", "31"}},
     {}},
    {"WdsLinkMadeOnTheWdsPage", nullptr,
     {iface("wlan0wds1", "remote-mac", "00:0a:0b:0c:0d:0e"), iface("wlan0wds1", "status", "up")},
     {{"wdswlan0wds1Bridge", "Internal"}},
     {"<insert><bridge-port name=\"brvlan1\"><interface>wlan0wds1</interface></bridge-port></insert>"}},
    {"SingleRadio",
     "RADIO_COUNT = 1\nRADIO_COUNT._kx_i = 1\nR1 = wlan0\nR1B1S1 = wlan0\nIF_LAN = brvlan1\nIF_PPP = ppp0\n"
     "GUEST = 0\nVLAN = 0\nVWN_COUNT = 0\nRADIO_BAND {\n  wlan0 = 2.4GHz\n}\n",
     {},
     {{"securityMode", "static-wep"}},
     {iface("wlan0", "security", "static-wep")}},
};

// What a post-back leaves behind, and the check that it left nothing.
class PostBackChecks : public admintest::ModelPage {
protected:
    static void write(const std::string& statement) {
        const std::string result = testsupport::qerl("<write-transaction>" + statement + "</write-transaction>");
        ASSERT_NE(result.find("<rc>0</rc>"), std::string::npos) << statement << "\n" << result;
    }

    std::string page() {
        admintest::Response r = admintest::get("action=apc_compat");
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_EQ(admintest::page_errors(r.text), "");
        return r.text;
    }

    Footprint footprint() const {
        Footprint f;
        f.model = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
        const std::string saved = model_root_ + "/etc/pavo/startup-config.xml";
        f.saved = testsupport::file_exists(saved) ? testsupport::read_file(saved) : "(none)";
        for (const char* radio : {"wlan0", "wlan1"}) {
            for (const std::string& command : testsupport::hostapd_commands(model_root_, radio)) {
                f.reloads += command.rfind("RELOAD", 0) == 0;
            }
        }
        return f;
    }

    // The whole form posted back as shown: no error, no commit, nothing changed.
    void expect_post_back_changes_nothing() {
        const Footprint before = footprint();
        const Form form = admintest::compat_post_back(page());
        ASSERT_EQ(form.size(), OUTPUT_RECORD_COUNT - 2 + 1u);
        const std::string answer = post(form);
        EXPECT_EQ(admintest::page_errors(answer), "");
        EXPECT_EQ(committed_, std::vector<std::string>{});
        const Footprint after = footprint();
        EXPECT_TRUE(after == before) << "reloads " << before.reloads << " -> " << after.reloads;
        EXPECT_EQ(after.saved, before.saved);
    }
};

class CompatPostBack : public PostBackChecks, public ::testing::WithParamInterface<UnitState> {
protected:
    void SetUp() override {
        if (GetParam().ap_def) files_.write("ap-def.hdf", GetParam().ap_def);
        ModelPage::SetUp();
        for (const std::string& statement : GetParam().setup) write(statement);
    }
};

TEST_P(CompatPostBack, TheFormPostedBackAsShownChangesNothing) { expect_post_back_changes_nothing(); }

TEST_P(CompatPostBack, OneChangedFieldCommitsExactlyThatChange) {
    const std::string text = page();
    EXPECT_EQ(admintest::page_errors(post(admintest::compat_post_back(text, GetParam().change))), "");
    if (GetParam().committed.empty()) {
        // A change another module carries out (a network's VLAN): it is made.
        EXPECT_EQ(admintest::compat_shown(page())[GetParam().change.front().first], GetParam().change.front().second);
    } else {
        expect_committed(GetParam().committed);
    }
    expect_post_back_changes_nothing();
}

INSTANTIATE_TEST_SUITE_P(Units, CompatPostBack, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<UnitState>& info) { return std::string(info.param.name); });

// A network switched off after being on: it gave its VLAN back, and the
// form keeps working.
class CompatPostBackNetworkOff : public CompatPostBack {};

TEST_P(CompatPostBackNetworkOff, LaterPostsStillWork) {
    post(admintest::compat_post_back(page(), {{"vwn2Status", "off"}}));
    EXPECT_EQ(property("bss", "wlan0bssvap1", "status"), "down");
    EXPECT_EQ(property("interface", "vlan30", "role"), "(none)");
    expect_post_back_changes_nothing();
    // Switched off where the VLAN is gone already plans no removal.
    post(admintest::compat_post_back(page(), {{"vwn2Status", "on"}}));
    EXPECT_EQ(admintest::page_errors(post(admintest::compat_post_back(page(), {{"vwn2Status", "off"}}))), "");
    EXPECT_EQ(property("bss", "wlan0bssvap1", "status"), "down");
    EXPECT_EQ(admintest::page_errors(post(admintest::compat_post_back(page(), {{"accessPointName", "later"}}))), "");
    expect_committed({"<update><host><id>later</id></host></update>"});
}

INSTANTIATE_TEST_SUITE_P(Units, CompatPostBackNetworkOff,
                         ::testing::Values(UnitState{"VlanUnit", kVlanUnit, kSecondNetworkUp, {}, {}}),
                         [](const ::testing::TestParamInfo<UnitState>& info) { return std::string(info.param.name); });

// A change made as a person makes it on another page: forms of that page
// (a fresh one for each step that names an action, else the answer to the
// step before), the one holding the control named, changed and submitted.
struct PageStep {
    const char* action;   // nullptr: the page the step before answered
    const char* control;
    Form changes;
    const char* button;   // nullptr: a button that posts nothing of its own
};

struct PageChange {
    const char* name;
    const char* ap_def;
    std::vector<PageStep> steps;
};

void PrintTo(const PageChange& change, std::ostream* out) { *out << change.name; }

const PageChange kPageChanges[] = {
    {"SecurityPage", nullptr,
     {{"security_settings", "security_mode", {{"security_mode", "wpa-personal"}}, "change_mode_view"},
      {nullptr, "wpa-personal-key", {{"wpa-personal-key", "a-new-passphrase"}, {"wpa-cipher-tkip", ""}}, "update_settings"}}},
    {"AccessListsPage", nullptr,
     {{"acl_status", "mac-add-list1.0", {{"mac-add-list1.0", "00:11:22:33:44:66"}}, nullptr},
      {"acl_status", "accessControlStatus", {{"accessControlStatus", "accept-list"}}, nullptr}}},
    {"WdsPage", nullptr,
     {{"wds", "wds.wlan0wds2.remote-mac", {{"wds.wlan0wds2.remote-mac", "00:0a:0b:0c:0d:0f"}, {"wds.wlan0wds2.status", "up"}},
       nullptr}}},
    {"VwnPage", kVlanUnit,
     {{"vwn", "wlan1vlans.2.bss.hstatus", {{"wlan1vlans.2.bss.hstatus", "up"}, {"wlan1vlans.2.interface.vlan-id", "40"}}, nullptr}}},
};

class CompatAfterOtherPages : public PostBackChecks, public ::testing::WithParamInterface<PageChange> {
protected:
    void SetUp() override {
        if (GetParam().ap_def) files_.write("ap-def.hdf", GetParam().ap_def);
        ModelPage::SetUp();
    }
};

TEST_P(CompatAfterOtherPages, TheLegacyFormPostedBackChangesNothing) {
    std::string current;
    for (const PageStep& step : GetParam().steps) {
        SCOPED_TRACE(step.control);
        if (step.action) current = admintest::get(std::string("action=") + step.action).text;
        std::vector<testsupport::HtmlForm> forms = testsupport::html_forms(current);
        auto form = std::find_if(forms.begin(), forms.end(), [&](const testsupport::HtmlForm& f) { return f.control(step.control); });
        ASSERT_NE(form, forms.end()) << current;
        for (const auto& [name, value] : step.changes) {
            if (value.empty()) {
                form->tick(name, false);
            } else {
                form->set(name, value);
            }
        }
        const std::string before = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
        current = post((step.button ? form->submit(step.button) : form->submit_without_button()).fields());
        ASSERT_EQ(admintest::page_errors(current), "");
        if (!step.action || &step == &GetParam().steps.back()) {
            ASSERT_NE(testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>"), before) << "the page changed nothing";
        }
    }
    expect_post_back_changes_nothing();
}

INSTANTIATE_TEST_SUITE_P(Pages, CompatAfterOtherPages, ::testing::ValuesIn(kPageChanges),
                         [](const ::testing::TestParamInfo<PageChange>& info) { return std::string(info.param.name); });

}  // namespace
