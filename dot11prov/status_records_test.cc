/*
 * Checks the record parsers, the escaping, the ARP and station file lookups, the reading and
 * writing of the known-AP list and the checks on transfer names, all without a daemon. Most tests
 * run a table of inputs with expected results through one loop and print the input on a mismatch.
 * The device file test builds its files in a temporary directory and points DEVICE_ROOT there
 * before any lookup.
 */
#include "dot11prov/status_records.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "dot11prov/checks.h"
#include "dot11prov/known_ap_file.h"
#include "testsupport/testsupport.h"

namespace {

using namespace dot11;

std::string value(const PropertyValues& values, const std::string& name) {
    for (const auto& [n, v] : values) {
        if (n == name) return v;
    }
    return "<none>";
}

TEST(ApRecord, Conversions) {
    struct Case {
        const char* capability;
        const char* phy;
        const char* rate;
        const char* erp;
        const char* type, *privacy, *band, *rate_text, *erp_text;
    };
    // Each row varies capability, PHY type, rate and ERP. "3" sets both type bits, and "AP" wins.
    // "x" is no number and reads as 0, which gives "Other", "Off" and rate "0" rather than a
    // rejected record.
    const Case cases[] = {
        {"0x11", "7", "540", "", "AP", "On", "2.4", "54", "-"},
        {"2", "4", "55", "0x04", "Ad hoc", "Off", "2.4", "5.5", "0x04"},
        {"0", "8", "10", "1", "Other", "Off", "5", "1", "1"},
        {"3", "256", "0", "", "AP", "Off", "5 Turbo", "0", "-"},
        {"020", "1", "65", "", "Other", "On", "Unknown", "6.5", "-"},   // octal 16: privacy only
        {"x", "", "x", "", "Other", "Off", "Unknown", "0", "-"},
    };
    for (const Case& c : cases) {
        // The four values go into fields 3, 6, 8 and 10 of a record with exactly thirteen fields;
        // the rest stay constant.
        std::string record = std::string("00:0a:95:9d:68:16\t100\t") + c.capability + "\tnet\t1\t" + c.phy + "\t6\t" +
                             c.rate + "\t-50\t" + c.erp + "\t9\t0\t[82]x";
        std::optional<ApRecord> ap = parse_ap_record(record, "wlan0");
        // Ends the test here, since the lines below dereference the optional.
        ASSERT_TRUE(ap) << record;
        EXPECT_EQ(value(ap->properties, "type"), c.type) << c.capability;
        EXPECT_EQ(value(ap->properties, "privacy"), c.privacy) << c.capability;
        EXPECT_EQ(value(ap->properties, "band"), c.band) << c.phy;
        EXPECT_EQ(value(ap->properties, "rate"), c.rate_text) << c.rate;
        EXPECT_EQ(value(ap->properties, "erp"), c.erp_text);
        // The field is "[82]x"; its last character does not belong to the rates and is dropped.
        EXPECT_EQ(value(ap->properties, "supported-rates"), "[82]");
        // Every property is stored for every input, also when a field is empty or is no number.
        EXPECT_EQ(ap->properties.size(), 17u);
    }
}

TEST(ApRecord, LastBeaconIsLocalTime) {
    testsupport::ScopedEnv tz("TZ", "Europe/Berlin");
    // localtime_r need not look at TZ by itself, so the new zone is loaded explicitly.
    tzset();
    std::optional<ApRecord> ap =
        parse_ap_record("00:0a:95:9d:68:16\t100\t1\tnet\t0\t4\t1\t10\t-5\t\t1\t1700000000\tx", "wlan1");
    ASSERT_TRUE(ap);
    // Berlin is one hour ahead of UTC in November, so 22:13:20 UTC reads 23:13:20.
    EXPECT_EQ(value(ap->properties, "last-beacon"), "Tue Nov 14 23:13:20 2023");
    // The first of January has a one-digit day, which is padded, so the length is still 24.
    EXPECT_EQ(calendar_text(0).size(), 24u);
    EXPECT_EQ(value(ap->properties, "radio"), "wlan1");
    EXPECT_EQ(value(ap->properties, "wpa"), "Off");
    // The rates field is "x" alone, and nothing remains once its last character is cut.
    EXPECT_EQ(value(ap->properties, "supported-rates"), "");
}

TEST(ApRecord, SsidWithTabsAndShortRecords) {
    // Tabs inside the SSID: the fields after it are counted from the end.
    std::optional<ApRecord> ap =
        parse_ap_record("00:0a:95:9d:68:16\t100\t1\ta\tb\t\tc\t1\t4\t11\t10\t-5\t\t1\t0\tx\n", "wlan0");
    ASSERT_TRUE(ap);
    // The record splits into 16 fields, and the SSID is fields 4 to 7, the third of them empty.
    // The two adjacent tabs therefore come back as two escapes.
    EXPECT_EQ(ap->ssid, "a\\x09b\\x09\\x09c");
    // Counted from the end, the channel is the tenth field, 11. Counting from the front would have
    // read the SSID's last part.
    EXPECT_EQ(ap->channel, 11);
    EXPECT_EQ(value(ap->properties, "wpa"), "On");
    // Twelve fields, or a first field that is no MAC: no AP.
    EXPECT_FALSE(parse_ap_record("00:0a:95:9d:68:16\t100\t1\tnet\t0\t4\t1\t10\t-5\t\t1\t0", "wlan0"));
    // Thirteen fields, so it is the first field alone that makes the parser refuse this record.
    EXPECT_FALSE(parse_ap_record("../../etc/passwd\t100\t1\tnet\t0\t4\t1\t10\t-5\t\t1\t0\tx", "wlan0"));
}

TEST(Escape, OctetsOutsidePrintableAscii) {
    // "~" is 0x7e, the last octet that is kept as it is.
    EXPECT_EQ(escape_octets("plain text ~"), "plain text ~");
    // The length is given because the text holds a zero octet, where a C string would end. 0x7f is
    // the first octet past the printable range.
    EXPECT_EQ(escape_octets(std::string("a\\b\x7f\x80\xff\0z", 8)), "a\\x5cb\\x7f\\x80\\xff\\x00z");
    // Octets are escaped one by one; a valid UTF-8 letter of two octets becomes two escapes.
    EXPECT_EQ(escape_octets("\xc3\xa9"), "\\xc3\\xa9");
}

TEST(StationRecord, FlagsAndOptionalFields) {
    struct Case {
        const char* record;
        const char* authenticated, *associated, *authorized, *tx_rate, *listen;
    };
    // The second record has the required six fields only. In the last one the rate is present but
    // empty and gives "-", while the listen interval after it keeps its place; the ninth field,
    // made by the final tab, is ignored.
    const Case cases[] = {
        {"00:1b:63:01:02:03\t[AUTH][ASSOC][AUTHORIZED]\t1\t2\t3\t4\t540\t10", "Yes", "Yes", "Yes", "540", "10"},
        {"00:1b:63:01:02:03\t[AUTHORIZED]\t1\t2\t3\t4", "-", "-", "Yes", "-", "-"},
        {"00:1b:63:01:02:03\t\t1\t2\t3\t4\t540", "-", "-", "-", "540", "-"},
        {"00:1b:63:01:02:03\t[ASSOC]\t1\t2\t3\t4\t\t10\t", "-", "Yes", "-", "-", "10"},
    };
    for (const Case& c : cases) {
        std::optional<StationRecord> station = parse_station_record(c.record, "wlan0vap1");
        ASSERT_TRUE(station) << c.record;
        EXPECT_EQ(value(station->properties, "interface"), "wlan0vap1");
        EXPECT_EQ(value(station->properties, "tx-bytes"), "4");
        EXPECT_EQ(value(station->properties, "authenticated"), c.authenticated) << c.record;
        EXPECT_EQ(value(station->properties, "associated"), c.associated) << c.record;
        EXPECT_EQ(value(station->properties, "authorized"), c.authorized) << c.record;
        EXPECT_EQ(value(station->properties, "tx-rate"), c.tx_rate) << c.record;
        EXPECT_EQ(value(station->properties, "listen-interval"), c.listen) << c.record;
    }
    // Five fields are one too few; the next record has six, but no MAC in front.
    EXPECT_FALSE(parse_station_record("00:1b:63:01:02:03\t[AUTH]\t1\t2\t3", "wlan0"));
    EXPECT_FALSE(parse_station_record("../x\t[AUTH]\t1\t2\t3\t4", "wlan0"));
}

TEST(DeviceFiles, ArpAndStationFiles) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
    testsupport::write_file(dir.path() + "/proc/net/arp",
                            "IP address HW type Flags HW address Mask Device\n"
                            "10.0.0.1 0x1 0x2 00:1B:63:01:02:03 * br0\n"
                            "999.0.0.1 0x1 0x2 00:1c:b3:04:05:06 * br0\n");
    // The file has the address in upper case and the query in lower case.
    EXPECT_EQ(ip_of_mac("00:1b:63:01:02:03"), "10.0.0.1");
    EXPECT_EQ(ip_of_mac("00:1c:b3:04:05:06"), std::nullopt);
    EXPECT_EQ(ip_of_mac("HW address"), std::nullopt);

