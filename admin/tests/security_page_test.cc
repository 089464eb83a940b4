// The security page against the daemon with dot11prov and the hostapd
// stand-in: posted forms as the statements webadmin commits, hostapd's
// files and RELOADs that follow, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/tests/model_page.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

using admintest::bss;
using admintest::Form;
using admintest::iface;

std::string radio(const std::string& name, const std::string& property, const std::string& value) {
    return admintest::update_of("radio", name, property, value);
}
// The statements of one property on both radios' first BSS.
std::vector<std::string> both_bss(const std::string& property, const std::string& value) {
    return {bss("wlan0bssvap0", property, value), bss("wlan1bssvap0", property, value)};
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<std::string> open_system(const std::string& b) {
    return {bss(b, "open-system-authentication", "on"), bss(b, "shared-key-authentication", "off")};
}

class SecurityPage : public admintest::ModelPage {
protected:
    Form update(Form extra) {
        Form form{{"action", "security_settings"}, {"update_settings", "1"}};
        form.insert(form.end(), extra.begin(), extra.end());
        return form;
    }
    size_t reloads(const std::string& radio_name) const {
        size_t n = 0;
        for (const std::string& c : testsupport::hostapd_commands(model_root_, radio_name)) n += c == "RELOAD";
        return n;
    }
};

// WPA personal with a key, both WPA versions and both ciphers: every
// radio's first BSS and service set, then the page shows the mode.
TEST_F(SecurityPage, WpaPersonalReachesHostapdOnEveryRadio) {
    const size_t before = reloads("wlan1");
    std::string page = post(update({{"security_mode", "wpa-personal"}, {"wpa-personal-key", "correct horse 42"},
                                    {"wpa-allowed", "on"}, {"wpa2-allowed", "on"}, {"wpa-cipher-tkip", "on"},
                                    {"wpa-cipher-ccmp", "on"}, {"rsn-preauthentication", "on"},
                                    {"security.station-isolation", "on"}}));
    expect_committed(std::vector<std::string>{radio("wlan0", "station-isolation", "on"), radio("wlan1", "station-isolation", "on")} +
                     open_system("wlan0bssvap0") +
                     std::vector<std::string>{iface("wlan0", "wpa-personal-key", "correct horse 42"), iface("wlan0", "security", "wpa-personal")} +
                     open_system("wlan1bssvap0") +
                     std::vector<std::string>{iface("wlan1", "wpa-personal-key", "correct horse 42"), iface("wlan1", "security", "wpa-personal")} +
                     open_system("wlan0bssvap0") + open_system("wlan1bssvap0") +
                     std::vector<std::string>{bss("wlan0bssvap0", "wpa-allowed", "on"), bss("wlan0bssvap0", "wpa2-allowed", "on"),
                                              bss("wlan1bssvap0", "wpa-allowed", "on"), bss("wlan1bssvap0", "wpa2-allowed", "on"),
                                              bss("wlan0bssvap0", "wpa-cipher-tkip", "on"), bss("wlan0bssvap0", "wpa-cipher-ccmp", "on"),
                                              bss("wlan1bssvap0", "wpa-cipher-tkip", "on"), bss("wlan1bssvap0", "wpa-cipher-ccmp", "on")} +
                     both_bss("rsn-preauthentication", "on"));
    EXPECT_EQ(admintest::page_errors(page), "");
    for (const char* r : {"wlan0", "wlan1"}) {
        const std::string file = hostapd_file(r);
        EXPECT_TRUE(has_line(file, "wpa_psk_ascii=correct horse 42")) << file;
        EXPECT_TRUE(has_line(file, "wpa=3")) << file;
        EXPECT_TRUE(has_line(file, "rsn_preauth=1")) << file;
        EXPECT_TRUE(has_line(file, "bridge_packets=0")) << file;
    }
    EXPECT_GT(reloads("wlan1"), before);
    // The page shows the mode's sub-view and never the key.
    EXPECT_NE(page.find("<option value=\"wpa-personal\" selected>"), std::string::npos) << page;
    EXPECT_NE(page.find("id=\"wpa-personal-key\" name=\"wpa-personal-key\" maxlength=\"63\" autocomplete=\"off\" value=\"@unchanged@\""),
              std::string::npos);
    EXPECT_EQ(page.find("correct horse"), std::string::npos);
}

// The key the page shows comes back as the mask, or empty: the stored key
// stays, in the model and in hostapd's file.
TEST_F(SecurityPage, MaskedOrEmptyKeyKeepsTheStoredKey) {
    post(update({{"security_mode", "wpa-personal"}, {"wpa-personal-key", "first-key-123"}}));
    ASSERT_EQ(committed_.size(), 1u);
    for (const char* kept : {"@unchanged@", ""}) {
        std::string page = post(update({{"security_mode", "wpa-personal"}, {"wpa-personal-key", kept}, {"wpa-allowed", "on"}}));
        ASSERT_EQ(committed_.size(), 1u) << kept;
        EXPECT_EQ(committed_[0].find("wpa-personal-key"), std::string::npos) << committed_[0];
        EXPECT_EQ(admintest::page_errors(page), "") << kept;
        EXPECT_EQ(property("service-set", "wlan0", "wpa-personal-key"), "first-key-123");
        EXPECT_TRUE(has_line(hostapd_file("wlan0"), "wpa_psk_ascii=first-key-123")) << hostapd_file("wlan0");
        // wpa-allowed alone: WPA clients only; no cipher box: CCMP.
        EXPECT_TRUE(has_line(hostapd_file("wlan0"), "wpa=1")) << hostapd_file("wlan0");
        EXPECT_EQ(property("bss", "wlan1bssvap0", "wpa-cipher-tkip"), "off");
    }
}

struct RefusedCase {
    Form form;
    const char* message;
};

// Without a stored key no key is no key; a refused request writes nothing
// at all (not even station isolation).
TEST_F(SecurityPage, RefusalsWriteNothing) {
    const RefusedCase cases[] = {
        {{{"security_mode", "wpa-personal"}, {"security.station-isolation", "on"}}, "set_security_mode, invalid key"},
        {{{"security_mode", "wpa-personal"}, {"wpa-personal-key", "@unchanged@"}}, "set_security_mode, invalid key"},
        {{{"security_mode", "wpa-personal"}, {"wpa-personal-key", ""}}, "set_security_mode, invalid key"},
        // A key the model refuses (too short for WPA) refuses the whole commit.
        {{{"security_mode", "wpa-personal"}, {"wpa-personal-key", "short"}, {"security.station-isolation", "on"}},
         "wpa-personal-key"},
    };
    for (const RefusedCase& c : cases) {
        std::string page = post(update(c.form));
        EXPECT_EQ(saves_, 0) << c.message;
        EXPECT_NE(admintest::page_errors(page).find(c.message), std::string::npos) << c.message << "\n"
                                                                                     << admintest::page_errors(page);
        EXPECT_EQ(property("service-set", "wlan0", "security"), "plain-text");
        EXPECT_EQ(property("radio", "wlan1", "station-isolation"), "off");
    }
}

// Static WEP: the check boxes turn a flag on where it is off; a box not
// sent turns it off where it is on.
TEST_F(SecurityPage, StaticWepFollowsTheCheckBoxes) {
    // Static WEP needs stored keys (no page takes them).
    std::string stored = testsupport::qerl(
        "<write-transaction>" + iface("wlan0", "wep-key-1", "0123456789abcdef0123456789") +
        iface("wlan1", "wep-key-1", "0123456789abcdef0123456789") + "</write-transaction>");
    ASSERT_NE(stored.find("<rc>0</rc>"), std::string::npos) << stored;
    post(update({{"security_mode", "static-wep"}, {"radio_bss.shared-key-authentication", "on"}}));
    expect_committed(std::vector<std::string>{iface("wlan0", "security", "static-wep"), iface("wlan1", "security", "static-wep")} +
                     std::vector<std::string>{bss("wlan0bssvap0", "open-system-authentication", "off"),
                                              bss("wlan0bssvap0", "shared-key-authentication", "on"),
                                              bss("wlan1bssvap0", "open-system-authentication", "off"),
                                              bss("wlan1bssvap0", "shared-key-authentication", "on")});
    // Without a mode the boxes only turn flags on.
    std::string page = post(update({{"radio_bss.open-system-authentication", "on"}}));
    expect_committed(both_bss("open-system-authentication", "on"));
    EXPECT_EQ(property("bss", "wlan1bssvap0", "shared-key-authentication"), "on");
    // The stored mode's sub-view: the static WEP check boxes.
    EXPECT_NE(page.find("name=\"radio_bss.open-system-authentication\" checked"), std::string::npos) << page;
}

// WPA enterprise with an external server; the RADIUS key posted as the
// mask keeps the stored one but address and accounting are written.
TEST_F(SecurityPage, RadiusSettings) {
    post(update({{"security_mode", "wpa-enterprise"}, {"wpa2-allowed", "on"}, {"radius-ip", "10.0.0.5"},
                 {"radius-key", "@unchanged@"}, {"radius-accounting", "on"}}));
    ASSERT_EQ(committed_.size(), 1u);
    const std::string& c = committed_[0];
    EXPECT_NE(c.find(bss("wlan0bssvap0", "radius-ip", "10.0.0.5") + bss("wlan0bssvap0", "radius-accounting", "on") +
                     bss("wlan1bssvap0", "radius-ip", "10.0.0.5")),
              std::string::npos)
        << c;
    EXPECT_EQ(c.find("radius-key"), std::string::npos);
    EXPECT_EQ(property("bss", "wlan1bssvap0", "radius-key"), "kobvar");
    EXPECT_EQ(property("bss", "wlan1bssvap0", "radius-ip"), "10.0.0.5");
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "ieee8021x=1")) << hostapd_file("wlan1");

    // The internal server: its address and the configured key, no accounting.
    post(update({{"security_mode", "dot1x"}, {"use-internal-radius", "on"}, {"radius-ip", "10.9.9.9"},
                 {"radius-key", "other"}, {"radius-accounting", "on"}}));
    ASSERT_EQ(committed_.size(), 1u);
    EXPECT_NE(committed_[0].find(bss("wlan1bssvap0", "radius-ip", "127.0.0.1") + bss("wlan1bssvap0", "radius-key", "kobvar") +
                                 bss("wlan1bssvap0", "radius-accounting", "off")),
              std::string::npos)
        << committed_[0];
    EXPECT_EQ(property("bss", "wlan0bssvap0", "radius-accounting"), "off");

    // With no stored key, an external server needs one: refused before any write.
    std::string result = testsupport::qerl("<update><bss name=\"wlan1bssvap0\"><radius-key></radius-key></bss></update>");
    ASSERT_NE(result.find("<rc>0</rc>"), std::string::npos) << result;
    for (const char* key : {"@unchanged@", ""}) {
        std::string page = post(update({{"security_mode", "wpa-enterprise"}, {"radius-ip", "10.0.0.6"}, {"radius-key", key},
                                        {"security.station-isolation", "on"}}));
        EXPECT_TRUE(committed_.empty()) << key;
        EXPECT_NE(admintest::page_errors(page).find("set_radius_params, invalid key"), std::string::npos) << page;
        EXPECT_EQ(property("bss", "wlan0bssvap0", "radius-ip"), "127.0.0.1");
    }
}

// A view switch writes nothing and shows the chosen mode; request text is
// echoed escaped.
TEST_F(SecurityPage, ViewSwitchWritesNothing) {
    std::string page = post({{"action", "security_settings"}, {"change_mode_view", "1"}, {"security_mode", "wpa-enterprise"},
                             {"station_isolation", "on"}});
    EXPECT_TRUE(committed_.empty());
    EXPECT_NE(page.find("<option value=\"wpa-enterprise\" selected>"), std::string::npos) << page;
    EXPECT_NE(page.find("id=\"radius-ip\""), std::string::npos);
    EXPECT_NE(page.find("id=\"station_isolation\" name=\"security.station-isolation\" value=\"on\" checked"), std::string::npos);
    EXPECT_EQ(admintest::page_errors(page), "");

    page = post({{"action", "security_settings"}, {"change_mode_view", "1"}, {"security_mode", "<b>x"}});
    EXPECT_TRUE(committed_.empty());
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    EXPECT_EQ(admintest::page_errors(page), "");
}

}  // namespace
