// The legacy form's writing half against the device-model daemon with
// dot11prov: the page's form posted back as shown leaves the model as it
// was; one changed field commits exactly that change; a form with any
// refused field writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "admin/compat/compat_inputs.h"
#include "admin/compat/compat_outputs.h"
#include "admin/tests/compat_form.h"
#include "admin/tests/model_page.h"

namespace {

using admintest::Form;

// Gives an expected error the form it has inside the page: "LAN" in quotes becomes
// &quot;LAN&quot;. Each character is looked at once, so the ampersand of an entity just added is
// not escaped again.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// One row of a table for check_changes: what a person alters, what must be committed for it, and
// what the page must show afterwards.
struct Change {
    // Must hold at least one field, since the first one's name labels the failure messages.
    Form set;                             // the fields changed in the page's form
    std::vector<std::string> statements;  // exactly the commit, in this order
    const char* shown_field;              // the field that shows the change
    // Not always the posted text: a new wpaPskKey is shown as "@unchanged@", so the stored key
    // does not appear in the page.
    const char* shown;
};

// Adds the legacy form to the ModelPage fixture, from which post, committed_, tap_ and the file
// helpers come. The tests treat committed_ as the commits of the latest post alone, so it has to
// be checked before the next post.
class CompatInput : public admintest::ModelPage {
protected:
    // Fetches the page anew on each call, so the result reflects the model at that moment. A
    // failed request is reported but the text is still returned.
    std::string page() {
        admintest::Response r = admintest::get("action=apc_compat");
        EXPECT_FALSE(r.failed) << r.error;
        return r.text;
    }
    // A field the page does not have gives an empty string, because the map's operator[] adds a
    // missing entry.
    std::string shown(const std::string& field) { return admintest::compat_shown(page())[field]; }
    // The whole configuration as text. Comparing it before and after a post also catches a change
    // to something the test did not think of.
    static std::string model() { return testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>"); }

    // What the page's form posts when Apply is pressed, after the changes.
    Form posted_back(const Form& changes = {}) { return admintest::compat_post_back(page(), changes); }

    // Posts the form: no error, and exactly these statements committed (none: no commit).
    void post_expecting(const Form& form, const std::vector<std::string>& statements) {
        // This local hides the method of the same name: it holds the answer to the post, not a
        // fresh fetch.
        const std::string page = post(form);
        EXPECT_EQ(admintest::page_errors(page), "");
        // A form without changes must make no commit at all; an empty transaction would count as
        // one and fail here.
        if (statements.empty()) {
            EXPECT_EQ(committed_, std::vector<std::string>{});
        } else {
            expect_committed(statements);
        }
    }
    // Posts the form: no error, one commit holding these statements in this order.
    void post_containing(const Form& form, const std::vector<std::string>& statements) {
        const std::string page = post(form);
        EXPECT_EQ(admintest::page_errors(page), "");
        // ASSERT leaves this helper only, not the test that called it, so a caller that goes on to
        // read committed_[0] has to check the size again.
        ASSERT_EQ(committed_.size(), 1u);
        // The position where the latest match began. Every search starts there, so a statement
        // that occurs only before its predecessor is not found and the order is checked along with
        // the presence.
        size_t at = 0;
        for (const std::string& s : statements) {
            size_t found = committed_[0].find(s, at);
            EXPECT_NE(found, std::string::npos) << s << "\n" << committed_[0];
            // After a miss the position stays where it was, so the remaining statements are still
            // looked for and each missing one is reported by itself.
            if (found != std::string::npos) at = found;
        }
    }
    // Per change: the page's whole form with that change commits exactly
    // the statements given, the page then shows the change, the form as
    // then shown posts back without a change, and the original comes back.
    void check_changes(const std::vector<Change>& changes) {
        // Taken once, before the first change, and posted after every case, so that a later row
        // starts from the fields as first shown and not from the previous row's change.
        const Form original = posted_back();
        for (const Change& c : changes) {
            // Names the row by its first changed field in any failure below, since the rows all
            // run through the same lines.
            SCOPED_TRACE(c.set.front().first);
            const std::string before = model();
            post_expecting(posted_back(c.set), c.statements);
            // The recorded commit shows what was sent; this shows that the model took it. A row
            // whose value equals the stored one would fail here.
            EXPECT_NE(model(), before);
            EXPECT_EQ(shown(c.shown_field), c.shown);
            // The form as now shown posts back without a change.
            const std::string after = model();
            // A second round trip from the changed state: each new value must be read back in the
            // same form in which it is written, or this post would commit something.
            post_expecting(posted_back(), {});
            EXPECT_EQ(model(), after);
            // Back to the original for the next case.
            post(original);
        }
    }
};

TEST_F(CompatInput, AFormPostedBackAsShownLeavesTheModelAsItWas) {
    const std::string before = model();
    const Form form = posted_back();
    // ASSERT and not EXPECT, because a form with fields missing would pass the checks below
    // without having tested those fields.
    ASSERT_EQ(form.size(), OUTPUT_RECORD_COUNT - 2 + 1u);   // every field but the two tables, and the action
    post_expecting(form, {});
    EXPECT_EQ(model(), before);
    // And the form shows the same again.
    EXPECT_EQ(posted_back(), form);
}

TEST_F(CompatInput, AGetWritesNothing) {
    const std::string before = model();
    // Drops the requests recorded so far, so the loop below sees only those of this GET. The query
    // carries a name and a reboot that a post would apply.
    tap_->clear();
    admintest::Response r = admintest::get("action=apc_compat&accessPointName=changed&reboot=1");
    EXPECT_FALSE(r.failed);
    // Looks at every request that passed to the daemon, so a write is noticed even if it would
    // have left the model's text the same.
    for (const std::string& request : tap_->requests()) {
        EXPECT_EQ(request.find("<write-transaction>"), std::string::npos) << request;
    }
    EXPECT_EQ(model(), before);
}


TEST_F(CompatInput, OneChangedFieldPerShapeCommitsThatChange) {
    using admintest::bss;
    using admintest::iface;
    // Each row is posted as the page's whole form with just these fields altered. A field that
    // covers both radios commits wlan1's statement before wlan0's. Four address fields make one
    // value: 9, 9, 9, 9 is written as 9.9.9.9. One field can need several statements: channel 40
    // sets the policy to static and then the number, and mode b first replaces the basic rates
    // with 2 and 1 and the supported rates with 11, 5.5, 2 and 1, then sets the mode itself. The
    // order within a row is part of the expectation.
    const std::vector<Change> changes = {
        {{{"accessPointName", "lab ap"}}, {"<update><host><id>lab ap</id></host></update>"}, "accessPointName", "lab ap"},
        {{{"contentFilter", "on"}}, {"<update><tinyproxy><status>up</status></tinyproxy></update>"}, "contentFilter", "on"},
        {{{"dynamicDns", "off"}}, {"<update><host><dns-via-dhcp>down</dns-via-dhcp></host></update>"}, "dynamicDns", "off"},
        {{{"dnsOne0", "9"}, {"dnsOne1", "9"}, {"dnsOne2", "9"}, {"dnsOne3", "9"}},
         {"<update><host><static-dns-1>9.9.9.9</static-dns-1></host></update>"}, "dnsOne3", "9"},
        {{{"lanConnectionType", "staticIp"}}, {"<update><management><dhcp-status>down</dhcp-status></management></update>"},
         "lanConnectionType", "staticIp"},
        {{{"r1SuperAG", "on"}}, {admintest::update_of("radio", "wlan0", "super-ag", "yes")}, "r1SuperAG", "on"},
        {{{"r2RadioStatus", "off"}}, {admintest::update_of("radio", "wlan1", "tx-rx-status", "down")}, "r2RadioStatus", "off"},
        {{{"r2Channel", "40"}}, {admintest::update_of("radio", "wlan1", "channel-policy", "static"),
                                 admintest::update_of("radio", "wlan1", "static-channel", "40")}, "r2Channel", "40"},
        {{{"r1RtsThreshold", "1000"}}, {admintest::update_of("radio", "wlan0", "rts-threshold", "1000")}, "r1RtsThreshold", "1000"},
        {{{"txQueueData2Cwmin", "31"}},
         {"<update><tx-queue name=\"wlan1\"><cwmin>31</cwmin></tx-queue></update><where><eq><property>queue</property><value>data2</value></eq></where>",
          "<update><tx-queue name=\"wlan0\"><cwmin>31</cwmin></tx-queue></update><where><eq><property>queue</property><value>data2</value></eq></where>"},
         "txQueueData2Cwmin", "31"},
        {{{"wmeQueueData1Acm", "1"}},
         {"<update><wme-queue name=\"wlan1\"><acm>1</acm></wme-queue></update><where><eq><property>queue</property><value>vi</value></eq></where>",
          "<update><wme-queue name=\"wlan0\"><acm>1</acm></wme-queue></update><where><eq><property>queue</property><value>vi</value></eq></where>"},
         "wmeQueueData1Acm", "1"},
        {{{"authAlgs", "both"}}, {bss("wlan1bssvap0", "shared-key-authentication", "on"),
                                  bss("wlan0bssvap0", "shared-key-authentication", "on")}, "authAlgs", "both"},
        {{{"wpaPskKey", "secret-key-1"}}, {iface("wlan1", "wpa-personal-key", "secret-key-1"),
                                           iface("wlan0", "wpa-personal-key", "secret-key-1")}, "wpaPskKey", "@unchanged@"},
        {{{"macFilterEnabled", "on"}}, {bss("wlan1bssvap0", "mac-acl-mode", "accept-list"),
                                        bss("wlan0bssvap0", "mac-acl-mode", "accept-list")}, "macFilterEnabled", "on"},
        {{{"wdswlan0wds1Radio", "2"}}, {iface("wlan0wds1", "radio", "wlan1")}, "wdswlan0wds1Radio", "2"},
        {{{"r1Mode", "IEEE 802.11b"}},
         {"<delete><basic-rate name=\"wlan0\"></basic-rate></delete>",
          "<insert><basic-rate name=\"wlan0\"><rate>2</rate></basic-rate></insert>",
          "<insert><basic-rate name=\"wlan0\"><rate>1</rate></basic-rate></insert>",
          "<delete><supported-rate name=\"wlan0\"></supported-rate></delete>",
          "<insert><supported-rate name=\"wlan0\"><rate>11</rate></supported-rate></insert>",
          "<insert><supported-rate name=\"wlan0\"><rate>5.5</rate></supported-rate></insert>",
          "<insert><supported-rate name=\"wlan0\"><rate>2</rate></supported-rate></insert>",
          "<insert><supported-rate name=\"wlan0\"><rate>1</rate></supported-rate></insert>",
          admintest::update_of("radio", "wlan0", "mode", "b")},
         "r1Mode", "IEEE 802.11b"},
    };
    check_changes(changes);
}

TEST_F(CompatInput, AFormWithARefusedFieldWritesNothingAndShowsOneError) {
    // The fields that make a form unacceptable, and a part of the error the page must then show.
    struct Refused {
        Form fields;
        // Written unescaped and searched for within the page's errors, so it may be just a
        // fragment of the message.
        const char* error;
    };
    // Values are matched exactly, so "Both" and "ieee 802.11a" are refused for their letter case
    // alone. An address with an empty part is refused, and so is the gateway row, which posts
    // three of the four parts. The DNS form appears twice, once for the message and once for the
    // field name in front of it. The security mode error names radio 2, whose object is the first
    // to be handled when a field covers both radios.
    const std::vector<Refused> cases = {
        {{{"dnsOne0", "10"}, {"dnsOne1", ""}, {"dnsOne2", ""}, {"dnsOne3", ""}}, "value cannot be null for host property static-dns-1"},
        {{{"gateway1", "0"}, {"gateway2", "0"}, {"gateway3", "1"}}, "value cannot be null for static-ip-route property gateway"},
        {{{"r1Mode", "ieee 802.11a"}}, "set_default_rates, null mode not allowed."},
        {{{"authAlgs", "Both"}}, "set_auth_algs, unknown authentication setting for open system/shared key"},
        {{{"wpaPairwiseCipher", "AES"}}, "set_wpa_pairwise_cipher, unknown cipher suite: AES"},
        // Errors name the field, and the radio whose object failed.
        {{{"securityMode", "wpa-personal"}, {"wpaPskKey", "@unchanged@"}}, "securityMode (radio 2): set_security_mode, invalid key"},
        {{{"dnsOne0", "10"}, {"dnsOne1", ""}, {"dnsOne2", ""}, {"dnsOne3", ""}},
         "dnsOne3: _set_value_where, value cannot be null for host property static-dns-1"},
        {{{"wdswlan0wds0RemoteAddress", "00:11:22:33:44:55"}, {"wdswlan0wds0Bridge", "LAN"}},
         "wdswlan0wds0Bridge: the value \"LAN\" is not allowed"},
        {{{"r1b2DtimPeriod", "3"}}, "r1b2DtimPeriod: this unit has no AP.R1B2 to write"},
        {{{"vwn1Status", "on"}}, "vwn1Status: this unit has no AP."},
        {{{"contentFilter", "yes"}}, "contentFilter: the value \"yes\" is not allowed"},
        {{{"lanConnectionType", "static"}}, "lanConnectionType: the value \"static\" is not allowed"},
        {{{"wdswlan0wds0Bridge", "guest"}}, "wdswlan0wds0Bridge: the value \"guest\" is not allowed"},
        {{{"splashScreenText", "two\nlines"}}, "splashScreenText: the welcome text must be a single line"},
        {{{"r1BasicRate", ""}}, "r1BasicRate: no rate given"},
        {{{"newAdminPassword", "newpass1"}, {"adminPassword", "wrong"}}, "current and given passwords do not match"},
        {{{"newAdminPassword", ""}, {"adminPassword", "velkiton"}}, "Passwords cannot be empty."},
    };
    // One reference serves all the rows, because none of them may change the model.
    const std::string before = model();
    for (const Refused& c : cases) {
        // Every form also carries a name and a reboot that would be accepted alone. The name comes
        // first in the order of application and the reboot last, so a refusal that let either the
        // earlier or the later fields through would show up as a commit.
        Form form = {{"action", "apc_compat"}, {"accessPointName", "changed"}, {"reboot", "1"}};
        form.insert(form.end(), c.fields.begin(), c.fields.end());
        const std::string page = post(form);
        SCOPED_TRACE(c.error);
        EXPECT_TRUE(committed_.empty());
        const std::string errors = admintest::page_errors(page);
        // The page writes the message as HTML, so the expected text is escaped in the same way
        // before the search.
        EXPECT_NE(errors.find(escaped(c.error)), std::string::npos) << errors;
        EXPECT_EQ(model(), before);
    }
}

// Rows that set a property and later rows that set it back write nothing
// for it: radio 2 keeps its shared key authentication while the security
// mode (which sets open system) and the authentication shown from radio 1
// both change.
TEST_F(CompatInput, PlansThatCancelOutWriteNothing) {
    // Written straight to the model, because the form has one authentication field for both radios
    // and so cannot set them apart. Radio 2 now has shared key on and open system off.
    const std::string setup = testsupport::qerl(
        "<write-transaction>" + admintest::bss("wlan1bssvap0", "shared-key-authentication", "on") +
        admintest::bss("wlan1bssvap0", "open-system-authentication", "off") + "</write-transaction>");
    ASSERT_NE(setup.find("<rc>0</rc>"), std::string::npos) << setup;
    // The field shows radio 1's setting, open system, although radio 2 differs. Choosing "shared
    // key" below is therefore a change for radio 1 only.
    ASSERT_EQ(shown("authAlgs"), "open system");
    // For radio 2 the security mode plans open system, and the authentication field, applied
    // later, plans shared key again; the result equals what is stored, so the list holds no bss
    // statement for wlan1bssvap0. Radio 1 does move from open system to shared key and needs both
    // switches. On each radio the key is written before the mode that uses it.
    post_expecting(posted_back({{"securityMode", "wpa-personal"}, {"wpaPskKey", "a-new-passphrase"}, {"authAlgs", "shared key"}}),
                   {admintest::iface("wlan1", "wpa-personal-key", "a-new-passphrase"),
                    admintest::iface("wlan1", "security", "wpa-personal"),
                    admintest::bss("wlan0bssvap0", "open-system-authentication", "off"),
                    admintest::bss("wlan0bssvap0", "shared-key-authentication", "on"),
                    admintest::iface("wlan0", "wpa-personal-key", "a-new-passphrase"),
                    admintest::iface("wlan0", "security", "wpa-personal")});
}

// A value holding a NUL byte would reach the model cut short ("net" for
// an SSID): the whole post is refused and nothing is written.
TEST_F(CompatInput, AValueHoldingANulByteIsRefused) {
    const std::string before = model();
    // The length 8 counts three letters, the NUL and four letters. Without it the string would end
    // at the NUL and the test would post a harmless "net".
    const Form form = posted_back({{"r1b1s1Ssid", std::string("net\0evil", 8)}, {"accessPointName", "changed"}});
    // Comes after posted_back, which fetches the page, so that only the post's own requests are
    // examined.
    tap_->clear();
    // Calls the free function instead of the fixture's post, because this refusal is a failed
    // request with its message in the Response, not an error listed in the page.
    const admintest::Response r = admintest::post(form);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.error.find("NUL byte"), std::string::npos) << r.error;
    for (const std::string& request : tap_->requests()) {
        EXPECT_EQ(request.find("<write-transaction>"), std::string::npos) << request;
    }
    EXPECT_EQ(model(), before);
    // A value cut short at the NUL would show "net" here.
    EXPECT_EQ(shown("r1b1s1Ssid"), "accesspoint");
}

TEST_F(CompatInput, SpecialRows) {
    // A case that needs more than one exact list of statements: fragments that must be in the
    // commit and fragments that must not.
    struct Special {
        const char* what;
        Form form;
        std::vector<std::string> present;  // in the commit, in this order
        // May be empty when the case is only about what is written.
        std::vector<std::string> absent;
    };
    // The cases run on one model and are not undone, so their order matters. External RADIUS comes
    // first and gives builtIn an address, a key and accounting to replace. Thresholds of 1000 and
    // 500 are stored before Auto turns them into 2346 and 2347. Cases in which a field writes
    // nothing also post a new name, x and later y, because a commit is needed to search in; y
    // still counts as a change after x.
    const std::vector<Special> cases = {
        {"an unchanged mode writes nothing", {{"r1Mode", "IEEE 802.11g"}, {"accessPointName", "x"}},
         {"<id>x</id>"}, {"basic-rate", "supported-rate", "<mode>"}},
        {"a posted rate list wins over the new mode's defaults, whatever the order; one rate is a list of one",
         {{"r1SupportedRate", "11"}, {"r1Mode", "IEEE 802.11b"}},
         {"<basic-rate name=\"wlan0\"><rate>2</rate>", "<mode>b</mode>",
          "<delete><supported-rate name=\"wlan0\"></supported-rate></delete><insert><supported-rate name=\"wlan0\"><rate>11</rate>"},
         {"<supported-rate name=\"wlan0\"><rate>5.5</rate>"}},
        {"an external RADIUS server",
         {{"authServer", "external"}, {"radiusIp0", "10"}, {"radiusIp1", "0"}, {"radiusIp2", "0"}, {"radiusIp3", "9"},
          {"radiusKey", "other-key"}, {"radiusAcctEnabled", "on"}},
         {"<bss name=\"wlan1bssvap0\"><radius-ip>10.0.0.9</radius-ip>", "<bss name=\"wlan0bssvap0\"><radius-key>other-key<",
          "<bss name=\"wlan0bssvap0\"><radius-accounting>on<"},
         {}},
        {"builtIn skips the network's address, key and accounting rows",
         {{"authServer", "builtIn"}, {"radiusIp0", "10"}, {"radiusIp1", "0"}, {"radiusIp2", "0"}, {"radiusIp3", "9"},
          {"radiusKey", "other-key"}, {"radiusAcctEnabled", "on"}},
         {"<bss name=\"wlan1bssvap0\"><radius-ip>127.0.0.1</radius-ip>", "<bss name=\"wlan0bssvap0\"><radius-key>kobvar</radius-key>",
          "<bss name=\"wlan0bssvap0\"><radius-accounting>off<"},
         {"10.0.0.9", "other-key", "<radius-accounting>on"}},
        {"a WDS link on the LAN bridge",
         {{"wdswlan0wds1RemoteAddress", "00:11:22:33:44:55"}, {"wdswlan0wds1Bridge", "Internal"}},
         {"<interface name=\"wlan0wds1\"><status>up</status>", "<remote-mac>00:11:22:33:44:55</remote-mac>",
          "<insert><bridge-port name=\"brvlan1\"><interface>wlan0wds1</interface>"},
         {"brguest"}},
        {"a WDS link without its bridge field writes nothing", {{"wdswlan0wds2RemoteAddress", "00:11:22:33:44:55"}, {"accessPointName", "y"}},
         {"<id>y</id>"}, {"wlan0wds2"}},
        {"thresholds", {{"r1FragmThreshold", "1000"}, {"r2RtsThreshold", "500"}},
         {"<radio name=\"wlan0\"><fragmentation-threshold>1000<", "<radio name=\"wlan1\"><rts-threshold>500<"}, {}},
        {"Auto writes the largest threshold", {{"r1FragmThreshold", "Auto"}, {"r2RtsThreshold", "Auto"}},
         {"<radio name=\"wlan0\"><fragmentation-threshold>2346<", "<radio name=\"wlan1\"><rts-threshold>2347<"}, {}},
        {"after a reset only the reboot applies",
         {{"resetConfiguration", ""}, {"relayHost", "10.0.0.1"}, {"vwn1Status", "on"}, {"reboot", ""}},
         {"<config><startup>default</startup>", "<system><reboot>yes</reboot>", "<system><reboot>yes</reboot>"},
         {"relay-host", "bss"}},
        {"the PPP rows have their interface", {{"pppUsername", "isp-user"}, {"pppPassword", "@unchanged@"}},
         {"<interface name=\"ppp0\"><username>isp-user</username>"}, {"<password>"}},
        {"the password changes after the current one", {{"adminPassword", "velkiton"}, {"newAdminPassword", "n3wsecret"}},
         {"<system><password>n3wsecret</password>"}, {}},
        {"a load-balancing threshold", {{"loadBalancingDisassociationStationThreshold", "20"}},
         {"<radio name=\"wlan1\"><load-balance-disassociation-stations>20<", "<radio name=\"wlan0\"><load-balance-disassociation-stations>20<"},
         {}},
        {"load balancing off zeroes the thresholds posted with it",
         {{"loadBalancingEnabled", "off"}, {"loadBalancingDisassociationStationThreshold", "20"}},
         {"<load-balance-disassociation-stations>0<"}, {">20<"}},
    };
    for (const Special& c : cases) {
        SCOPED_TRACE(c.what);
        // Just the action and the case's own fields, not the page's whole form: a field that is
        // not posted is left alone, so the commit stays small enough to search for absent text.
        Form form = {{"action", "apc_compat"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        post_containing(form, c.present);
        // Without exactly one commit there may be no committed_[0] to read. The failure has
        // already been reported, so the loop goes on to the next case.
        if (committed_.size() != 1u) continue;
        for (const std::string& s : c.absent) EXPECT_EQ(committed_[0].find(s), std::string::npos) << s << "\n" << committed_[0];
    }
}

// One radio with a guest network and two virtual networks on VLANs: the
// unit's description and a model that has its names.
class CompatInputGuestUnit : public CompatInput {
protected:
    // Both the unit's description and the model are put in place first and the inherited SetUp
    // runs last, so that it starts from these files and not from the defaults.
    void SetUp() override {
        // Describes a unit with R1 but no R2, a guest network, and two virtual networks that share
        // the bridge brtrunk. The names given here have to agree with those in the model built
        // below.
        files_.write("ap-def.hdf",
                     "RADIO_COUNT = 1\nRADIO_COUNT._kx_i = 1\nR1 = wlan0\nR1B1S1 = wlan0\nIF_LAN = brvlan1\n"
                     "IF_PPP = ppp0\nGUEST = 1\nVLAN = 1\nVWN_COUNT = 2\nVIRTUAL_WIRELESS_NETWORKS = 1\n"
                     "VWN1BR = brtrunk\nVWN2BR = brtrunk\nRADIO_BAND {\n  wlan0 = 2.4GHz\n}\n");
        std::string model = testsupport::read_file(testsupport::PavoDaemon::factory_default_path());
        // Replaces every occurrence, so an object and the references to it change together. Text
        // that does not occur is passed over without an error, so the patterns must match the
        // factory file to the letter.
        auto rename = [&](const std::string& from, const std::string& to) {
            // The search goes on behind the text just inserted. The last call's replacement
            // contains its own pattern, the eth0 bridge port, and would be matched again without
            // end if the search restarted at the same place.
            for (size_t at = model.find(from); at != std::string::npos; at = model.find(from, at + to.size())) {
                model.replace(at, from.size(), to);
            }
        };
        rename("wlan0bssvap2", "wlan0bssInternal");
        rename("wlan0bssvap3", "wlan0bssGuest");
        rename("wlan0vap3", "wlan0guest");
        // The second virtual network is on.
        rename("<bss name=\"wlan0bssvap1\"><status>down</status>", "<bss name=\"wlan0bssvap1\"><status>up</status>");
        // Keeps the eth0 port and uses it as an anchor: the two VLAN interfaces go in before it
        // and their ports on brtrunk after it. The role ties VLAN 20 to the first virtual network
        // and VLAN 30 to the second.
        rename("<bridge-port name=\"brvlan1\"><interface>eth0</interface></bridge-port>",
               "<interface name=\"vlan20\"><type>vlan</type><status>up</status><role>vwn1</role><vlan-id>20</vlan-id></interface>\n"
               "<interface name=\"vlan30\"><type>vlan</type><status>up</status><role>vwn2</role><vlan-id>30</vlan-id></interface>\n"
               "<bridge-port name=\"brvlan1\"><interface>eth0</interface></bridge-port>\n"
               "<bridge-port name=\"brtrunk\"><interface>vlan20</interface></bridge-port>\n"
               "<bridge-port name=\"brtrunk\"><interface>vlan30</interface></bridge-port>");
        testsupport::make_dirs(dir_.path() + "/model/etc/pavo");
        testsupport::write_file(dir_.path() + "/model/etc/pavo/factory-default.xml", model);
        CompatInput::SetUp();
    }
};

TEST_F(CompatInputGuestUnit, AFormPostedBackUnchangedLeavesTheModelAsItWas) {
    const std::string p = page();
    // Confirms that the page sees the prepared unit. With the virtual networks missing, an
    // unchanged post would prove nothing about their fields.
    ASSERT_EQ(admintest::compat_shown(p)["vwn2VlanId"], "30");
    ASSERT_EQ(admintest::compat_shown(p)["vwn1Status"], "on");
    const std::string before = model();
    // Built from the same text that was checked above, so the form posted is the one whose values
    // were seen.
    const Form form = admintest::compat_post_back(p);
    const std::string answer = post(form);
    EXPECT_EQ(admintest::page_errors(answer), "");
    EXPECT_EQ(committed_, std::vector<std::string>{});
    EXPECT_EQ(model(), before);
}

TEST_F(CompatInputGuestUnit, OneChangedFieldCommitsThatChange) {
    using admintest::bss;
    using admintest::iface;
    // Shows which object each name reaches on this unit: vwn1 writes to wlan0bssvap0, vwn2 to
    // wlan0bssvap1 and wlan0vap1, r1b2 to wlan0bssGuest, and the internal network to
    // wlan0bssInternal. With a single radio each changed setting gives one statement for it, not a
    // pair as on the two-radio unit.
    const std::vector<Change> changes = {
        {{{"vwn2Ssid", "second net"}}, {iface("wlan0vap1", "ssid", "second net")}, "vwn2Ssid", "second net"},
        {{{"r1b2DtimPeriod", "3"}}, {bss("wlan0bssGuest", "dtim-period", "3")}, "r1b2DtimPeriod", "3"},
        {{{"vwn1BlockBroadcasts", "on"}}, {bss("wlan0bssvap0", "ignore-broadcast-ssid", "on")}, "vwn1BlockBroadcasts", "on"},
        // Only the switch that changes.
        {{{"vwn2wpa2Clients", "WPA2"}}, {bss("wlan0bssvap1", "wpa-allowed", "off")}, "vwn2wpa2Clients", "WPA2"},
        {{{"internalBlockBroadcasts", "on"}}, {bss("wlan0bssInternal", "ignore-broadcast-ssid", "on")},
         "internalBlockBroadcasts", "on"},
        // The link is in no bridge, and its bridge shown empty leaves it so.
        {{{"wdswlan0wds3RemoteAddress", "00:11:22:33:44:55"}},
         {iface("wlan0wds3", "status", "up"), iface("wlan0wds3", "remote-mac", "00:11:22:33:44:55")},
         "wdswlan0wds3RemoteAddress", "00:11:22:33:44:55"},
    };
    check_changes(changes);
}

TEST_F(CompatInputGuestUnit, ANetworksSecurityTakesItsKeyFromItsOwnField) {
    // Without a key of its own and none stored, the mode is refused and
    // nothing is written, whatever other networks' key fields carry.
    post({{"action", "apc_compat"}, {"vwn1securityMode", "wpa-personal"}, {"wpaPskKey", "default-network"},
          {"accessPointName", "changed"}});
    // The refusal takes the new access point name with it, as a form is applied whole or not at
    // all.
    EXPECT_TRUE(committed_.empty());

    // Both keys are posted and they differ, so the commit shows which of them the second network
    // was given.
    Form form = {{"action", "apc_compat"}, {"vwn2securityMode", "wpa-personal"}, {"vwn2wpaPskKey", "second-network"},
                 {"wpaPskKey", "default-network"}};
    const std::string answer = post(form);
    EXPECT_EQ(admintest::page_errors(answer), "");
    ASSERT_EQ(committed_.size(), 1u);
    EXPECT_NE(committed_[0].find("<interface name=\"wlan0vap1\"><wpa-personal-key>second-network</wpa-personal-key>"),
              std::string::npos) << committed_[0];
    // Limited to the second network's interface; the other key may rightly appear elsewhere in the
    // commit.
    EXPECT_EQ(committed_[0].find("<interface name=\"wlan0vap1\"><wpa-personal-key>default-network"), std::string::npos);
    // Read back from the model, to show that the mode was accepted together with the key.
    EXPECT_EQ(property("interface", "wlan0vap1", "security"), "wpa-personal");
}

TEST_F(CompatInputGuestUnit, VirtualNetworkStatusAndVlan) {
    // A disabled network with an empty VLAN id: the status and the VLAN's removal only.
    post({{"action", "apc_compat"}, {"vwn2Status", "off"}, {"vwn2VlanId", ""}});
    EXPECT_EQ(property("bss", "wlan0bssvap1", "status"), "down");
    // The empty id removed the VLAN's interface role; "(none)" is what the lookup gives for it
    // afterwards.
    EXPECT_EQ(property("interface", "vlan30", "role"), "(none)");
    // A new id for an enabled network.
    post({{"action", "apc_compat"}, {"vwn1VlanId", "40"}});
    // The interface is named after the id, so going from 20 to 40 means a new vlan40 that takes
    // over the role and a vlan20 that no longer has it.
    EXPECT_EQ(property("interface", "vlan40", "role"), "vwn1");
    EXPECT_EQ(property("interface", "vlan20", "role"), "(none)");
    // A bad id is refused before anything is written.
    post({{"action", "apc_compat"}, {"accessPointName", "changed"}, {"vwn1VlanId", "4095"}});
    // IEEE 802.1Q reserves 4095, so the largest usable id is 4094. The name posted before it in
    // the form must not be committed either.
    EXPECT_TRUE(committed_.empty());
}

// Needs no daemon: it checks the table of input records itself, as the order of its rows decides
// the order in which a form's fields take effect.
TEST(InputRecords, EveryFieldOnceInTheOrderAFormIsApplied) {
    // Other tests here depend on this order. r1Mode stands before r1SupportedRate, so a posted
    // list replaces the mode's default rates; securityMode stands before authAlgs, so the chosen
    // authentication has the last word; reboot is at the end. An address is listed once, under its
    // last part, such as dnsOne3, and the parts before it have no row of their own. A new row in
    // the table needs its name here at the same position.
    const std::vector<std::string> expected = {
        "accessPointName", "apDetectionEnabled", "contentFilter", "dhcpServerEnabled", "dhcpServerEndIp3",
        "dhcpServerLeaseTime", "dhcpServerStartIp3", "dhcpWinsIp3", "dnsOne3", "dnsTwo3", "dynamicDns",
        "firewallEnabled", "gateway3", "intrusionDetectionSystemEnabled", "ipsecPassthroughEnabled",
        "ipsecPassthroughIp3", "lanConnectionType", "lanIp3", "lanNetmask3", "loadBalancingEnabled",
        "loadBalancingAdmissionControlUtilizationThreshold", "loadBalancingDisassociationStationThreshold",
        "loadBalancingDisassociationUtilizationThreshold", "stpEnabled", "stpHello", "stpFd", "stpPriority",
        "newAdminPassword", "portForwardFtpEnabled", "portForwardFtpIp3", "portForwardOtherEnabled",
        "portForwardOtherIp3", "portForwardOtherPort", "portForwardSshEnabled", "portForwardSshIp3",
        "portForwardWebEnabled", "portForwardWebIp3", "pppPassword", "pppUsername", "pptpServerIp3",
        "dot11dEnabled", "r1SuperAG", "r1BasicRate", "r1BeaconInterval", "r1Channel", "r1FragmThreshold",
        "r1Mode", "r1RadioStatus", "r1RtsThreshold", "r1SupportedRate", "r1TxPowerAdjustment",
        "r1b1DtimPeriod", "r1b1MaxStations", "r1b1s1Ssid", "r1b2DtimPeriod", "r1b2MaxStations", "r1b2s1Ssid",
        "r2SuperAG", "r2BasicRate", "r2BeaconInterval", "r2Channel", "r2FragmThreshold", "r2Mode",
        "r2RadioStatus", "r2RtsThreshold", "r2SupportedRate", "r2TxPowerAdjustment", "r2b1DtimPeriod",
        "r2b1MaxStations", "r2b1s1Ssid", "r2b2DtimPeriod", "r2b2MaxStations", "r2b2s1Ssid",
        "splashScreenEnabled", "splashScreenText", "txQueueData0Aifs", "txQueueData0Burst",
        "txQueueData0Cwmax", "txQueueData0Cwmin", "txQueueData1Aifs", "txQueueData1Burst",
        "txQueueData1Cwmax", "txQueueData1Cwmin", "txQueueData2Aifs", "txQueueData2Burst",
        "txQueueData2Cwmax", "txQueueData2Cwmin", "txQueueData3Aifs", "txQueueData3Burst",
        "txQueueData3Cwmax", "txQueueData3Cwmin", "wmeEnabled", "wmeQueueData0Aifs", "wmeQueueData0Cwmax",
        "wmeQueueData0Cwmin", "wmeQueueData0TxopLimit", "wmeQueueData0Acm", "wmeQueueData1Acm",
        "wmeQueueData2Acm", "wmeQueueData3Acm", "wmeQueueData1Aifs", "wmeQueueData1Cwmax",
        "wmeQueueData1Cwmin", "wmeQueueData1TxopLimit", "wmeQueueData2Aifs", "wmeQueueData2Cwmax",
        "wmeQueueData2Cwmin", "wmeQueueData2TxopLimit", "wmeQueueData3Aifs", "wmeQueueData3Cwmax",
        "wmeQueueData3Cwmin", "wmeQueueData3TxopLimit", "wmeWifiNoackTestEnabled", "vpnPassthroughEnabled",
        "vpnPassthroughIp3", "wdswlan0wds0Radio", "wdswlan0wds0RemoteAddress", "wdswlan0wds0Bridge",
        "wdswlan0wds0useAsciiWepKeys", "wdswlan0wds0WepEnabled", "wdswlan0wds0wepKeyLength",
        "wdswlan0wds0wepKey", "wdswlan0wds1Radio", "wdswlan0wds1RemoteAddress", "wdswlan0wds1Bridge",
        "wdswlan0wds1useAsciiWepKeys", "wdswlan0wds1WepEnabled", "wdswlan0wds1wepKeyLength",
        "wdswlan0wds1wepKey", "wdswlan0wds2Radio", "wdswlan0wds2RemoteAddress", "wdswlan0wds2Bridge",
        "wdswlan0wds2useAsciiWepKeys", "wdswlan0wds2WepEnabled", "wdswlan0wds2wepKeyLength",
        "wdswlan0wds2wepKey", "wdswlan0wds3Radio", "wdswlan0wds3RemoteAddress", "wdswlan0wds3Bridge",
        "wdswlan0wds3useAsciiWepKeys", "wdswlan0wds3WepEnabled", "wdswlan0wds3wepKeyLength",
        "wdswlan0wds3wepKey", "internalBlockBroadcasts", "securityMode", "wepTransferKeyIndex",
        "wepKeyLength", "useAsciiWepKeys", "wepKey1", "wepKey2", "wepKey3", "wepKey4", "authAlgs",
        "wpaPairwiseCipher", "wpaPskKey", "wpa2Clients", "wpa2PreAuth", "authServer", "radiusIp3",
        "radiusKey", "radiusAcctEnabled", "allowNonWpaClients", "macFilterEnabled", "resetConfiguration",
        "relayHost", "relayPort", "relayEnabled", "stationIsolationEnabled", "vwn1Status", "vwn1Ssid",
        "vwn1VlanId", "vwn1BlockBroadcasts", "vwn1securityMode", "vwn1wepTransferKeyIndex",
        "vwn1wepKeyLength", "vwn1useAsciiWepKeys", "vwn1wepKey1", "vwn1wepKey2", "vwn1wepKey3", "vwn1wepKey4",
        "vwn1authAlgs", "vwn1wpaPairwiseCipher", "vwn1wpaPskKey", "vwn1wpa2Clients", "vwn1wpa2PreAuth",
        "vwn1authServer", "vwn1radiusIp3", "vwn1radiusKey", "vwn1radiusAcctEnabled", "vwn1allowNonWpaClients",
        "vwn2Status", "vwn2Ssid", "vwn2VlanId", "vwn2BlockBroadcasts", "vwn2securityMode",
        "vwn2wepTransferKeyIndex", "vwn2wepKeyLength", "vwn2useAsciiWepKeys", "vwn2wepKey1", "vwn2wepKey2",
        "vwn2wepKey3", "vwn2wepKey4", "vwn2authAlgs", "vwn2wpaPairwiseCipher", "vwn2wpaPskKey",
        "vwn2wpa2Clients", "vwn2wpa2PreAuth", "vwn2authServer", "vwn2radiusIp3", "vwn2radiusKey",
        "vwn2radiusAcctEnabled", "vwn2allowNonWpaClients", "reboot",
    };
    std::vector<std::string> names;
    std::set<std::string> unique;
    // The table ends with a row whose field is null, so the loop needs no count.
    for (const input_record* r = input_records; r->field; ++r) {
        names.push_back(r->field);
        unique.insert(r->field);
        EXPECT_NE(r->setter, nullptr) << r->field;
    }
    EXPECT_EQ(names, expected);
    // The set drops repeated names, so the sizes agree only when each field has a single row. With
    // two rows, one posted value would be applied twice.
    EXPECT_EQ(unique.size(), names.size());
    // The count leaves out the closing row, so this index is that row, and it must have no setter.
    EXPECT_EQ(input_records[INPUT_RECORD_COUNT].setter, nullptr);
}

}  // namespace
