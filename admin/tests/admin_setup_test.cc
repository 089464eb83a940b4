// webadmin's start-up: what it registers, the unit description and feature
// files in every page, and the look and locale a request may choose.
#include <gtest/gtest.h>

#include <ClearSilver.h>

#include <string>
#include <vector>

#include "admin/admin_cgi.h"
#include "admin/maintenance.h"
#include "admin/compat/compat_inputs.h"
#include "admin/passwords.h"
#include "admin/radio.h"
#include "admin/security.h"
#include "admin/vwn.h"
#include "admin/settings.h"
#include "admin/tests/app_fixture.h"
#include "framework/handlers.h"
#include "framework/ui.h"

namespace {

using admintest::between;

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        files_.write("ui/actions/probe.hdf", "actions.probe.targets.probe = templates/probe.cs\n");
        files_.write("ui/templates/probe.cs",
                     "<html><body class='probe'>[lang=<?cs var:locale.language ?>][country=<?cs var:locale.country ?>]"
                     "[applook=<?cs var:applook ?>][r2=<?cs var:AP.R2 ?>][count=<?cs var:AP.RADIO_COUNT ?>]"
                     "[super_ag=<?cs var:Features.radio.super_ag ?>][extra=<?cs var:Features.extra.value ?>]"
                     "[shared=<?cs var:Features.extra.shared ?>]</body></html>");
    }

    static bool framed_plainly(const std::string& page) {
        return page.find("<nav class='nav'") == std::string::npos && page.find("look=templates/frame.cs") != std::string::npos;
    }
    static bool framed_with_navigation(const std::string& page) {
        return page.find("<nav class='nav'") != std::string::npos && page.find("look=templates/plain.cs") != std::string::npos;
    }

    admintest::AppFiles files_;
};

TEST_F(Startup, EveryPageCarriesTheUnitDescriptionAndItsFeatures) {
    admintest::Response r = admintest::get("action=probe");
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_NE(r.text.find("[r2=wlan1][count=2]"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("[super_ag=1]"), std::string::npos);
    EXPECT_NE(r.text.find("<li><a href=\"webadmin?action=radio\">Radio</a></li>"), std::string::npos);
    EXPECT_EQ(admintest::page_errors(r.text), "");
}

// An action file that adds a page adds its entry to every page's
// navigation, where its position puts it.
TEST_F(Startup, AnActionFileAddsItsPagesNavigationEntry) {
    files_.write("ui/actions/probe.hdf", "actions.probe.targets.probe = templates/frame.cs\n"
                                         "features.probe {\n  label = messages.title\n  action = probe\n  position = 1\n}\n");
    admintest::Response r = admintest::get("action=home");
    ASSERT_FALSE(r.failed) << r.error;
    size_t home = r.text.find("<li><a href=\"webadmin?action=home\"");
    size_t probe = r.text.find("<li><a href=\"webadmin?action=probe\">");
    size_t radio = r.text.find("<li><a href=\"webadmin?action=radio\">");
    ASSERT_NE(probe, std::string::npos) << r.text;
    EXPECT_LT(home, probe);
    EXPECT_LT(probe, radio);
    EXPECT_GT(r.text.find("action=probe", radio), r.text.find("</nav>"));   // once in the navigation
}

TEST_F(Startup, AnUnreadableConfigurationEndsStartUpWithoutOutput) {
    files_.remove("admin-config.hdf");
    admintest::Response r = admintest::get("action=home");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.text, "");
}

TEST_F(Startup, TheApplicationsHandlersAreRegisteredByName) {
    ASSERT_FALSE(admintest::get("action=home").failed);
    // get() resets the framework after the request; register as start-up does.
    ASSERT_EQ(ap_handlers_register(), nullptr);
    const std::vector<std::pair<const char*, action_handler_fn>> registered = {
        {"set_locale", set_locale_handler},
        {"set_look", set_look_handler},
        {"basic_settings", basic_settings_handler},
        {"radio", radio_handler},
        {"security_settings", security_settings_handler},
        {"vwn", vwn_handler},
        {"wds", wds_handler},
        {"radio_interface_update", radio_interface_update_handler},
        {"upgrade_handler", upgrade_handler},
        {"config_restore", config_upload_handler},
        {"reset_reboot", reset_reboot_handler},
        {"apc_compat", apc_compat_handler},
    };
    for (const auto& [name, handler] : registered) EXPECT_EQ(_handler_lookup(name), handler) << name;
}

