// apmib's pure parts: the dual-radio probe, the country and time-zone
// tables, and the saved texts that UNDO writes back.
#include <gtest/gtest.h>

#include <sstream>

#include "mibs/ap/apmib.h"
#include "mibs/ap/saved_texts.h"
#include "mibs/common/fake_model.h"
#include "dot11prov/reg_domain.h"
#include "testsupport/testsupport.h"

namespace {

using apmib::Place;

// Each listing is parsed as if it were the probe's text, and the rows pin where a match begins and
// ends. The vendor must stand in the "PCI device" field, in lowercase, followed by a device number
// of exactly four digits. That is why "168C:0013" and "168c:00130" both count 0.
TEST(ApMibProbe, CountsAtherosVendorFieldsOnly) {
    const std::string device = "    Ethernet controller: PCI device 168c:0013 (Atheros Communications, Inc.) (rev 1).\n";
    struct Case {
        std::string listing;
        int count;
    } cases[] = {
        {"", 0},
        {device, 1},
        {device + device, 2},
        {device + "    Host bridge: PCI device 8086:8500 (Intel Corp.) (rev 1).\n" + device + device, 3},
        // The vendor field, not any mention of the digits.
        {"      Non-prefetchable 32 bit memory at 0x168c0000 [0x168cffff].\n", 0},
        {"    Network controller: PCI device 8086:168c (Intel Corp.) (rev 1).\n", 0},
        {"      IRQ 168c.\n      Bus 168c:, device\n", 0},
        {"    Ethernet controller: PCI device 168C:0013 (rev 1).\n", 0},
        {"    Ethernet controller: PCI device 168c:00130 (rev 1).\n", 0},
        {"    Ethernet controller: PCI device 168c:0013, 168c:0014 (rev 1).\n", 1},
        // A line longer than any read buffer is still one line.
        {std::string(300, ' ') + "PCI device 168c:001a (Atheros Communications, Inc.) " + std::string(300, 'x') + "\n", 1},
    };
    // A fresh stream per case keeps the position or end-of-file state of one listing from reaching
    // the next.
    for (const Case& c : cases) {
        std::istringstream in(c.listing);
        EXPECT_EQ(apmib::count_atheros_devices(in), c.count) << c.listing;
    }
}

// The two sets differ only in their last arc, 7 for true and 6 for false. Managers address objects
// by these numbers, so a change here moves every object under the prefix.
TEST(ApMibProbe, OidSets) {
    EXPECT_EQ(apmib::oid_prefix(true), (std::vector<oid>{1, 3, 6, 1, 4, 1, 7391, 4, 7}));
    EXPECT_EQ(apmib::oid_prefix(false), (std::vector<oid>{1, 3, 6, 1, 4, 1, 7391, 4, 6}));
}

// "USA", "U" and the empty code fail on length alone. "XX", "OX", "Q1" and "AA" have the right
// length but match no row, so both ways of being refused are covered.
TEST(ApMibTables, CountriesByExactCodeInEitherCase) {
    struct Case {
        const char* code;
        std::optional<int> number;
    } cases[] = {
        {"us", 840}, {"US", 840}, {"uS", 840}, {"GB", 826}, {"DE", 276}, {"JP", 392}, {"TW", 158}, {"OM", 512},
        {"AL", 8},   {"KW", 414}, {"MY", 458}, {"qa", 634}, {"ye", 887}, {"ZW", 716},
        {"USA", {}}, {"U", {}},   {"", {}},    {"XX", {}},  {"OX", {}},  {"Q1", {}},  {"AA", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(apmib::country_number(c.code), c.number) << c.code;
    EXPECT_EQ(apmib::country_code(840), "US");
    EXPECT_EQ(apmib::country_code(158), "TW");
    EXPECT_EQ(apmib::country_code(0), std::nullopt);
    EXPECT_EQ(apmib::country_code(1000), std::nullopt);
    EXPECT_EQ(apmib::country_code(-1), std::nullopt);
    // The sweep covers every number of up to three digits. If two rows shared a code, the lookup
    // by code would return the first row's number and the round trip would fail for the second. If
    // two rows shared a number, the total would fall short of 101.
    int supported = 0;
    for (int n = 0; n < 1000; ++n) {
        auto code = apmib::country_code(n);
        if (!code) continue;
        ++supported;
        EXPECT_EQ(apmib::country_number(*code), n) << *code;
    }
    EXPECT_EQ(supported, 101);
}

// Fixed rows at the start, middle and end catch an insertion or removal, which would shift every
// later index. Row 279 is the last, so 280 is the first index out of range.
TEST(ApMibTables, TimeZonesByWholeName) {
    EXPECT_EQ(apmib::zone_name(0), "Afghanistan");
    EXPECT_EQ(apmib::zone_name(153), "Mexico");
    EXPECT_EQ(apmib::zone_name(167), "The Netherlands Antilles");
    EXPECT_EQ(apmib::zone_name(168), "The Netherlands");
    EXPECT_EQ(apmib::zone_name(279), "Zimbabwe");
    EXPECT_EQ(apmib::zone_name(280), std::nullopt);
    EXPECT_EQ(apmib::zone_name(-1), std::nullopt);
    // Every row reads back as itself: names are distinct.
    for (int i = 0; i < apmib::kZones; ++i) EXPECT_EQ(apmib::zone_index(*apmib::zone_name(i)), i) << i;
    // "Australia" is only the beginning of several rows, such as "Australia (Tasmania)", and must
    // not pick one of them. "mexico" fails because zone names, unlike country codes, are compared
    // with case.
    EXPECT_EQ(apmib::zone_index("Australia"), std::nullopt);
    EXPECT_EQ(apmib::zone_index("UTC"), std::nullopt);
    EXPECT_EQ(apmib::zone_index(""), std::nullopt);
    EXPECT_EQ(apmib::zone_index("mexico"), std::nullopt);
}

// The cycle is save, overwrite, restore, then compare with the values put in first. The instance
// wlan0bssvap2 is never put into the model, so it stands for a place that has no row to save.
TEST(ApMibSavedTexts, WritesBackWhatWasStoredAsOneTransaction) {
    mibtable::FakeModel model;
    model.put("radio", "wlan0", "static-channel", "6");
    model.put("radio", "wlan0", "channel-policy", "best");
    model.put("bss", "wlan0bssvap0", "mac-acl-mode", "deny-list");
    model.put("bss", "wlan0bssvap1", "mac-acl-mode", "");
    // This value satisfies the condition on the last place, which reaches vap0 only while its
    // radio is wlan1.
    model.put("vap", "vap0", "radio", "wlan1");
    model.put("vap", "vap0", "status", "up");
    std::vector<Place> places = {
        {"radio", "wlan0", "static-channel", {}},
        {"radio", "wlan0", "channel-policy", {}},
        {"bss", "wlan0bssvap0", "mac-acl-mode", {}},
        {"bss", "wlan0bssvap1", "mac-acl-mode", {}},  // empty: written back empty
        {"bss", "wlan0bssvap2", "mac-acl-mode", {}},  // absent: not written back
        {"vap", "vap0", "status", {{"radio", "wlan1"}}},
    };
    // The six places form three groups by class and condition, so three grid reads serve them:
    // radio, bss, and vap with its radio condition.
    auto saved = apmib::save_texts(model, places);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(apmib::write_values(model, {{places[0], "11"}, {places[1], "static"}, {places[2], "accept-list"},
                                            {places[3], "accept-list"}, {places[5], "down"}}));
    EXPECT_EQ(model.stored("radio", "wlan0", "static-channel"), "11");
    EXPECT_EQ(model.stored("bss", "wlan0bssvap1", "mac-acl-mode"), "accept-list");
    // Clearing the log here makes the count further down cover only the statements that the
    // restore issues.
    model.writes.clear();
    ASSERT_TRUE(apmib::restore_texts(model, *saved));
    EXPECT_EQ(model.stored("radio", "wlan0", "static-channel"), "6");
    EXPECT_EQ(model.stored("radio", "wlan0", "channel-policy"), "best");
    EXPECT_EQ(model.stored("bss", "wlan0bssvap0", "mac-acl-mode"), "deny-list");
    // An empty text is saved as "=" and an absent one as "!", so the restore can set an empty
    // value instead of removing the property.
    EXPECT_EQ(model.stored("bss", "wlan0bssvap1", "mac-acl-mode"), "");
    EXPECT_EQ(model.stored("bss", "wlan0bssvap2", "mac-acl-mode"), std::nullopt);
    EXPECT_EQ(model.stored("vap", "vap0", "status"), "up");
    // One statement per instance, both radio properties in one.
    ASSERT_EQ(model.writes.size(), 4u);
    // Statements keep the order in which instances first appear among the saved lines, so wlan0 of
    // class radio comes first.
    EXPECT_NE(model.writes[0].find("static-channel=6"), std::string::npos) << model.writes[0];
    EXPECT_NE(model.writes[0].find("channel-policy=best"), std::string::npos) << model.writes[0];

    // All or nothing: a refused part leaves every place as it was.
    model.refused.insert("bss.mac-acl-mode=accept-list");
    // The radio change is acceptable by itself and comes first in the transaction. It must still
    // not take effect, so the channel stays "6" when the second statement is refused.
    EXPECT_FALSE(apmib::write_values(model, {{places[0], "1"}, {places[2], "accept-list"}}));
    EXPECT_EQ(model.stored("radio", "wlan0", "static-channel"), "6");
    // Nothing stored at all: nothing to save.
    EXPECT_EQ(apmib::save_texts(model, {{"bss", "wlan9bssvap0", "mac-acl-mode", {}}}), std::nullopt);
}

// Every country the MIB offers loads from the shipped regulatory file, so
// none is refused for lack of an entry.
TEST(ApMibCountries, EachHasAnEntryInTheShippedRegulatoryFile) {
    // The directory is declared before the environment override, so it is destroyed after it and
    // DEVICE_ROOT never names a directory that is already gone.
    testsupport::TempDir dir;
    testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
    testsupport::make_dirs(dir.path() + "/etc");
    testsupport::write_file(dir.path() + "/etc/reg_domains.conf",
                            testsupport::read_file(testsupport::source_dir() + "/dot11prov/data/reg_domains.conf"));
    // Without this count the test would also pass if the table offered no countries at all.
    int offered = 0;
    for (int number = 0; number < 1000; ++number) {
        auto code = apmib::country_code(number);
        if (!code) continue;
        ++offered;
        // A non-fatal expectation lets one run report every country whose entry fails to load, not
        // just the first.
        EXPECT_EQ(reg_domain_initialize(code->c_str(), "/etc/reg_domains.conf"), 0) << *code;
    }
    EXPECT_EQ(offered, 101);
}

}  // namespace
