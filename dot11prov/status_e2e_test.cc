// What the radios hear and who is associated, read from the daemon with
// dot11prov while the hostapd stand-in plays hostapd and the driver: the
// detected, known and unknown AP lists, the known-AP list's values, and the
// associations with their addresses and driver counters.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "dot11prov/e2e_daemon.h"
#include "platform/qerlquery/include/qerlquery.h"

namespace {

using dot11test::rc_of;
using Row = std::map<std::string, std::string>;

// Two radios, both hearing the AP ...:17 (weaker on wlan0), a service set
// per radio with stations.
const char* const scenario = R"(
ap wlan0 00:0a:95:9d:68:16|100|0x11|lobby|1|7|1|540|-48||120|1700000000|[82][84]x
ap wlan0 00:0a:95:9d:68:17|100|2|shared|0|4|6|55|-80|0x04|7|1700000100|[82]x
ap wlan1 00:0A:95:9D:68:17|200|0x11|shared-5g|1|8|36|10|-40||98|1700000200|[8c]x
station wlan0 00:1b:63:01:02:03|[AUTH][ASSOC][AUTHORIZED]|1200|900|480000|1320000|540|10
station wlan0 00:1C:B3:04:05:06|[AUTHORIZED]|30|12|2400|1600
station wlan1 00:23:12:0a:0b:0c|[AUTH][ASSOC]|5|7|2000|9000|540
sta wlan0 00:1b:63:01:02:03 last_rssi=42 rx-duplicates=0 rx-fragments=3 tx-retry-count=17 inactive-msec=120
arp 192.168.1.21 00:1b:63:01:02:03 brvlan1
arp 192.168.1.22 00:1c:b3:04:05:06 brvlan1
)";