// Feature files add to the page's Features; of two files that set one key,
// the one read later wins. The product's own features ("admin-features.hdf",
// client data read into the page after the init handlers) stay.
TEST_F(Startup, ExtraFeatureFilesJoinThePagesFeatures) {
    admintest::Response r = admintest::get("action=probe");
    EXPECT_NE(r.text.find("[extra=]"), std::string::npos) << r.text;   // no feature-specs directory: nothing more

    files_.write("feature-specs/one.hdf", "Features.extra {\n  value = from one\n  shared = one\n}\n");
    files_.write("feature-specs/two.hdf", "Features.extra.shared = two\nFeatures.radio.super_ag = 0\nOther.ignored = 1\n");
    files_.write("feature-specs/notes.txt", "Features.extra.value = not a feature file\n");
    ULIST* listed = nullptr;
    ASSERT_EQ(ne_listdir_match("feature-specs", &listed, "*.hdf"), nullptr);
    char* last = nullptr;
    uListGet(listed, uListLength(listed) - 1, reinterpret_cast<void**>(&last));
    std::string later = last;
    uListDestroy(&listed, ULIST_FREE);

    r = admintest::get("action=probe");
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_NE(r.text.find("[extra=from one]"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find(later == "two.hdf" ? "[shared=two]" : "[shared=one]"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("[super_ag=1]"), std::string::npos);
    EXPECT_EQ(r.text.find("ignored"), std::string::npos);
}

// The internal RADIUS key and the factory default password are settings of
// the configuration, with the defaults the program ships.
TEST_F(Startup, SecretsAreSettingsOfTheConfiguration) {
    kx::framework_reset();
    ASSERT_EQ(ui_init("admin-config.hdf"), nullptr);
    EXPECT_STREQ(admin_internal_radius_key(), "kobvar");
    EXPECT_STREQ(admin_factory_admin_password(), "velkiton");

    files_.write("admin-config.hdf", "settings {\n  internal_radius_key = s3cret-key\n}\n");
    kx::framework_reset();
    ASSERT_EQ(ui_init("admin-config.hdf"), nullptr);
    EXPECT_STREQ(admin_internal_radius_key(), "s3cret-key");
    EXPECT_STREQ(admin_factory_admin_password(), "velkiton");   // absent: the default
    kx::framework_reset();
}

struct LookCase {
    const char* query;
    const char* cookie;
    bool plain;
};

// Only a look the configuration lists frames a page; a request's input wins
// over its cookie.
TEST_F(Startup, LookComesFromTheInputOrCookieAndMustBeConfigured) {
    const LookCase cases[] = {
        {"action=probe", "", false},
        {"action=probe&look=templates/plain.cs", "", true},
        {"action=probe", "applook=templates/plain.cs", true},
        {"action=probe&look=templates/frame.cs", "applook=templates/plain.cs", false},
        {"action=set_look&look=templates/plain.cs", "", true},
        {"action=probe&look=templates/home.cs", "", false},
        {"action=probe&look=../admin-config.hdf", "", false},
        {"action=probe&look=/etc/passwd", "applook=templates/plain.cs", false},
        {"action=probe&look=", "", false},
    };
    for (const LookCase& c : cases) {
        admintest::Response r = admintest::get(c.query, c.cookie);
        ASSERT_FALSE(r.failed) << c.query << ": " << r.error;
        EXPECT_EQ(c.plain ? framed_plainly(r.text) : framed_with_navigation(r.text), true) << c.query << " " << c.cookie
                                                                                             << "\n" << r.text;
        if (std::string(c.query).find("probe") != std::string::npos) {
            std::string applook = between(r.text, "[applook=", "]");
            EXPECT_EQ(applook, c.plain ? "templates/plain.cs" : (std::string(c.query).find("frame.cs") != std::string::npos
                                                                     ? "templates/frame.cs"
                                                                     : ""))
                << c.query;
        }
    }
}

struct LocaleCase {
    const char* query;
    const char* cookie;
    const char* language;
    const char* country;
};

TEST_F(Startup, LocaleComesFromTheInputOrCookie) {
    files_.write("resources/messages_fr.hdf", "messages.title = Point d'accès\n");
    files_.write("resources/messages_it.hdf", "messages.title = Punto di accesso\n");
    const LocaleCase cases[] = {
        {"action=probe", "", "en", ""},                         // the configuration's default
        {"action=probe&locale=de", "", "de", ""},
        {"action=probe&locale=de+ch+extra", "", "de", "ch"},
        {"action=probe&locale=", "locale=fr", "en", ""},        // an empty input is present and sets nothing
        {"action=probe", "locale=fr be", "fr", "be"},
        {"action=probe&locale=it", "locale=fr be", "it", ""},
        // A locale without texts keeps the configured one, whatever else came.
        {"action=probe", "locale=english", "en", ""},
        {"action=probe&locale=xx", "", "en", ""},
        {"action=probe&locale=d", "locale=fr", "en", ""},
        {"action=probe&locale=de+c4", "", "de", ""},
    };
    for (const LocaleCase& c : cases) {
        admintest::Response r = admintest::get(c.query, c.cookie);
        ASSERT_FALSE(r.failed) << c.query << ": " << r.error;
        EXPECT_EQ(between(r.text, "[lang=", "]"), c.language) << c.query << " " << c.cookie;
        EXPECT_EQ(between(r.text, "[country=", "]"), c.country) << c.query << " " << c.cookie;
    }
    // The pages are written in the chosen language where it has texts.
    admintest::Response r = admintest::get("action=set_locale&locale=de");
    EXPECT_NE(r.text.find("<html lang=\"de\">"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("<h1>Verwaltung des Zugangspunkts</h1>"), std::string::npos) << r.text;
    // ... and in the default one where the locale has none, never as resource errors.
    for (const char* cookie : {"locale=english", "locale=zz", "locale=de 123"}) {
        r = admintest::get("action=home", cookie);
        EXPECT_EQ(r.text.find("???"), std::string::npos) << cookie << "\n" << r.text;
        EXPECT_EQ(r.text.find("loc_err_"), std::string::npos) << cookie;
    }
}

}  // namespace
