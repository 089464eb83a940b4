// The station and key API against the hostapd stand-in, which also plays
// the driver's private requests: the exact commands hostapd receives, what
// counts as success, and keys and parameters kept by the driver.
#include "dot11prov/vesk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>

#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

const unsigned char station[6] = {0x00, 0x1b, 0x63, 0x01, 0x02, 0x03};
// Thirteen separate letters without a terminating zero, so sizeof gives the key length 13.
const unsigned char wep_key[13] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'};

class Vesk : public ::testing::Test {
protected:
    void start(const std::string& scenario) {
        testsupport::install_wireless_standins(root_, scenario);
        testsupport::write_file(root_ + "/tmp/hostapd.conf.wlan0", "hw_mode=g\nchannel=6\n\ninterface=wlan0\n\nssid=lab\nwpa=0\n");
        testsupport::ProcessOptions options;
        // The child gets the same root as this process has through env_, so both sides use the
        // same tree. The configuration is written below root_ but named to the child by its path
        // inside that tree.
        options.env = {"DEVICE_ROOT=" + root_};
        options.output_file = dir_.path() + "/hostapd.out";
        hostapd_ = testsupport::Process({root_ + "/usr/sbin/hostapd", "/tmp/hostapd.conf.wlan0"}, options);
        ASSERT_TRUE(testsupport::wait_until([] { return testsupport::hostapd_command("all", "PING", 200) == "PONG"; }))
            << testsupport::read_file(dir_.path() + "/hostapd.out");
    }
    std::vector<std::string> commands(const char* socket) { return testsupport::hostapd_commands(root_, socket); }
    std::string last(const char* socket) {
        auto all = commands(socket);
        // A placeholder instead of back() on an empty list, so that a missing command shows up as
        // a failed comparison.
        return all.empty() ? "<none>" : all.back();
    }

    testsupport::TempDir dir_;
    std::string root_ = dir_.path() + "/root";
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    testsupport::Process hostapd_;
};