// Fixture that runs one daemon per test in a temporary device root. A test calls start() first,
// since the queries need a running daemon and commands() needs root_. The members are destroyed in
// reverse order, so the daemon goes before the environment variables and the directory it was
// started with.
class StatusSystem : public ::testing::Test {
protected:
    void start(const std::string& scenario_text) {
        root_ = dir_.path() + "/root";
        daemon_ = dot11test::start_daemon(root_, scenario_text);
    }
    void TearDown() override {
        if (daemon_) {
            // The log is printed only for a failed test, and before the daemon is stopped.
            if (HasFailure()) std::cerr << daemon_->log();
            daemon_->stop();
        }
    }
    // Switches AP detection of one radio through the management interface. ASSERT_EQ leaves only
    // this helper on failure; the calling test goes on and fails at its next expectation.
    void detection(const char* radio, const char* value) {
        ASSERT_EQ(rc_of(testsupport::qerl(std::string("<update><radio name=\"") + radio + "\"><ap-detection>" + value +
                                          "</ap-detection></radio></update>")),
                  0);
    }
    // Reads a whole class into maps. next_row links the rows and next_prop the properties, and the
    // head of a row is itself its first property, so the inner loop starts at row. A null value
    // becomes "<null>" to keep it apart from an empty one. The strings are copied before the grid
    // is destroyed.
    std::vector<Row> rows(const char* cls) {
        std::vector<Row> out;
        query_pv* grid = qerlquery_get_grid(cls, nullptr, nullptr, nullptr, 0);
        for (query_pv* row = grid; row; row = row->next_row) {
            Row r;
            for (query_pv* p = row; p; p = p->next_prop) r[p->name] = p->value ? p->value : "<null>";
            out.push_back(r);
        }
        qerlquery_destroy_pv(grid);
        return out;
    }
    // One property of each row, in row order. operator[] yields an empty string for a property the
    // row lacks, so absence and emptiness look alike here; a test that must tell them apart uses
    // rows() and count().
    std::vector<std::string> column(const char* cls, const char* property) {
        std::vector<std::string> out;
        for (Row& r : rows(cls)) out.push_back(r[property]);
        return out;
    }
    // Counts the recorded hostapd commands of one socket that begin with prefix. rfind with
    // position 0 matches at the start only, so "AP-" counts both AP-FIRST and AP-NEXT. The count
    // covers the whole test, not just the last query.
    int commands(const std::string& socket, const std::string& prefix) {
        int n = 0;
        for (const std::string& c : testsupport::hostapd_commands(root_, socket)) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    testsupport::TempDir dir_;
    std::string root_;
    // Built from dir_, which must therefore stay declared above it. root_ is still empty at this
    // point, so the path is spelled out again.
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    // Fixes the zone for the calendar texts: 1700000000 has to read 22:13:20 whatever zone the
    // host uses.
    testsupport::ScopedEnv tz_{"TZ", "UTC"};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
};

TEST_F(StatusSystem, DetectionOnOneRadioThenBoth) {
    start(scenario);
    // The factory default has detection off: no radio is asked.
    EXPECT_TRUE(rows("detected-ap").empty());
    // An empty list alone could also come from a failed walk; the command count shows that the
    // radio was not asked.
    EXPECT_EQ(commands("wlan0", "AP-"), 0);

    detection("wlan0", "on");
    std::vector<Row> aps = rows("detected-ap");
    ASSERT_EQ(aps.size(), 2u);
    // Traced from the first scenario line: capability 0x11 has bits 0 and 4 set, hence "AP" and
    // privacy "On"; rate 540 becomes "54"; the empty ERP field becomes "-"; the last character of
    // the rates field, "x", is cut off.
    Row expected{{"mac", "00:0a:95:9d:68:16"}, {"radio", "wlan0"}, {"beacon-interval", "100"},
                 {"capability", "0x11"}, {"type", "AP"}, {"privacy", "On"}, {"ssid", "lobby"}, {"wpa", "On"},
                 {"phy-type", "7"}, {"band", "2.4"}, {"channel", "1"}, {"rate", "54"}, {"signal", "-48"},
                 {"erp", "-"}, {"beacons", "120"}, {"last-beacon", "Tue Nov 14 22:13:20 2023"},
                 {"supported-rates", "[82][84]"}};
    // The row name is not compared. What remains must match as a whole map, so a property too many
    // fails the test just as a wrong value does.
    aps[0].erase("name");
    EXPECT_EQ(aps[0], expected);
    // Capability 2 has bit 1 set and bit 4 clear, which gives "Ad hoc" without privacy.
    EXPECT_EQ(aps[1]["type"], "Ad hoc");
    EXPECT_EQ(aps[1]["privacy"], "Off");
    EXPECT_EQ(aps[1]["rate"], "5.5");
    EXPECT_EQ(aps[1]["erp"], "0x04");
    // Detection is per radio: wlan1 is still off and must not see a command although wlan0 was
    // walked.
    EXPECT_EQ(commands("wlan1", "AP-"), 0);
    // The walk asked for the first record, then after each MAC, until the empty reply.
    EXPECT_EQ(testsupport::hostapd_commands(root_, "wlan0"),
              (std::vector<std::string>{"RELOAD", "PING", "AP-FIRST", "AP-NEXT-00:0a:95:9d:68:16",
                                        "AP-NEXT-00:0a:95:9d:68:17"}));

    detection("wlan1", "on");
    // The rows of wlan0 come before those of wlan1, and each radio keeps hostapd's record order.
    EXPECT_EQ(column("detected-ap", "radio"), (std::vector<std::string>{"wlan0", "wlan0", "wlan1"}));
    EXPECT_EQ(column("detected-ap", "band"), (std::vector<std::string>{"2.4", "2.4", "5"}));
    EXPECT_EQ(column("detected-ap", "rate"), (std::vector<std::string>{"54", "5.5", "1"}));
}

// Three records are heard: ...:16 and ...:17 on wlan0, and ...:17 again on wlan1 in upper case.
// Matching ignores case, yet each row shows the MAC as its radio spelled it.
TEST_F(StatusSystem, KnownAndUnknownFollowTheKnownListInAnyCase) {
    start(scenario);
    detection("wlan0", "on");
    detection("wlan1", "on");
    // Known in upper case; the radios report it in lower case on wlan0.
    ASSERT_EQ(rc_of(testsupport::qerl("<insert><known-ap-config name=\"00:0A:95:9D:68:17\"/></insert>")), 0);
    // No radio hears this address, so it adds no known-ap row, but it still has a row in
    // known-ap-config.
    ASSERT_EQ(rc_of(testsupport::qerl("<insert><known-ap-config name=\"00:00:00:00:00:01\"/></insert>")), 0);
    // One row per radio that hears the AP: ...:17 is listed twice and not merged, unlike in
    // known-ap-config below.
    EXPECT_EQ(column("known-ap", "mac"), (std::vector<std::string>{"00:0a:95:9d:68:17", "00:0A:95:9D:68:17"}));
    EXPECT_EQ(column("unknown-ap", "mac"), (std::vector<std::string>{"00:0a:95:9d:68:16"}));

    // The merged row: the first radio's channel, SSID and band, the strongest signal.
    std::map<std::string, Row> config;
    // Keyed by name, so the checks do not depend on row order. An entry that is not there would
    // read as empty values and fail the expectations.
    for (Row& r : rows("known-ap-config")) config[r["name"]] = r;
    Row heard = config["00:0A:95:9D:68:17"];
    // The two radios disagree: wlan0 reports capability 2, channel 6 and -80, wlan1 reports 0x11,
    // channel 36 and -40. Type and channel follow wlan0, while the signal is the larger number,
    // -40.
    EXPECT_EQ(heard["type"], "Ad hoc");
    EXPECT_EQ(heard["privacy"], "Off");
    EXPECT_EQ(heard["channel"], "6");
    EXPECT_EQ(heard["ssid"], "shared");
    EXPECT_EQ(heard["band"], "2.4");
    EXPECT_EQ(heard["signal"], "-40");
    // Not heard: empty values and band "0".
    Row silent = config["00:00:00:00:00:01"];
    EXPECT_EQ(silent["band"], "0");
    EXPECT_EQ(silent["ssid"], "");
    EXPECT_EQ(silent["channel"], "");
}

TEST_F(StatusSystem, RepeatingHostapdEndsTheWalk) {
    // hostapd answers every AP-NEXT with the first record again, and
    // STATION-NEXT with the same station.
    start(std::string(scenario) +
          "reply-on wlan0 AP-NEXT- 00:0a:95:9d:68:16\\t100\\t0x11\\tlobby\\t1\\t7\\t1\\t540\\t-48\\t\\t120\\t1700000000\\t[82]x\n"
          "reply-on wlan1 STATION-NEXT- 00:23:12:0a:0b:0c\\t[AUTH]\\t1\\t1\\t1\\t1\n");
    // Only wlan0 detects, so the AP walk and the two station walks are the ones measured below.
    detection("wlan0", "on");
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(column("detected-ap", "mac"), (std::vector<std::string>{"00:0a:95:9d:68:16"}));
    EXPECT_EQ(column("association", "station"),
              (std::vector<std::string>{"00:1b:63:01:02:03", "00:1C:B3:04:05:06", "00:23:12:0a:0b:0c"}));
    // Both queries together must finish quickly; a steady clock is used so that a change of the
    // system time cannot disturb the measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    // One AP-NEXT is sent, its reply carries a MAC already seen, and the walk stops without asking
    // again. The same holds for the station on wlan1.
    EXPECT_EQ(commands("wlan0", "AP-NEXT-"), 1);
    EXPECT_EQ(commands("wlan1", "STATION-NEXT-"), 1);
}

// Offers 600 records, more than one walk takes.
TEST_F(StatusSystem, AWalkEndsAfter512Records) {
    std::string many;
    for (int i = 0; i < 600; ++i) {
        char line[128];
        // The last two octets carry i, so 300 gives 01:2c and every MAC differs. A repeated MAC
        // would end the walk early and hide the limit.
        std::snprintf(line, sizeof line, "ap wlan0 00:aa:00:00:%02x:%02x|100|1|n%d|0|4|1|10|-50||1|0|x\n", i >> 8, i & 255, i);
        many += line;
    }
    start(many);
    detection("wlan0", "on");
    EXPECT_EQ(rows("detected-ap").size(), 512u);
    // One AP-FIRST and 511 AP-NEXT. The limit is tested before a command is sent, so there is no
    // 513th.
    EXPECT_EQ(commands("wlan0", "AP-"), 512);
}

// The doubled backslashes put escapes, not raw octets, into the scenario text, which keeps each
// record on one line there. The second SSID fills all 32 octets and ends in a zero octet, which
// would be lost if the record were handled as a C string.
TEST_F(StatusSystem, HostileSsidsAreEscaped) {
    // A tab, a line end, a control octet, invalid UTF-8, a backslash and "<".
    start("ap wlan0 00:0a:95:9d:68:16|100|1|a\\tb\\nc\\x01\\xff\\\\<d|0|4|1|10|-50||1|0|x\n"
          "ap wlan0 00:0a:95:9d:68:18|100|1|full-32-octets-of-ssid-text-\\xc3\\xa9\\x80\\x00|0|4|1|10|-50||1|0|x\n");
    detection("wlan0", "on");
    EXPECT_EQ(column("detected-ap", "ssid"),
              (std::vector<std::string>{"a\\x09b\\x0ac\\x01\\xff\\x5c<d", "full-32-octets-of-ssid-text-\\xc3\\xa9\\x80\\x00"}));
    // The raw answer holds no control character and no octet above 0x7e.
    std::string raw = testsupport::qerl("<select><detected-ap/></select>");
    // Only the part from the dataset on is checked.
    raw = raw.substr(raw.find("<dataset>"));
    // The loop variable is unsigned so that octets from 0x80 up compare as large numbers and not
    // as negative ones.
    for (unsigned char c : raw) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(c);
    // "<" is printable and passes the octet escaping unchanged; the XML answer has to write it as
    // an entity.
    EXPECT_NE(raw.find("&lt;d"), std::string::npos);
}

TEST_F(StatusSystem, AssociationsWithAddressesAndDriverCounters) {
    start(scenario);
    std::vector<Row> stations = rows("association");
    ASSERT_EQ(stations.size(), 3u);
    Row first = stations[0];
    first.erase("name");
    // The driver line of this station has no tx-fragments or tx-retry-failed. Such counters give
    // no property at all, and the comparison of the whole map checks that too.
    Row expected{{"interface", "wlan0"},      {"station", "00:1b:63:01:02:03"}, {"ipAddress", "192.168.1.21"},
                 {"authenticated", "Yes"},    {"associated", "Yes"},            {"authorized", "Yes"},
                 {"rx-packets", "1200"},      {"tx-packets", "900"},            {"rx-bytes", "480000"},
                 {"tx-bytes", "1320000"},     {"tx-rate", "540"},               {"listen-interval", "10"},
                 {"last-rssi", "42"},         {"rx-duplicates", "0"},           {"rx-fragments", "3"},
                 {"tx-retry-count", "17"},    {"inactive-msec", "120"}};
    EXPECT_EQ(first, expected);
    // Upper case in hostapd, lower case in the ARP table; [AUTHORIZED] alone
    // is neither authenticated nor associated; fields end after tx bytes.
    EXPECT_EQ(stations[1]["ipAddress"], "192.168.1.22");
    EXPECT_EQ(stations[1]["authenticated"], "-");
    EXPECT_EQ(stations[1]["associated"], "-");
    EXPECT_EQ(stations[1]["authorized"], "Yes");
    EXPECT_EQ(stations[1]["tx-rate"], "-");
    EXPECT_EQ(stations[1]["listen-interval"], "-");
    // This station has no driver line, so the counter is absent, whereas an optional hostapd field
    // such as tx-rate is present as "-".
    EXPECT_EQ(stations[1].count("last-rssi"), 0u);
    EXPECT_EQ(stations[2]["interface"], "wlan1");
    // The third record has seven fields: the rate is there, the listen interval is not. It has no
    // ARP entry either, so no ipAddress property appears.
    EXPECT_EQ(stations[2]["tx-rate"], "540");
    EXPECT_EQ(stations[2]["listen-interval"], "-");
    EXPECT_EQ(stations[2].count("ipAddress"), 0u);
}

TEST_F(StatusSystem, StationFilesAreReadOnlyForMacs) {
    // A station "MAC" that climbs out of the driver's directory, and a
    // counters file whose last line has no line end.
    start("station wlan0 ../../../../etc/x|[AUTH]|1|1|1|1|1|1\n"
          "station wlan0 00:1b:63:01:02:03|[AUTH]|1|1|1|1|1|1\n");
    testsupport::write_file(root_ + "/etc/x", "last_rssi=99\n");
    testsupport::make_dirs(root_ + "/proc/net/ieee80211/wlan0/sta");
    // The near misses must not match: "last_rssi_avg" and "tx-retry-countdown" merely begin with a
    // wanted key, and "tx-retry-count 6" has a space where "=" belongs. The right values, 42 and
    // 17, stand after them.
    testsupport::write_file(root_ + "/proc/net/ieee80211/wlan0/sta/00:1b:63:01:02:03",
                            "last_rssi_avg=7\ntx-retry-countdown=5\ntx-retry-count 6\nlast_rssi=42\ntx-retry-count=17");
    std::vector<Row> stations = rows("association");
    ASSERT_EQ(stations.size(), 0u) << "a record whose MAC is no MAC ends the walk";
    // The same two records in the other order, with the daemon still running. The good station is
    // now listed before the bad first field ends the walk.
    testsupport::write_file(root_ + "/etc/hostapd.scenario", "station wlan0 00:1b:63:01:02:03|[AUTH]|1|1|1|1|1|1\n"
                                                             "station wlan0 ../../../../etc/x|[AUTH]|1|1|1|1|1|1\n");
    stations = rows("association");
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0]["last-rssi"], "42");
    EXPECT_EQ(stations[0]["tx-retry-count"], "17");
    // The bad first field was never made part of a following command, in either of the two walks.
    EXPECT_EQ(commands("wlan0", "STATION-NEXT-.."), 0);
}

TEST_F(StatusSystem, ServiceSetsThatAreDownAreNotAsked) {
    start(scenario);
    ASSERT_EQ(rc_of(testsupport::qerl("<update><bss name=\"wlan1bssvap0\"><status>down</status></bss></update>")), 0);
    EXPECT_EQ(column("association", "interface"), (std::vector<std::string>{"wlan0", "wlan0"}));
    EXPECT_EQ(commands("wlan1", "STATION-"), 0);
    // Tells a service set that was skipped from one that was tried and could not be reached; both
    // would give the same rows.
    EXPECT_EQ(daemon_->log().find("wlan1 api connection failed"), std::string::npos);
}

}  // namespace
