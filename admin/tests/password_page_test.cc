// The administrator password: the rule for passwords and the shared helpers
// on their own, then the password page and the basic settings page against
// the daemon, as the statements webadmin commits, the stored hash and the
// web server's password file that follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "admin/admin_common.h"
#include "admin/tests/model_page.h"
#include "testsupport/testsupport.h"

namespace {

using admintest::Form;

// A null message means that the rule must leave the caller's message pointer null, not merely that
// the text is of no interest.
struct ValidCase {
    const char* password;
    int valid;
    const char* message;
};

TEST(AdminCommon, PasswordRule) {
    // The message names the first forbidden character in the order of the password, not of the
    // list it quotes: "ab*c$" reports the asterisk, although the dollar sign comes earlier in the
    // list. Null and empty share one message.
    const ValidCase cases[] = {
        {"letters", 1, nullptr},
        {"x@unchanged@", 1, nullptr},
        {"", 0, "Passwords cannot be empty."},
        {nullptr, 0, "Passwords cannot be empty."},
        {"two words", 0, "The character ' ' is not allowed in passwords.  Please do not include any of the characters "
                         "within the parenthesis: ( \"$<>'&*)."},
        {"ab*c$", 0, "The character '*' is not allowed in passwords.  Please do not include any of the characters "
                     "within the parenthesis: ( \"$<>'&*)."},
        {"<b>", 0, "The character '<' is not allowed in passwords.  Please do not include any of the characters "
                   "within the parenthesis: ( \"$<>'&*)."},
    };
    for (const ValidCase& c : cases) {
        // Starts at neither verdict, so a call that forgets to set it fails both kinds of row.
        int valid = -1;
        char* message = nullptr;
        // The returned error is separate from the verdict: a refused password still returns null
        // here and is reported through valid and message.
        EXPECT_EQ(password_valid(c.password, &valid, &message), nullptr);
        EXPECT_EQ(valid, c.valid) << (c.password ? c.password : "(null)");
        if (c.message) {
            ASSERT_NE(message, nullptr);
            EXPECT_STREQ(message, c.message);
        } else {
            EXPECT_EQ(message, nullptr);
        }
        // The message belongs to the caller and comes from malloc. For accepted passwords it is
        // null, which free ignores.
        std::free(message);
    }
}

// Each run of blanks, tabs and newlines shrinks to one space and disappears at both ends. Input
// that is null or only white space gives an empty string, not null.
TEST(AdminCommon, FormatInputFoldsWhiteSpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"  a \t b\n", "a b"}, {"plain", "plain"}, {" \t\n ", ""}, {"", ""}, {nullptr, ""}, {"a\n\nb  c", "a b c"},
    };
    for (const auto& [in, out] : cases) {
        // The result is the caller's to free, also when it is empty.
        char* folded = format_input(in);
        EXPECT_STREQ(folded, out) << (in ? in : "(null)");
        std::free(folded);
    }
}

// The comparison is exact, so one trailing space makes a different password. A null or empty hash
// must match nothing.
TEST(AdminCommon, PasswordMatchesOnlyAStoredHash) {
    const std::string stored = "$6$Z9Jq0zM0l8pc1tTO$hqiGJkZ0ucB5p1V1cerEi921t7iC4cOQX.kDhCL4ZHg0kMH8Unl94KgZ8vpTf4Bs440SWUV96DpdmoOxvRoM4.";
    EXPECT_TRUE(admin::password_matches("velkiton", stored.c_str()));
    EXPECT_FALSE(admin::password_matches("velkiton ", stored.c_str()));
    EXPECT_FALSE(admin::password_matches("", stored.c_str()));
    EXPECT_FALSE(admin::password_matches("velkiton", nullptr));
    EXPECT_FALSE(admin::password_matches("velkiton", ""));
    // A plain comparison of the two strings would call these equal; an unset hash must not let the
    // empty password in.
    EXPECT_FALSE(admin::password_matches("", ""));
}