    // "rx-fragments:9" has no "=" behind the key and is passed over; the next line gives 12
    // without its "\r". The last line has no line end and must still be read.
    testsupport::write_file(dir.path() + "/proc/net/ieee80211/wlan1/sta/00:1b:63:01:02:03",
                            "last_rssi_avg=1\nrx-fragments:9\nrx-fragments=12\r\nlast_rssi=33");
    testsupport::write_file(dir.path() + "/etc/sta", "last_rssi=99\n");
    EXPECT_EQ(station_value("00:1b:63:01:02:03", "last_rssi"), "33");
    EXPECT_EQ(station_value("00:1b:63:01:02:03", "rx-fragments"), "12");
    EXPECT_EQ(station_value("00:1b:63:01:02:03", "tx-fragments"), std::nullopt);
    // No MAC, so the lookup returns before it opens a file.
    EXPECT_EQ(station_value("../../../../etc/sta", "last_rssi"), std::nullopt);
}

// The table shows the rules: one character of whatever kind separates entries, letters are lowered
// and a repeated MAC is kept once. An entry of full length that is no MAC is counted and skipped,
// while one that is too short marks the file broken; entries before it stay, those after it are
// not taken.
TEST(KnownApFile, Reading) {
    struct Case {
        const char* text;
        std::vector<std::string> macs;
        int invalid;
        bool broken;
    };
    const Case cases[] = {
        {"00:11:22:33:44:55 66:77:88:99:AA:BB \n", {"00:11:22:33:44:55", "66:77:88:99:aa:bb"}, 0, false},
        {"00:11:22:33:44:55\n66:77:88:99:aa:bb", {"00:11:22:33:44:55", "66:77:88:99:aa:bb"}, 0, false},
        {"\n", {}, 0, false},
        {"00:11:22:33:44:5 00:11:22:33:44:66\n", {}, 0, true},
        {"00:11:22:33:44:55 00:11:22:33:4", {"00:11:22:33:44:55"}, 0, true},
        // The character after an invalid entry starts the next one.
        {"zz:zz:zz:zz:zz:zz 00:11:22:33:44:55;11:11:11:11:11:11", {"00:11:22:33:44:55", "11:11:11:11:11:11"}, 1, false},
        {"00:11:22:33:44:55,00:11:22:33:44:55 ", {"00:11:22:33:44:55"}, 0, false},
    };
    for (const Case& c : cases) {
        KnownApFile file = parse_known_ap_file(c.text);
        EXPECT_EQ(file.macs, c.macs) << c.text;
        EXPECT_EQ(file.invalid, c.invalid) << c.text;
        EXPECT_EQ(file.broken, c.broken) << c.text;
    }
    std::string many;
    for (int i = 0; i < 1100; ++i) {
        char mac[24];
        // The index is spread over two octets, so all 1100 entries differ. Repeated ones would be
        // merged and might never reach the limit.
        std::snprintf(mac, sizeof mac, "00:00:00:00:%02x:%02x ", i >> 8, i & 255);
        many += mac;
    }
    KnownApFile file = parse_known_ap_file(many);
    EXPECT_EQ(file.macs.size(), max_known_ap_entries);
    EXPECT_TRUE(file.truncated);
    // Writing skips what is no MAC, leaves the case alone and puts a space after each entry.
    EXPECT_EQ(format_known_ap_file({"00:11:22:33:44:55", "short", "66:77:88:99:AA:BB"}),
              "00:11:22:33:44:55 66:77:88:99:AA:BB \n");
    // An empty list is still one line end, which the reading table above accepts as an empty,
    // unbroken file.
    EXPECT_EQ(format_known_ap_file({}), "\n");
}

