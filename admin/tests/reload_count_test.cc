// What a page's post costs hostapd: one RELOAD for each radio whose files
// the post changed, however many of the radio's classes it wrote, and none
// for the other radio.
#include <gtest/gtest.h>

#include <string>

#include "admin/tests/compat_form.h"
#include "admin/tests/model_page.h"

namespace {

class ReloadCount : public admintest::ModelPage {
protected:
    int reloads(const char* radio) const {
        int n = 0;
        for (const std::string& command : testsupport::hostapd_commands(model_root_, radio)) n += command == "RELOAD";
        return n;
    }
    // Runs the post and checks the RELOADs it cost each radio.
    template <class Post>
    void expect_reloads(Post post_it, int wlan0, int wlan1) {
        const int before0 = reloads("wlan0"), before1 = reloads("wlan1");
        post_it();
        EXPECT_EQ(reloads("wlan0") - before0, wlan0);
        EXPECT_EQ(reloads("wlan1") - before1, wlan1);
    }
};

TEST_F(ReloadCount, RadioPageModeChange) {
    expect_reloads([&] { post({{"action", "radio"}, {"radio.wlan0.mode", "IEEE 802.11b"}}); }, 1, 0);
    EXPECT_TRUE(has_line(hostapd_file("wlan0"), "hw_mode=b"));
}

TEST_F(ReloadCount, LegacyPostOfTheSecondRadio) {
    admintest::Response page = admintest::get("action=apc_compat");
    ASSERT_FALSE(page.failed) << page.error;
    expect_reloads(
        [&] {
            post(admintest::compat_post_back(page.text, {{"r2b1s1Ssid", "five"}, {"r2BeaconInterval", "200"},
                                                         {"r2b1DtimPeriod", "3"}}));
        },
        0, 1);
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "ssid=five")) << hostapd_file("wlan1");
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "beacon_int=200"));
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "dtim_period=3"));
}

// The admission control flag of a WME queue is stored for the pages only:
// both radios' files read as before, so neither reloads.
TEST_F(ReloadCount, LegacyPostOfAnAdmissionControlFlag) {
    admintest::Response page = admintest::get("action=apc_compat");
    ASSERT_FALSE(page.failed) << page.error;
    const std::string shown = admintest::compat_shown(page.text)["wmeQueueData0Acm"];
    const std::string flipped = shown == "1" || shown == "on" ? "0" : "1";
    expect_reloads([&] { post(admintest::compat_post_back(page.text, {{"wmeQueueData0Acm", flipped}})); }, 0, 0);
    EXPECT_EQ(committed_.size(), 1u);
}

}  // namespace
