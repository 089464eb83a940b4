/*
 * Exercises the regulatory domain loader through its C interface, using configuration files
 * written below a temporary directory that DEVICE_ROOT names. Each test writes a file, loads a
 * country and checks the process-wide code and ranges, or the channel lists built from them. Those
 * globals outlive a test, so the fixture clears them at the end of each one. The last test uses
 * the shipped file instead of a made-up one.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "dot11prov/reg_domain.h"
#include "dot11prov/test_fixture.h"
#include "testsupport/testsupport.h"

namespace {

// A list longer than 32 channels comes back as the single value -1, which keeps it distinct from
// an empty list.
std::vector<int> channels(int mode) {
    int16_t list[32];
    int n = reg_domain_channel_list(mode, list, 32);
    if (n < 0) return {-1};
    return std::vector<int>(list, list + n);
}

class RegDomain : public ::testing::Test {
protected:
    void write(const std::string& text) { testsupport::write_file(dir_.path() + "/etc/reg_domains.conf", text); }
    int load(const char* country) { return reg_domain_initialize(country, "/etc/reg_domains.conf"); }
    void TearDown() override { reg_domain_cleanup(); }

    // The directory must be declared before the environment setting, whose initializer asks it for
    // its path.
    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path()};
    dot11::testing::CaptureSink sink_{1};
};

// "ONE" and "one" name the same domain, so a single word on a country line yields two ranges. The
// CD line names an Atheros domain that the table lacks.
const char* const small_file =
    "[regulatory domains]\n"
    "# comment\n"
    "\n"
    "ONE 11A I 36 4 17 0\n"
    "one TURBO Both 42 3 17 0\n"
    "TWO 11G B 1 11 30 0\n"
    "THREE PRIME O 50 2 30 0\n"
    "[country codes]\n"
    "# code atheros domains\n"
    "US FCC1_FCCA one two\n"
    "AB FCC\n"
    "CD BOGUS one\n"
    "EF ETSI THREE\n";

TEST_F(RegDomain, LoadsCountryDomainsInOrder) {
    write(small_file);
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(regulatory_domain, 0x10);
    // Four channels from 36 in steps of 4; the TURBO range below takes three from 42 in steps of
    // 8.
    EXPECT_EQ(channels(REG_MODE_11A), (std::vector<int>{36, 40, 44, 48}));
    EXPECT_EQ(channels(REG_MODE_TURBO), (std::vector<int>{42, 50, 58}));
    EXPECT_EQ(channels(REG_MODE_11G), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(channels(REG_MODE_11B), std::vector<int>{});
    ASSERT_NE(reg_domains, nullptr);
    EXPECT_EQ(reg_domains->environment, 'I');
    EXPECT_EQ(reg_domains->next->environment, ' ');   // "Both" counts as B
    EXPECT_EQ(reg_domains->next->max_power, 17);
    EXPECT_EQ(load("US "), 0);   // a longer code compares on its first two characters
}

// A failing load first drops the previous country, then keeps whatever it had read before it
// failed. "zz" therefore leaves nothing, while the second file leaves its code and first domain.
TEST_F(RegDomain, FailuresLeaveWhatWasLoaded) {
    write(small_file);
    ASSERT_EQ(load("ab"), 0);   // an Atheros name alone: no channels
    EXPECT_EQ(regulatory_domain, 0x10);
    EXPECT_EQ(channels(REG_MODE_11A), std::vector<int>{});
    EXPECT_EQ(load("zz"), -1);
    EXPECT_EQ(regulatory_domain, -1);
    EXPECT_EQ(reg_domains, nullptr);
    EXPECT_EQ(load(""), -1);
    // The unknown Atheros name stops the load before the code is set, so it stays -1.
    EXPECT_EQ(load("cd"), -1);
    EXPECT_EQ(regulatory_domain, -1);
    EXPECT_EQ(load("../x"), -1);

    // Mode names are compared with case, so "11g" fails once ONE has already been appended. The
    // sections are also swapped here to show that their order does not matter.
    write("[country codes]\nUS FCC one two\n[regulatory domains]\nONE 11A I 36 4 17 0\nTWO 11g B 1 11 30 0\n");
    EXPECT_EQ(load("us"), -1);
    EXPECT_EQ(regulatory_domain, 0x10);
    EXPECT_EQ(channels(REG_MODE_11A), (std::vector<int>{36, 40, 44, 48}));   // the first domain stays
    // TWO is the second line after its section header, and the message counts from there.
    EXPECT_NE(std::find(sink_.levels.begin(), sink_.levels.end(), "unknown mode, line #2 in '/etc/reg_domains.conf'\n"),
              sink_.levels.end());

    // The environment X of OTHER is not looked at, because the country does not name that domain;
    // the ONE line with only five fields causes the failure.
    write("[country codes]\nUS FCC one\n[regulatory domains]\nOTHER 11A X 36 4 17 0\nONE 11A I 36 4\n");
    EXPECT_EQ(load("us"), -1);   // a short line fails every load, whatever its domain
    // Here X belongs to the requested domain, so it does fail the load.
    write("[country codes]\nUS FCC one\n[regulatory domains]\nONE 11A X 36 4 17 0\n");
    EXPECT_EQ(load("us"), -1);
    // Without a country section both the load and the validation fail, even though the domain
    // itself is well formed.
    write("[regulatory domains]\nONE 11A I 36 4 17 0\n");
    EXPECT_EQ(load("us"), -1);
    EXPECT_EQ(reg_domain_validate_country("us", "/etc/reg_domains.conf"), -1);
}

// The file is read once per country and reused: a change of the file, even
// one that keeps its length, another country, or a cleanup loads anew.
TEST_F(RegDomain, LoadedDataIsReusedUntilTheFileOrCountryChanges) {
    const std::string file = dir_.path() + "/etc/reg_domains.conf";
    write("[regulatory domains]\nONE 11A I 36 4 17 0\nTWO 11G B 1 11 30 0\n[country codes]\nUS FCC one\nDE ETSI two\n");
    ASSERT_EQ(load("us"), 0);
    // Nothing changed since the first call, so this one returns through the reuse path and must
    // leave the ranges in place, not doubled.
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(channels(REG_MODE_11A), (std::vector<int>{36, 40, 44, 48}));
    // Same length, other channels, in a new file put in place.
    testsupport::write_file(file + ".new",
                            "[regulatory domains]\nONE 11A I 52 4 17 0\nTWO 11G B 1 11 30 0\n[country codes]\nUS FCC one\nDE ETSI two\n");
    // Renaming a separately written file over the old one changes the inode, so the reload does
    // not depend on the length or on clock resolution.
    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(channels(REG_MODE_11A), (std::vector<int>{52, 56, 60, 64}));
    ASSERT_EQ(load("de"), 0);
    EXPECT_EQ(regulatory_domain, 0x30);
    // DE names only domain two, so the 11A range of US must be gone.
    EXPECT_EQ(channels(REG_MODE_11A), std::vector<int>{});
    EXPECT_EQ(channels(REG_MODE_11G).size(), 11u);
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(regulatory_domain, 0x10);
    reg_domain_cleanup();
    EXPECT_EQ(channels(REG_MODE_11A), std::vector<int>{});
    // The file is unchanged, so this succeeds with channels only if the cleanup also forgot the
    // file record.
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(channels(REG_MODE_11A), (std::vector<int>{52, 56, 60, 64}));
    // Whether the file lists a country follows the file as well.
    EXPECT_EQ(reg_domain_validate_country("us", "/etc/reg_domains.conf"), 0);
    EXPECT_EQ(reg_domain_validate_country("fr", "/etc/reg_domains.conf"), -1);
    // The same question again takes the remembered answer, which must be the failure just given.
    EXPECT_EQ(reg_domain_validate_country("fr", "/etc/reg_domains.conf"), -1);
    EXPECT_EQ(reg_domain_validate_country("de", "/etc/reg_domains.conf"), 0);
    // The added line lands in the country section because that section comes last in the file.
    testsupport::write_file(file + ".new", testsupport::read_file(file) + "FR ETSI two\n");
    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    EXPECT_EQ(reg_domain_validate_country("fr", "/etc/reg_domains.conf"), 0);
    EXPECT_EQ(reg_domain_validate_country("us", "/etc/reg_domains.conf"), 0);
    std::remove(file.c_str());
    // With the file gone there is no record to compare, so neither the loaded data nor an earlier
    // answer is used.
    EXPECT_EQ(reg_domain_validate_country("us", "/etc/reg_domains.conf"), -1);
    EXPECT_EQ(load("us"), -1);
    EXPECT_EQ(regulatory_domain, -1);
}

TEST_F(RegDomain, ChannelListRoomAndEntryLookup) {
    // Two 11B ranges of 20 and 13 channels make 33 in total, one more than the helper's array
    // holds.
    write("[country codes]\nUS FCC big\n[regulatory domains]\nBIG 11B B 1 20 0 0\nBIG 11B B 100 13 0 0\n"
          "BIG PRIME B 42 3 0 0\nBIG PRIMEG B 6 1 0 0\n");
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(channels(REG_MODE_11B), std::vector<int>{-1});   // 33 channels do not fit 32
    // The PRIME range covers 42, 50 and 58 and answers for TURBO; 51 falls between two steps.
    EXPECT_NE(hostapd_get_rd_entry(REG_MODE_TURBO, 50), nullptr);
    EXPECT_EQ(hostapd_get_rd_entry(REG_MODE_TURBO, 51), nullptr);
    EXPECT_NE(hostapd_get_rd_entry(REG_MODE_TURBOG, 6), nullptr);
    EXPECT_EQ(get_atheros_reg_domain("ETSI1"), 0x37);
    EXPECT_EQ(get_atheros_reg_domain("etsi1"), -1);
    EXPECT_EQ(reg_domain_validate_country("us", "/etc/reg_domains.conf"), 0);
    // A load would accept this code by its first two characters, but validation wants exactly two.
    EXPECT_EQ(reg_domain_validate_country("usa", "/etc/reg_domains.conf"), -1);
}

TEST_F(RegDomain, MissingFileFails) {
    EXPECT_EQ(load("us"), -1);
    EXPECT_EQ(regulatory_domain, -1);
}

// The shipped file: every country line loads, with real plans.
TEST_F(RegDomain, ShippedFileHasRealPlans) {
    write(testsupport::read_file(testsupport::source_dir() + "/dot11prov/data/reg_domains.conf"));
    struct Case {
        const char* country;
        std::vector<int> b, g, a;
    };
    const std::vector<int> eleven{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<int> thirteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<int> fourteen = thirteen;
    fourteen.push_back(14);
    const std::vector<int> etsi_a{36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140};
    // The gaps after 64, 116 and 140 do not fit a step of 4, so this plan takes at least four
    // ranges, joined in load order.
    const std::vector<int> fcc_a{36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 132, 136, 140, 149, 153, 157, 161, 165};
    // An empty list expects the country to load while offering no channel in that mode.
    const Case cases[] = {
        {"us", eleven, eleven, fcc_a},
        {"ca", eleven, eleven, fcc_a},
        {"jp", fourteen, thirteen, etsi_a},
        {"de", thirteen, thirteen, etsi_a},
        {"fr", thirteen, thirteen, etsi_a},
        {"ru", thirteen, thirteen, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.country), 0) << c.country;
        EXPECT_EQ(channels(REG_MODE_11B), c.b) << c.country;
        EXPECT_EQ(channels(REG_MODE_11G), c.g) << c.country;
        EXPECT_EQ(channels(REG_MODE_11A), c.a) << c.country;
    }
    ASSERT_EQ(load("us"), 0);
    EXPECT_EQ(channels(REG_MODE_TURBO), (std::vector<int>{42, 50, 58, 152, 160}));
    // For these countries only the success of the load is checked, not the channels.
    for (const char* eu : {"at", "be", "bg", "cy", "cz", "dk", "ee", "es", "fi", "gr", "hr", "hu", "ie", "it",
                           "lt", "lu", "lv", "mt", "nl", "pl", "pt", "ro", "se", "si", "sk", "gb"}) {
        EXPECT_EQ(load(eu), 0) << eu;
    }
}

}  // namespace
