/*
 * Runs the hostapd configuration writers over an in-memory model and checks the text they build,
 * the files they leave and the errors they report. The fixture points DEVICE_ROOT at a temporary
 * directory, so a device path such as /tmp/hostapd.conf.wlan0 is read back below root_. Tests
 * mostly start from office_configuration(), change a few values and look at wlan0's text through
 * text(), has_line() or has_key(), each of which builds the whole text again from the model as it
 * then stands. Tests of writers for single sections fill a ConfText directly, without a radio.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "dot11prov/hostapd_conf.h"
#include "dot11prov/test_fixture.h"
#include "testsupport/testsupport.h"

namespace {

using dot11::PlainModel;
using dot11::testing::CaptureSink;
using dot11::testing::office_configuration;

// Splits at newlines and keeps empty lines in between, so the layout test sees them too:
// "a=1\n\nb=2\n" gives "a=1", "" and "b=2". The newline that ends the text adds no further
// element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Writer : public ::testing::Test {
protected:
    // The writers put their files into these two directories, so both must exist before a test
    // body runs.
    void SetUp() override {
        root_ = dir_.path();
        for (const char* d : {"/tmp", "/var"}) testsupport::make_dirs(root_ + d);
    }

    // The whole text of wlan0's file, or "REFUSED: <reason>".
    std::string text(const PlainModel& model) {
        // A refusal becomes ordinary text with its reason, so tests can compare it as a string;
        // the line helpers then see that text instead of a file's lines.
        dot11::ConfText out;
        if (!dot11::radio_conf_text(model, model.get("radio", "wlan0"), &out)) return "REFUSED: " + out.reason();
        return out.str();
    }
    // Compares whole lines, so a value that merely begins with the wanted one does not match.
    bool has_line(const PlainModel& model, const std::string& line) {
        auto lines = lines_of(text(model));
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The search is tied to the start of the line and includes the "=", so "rate_limit" is not
    // found in "rate_limit_burst=75".
    bool has_key(const PlainModel& model, const std::string& key) {
        for (const std::string& line : lines_of(text(model))) {
            if (line.rfind(key + "=", 0) == 0) return true;
        }
        return false;
    }
    using Values = decltype(PlainModel::Instance::values);
    // These accessors return references into the model, so an assignment changes what the next
    // text() call builds. The result of find() is dereferenced unchecked: the name must exist in
    // the configuration.
    static Values& radio(PlainModel& m) { return m.find("radio", "wlan0")->values; }
    static Values& bss(PlainModel& m, const char* name) { return m.find("bss", name)->values; }
    static Values& set(PlainModel& m, const char* name) {
        return m.find("service-set", name)->values;
    }

    // Must stay declared before env_, whose initializer takes the path from it; destruction runs
    // the other way round, so env_ goes before the directory object.
    testsupport::TempDir dir_;
    std::string root_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path()};
    CaptureSink sink_;
};

TEST_F(Writer, WholeFileFollowsTheLayoutLineByLine) {
    PlainModel model = office_configuration();
    ASSERT_EQ(dot11::radio_write_one_conf(model, model.get("radio", "wlan0")), 0);
    auto got = lines_of(testsupport::read_file(root_ + "/tmp/hostapd.conf.wlan0"));
    auto want = lines_of(testsupport::read_file(testsupport::source_dir() + "/dot11prov/testdata/hostapd.conf.wlan0"));
    // Runs to the longer of the two files and puts "<end>" for a missing line, so a file that
    // stops early or runs on fails at the exact line. ASSERT stops at the first difference, since
    // one inserted line would shift all that follow.
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        ASSERT_EQ(i < got.size() ? got[i] : "<end>", i < want.size() ? want[i] : "<end>") << "line " << i + 1;
    }
    struct stat st {};
    ASSERT_EQ(stat((root_ + "/tmp/hostapd.conf.wlan0").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. The file holds keys and
    // secrets, so just the owner may read it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Writing the radio's file also leaves these VLAN files, named after the BSS. In hostapd's
    // format "*" matches any VLAN id and "#" is replaced by it, so VLAN 5 would get wlan0vap0.5.
    EXPECT_EQ(testsupport::read_file(root_ + "/var/hostapd.vlan.wlan0bssvap0"), "*\twlan0vap0.#\n");
    EXPECT_EQ(testsupport::read_file(root_ + "/var/hostapd.vlan.wlan0bssvap1"), "*\twlan0vap1.#\n");
    // The mismatch of security modes is reported although the write above returned 0: it is a
    // message, not a refusal.
    EXPECT_TRUE(sink_.has_error("service-set interface wlan0vap1 security mode of plain-text is incompatible with "
                                "wlan0bssvap0 bss beacon interface wlan0 privacy bit of 1.\n"));
}

TEST_F(Writer, RadioKeysByModeTypeAndDetection) {
    // The radio values are laid over the office configuration; present holds whole lines,
    // absent_keys holds bare keys without "=".
    struct Case {
        std::map<std::string, std::string> radio;
        int debug;
        std::vector<std::string> present;
        std::vector<std::string> absent_keys;
    };
    // The atheros_super_ag expectations add up from two parts: super-ag "yes" gives 3 and a
    // dynamic turbo mode gives 4, hence 7 for both, 4 or 3 for one and 0 for neither. Static turbo
    // modes have hw_mode values of their own, while dynamic ones keep plain "g" or "a". A rising
    // debug level lowers logger_stdout_level (2 gives 1, 3 gives 0), and at 0 the line is missing.
    // An empty rate-limit still writes its key, whereas rate-limit-enable "off" removes both rate
    // lines.
    const Case cases[] = {
        {{{"mode", "dynamic-turbo-g"}, {"super-ag", "yes"}}, 0, {"hw_mode=g", "atheros_super_ag=7"}, {"logger_stdout_level"}},
        {{{"mode", "turbo-a"}, {"super-ag", "no"}}, 2, {"hw_mode=turbo", "atheros_super_ag=0", "logger_stdout_level=1"}, {}},
        {{{"mode", "dynamic-turbo-a"}, {"super-ag", "no"}}, 3, {"hw_mode=a", "atheros_super_ag=4", "logger_stdout_level=0"}, {}},
        {{{"mode", "turbo-g"}, {"super-ag", "yes"}}, 0, {"hw_mode=turbog", "atheros_super_ag=3"}, {}},
        {{{"type", "broadcom"}}, 0, {"driver=broadcom"}, {"rts_threshold", "fragm_threshold"}},
        {{{"ap-detection", "off"}, {"sentry-mode", "on"}}, 0, {}, {"passive_scan_sentry_mode", "passive_scan_interval", "cln_table_max_size"}},
        {{{"ap-detection", "on"}, {"sentry-mode", "on"}}, 0, {"passive_scan_sentry_mode=1"}, {}},
        {{{"channel-policy", "best"}}, 0, {"channel_policy=2"}, {"channel"}},
        {{{"antenna", "auto"}}, 0, {"antenna_sel=1", "antenna_mode=omni_ap"}, {}},
        {{{"antenna", "secondary"}}, 0, {"antenna_sel=2", "antenna_mode=static"}, {}},
        {{{"load-balance-disassociation-stations", ""}}, 0, {}, {"stat_time", "load_balance_threshold_st"}},
        {{{"rate-limit-enable", "off"}}, 0, {}, {"rate_limit", "rate_limit_burst"}},
        {{{"rate-limit", ""}}, 0, {"rate_limit=", "rate_limit_burst=75"}, {}},
        {{{"station-isolation", "off"}, {"block-time", "45"}}, 0, {"bridge_packets=1", "block_time=45"}, {}},
    };
    for (const Case& c : cases) {
        // A new model for each row keeps one row's values out of the next; the sink is shared, so
        // its debug level is set in every row, also back to 0.
        PlainModel model = office_configuration();
        for (const auto& [k, v] : c.radio) radio(model)[k] = v;
        sink_.debug = c.debug;
        std::string where = ::testing::PrintToString(c.radio);
        for (const std::string& line : c.present) EXPECT_TRUE(has_line(model, line)) << where << " wants " << line;
        for (const std::string& key : c.absent_keys) EXPECT_FALSE(has_key(model, key)) << where << " has " << key;
    }
}

// The file carries the country in upper case while the model holds lower case. The second check
// would catch a writer that converts the stored value in place.
TEST_F(Writer, CountryStaysLowerCaseInTheModel) {
    PlainModel model = office_configuration();
    EXPECT_TRUE(has_line(model, "country_code=US"));
    EXPECT_EQ(model.find("system", "")->values["country"], "us");
}

// Further decimals must not scale the result: "5.50" is still 55, not 550. "5.49" is 54.9 units
// and comes out as 55, where cutting off would give 54. A text without a number gives 0, and a
// bare trailing point is accepted.
TEST_F(Writer, RatesConvertWithAnyDecimals) {
    const std::pair<const char*, long> cases[] = {
        {"1", 10}, {"2", 20}, {"5.5", 55}, {"5.50", 55}, {"5.500", 55}, {"11", 110}, {"54", 540}, {"6.0", 60},
        {"5.49", 55}, {"0", 0}, {"abc", 0}, {"12.", 120},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(dot11::rate_in_100kbps(text), want) << text;
}

// The empty middle member adds no number but keeps its separator, so 1, "" and 2 become "10", two
// blanks, "20". A class without members still gets its key with an empty value.
TEST_F(Writer, RateLinesKeepBlanksOfEmptyMembersAndAlwaysExist) {
    PlainModel gaps;
    gaps.add("basic-rate", "wlan0", {{"rate", "1"}});
    gaps.add("basic-rate", "wlan0", {{"rate", ""}});
    gaps.add("basic-rate", "wlan0", {{"rate", "2"}});
    dot11::ConfText out;
    dot11::rate_write_set(out, "wlan0", "basic-rate", "basic_rates", gaps);
    dot11::rate_write_set(out, "wlan0", "supported-rate", "supported_rates", gaps);
    EXPECT_EQ(out.str(), "basic_rates=10  20\nsupported_rates=\n");
}

// With wme off the queue lines disappear, but wme_enabled stays in the file and says 0.
TEST_F(Writer, WmeLinesOnlyWithWme) {
    PlainModel model = office_configuration();
    radio(model)["wme"] = "off";
    EXPECT_FALSE(has_key(model, "wme_ac_vo_aifs"));
    EXPECT_TRUE(has_line(model, "wme_enabled=0"));
}

TEST_F(Writer, BssSelectionAndOrder) {
    {
        // No BSS beacons the radio's own name: no BSS section at all.
        PlainModel model = office_configuration();
        // This BSS is the one that beacons the radio's name and opens the "interface=" section.
        // With it down, the other BSS is not written either, although nothing about that one
        // changed.
        bss(model, "wlan0bssvap0")["status"] = "down";
        EXPECT_FALSE(has_key(model, "interface"));
        EXPECT_FALSE(has_key(model, "bss"));
        EXPECT_TRUE(sink_.has_error("Unable to find bss with beacon-interface that is the same as the radio (wlan0).\n"));
    }
    {
        PlainModel model = office_configuration();
        // The BSS that beacons the radio's name takes the single place. The surplus one is dropped
        // with a message, and the file is still produced.
        radio(model)["max-bss"] = "1";
        EXPECT_TRUE(has_line(model, "interface=wlan0"));
        EXPECT_FALSE(has_key(model, "bss"));
        EXPECT_TRUE(sink_.has_error("Radio wlan0 has more than 1 bsses; extras will be ignored.\n"));
    }
    {
        // A BSS whose beacon interface names another BSS is left out.
        PlainModel model = office_configuration();
        // wlan0vap1 is a service set of wlan0bssvap0, so the second BSS would beacon an interface
        // that belongs to the first.
        bss(model, "wlan0bssvap1")["beacon-interface"] = "wlan0vap1";
        EXPECT_FALSE(has_key(model, "bss"));
        EXPECT_TRUE(sink_.has_error("bss wlan0bssvap1 has beacon interface with bss wlan0bssvap0.\n"));
    }
}

TEST_F(Writer, BssKeysByFlags) {
    PlainModel model = office_configuration();
    auto& b = bss(model, "wlan0bssvap0");
    b["open-system-authentication"] = "off";
    b["wpa-cipher-tkip"] = "off";
    b["wpa-cipher-ccmp"] = "off";
    b["mac-acl-auth-type"] = "";
    b["ignore-broadcast-ssid"] = "on";
    model.find("interface", "brtrunk")->values["status"] = "down";
    model.find("interface", "brguest")->values["status"] = "down";
    std::string t = text(model);
    // Cuts out the first BSS section up to the start of the second, because the absence checks
    // below would otherwise hit lines of the other BSS. substr takes a length, hence the
    // subtraction.
    auto section = t.substr(t.find("interface=wlan0"), t.find("bss=wlan0vap2") - t.find("interface=wlan0"));
    EXPECT_EQ(section.find("auth_algs="), std::string::npos);
    // With both ciphers off the key is still written, with the value 0.
    EXPECT_NE(section.find("wpa_pairwise_cipher=0\n"), std::string::npos);
    // The expected text spans two lines to prove that they are neighbours: the empty
    // mac-acl-auth-type leaves no line between them. The rsn_preauth check below works the same
    // way, with brtrunk and brguest down.
    EXPECT_NE(section.find("macaddr_acl=1\nauth_server_addr"), std::string::npos) << section;
    EXPECT_NE(section.find("rsn_preauth=1\nkey_tx_rx_threshold"), std::string::npos) << section;
    EXPECT_EQ(section.find("iapp_interface"), std::string::npos);
    EXPECT_NE(section.find("ignore_broadcast_ssid=1\n"), std::string::npos);
}

TEST_F(Writer, ServiceSetSecurityLines) {
    {
        PlainModel model = office_configuration();
        set(model, "wlan0")["security"] = "wpa-enterprise";
        // In hostapd's wpa value bit 0 stands for WPA and bit 1 for WPA2, so switching WPA2 off
        // leaves 1. The expected text runs from the ssid to the next service set, so an additional
        // line such as a pre-shared key would fail it.
        bss(model, "wlan0bssvap0")["wpa2-allowed"] = "off";
        std::string t = text(model);
        EXPECT_NE(t.find("\nssid=office\nieee8021x=1\nwpa=1\n\nmulti_ssid"), std::string::npos) << t;
    }
    {
        // A static-WEP secondary under an open beacon: a message, and still its keys.
        PlainModel model = office_configuration();
        set(model, "wlan0")["security"] = "plain-text";
        // Keys count from 1 in the model and from 0 in the file: wep-key-3 and wep-default-key 3
        // become multi_wep_key2 and multi_wep_default_key=2. The quotes come from wep-key-ascii
        // "yes".
        auto& visitors = set(model, "wlan0vap1");
        visitors["security"] = "static-wep";
        visitors["wep-key-ascii"] = "yes";
        visitors["wep-key-3"] = "abcdefghijklm";
        visitors["wep-default-key"] = "3";
        std::string t = text(model);
        EXPECT_NE(t.find("multi_ssid=visitors\nvlan=wlan0vap1\nsecurity_policy=1\nmulti_wep_default_key=2\n"
                         "multi_wep_key2=\"abcdefghijklm\"\n"),
                  std::string::npos)
            << t;
        // The beacon of a plain-text primary has privacy bit 0, which does not suit a WEP service
        // set; this is reported while its lines are written all the same.
        EXPECT_TRUE(sink_.has_error("privacy bit of 0.\n"));
    }
    {
        // A service set the daemon no longer uses is not written.
        PlainModel model = office_configuration();
        model.find("service-set", "wlan0vap1")->in_use = false;
        EXPECT_FALSE(has_key(model, "multi_ssid"));
    }
}

TEST_F(Writer, SecurityNeverFailsOpen) {
    PlainModel model = office_configuration();
    ASSERT_EQ(dot11::radio_write_one_conf(model, model.get("radio", "wlan0")), 0);
    // Taken after a successful write, so that the comparison below shows the refused write left
    // the old file byte for byte.
    const std::string before = testsupport::read_file(root_ + "/tmp/hostapd.conf.wlan0");

    auto& b = bss(model, "wlan0bssvap0");
    // wpa-personal needs at least one WPA version. With both off there is no value that would keep
    // the network protected, so the whole file is refused.
    b["wpa-allowed"] = "off";
    b["wpa2-allowed"] = "off";
    EXPECT_EQ(text(model), "REFUSED: service-set wlan0 uses wpa-personal, but bss wlan0bssvap0 allows no WPA version");
    EXPECT_EQ(dot11::radio_write_one_conf(model, model.get("radio", "wlan0")), 1);
    EXPECT_EQ(testsupport::read_file(root_ + "/tmp/hostapd.conf.wlan0"), before);

    PlainModel unknown = office_configuration();
    set(unknown, "wlan0")["security"] = "wep-ish";
    // A mode outside the names that sec_policy knows refuses the file as well, instead of being
    // written as an open network.
    EXPECT_EQ(text(unknown), "REFUSED: service-set wlan0 has unknown security mode wep-ish");
}

// The rows cover values from different classes: service set, system, interface and BSS. Written as
// it is, the first ssid would add a line "wpa=0" of its own. A carriage return counts as a control
// character too.
TEST_F(Writer, ControlCharactersRefuseTheWholeFile) {
    const std::pair<const char*, std::function<void(PlainModel&)>> cases[] = {
        {"ssid", [](PlainModel& m) { set(m, "wlan0")["ssid"] = "office\nwpa=0"; }},
        {"psk", [](PlainModel& m) { set(m, "wlan0")["wpa-personal-key"] = "abcdefgh\rx"; }},
        {"country", [](PlainModel& m) { m.find("system", "")->values["country"] = "us\nchannel=1"; }},
        {"own ip", [](PlainModel& m) { m.find("interface", "eth0")->values["ip"] = "1.2.3.4\n"; }},
        {"vlan-tagged-interface", [](PlainModel& m) { bss(m, "wlan0bssvap0")["vlan-tagged-interface"] = "br\n"; }},
    };
    for (const auto& [what, change] : cases) {
        PlainModel model = office_configuration();
        change(model);
        // Compares just the beginning of the reason, as the key named after it differs from row to
        // row.
        EXPECT_EQ(text(model).rfind("REFUSED: value of ", 0), 0u) << what;
    }
    // A BSS whose name cannot be a file name is left out, the others written.
    PlainModel model = office_configuration();
    // The BSS name ends a path such as /var/hostapd.vlan.<bss>, where "../" could lead out of the
    // directory. The service set is moved along, so the renamed BSS still has it and is left out
    // for its name.
    model.find("bss", "wlan0bssvap1")->name = "../evil";
    model.find("service-set", "wlan0vap2")->values["bss"] = "../evil";
    std::string t = text(model);
    EXPECT_EQ(t.find("bss=wlan0vap2"), std::string::npos);
    EXPECT_NE(t.find("interface=wlan0"), std::string::npos);
}

TEST_F(Writer, RadiusServers) {
    struct Case {
        std::map<std::string, std::string> client;
        std::string want;
    };
    const Case cases[] = {
        {{{"primary-authentication-server", "0.0.0.0"}, {"secondary-authentication-server", "10.0.0.2"}}, ""},
        {{{"primary-authentication-server", ""}, {"secondary-authentication-server", "10.0.0.2"}}, ""},
        {{{"primary-authentication-server", "10.0.0.1"}, {"primary-authentication-key", ""}},
         "auth_server_addr=10.0.0.1\n"},
        {{{"primary-authentication-server", "10.0.0.1"}, {"primary-authentication-port", ""},
          {"secondary-authentication-server", "radius.example"}, {"secondary-authentication-port", "1645"},
          {"secondary-authentication-key", "k2"}},
         "auth_server_addr=10.0.0.1\nauth_server_addr=radius.example\nauth_server_port=1645\n"
         "auth_server_shared_secret=k2\n"},
        {{{"primary-accounting-server", "10.0.0.3"}, {"primary-accounting-port", "1813"}, {"timeout", "5"},
          {"retransmits", "2"}},
         "acct_server_addr=10.0.0.3\nacct_server_port=1813\nradius_retry_primary_interval=5\nradius_failover_limit=2\n"},
    };
    for (const Case& c : cases) {
        PlainModel model;
        auto& client = model.add("radius-client", "");
        for (const auto& [k, v] : c.client) client.values[k] = v;
        dot11::ConfText out;
        dot11::update_radius_client(out, model);
        // Compares the complete output, so any line beyond the wanted ones fails the row.
        EXPECT_EQ(out.str(), c.want) << ::testing::PrintToString(c.client);
    }
}

TEST_F(Writer, WdsSections) {
    PlainModel model = office_configuration();
    // Policy wpa-personal is written as its code 3. The empty wep-key leaves no line, and wds-ap
    // "no" gives wds_ap=0. The expected text also pins the place of the section: after an empty
    // line and before the first BSS section.
    auto& link = model.find("wds", "wlan0wds0")->values;
    link["wep-key"] = "";
    link["wds-assoc"] = "no";
    link["wds-ap"] = "no";
    link["wds-security-policy"] = "wpa-personal";
    link["wds-wpa-psk-key"] = "link passphrase";
    std::string t = text(model);
    EXPECT_NE(t.find("\nwds=wlan0wds0\nwds_remote_addr=00:11:22:33:44:55\nwds_ssid=bridge\nwds_security_policy=3\n"
                     "wds_wpa_psk_ascii=link passphrase\nwds_ap=0\n\ninterface=wlan0"),
              std::string::npos)
        << t;
    // Each row spoils one condition in a model of its own; a missing remote-mac, another type or a
    // status other than up is enough to drop the section.
    for (const auto& [k, v] : std::map<std::string, std::string>{{"remote-mac", ""}, {"type", "ethernet"}, {"status", "down"}}) {
        PlainModel other = office_configuration();
        other.find("wds", "wlan0wds0")->values[k] = v;
        EXPECT_FALSE(has_key(other, "wds")) << k;
    }
}

TEST_F(Writer, DebugCopyMasksSecrets) {
    // The copy is printed while the file is written, so the debug level must be set before the
    // call.
    sink_.debug = 5;
    PlainModel model = office_configuration();
    ASSERT_EQ(dot11::radio_write_one_conf(model, model.get("radio", "wlan0")), 0);
    EXPECT_EQ(sink_.printed.rfind("/tmp/hostapd.conf.wlan0:\nlogger_syslog_level=2\nlogger_stdout_level=0\n", 0), 0u);
    // Searches everything printed for the values themselves, so a secret under an unexpected key
    // would be found as well.
    for (const char* secret : {"correct horse battery", "s3cret", "abcde", "0102030405"}) {
        EXPECT_EQ(sink_.printed.find(secret), std::string::npos) << secret;
    }
    // Masking replaces the value and keeps the key; a harmless value such as the ssid stays
    // readable.
    EXPECT_NE(sink_.printed.find("wpa_psk_ascii=********\n"), std::string::npos);
    EXPECT_NE(sink_.printed.find("ssid=office\n"), std::string::npos);
}

TEST_F(Writer, MacAccessListFiles) {
    PlainModel model = office_configuration();
    // The new member goes to the end, and the file lists the addresses one per line in the model's
    // order.
    model.add("mac-acl", "acceptList0", {{"mac", "00:23:12:0a:0b:0c"}});
    ASSERT_TRUE(dot11::mac_acl_write_file(model, "acceptList0"));
    EXPECT_EQ(testsupport::read_file(root_ + "/tmp/mac_acl.acceptList0"),
              "00:1b:63:01:02:03\n00:1c:b3:04:05:06\n00:23:12:0a:0b:0c\n");
    // A list without members is a success, not an error.
    ASSERT_TRUE(dot11::mac_acl_write_file(model, "emptyList"));
    EXPECT_EQ(testsupport::read_file(root_ + "/tmp/mac_acl.emptyList"), "");
    // The group name becomes part of the file's path, so a name with "../" is turned down, as is a
    // null one.
    EXPECT_FALSE(dot11::mac_acl_write_file(model, "../../etc/passwd"));
    EXPECT_FALSE(dot11::mac_acl_write_file(model, nullptr));

    // A BSS naming an empty list gets the mode lines but no file line.
    bss(model, "wlan0bssvap0")["mac-acl-name"] = "emptyList";
    EXPECT_TRUE(has_line(model, "macaddr_authtype=1"));
    EXPECT_FALSE(has_key(model, "accept_mac_file"));
}

TEST_F(Writer, FilesReplaceSymbolicLinksInsteadOfFollowingThem) {
    testsupport::write_file(root_ + "/victim", "keep\n");
    // The link must exist before the write. Opening the path for writing would follow it and
    // overwrite the victim, whereas a rename replaces the link itself.
    std::filesystem::create_symlink(root_ + "/victim", root_ + "/tmp/hostapd.conf.wlan0");
    PlainModel model = office_configuration();
    ASSERT_EQ(dot11::radio_write_one_conf(model, model.get("radio", "wlan0")), 0);
    EXPECT_EQ(testsupport::read_file(root_ + "/victim"), "keep\n");
    EXPECT_FALSE(std::filesystem::is_symlink(root_ + "/tmp/hostapd.conf.wlan0"));
}

}  // namespace