TEST(AdminCommon, HardwareAddressIsSixBytesInLowerCase) {
    testsupport::TempDir root;
    // The helpers look for sys/class/net below this root, so the test decides what address the
    // interface has.
    testsupport::ScopedEnv env("DEVICE_ROOT", root.path());
    // Needs exactly six bytes separated by colons: five, seven, or twelve digits without colons
    // are errors. A trailing newline is dropped and upper-case digits are lowered.
    const std::pair<const char*, const char*> cases[] = {
        {"00:1A:2b:3C:4d:5E\n", "00:1a:2b:3c:4d:5e"},
        {"ff:ff:ff:ff:ff:ff", "ff:ff:ff:ff:ff:ff"},
        {"00:1a:2b:3c:4d", nullptr},
        {"00:1a:2b:3c:4d:5e:6f", nullptr},
        {"001a2b3c4d5e", nullptr},
        {"", nullptr},
    };
    for (const auto& [file, expected] : cases) {
        // Every pass rewrites the same file, because the call below takes no interface name and
        // reads eth0.
        testsupport::make_dirs(root.path() + "/sys/class/net/eth0");
        testsupport::write_file(root.path() + "/sys/class/net/eth0/address", file);
        // Set to null before each call, so the failing rows can check that no partial address is
        // handed back.
        char* mac = nullptr;
        kx_err* err = get_own_mac_address(&mac);
        if (expected) {
            EXPECT_EQ(err, nullptr) << file;
            EXPECT_STREQ(mac, expected);
        } else {
            ASSERT_NE(err, nullptr) << file;
            EXPECT_STREQ(err->message, "error determining hardware address - error eth0\r\n");
            EXPECT_EQ(mac, nullptr);
        }
        // Each pass leaves one of the two null: the error on success, the address on failure. Both
        // are released on every pass regardless.
        kx_err_free(err);
        std::free(mac);
    }
    char* mac = nullptr;
    // No file was written for eth9. A missing file gives the same message as unreadable content,
    // with the requested interface's name in it.
    kx_err* err = get_mac_address("eth9", &mac);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "error determining hardware address - error eth9\r\n");
    kx_err_free(err);
}

// Adds access to the system object and to the password file, so that tests can follow a change
// from the posted form to the stored hash.
class PasswordPages : public admintest::ModelPage {
protected:
    // Asks the daemon on every call. A test that wants to compare before and after has to keep the
    // earlier value itself.
    std::string hash() { return property_of_system("encrypted-password"); }
    // The system object is selected without a name, while the base's property() always writes a
    // name attribute, hence this separate version. It also returns "(none)" for a missing element.
    static std::string property_of_system(const std::string& name) {
        std::string result = select("<system><" + name + "/></system>");
        std::smatch m;
        if (!std::regex_search(result, m, std::regex("<" + name + ">([^<]*)</" + name + ">"))) return "(none)";
        return m[1];
    }
    // Read below the daemon's root, not the web root that webadmin sees in these tests.
    std::string password_file() const { return testsupport::read_file(model_root_ + "/etc/webadmin/htpasswd"); }
    // The password goes in unescaped, so callers must pass XML-escaped text when it holds markup
    // characters.
    static std::string set_password(const std::string& password) {
        return "<update><system><password>" + password + "</password></system></update>";
    }
    static std::string message(const std::string& page) {
        return admintest::between(page, "<p class='message' role='status'>", "</p>");
    }
};

// The form holds only the fields that differ between rows; the test puts the action fields in
// front.
struct PasswordCase {
    Form form;
    const char* message;       // the page's message ("(missing ...)" for none)
    const char* written;       // the password committed, or nullptr for no commit
};

