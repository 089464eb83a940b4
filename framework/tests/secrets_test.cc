/*
 * Checks that secrets stay hidden at three points: a name test that tells secret fields from
 * others, the masking of element text in statements and results, and a masked dump of an HDF tree.
 * A masked value reads @unchanged@ while the text around it stays as it was. The tree behind a
 * dump keeps its real values, since only the printed copy is masked.
 */
#include "framework/secrets.h"

#include <gtest/gtest.h>

#include "framework/neo.h"

namespace {

TEST(Secrets, NamesOfTheTable) {
    struct Case { const char* name; bool secret; };
    // The false rows rule out a plain substring search: wep-key-length and passwordless contain a
    // secret word but do not end in it. Dashes, underscores and capitals have to lead to the same
    // answer.
    const Case cases[] = {
        {"password", true},
        {"encrypted-password", true},
        {"encrypted_password", true},         // as placed in the page
        {"wpa-personal-key", true},
        {"wpa_personal_key", true},
        {"wep-key-3", true},
        {"radius-key", true},
        {"ro-community", true},
        {"rw_community", true},
        {"auth-pass", true},
        {"priv-pass", true},
        {"vwn1wpaPskKey", true},              // legacy field with a prefix
        {"wdswlan0wds2wepKey", true},
        {"vwn2radiusKey", true},
        {"newAdminPassword", true},
        {"DumpPassword", true},
        {"currentpassword", true},            // the password page's inputs
        {"adminpassword", true},
        {"adminpasswordconfirm", true},
        {"user-data-list", true},             // SNMPv3 user rows carry both passwords
        {"traphost.community", true},
        {"wlan0vlans.1.wpa-personal-key", true},   // a dotted name is its last segment
        {"wlan0vlans.1.wpa_personal_key", true},
        {"wpa-personal-key.label", false},
        {"wlan0vlans.1.ssid", false},
        {"channel", false},
        {"wep-key-length", false},
        {"wepKeyLength", false},
        {"ssid", false},
        {"passwordless", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(kx::is_secret_name(c.name), c.secret) << c.name;
    // The C form takes a raw pointer, so null is tried here as well; it has to count as not
    // secret.
    EXPECT_EQ(kx_secret_name(nullptr), 0);
}

// Statement and result texts quoted in error messages.
TEST(Secrets, QerlTextsInMessagesShowNoSecret) {
    struct Case { const char* xml; const char* masked; };
    // In a where clause the secret name is the text of property and the secret itself sits in the
    // value element beside it, so the masking has to carry the name across. The result text lacks
    // its closing qerl_result tag and is masked all the same.
    const Case cases[] = {
        {"<update><service-set name=\"wlan0\"><ssid>a</ssid><wpa-personal-key>k&amp;1</wpa-personal-key></service-set></update>",
         "<update><service-set name=\"wlan0\"><ssid>a</ssid><wpa-personal-key>@unchanged@</wpa-personal-key></service-set></update>"},
        {"<snmp><ro-community attr=\"x\">public</ro-community><rw-community/><location>here</location></snmp>",
         "<snmp><ro-community attr=\"x\">@unchanged@</ro-community><rw-community/><location>here</location></snmp>"},
        {"<delete><x></x></delete><where><eq><property>password</property><value>pw</value></eq></where>",
         "<delete><x></x></delete><where><eq><property>password</property><value>@unchanged@</value></eq></where>"},
        {"<where><eq><property>ssid</property><value>open</value></eq></where>",
         "<where><eq><property>ssid</property><value>open</value></eq></where>"},
        {"<?xml version=\"1.0\"?>\n<qerl_result><rc>0</rc><dataset><system><password>x</password></system></dataset>",
         "<?xml version=\"1.0\"?>\n<qerl_result><rc>0</rc><dataset><system><password>@unchanged@</password></system></dataset>"},
        {"<key>", "<key>"},
        {"text <unclosed", "text <unclosed"},
    };
    for (const Case& c : cases) EXPECT_EQ(kx::mask_secret_elements(c.xml), c.masked) << c.xml;
}

TEST(Secrets, MaskedDumpHidesSecretValuesAndKeepsThePage) {
    kx::HdfPtr page = kx::new_hdf();
    hdf_set_value(page.get(), "device.system_s.0.encrypted_password", "$1$salt$hash");
    hdf_set_value(page.get(), "device.bss_s.wlan0bssvap0.wpa_personal_key", "supersecret1");
    hdf_set_value(page.get(), "device.bss_s.wlan0bssvap0.ssid", "office");
    // These values sit in nodes called 0 and 1, which are no secret names; they are hidden only if
    // the name of the parent node counts too.
    hdf_set_value(page.get(), "Query.newAdminPassword.0", "first");
    hdf_set_value(page.get(), "Query.newAdminPassword.1", "second");
    std::string dump;
    ASSERT_TRUE(kx::masked_dump(page.get(), 2, &dump));
    for (const char* secret : {"$1$salt$hash", "supersecret1", "first", "second"}) {
        EXPECT_EQ(dump.find(secret), std::string::npos) << secret << " in\n" << dump;
    }
    EXPECT_NE(dump.find("office"), std::string::npos);
    EXPECT_NE(dump.find("@unchanged@"), std::string::npos);
    // Read after the dump, so a dump that overwrote the tree would fail here.
    EXPECT_EQ(kx::value_of(page.get(), "device.bss_s.wlan0bssvap0.wpa_personal_key"), "supersecret1");
}

}  // namespace