TEST_F(Vesk, TextCommandsAsHostapdReceivesThem) {
    start("");
    const unsigned char elem[2] = {0xdd, 0x05};
    struct Case {
        const char* command;
        std::function<int()> plain;
        std::function<int(int)> on_socket;
    };
    // Each row pairs the interface form with the socket form, which must both produce the same
    // text. Reason 3 + 65536 shows the cut to 16 bits, and -5 shows that the subtype argument
    // keeps its sign.
    const Case cases[] = {
        {"SET-GEN_INFO_ELEM dd05", [&] { return vesk_set_generic_info_elem("wlan0", elem, 2); },
         [&](int s) { return vesk_set_generic_info_elem_fd(s, elem, 2); }},
        {"MLME-MICHAELMICFAILURE-REQUEST 00:1b:63:01:02:03", [] { return vesk_michael_mic_failure_req("wlan0", station); },
         [](int s) { return vesk_michael_mic_failure_req_fd(s, station); }},
        {"MLME-DEAUTHENTICATE-REQUEST 00:1b:63:01:02:03 3", [] { return vesk_deauthenticate("wlan0", station, 3 + 65536); },
         [](int s) { return vesk_deauthenticate_fd(s, station, 3 + 65536); }},
        {"MLME-DISASSOCIATE-REQUEST 00:1b:63:01:02:03 8", [] { return vesk_disassociate("wlan0", station, 8); },
         [](int s) { return vesk_disassociate_fd(s, station, 8); }},
        {"SET-AUTH_ALGS 3", [] { return vesk_set_auth_algs("wlan0", 3); }, [](int s) { return vesk_set_auth_algs_fd(s, 3); }},
        {"SET-STA-IGNORE_MGMT_STYPE 00:1b:63:01:02:03 -5", [] { return vesk_ignore_mgmt_stype("wlan0", station, -5); },
         [](int s) { return vesk_ignore_mgmt_stype_fd(s, station, -5); }},
        {"SET-PRIVACY 1", [] { return vesk_set_privacy("wlan0", 1); }, [](int s) { return vesk_set_privacy_fd(s, 1); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain(), 0) << c.command;
        EXPECT_EQ(last("wlan0"), c.command);
        int sock = vesk_api_connect("wlan0");
        ASSERT_GE(sock, 0);
        EXPECT_EQ(c.on_socket(sock), 0) << c.command;
        close(sock);
        EXPECT_EQ(last("wlan0"), c.command);
    }
    // The returned handle is the open socket, and it is given up by the unregister call that
    // follows.
    int monitor = vesk_register_monitor("wlan0");
    ASSERT_GE(monitor, 0);
    EXPECT_EQ(last("wlan0"), "REGISTER");
    EXPECT_EQ(vesk_unregister_monitor(monitor), 0);
    EXPECT_EQ(last("wlan0"), "UNREGISTER");

    // Nothing is sent without an address, nor to an interface whose name is too long.
    const size_t before = commands("wlan0").size();
    // Here the connection is made first and the null address is refused afterwards, so only the
    // command count can show that nothing was sent.
    EXPECT_EQ(vesk_deauthenticate("wlan0", nullptr, 1), -1);
    EXPECT_EQ(vesk_set_privacy("wlan0vap1234567890", 1), -1);
    EXPECT_EQ(vesk_set_privacy(std::string(200, 'w').c_str(), 1), -1);
    EXPECT_EQ(commands("wlan0").size(), before);
    // No hostapd on that interface: the connect result.
    EXPECT_EQ(vesk_set_privacy("wlan9", 1), -1);
}

TEST_F(Vesk, OnlyAnExactOkIsSuccess) {
    // Each reply line applies to commands beginning with the given text, so "MLME-" covers the
    // deauthentication below. The replies used differ from "OK" by a trailing newline, by being
    // another word and by letter case.
    start("reply SET-PRIVACY OK\\n\nreply MLME- FAIL\nreply REGISTER ok\nreply SET-AUTH_ALGS -\n");
    EXPECT_EQ(vesk_set_privacy("wlan0", 1), -1);
    EXPECT_EQ(vesk_deauthenticate("wlan0", station, 1), -1);
    EXPECT_EQ(vesk_register_monitor("wlan0"), -1);
    EXPECT_EQ(vesk_ignore_mgmt_stype("wlan0", station, 1), 0);   // untouched by the replies above
}

TEST_F(Vesk, HexadecimalReplies) {
    // The twelve digits of wpa_ie decode to six bytes, so a buffer of 16 takes them and a room of
    // 5 must give -2.
    start("sta wlan0 00:1b:63:01:02:03 wpa_ie=dd160050f201\n");
    unsigned char buffer[16] = {};
    EXPECT_EQ(vesk_get_sta_rsn_ie("wlan0", station, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::memcmp(buffer, "\xdd\x16\x00\x50\xf2\x01", 6), 0);
    EXPECT_EQ(vesk_get_sta_rsn_ie("wlan0", station, buffer, 5), -2);
    EXPECT_EQ(vesk_get_sta_ssid("wlan0", station, buffer, sizeof buffer), 3);   // the service set's "lab"
    EXPECT_EQ(std::memcmp(buffer, "lab", 3), 0);

    const unsigned char elem[3] = {0x0a, 0xff, 0x00};
    ASSERT_EQ(vesk_set_generic_info_elem("wlan0", elem, 3), 0);
    std::memset(buffer, 0, sizeof buffer);
    // Room equal to the element's length is enough; one byte less is reported as too small, not as
    // a bad reply.
    EXPECT_EQ(vesk_get_generic_info_elem("wlan0", buffer, 3), 3);
    EXPECT_EQ(std::memcmp(buffer, elem, 3), 0);
    EXPECT_EQ(vesk_get_generic_info_elem("wlan0", buffer, 2), -2);

    struct Case {
        const char* reply;
        size_t room;
        int result;
    };
    // The rows cover an exact fit and one byte too few, an odd digit count, a bad digit, an empty
    // reply, a missing ssid line and an ssid on the second line. In "ssid=61626" the five digits
    // give -1, although the room of 4 would hold the value.
    const Case cases[] = {
        {"reply GET-GEN_INFO_ELEM 0a0b0c0d", 4, 4}, {"reply GET-GEN_INFO_ELEM 0a0b0c0d", 3, -2},
        {"reply GET-GEN_INFO_ELEM abc", 4, -1},     {"reply GET-GEN_INFO_ELEM 0g", 4, -1},
        {"reply GET-GEN_INFO_ELEM ", 4, -1},        {"reply STA- wpa_ie=6162", 4, -1},
        {"reply STA- wpa_ie=00\\nssid=616263", 4, 3}, {"reply STA- wpa_ie=00\\nssid=61626", 4, -1},
        {"reply STA- ssid=61626364", 3, -2},
    };
    for (const Case& c : cases) {
        testsupport::write_file(root_ + "/etc/hostapd.scenario", std::string(c.reply) + "\n");
        std::string reply = c.reply;
        // Replies to STA- commands are read through the ssid getter, the rest through the
        // information element getter.
        int result = reply.find("STA-") != std::string::npos ? vesk_get_sta_ssid("wlan0", station, buffer, c.room)
                                                             : vesk_get_generic_info_elem("wlan0", buffer, c.room);
        EXPECT_EQ(result, c.result) << c.reply << " room " << c.room;
    }
}

TEST_F(Vesk, DriverParametersAndKeys) {
    start("");
    EXPECT_EQ(vesk_set_key_usage_threshold("wlan0", 5000), 0);
    EXPECT_EQ(vesk_get_key_usage_threshold("wlan0"), 5000);
    EXPECT_EQ(vesk_set_tx_keyid("wlan0", 2), 0);
    int value = 77;
    // Reads back under number 1025 what vesk_set_tx_keyid stored, which ties the named setter to
    // its parameter.
    EXPECT_EQ(vesk_ioctl_get_param("wlan0", 1025, &value), 0);
    EXPECT_EQ(value, 2);
    // A parameter the driver does not have: failure, and nothing stored.
    value = 77;
    EXPECT_EQ(vesk_ioctl_get_param("wlan0", 9, &value), -1);
    EXPECT_EQ(value, 77);
    // The name wlan1 is well formed, so the request does reach the driver and appears in the log
    // checked below; the failure comes from the driver.
    EXPECT_EQ(vesk_get_key_usage_threshold("wlan1"), -1);

    // The group key and a station's key, set and read back.
    ASSERT_EQ(vesk_set_encryption_key("wlan0", nullptr, 1, VESK_ALG_WEP, wep_key, sizeof wep_key), 0);
    const unsigned char ccmp[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(vesk_set_encryption_key("wlan0", station, 0, VESK_ALG_CCMP, ccmp, sizeof ccmp), 0);
    int alg = -1;
    unsigned char key[32] = {};
    // The length goes in as the room of the buffer and comes back as the size of the key.
    size_t length = sizeof key;
    ASSERT_EQ(vesk_get_encryption_key("wlan0", nullptr, 1, &alg, key, &length), 0);
    EXPECT_EQ(alg, VESK_ALG_WEP);
    EXPECT_EQ(length, sizeof wep_key);
    EXPECT_EQ(std::memcmp(key, wep_key, sizeof wep_key), 0);
    // Has to be set again: the previous call left 13 in it, and the 16-byte key would then be
    // refused with -3.
    length = sizeof key;
    ASSERT_EQ(vesk_get_encryption_key("wlan0", station, 0, &alg, key, &length), 0);
    EXPECT_EQ(alg, VESK_ALG_CCMP);
    EXPECT_EQ(length, 16u);

    // Room for 5 bytes of a 13-byte key: -3, buffer and length untouched.
    unsigned char small[5] = {9, 9, 9, 9, 9};
    // The request itself succeeds here, and the key is turned down only when 13 is compared with
    // the 5 bytes of room.
    length = sizeof small;
    EXPECT_EQ(vesk_get_encryption_key("wlan0", nullptr, 1, &alg, small, &length), -3);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(small[0], 9);
    EXPECT_EQ(vesk_get_encryption_key("wlan0", nullptr, 3, &alg, key, &length), -2);   // no such key

    // The transmit counter advances as the driver sends.
    unsigned char first[8] = {}, second[8] = {};
    ASSERT_EQ(vesk_get_transmit_counter("wlan0", station, 0, first), 0);
    ASSERT_EQ(vesk_get_transmit_counter("wlan0", station, 0, second), 0);
    EXPECT_EQ(second[0], first[0] + 1);

    // Refused before the driver sees anything.
    const size_t before = commands("driver").size();
    // Codes 4 and -1 lie just outside the algorithm range, index 256 is one more than a byte
    // holds, and the huge key is one byte over the maximum.
    EXPECT_EQ(vesk_set_encryption_key("wlan0", nullptr, 1, 4, wep_key, 5), -1);
    EXPECT_EQ(vesk_set_encryption_key("wlan0", nullptr, 1, -1, wep_key, 5), -1);
    EXPECT_EQ(vesk_set_encryption_key("wlan0", nullptr, 256, VESK_ALG_WEP, wep_key, 5), -1);
    std::vector<unsigned char> huge(VESK_MAX_KEY_LEN + 1, 1);
    EXPECT_EQ(vesk_set_encryption_key("wlan0", nullptr, 1, VESK_ALG_TKIP, huge.data(), huge.size()), -1);
    // The name has 16 characters, one more than the longest that is accepted.
    EXPECT_EQ(vesk_set_key_usage_threshold("sixteen-chars-if", 1), -1);
    EXPECT_EQ(commands("driver").size(), before);

    // The complete log in order, with failed requests included. The get-key for index 1 appears a
    // second time for the call that returned -3, and the last two entries are the counter reads,
    // which use the same request.
    EXPECT_EQ(commands("driver"),
              (std::vector<std::string>{
                  "0x8be0 wlan0 set-param 1024 5000", "0x8be1 wlan0 get-param 1024", "0x8be0 wlan0 set-param 1025 2",
                  "0x8be1 wlan0 get-param 1025", "0x8be1 wlan0 get-param 9", "0x8be1 wlan1 get-param 1024",
                  "0x8be3 wlan0 set-key ff:ff:ff:ff:ff:ff 1 WEP 13", "0x8be3 wlan0 set-key 00:1b:63:01:02:03 0 CCMP 16",
                  "0x8be3 wlan0 get-key ff:ff:ff:ff:ff:ff 1", "0x8be3 wlan0 get-key 00:1b:63:01:02:03 0",
                  "0x8be3 wlan0 get-key ff:ff:ff:ff:ff:ff 1", "0x8be3 wlan0 get-key ff:ff:ff:ff:ff:ff 3",
                  "0x8be3 wlan0 get-key 00:1b:63:01:02:03 0", "0x8be3 wlan0 get-key 00:1b:63:01:02:03 0"}));

    // Without the driver every request fails.
    hostapd_.stop();
    EXPECT_EQ(vesk_set_key_usage_threshold("wlan0", 1), -1);
    EXPECT_EQ(vesk_set_encryption_key("wlan0", nullptr, 1, VESK_ALG_WEP, wep_key, sizeof wep_key), -3);
}

}  // namespace