// One daemon serves all rows, and each row relies on the factory password still being current.
// Only the last row changes it, so a new row that is refused or writes nothing belongs before that
// one.
TEST_F(PasswordPages, PasswordPageChangesOnlyWithTheCurrentPassword) {
    // Three outcomes leave the password alone: an error message, the neutral "Processing......."
    // for an empty current password or nothing to change, and the mask in both fields. The
    // messages are compared as they stand in the page, so quotes and angle brackets appear as HTML
    // entities. A request to restore the factory password is held to the current password as well.
    const PasswordCase cases[] = {
        // Wrong or missing current password: nothing, whatever else came.
        {{{"currentpassword", "wrong"}, {"adminpassword", "n3wsecret"}, {"adminpasswordconfirm", "n3wsecret"}},
         "Failed to set the new password as current password is incorrect.", nullptr},
        {{{"currentpassword", ""}, {"adminpassword", "n3wsecret"}}, "Processing.......", nullptr},
        {{{"adminpassword", "n3wsecret"}, {"passwdinitialized", "up"}},
         "Failed to set the new password as current password is incorrect.", nullptr},
        {{{"currentpassword", "wrong"}, {"passwdinitialized", "up"}},
         "Failed to set the new password as current password is incorrect.", nullptr},
        // The mask in both fields keeps the password; the mask inside a
        // text is a password like any other.
        {{{"currentpassword", "velkiton"}, {"adminpassword", "@unchanged@"}, {"adminpasswordconfirm", "@unchanged@"}},
         "Processing.......", nullptr},
        {{{"currentpassword", "velkiton"}}, "Processing.......", nullptr},
        // The new password must be repeated exactly.
        {{{"currentpassword", "velkiton"}, {"adminpassword", "n3wsecret"}, {"adminpasswordconfirm", "n3wsecrte"}},
         "The new password and its repetition differ; the password was not changed.", nullptr},
        {{{"currentpassword", "velkiton"}, {"adminpassword", "n3wsecret"}},
         "The new password and its repetition differ; the password was not changed.", nullptr},
        // The password rule holds here too.
        {{{"currentpassword", "velkiton"}, {"adminpassword", ""}, {"adminpasswordconfirm", ""}},
         "Passwords cannot be empty.", nullptr},
        {{{"currentpassword", "velkiton"}, {"adminpassword", "<b>x"}, {"adminpasswordconfirm", "<b>x"}},
         "The character &#39;&lt;&#39; is not allowed in passwords.  Please do not include any of the characters "
         "within the parenthesis: ( &quot;$&lt;&gt;&#39;&amp;*).",
         nullptr},
        {{{"currentpassword", "velkiton"}, {"adminpassword", "x@unchanged@"}, {"adminpasswordconfirm", "x@unchanged@"}},
         "The changes have been updated.", "x@unchanged@"},
    };
    const std::string factory_hash = hash();
    for (const PasswordCase& c : cases) {
        // The row's fields follow the two fixed ones, so form[2] is the row's first field; its
        // value labels a failed message check.
        Form form{{"action", "changepassword"}, {"changepassword", "1"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        std::string page = post(form);
        EXPECT_EQ(message(page), c.message) << form[2].second;
        // Refusals are shown in the status message and not in the page's error list, which stays
        // empty for every row.
        EXPECT_EQ(admintest::page_errors(page), "");
        if (!c.written) {
            EXPECT_TRUE(committed_.empty()) << c.message;
            // Looks at the model as well as the tap, so a change that arrived by another way than
            // a commit would show up.
            EXPECT_EQ(hash(), factory_hash);
        } else {
            // The new password is sent to the model as clear text in a single statement; the hash
            // is made on the other side.
            expect_committed({set_password(c.written)});
        }
    }
    EXPECT_NE(hash(), factory_hash);
    EXPECT_TRUE(admin::password_matches("x@unchanged@", hash().c_str()));
    // No statement for this property was committed, as expect_committed has shown. The model sets
    // it itself when the password changes.
    EXPECT_EQ(property_of_system("password-initialized"), "1");

    // Restoring the factory password needs the current one.
    std::string page = post({{"action", "changepassword"}, {"currentpassword", "x@unchanged@"}, {"passwdinitialized", "up"}});
    EXPECT_EQ(message(page), "The default password has been restored.");
    // Restoring is an ordinary password write with the factory value, not a separate command.
    expect_committed({set_password("velkiton")});
    EXPECT_TRUE(admin::password_matches("velkiton", hash().c_str()));
    // The model turned the flag back to 0 on seeing the factory password, again without a
    // statement for it.
    EXPECT_EQ(property_of_system("password-initialized"), "0");
}

// The web server's password file follows the stored hash: user admin, mode
// 0600, the factory password's hash before any change.
TEST_F(PasswordPages, WebServersPasswordFileFollowsTheModel) {
    // Nothing has been posted yet, so the daemon must have written this file while starting.
    EXPECT_EQ(password_file(), "admin:" + hash() + "\n");
    struct stat info {};
    ASSERT_EQ(stat((model_root_ + "/etc/webadmin/htpasswd").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode. What remains must be read and write for the
    // owner alone, because the file holds the hash.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    post({{"action", "changepassword"}, {"currentpassword", "velkiton"}, {"adminpassword", "s3cond"},
          {"adminpasswordconfirm", "s3cond"}});
    // Makes sure that the password really was committed; otherwise the next comparison would hold
    // with the old hash on both sides.
    ASSERT_EQ(committed_.size(), 1u);
    // Read as soon as the post returns, with no waiting, so the file has to be rewritten by the
    // time the commit is answered.
    EXPECT_EQ(password_file(), "admin:" + hash() + "\n");
    EXPECT_TRUE(admin::password_matches("s3cond", hash().c_str()));
    // Checked a second time because rewriting or replacing a file can give it another mode.
    ASSERT_EQ(stat((model_root_ + "/etc/webadmin/htpasswd").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Whoever writes system.password, the model applies the same rule.
TEST_F(PasswordPages, TheModelRefusesPasswordsTheRuleRefuses) {
    const std::string before = hash();
    // The entities keep the statement well-formed XML; once parsed, the passwords tried are a&b
    // and <b>. Sent raw, they would test the parser and not the rule.
    for (const char* refused : {"", "a b", "a&amp;b", "&lt;b&gt;", "x*"}) {
        std::string result = testsupport::qerl(set_password(refused));
        EXPECT_NE(result.find("<rc>4</rc>"), std::string::npos) << refused << ": " << result;
    }
    // One comparison after the loop is enough: had any of the writes taken effect, the hash would
    // have changed.
    EXPECT_EQ(hash(), before);
}

TEST_F(PasswordPages, BasicSettingsWriteTheSsidOfEveryRadioAndThePassword) {
    std::string page = post({{"action", "basic_settings"}, {"updatesettings", "1"}, {"ssid", "<b>Lab</b> net"},
                             {"currentpassword", "velkiton"}, {"adminpassword", "@unchanged@"},
                             {"adminpasswordconfirm", "@unchanged@"}});
    // Markup is stripped from the SSID before it is written, so "<b>Lab</b> net" becomes "Lab
    // net". Both radios are updated in one transaction, and the mask in the two password fields
    // adds no password statement.
    expect_committed({"<update><interface name=\"wlan0\"><ssid>Lab net</ssid></interface></update>",
                      "<update><interface name=\"wlan1\"><ssid>Lab net</ssid></interface></update>"});
    // The page wrote the interface object, but the value is read back from the service set, which
    // shows that the model passes it on. The next check follows it into hostapd's configuration.
    EXPECT_EQ(property("service-set", "wlan1", "ssid"), "Lab net");
    EXPECT_TRUE(has_line(hostapd_file("wlan1"), "ssid=Lab net")) << hostapd_file("wlan1");
    // The field shows the cleaned SSID and not the text that was posted.
    EXPECT_NE(page.find("id=\"ssid\" name=\"ssid\" maxlength=\"32\" value=\"Lab net\""), std::string::npos) << page;
    // The factory password is still in use.
    EXPECT_NE(page.find("id='warning-factory'"), std::string::npos);

    // A null password stands for no commit at all, SSID included.
    struct Case {
        Form form;
        const char* shown;          // the element the page shows
        const char* password;       // committed password, or nullptr
    };
    // The first three rows must come before the last, which changes the password that all of them
    // give as the current one.
    const Case cases[] = {
        {{{"currentpassword", "nope"}, {"adminpassword", "g00d"}, {"adminpasswordconfirm", "g00d"}}, "id='error-current'", nullptr},
        {{{"currentpassword", "velkiton"}, {"adminpassword", "g00d"}, {"adminpasswordconfirm", "g00D"}},
         "id='error-notconfirmed'", nullptr},
        {{{"currentpassword", "velkiton"}, {"adminpassword", "a<b>"}, {"adminpasswordconfirm", "a<b>"}},
         "The character &#39;&lt;&#39; is not allowed", nullptr},
        {{{"currentpassword", "velkiton"}, {"adminpassword", "g00d"}, {"adminpasswordconfirm", "g00d"}}, "id=\"ssid\"", "g00d"},
    };
    for (const Case& c : cases) {
        Form form{{"action", "basic_settings"}, {"updatesettings", "1"}, {"ssid", "Lab net"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        page = post(form);
        // For refusals this is the element or message that explains them; for the accepted row it
        // is just the SSID field of the normal page.
        EXPECT_NE(page.find(c.shown), std::string::npos) << c.shown << "\n" << page;
        // A refused password change refuses the SSID with it.
        if (!c.password) {
            EXPECT_TRUE(committed_.empty()) << c.shown;
            continue;
        }
        // The password statement comes first in the transaction. The SSID is written again
        // although it already has this value, so the page does not leave out unchanged settings.
        expect_committed({set_password(c.password), "<update><interface name=\"wlan0\"><ssid>Lab net</ssid></interface></update>",
                          "<update><interface name=\"wlan1\"><ssid>Lab net</ssid></interface></update>"});
    }
    EXPECT_TRUE(admin::password_matches("g00d", hash().c_str()));
    // The request that changes the password still read the factory one;
    // the next page knows better.
    EXPECT_NE(page.find("id='warning-factory'"), std::string::npos);
    // Without updatesettings the request only shows the page, which the empty commit list on the
    // next line confirms.
    page = post({{"action", "basic_settings"}});
    EXPECT_TRUE(committed_.empty());
    EXPECT_EQ(page.find("id='warning-factory'"), std::string::npos);

    // Without an SSID nothing is written at all.
    page = post({{"action", "basic_settings"}, {"updatesettings", "1"}, {"currentpassword", "g00d"},
                 {"adminpassword", "th1rd"}, {"adminpasswordconfirm", "th1rd"}});
    // The current password is right and the new one is valid and repeated, so the missing SSID
    // alone stops the write.
    EXPECT_TRUE(committed_.empty());
    // Unlike the refusals on the password page, this one is reported in the page's error list.
    EXPECT_NE(admintest::page_errors(page).find("no value found trying to update SSID"), std::string::npos);
    // The password from the last successful change still matches, so the third one never reached
    // the model.
    EXPECT_TRUE(admin::password_matches("g00d", hash().c_str()));
}

}  // namespace