TEST(TransferFile, Names) {
    struct Case {
        const char* file;
        bool tftp, file_url;
    };
    // The first flag is for TFTP, the second for a file URL. Both refuse "..", blanks, a leading
    // "-" and a name ending in "/". A file URL also needs a file directly in /tmp, so
    // "/tmp/sub/list" and "/etc/passwd" pass for TFTP only.
    const Case cases[] = {
        {"/tmp/list", true, true},       {"/tmp/list.v2_a-b", true, true}, {"lists/known", true, false},
        {"/tmp/sub/list", true, false},  {"/tmp/-list", true, false},      {"-list", false, false},
        {"/tmp/..", false, false},       {"a/../b", false, false},         {"/tmp/", false, false},
        {"", false, false},              {"/tmp/a b", false, false},       {"dir/", false, false},
        {"/etc/passwd", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transfer_file_is_valid(c.file, true), c.tftp) << c.file;
        EXPECT_EQ(transfer_file_is_valid(c.file, false), c.file_url) << c.file;
    }
    Check server{Form::ConfigServer};
    for (const char* ok : {"", "tftp://10.0.0.5", "tftp://tftp.example.com", "file://", "file:///anything"}) {
        EXPECT_TRUE(accepts(server, ok)) << ok;
    }
    for (const char* bad : {"tftp://", "tftp://a b", "http://10.0.0.5", "file://\n", "10.0.0.5"}) {
        EXPECT_FALSE(accepts(server, bad)) << bad;
    }
}

}  // namespace
