// The access-list page and the small handlers against the daemon with
// dot11prov: posted forms as the statements webadmin commits, the model
// and hostapd's files that follow, and refused requests writing nothing.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "admin/tests/model_page.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"

namespace {

using admintest::bss;
using admintest::Form;
using admintest::iface;

// Builds the expected text by plain joining and escapes nothing, so a list name or address passed
// here must already be valid XML. The list is named in the attribute, while the address travels as
// a child element.
std::string insert_mac(const std::string& list, const std::string& mac) {
    return "<insert><mac-acl name=\"" + list + "\"><mac>" + mac + "</mac></mac-acl></insert>";
}
// Names a list without any address, which drops the whole list. A replacement is therefore
// expected as this statement first and the inserts after it; the other way round the new addresses
// would go too.
std::string delete_list(const std::string& list) { return "<delete><mac-acl name=\"" + list + "\"></mac-acl></delete>"; }
// For classes with a single instance, so the element carries no name attribute: "managed-ap",
// "mode", "up" gives <update><managed-ap><mode>up</mode></managed-ap></update>.
std::string update_single(const std::string& cls, const std::string& property, const std::string& value) {
    return "<update><" + cls + "><" + property + ">" + value + "</" + property + "></" + cls + "></update>";
}

class AccessPage : public admintest::ModelPage {
protected:
    // Reads a list back from the model instead of from the page, so a test sees what was really
    // stored. The order of the answer is kept and duplicates stay; an answer without mac elements
    // gives an empty vector.
    static std::vector<std::string> macs(const std::string& list) {
        std::string result = select("<mac-acl name=\"" + list + "\"/>");
        std::vector<std::string> out;
        // The expression and the result are named locals because the iterator refers to both for
        // as long as the loop runs.
        std::regex mac("<mac>([^<]*)</mac>");
        for (auto it = std::sregex_iterator(result.begin(), result.end(), mac); it != std::sregex_iterator(); ++it) {
            out.push_back((*it)[1]);
        }
        return out;
    }
    // Lists what one control form is expected to commit, BSS by BSS: mode, list name and then the
    // authentication type. Eight BSSes with a type make 24 statements, without one 16.
    static std::vector<std::string> mode_statements(const std::string& radio, int count, const std::string& mode,
                                                    const std::string& list, const char* auth) {
        std::vector<std::string> out;
        for (int n = 0; n < count; ++n) {
            // Numbering starts at 0, so "wlan1" with a count of 8 ends at "wlan1bssvap7".
            const std::string b = radio + "bssvap" + std::to_string(n);
            out.push_back(bss(b, "mac-acl-mode", mode));
            out.push_back(bss(b, "mac-acl-name", list));
            // A null type leaves the statement out altogether, which is different from expecting
            // an empty value to be written.
            if (auth) out.push_back(bss(b, "mac-acl-auth-type", auth));
        }
        return out;
    }
};

// One posted form and the exact statements it must lead to.
struct ControlCase {
    Form form;
    std::vector<std::string> statements;
};

// "acl_control" sets wlan1's BSSes, "acl_control1" wlan0's.
TEST_F(AccessPage, AccessControlModeOfEveryBssOfTheRadio) {
    // The rows run in this order against one model, and each must change what the rows before it
    // stored, since a form equal to the stored state commits nothing. "off" is expected as a
    // deny-list naming "emptyList", not as a mode of its own.
    const ControlCase cases[] = {
        {{{"action", "acl_control"}, {"accessControlStatus", "accept-list"}, {"accessControlAuthType", "local"}},
         mode_statements("wlan1", 8, "accept-list", "acceptList1", "local")},
        {{{"action", "acl_control"}, {"accessControlStatus", "off"}, {"accessControlAuthType", "disable"}},
         mode_statements("wlan1", 8, "deny-list", "emptyList", "disable")},
        {{{"action", "acl_control1"}, {"accessControlStatus1", "accept-list"}, {"accessControlAuthType1", "radius"}},
         mode_statements("wlan0", 8, "accept-list", "acceptList0", "radius")},
        // Without an authentication type the stored one stays.
        {{{"action", "acl_control1"}, {"accessControlStatus1", "off"}},
         mode_statements("wlan0", 8, "deny-list", "emptyList", nullptr)},
    };
    for (const ControlCase& c : cases) {
        std::string page = post(c.form);
        expect_committed(c.statements);
        EXPECT_EQ(admintest::page_errors(page), "");
    }
    // Set by the third row and kept by the fourth, which posted no type. A BSS in the middle is
    // asked, so writing only the first one would be noticed.
    EXPECT_EQ(property("bss", "wlan0bssvap5", "mac-acl-auth-type"), "radius");
    // The last BSS of the other radio still holds the second row's value, so the wlan0 forms did
    // not touch wlan1.
    EXPECT_EQ(property("bss", "wlan1bssvap7", "mac-acl-name"), "emptyList");
    // The control posted as stored (the page shows the first BSS) writes nothing.
    post({{"action", "acl_control1"}, {"accessControlStatus1", "off"}, {"accessControlAuthType1", "radius"}});
    EXPECT_TRUE(committed_.empty());
    // Without the status input nothing happens.
    post({{"action", "acl_control"}, {"accessControlAuthType", "local"}});
    EXPECT_TRUE(committed_.empty());
    // A type the model refuses refuses the whole commit.
    std::string page = post({{"action", "acl_control"}, {"accessControlStatus", "accept-list"}, {"accessControlAuthType", "everyone"}});
    // The mode and list name in this form are acceptable by themselves; the one bad type must keep
    // them from being saved as well.
    EXPECT_EQ(saves_, 0);
    EXPECT_NE(admintest::page_errors(page).find("mac-acl-auth-type"), std::string::npos) << page;
    // This is the value from the second row, so the "accept-list" of the refused form did not
    // reach the model.
    EXPECT_EQ(property("bss", "wlan1bssvap0", "mac-acl-mode"), "deny-list");
}

// A unit without some of the eight BSSes: only those it has are written,
// and the request goes through.
TEST_F(AccessPage, OnlyTheBssesTheUnitHas) {
    // The BSS is removed through the daemon directly, not through a page, which leaves
    // wlan1bssvap0 to wlan1bssvap6.
    std::string result = testsupport::qerl("<delete><bss name=\"wlan1bssvap7\"/></delete>");
    ASSERT_NE(result.find("<rc>0</rc>"), std::string::npos) << result;
    std::string page = post({{"action", "acl_control"}, {"accessControlStatus", "accept-list"}, {"accessControlAuthType", "local"}});
    // Seven BSSes with three statements each make 21, and none may name wlan1bssvap7.
    expect_committed(mode_statements("wlan1", 7, "accept-list", "acceptList1", "local"));
    EXPECT_EQ(admintest::page_errors(page), "");
}

// The posts build on each other, as the lists stay in the model between them. "mac_del" replaces a
// list, while "allow_list" and "acl_mac" add to it; without "acl-list-radio" the list of wlan0 is
// meant.
TEST_F(AccessPage, AcceptListsAreReplacedOrExtended) {
    // Two of the four inputs must be ignored: the empty one, and "mac-add-list1.0", which belongs
    // to the second radio's list and not to the one being replaced.
    std::string page = post({{"action", "mac_del"}, {"mac-add-list.0", "00:11:22:33:44:55"}, {"mac-add-list.1", ""},
                             {"mac-add-list.2", "00:11:22:33:44:66"}, {"mac-add-list1.0", "00:11:22:33:44:77"}});
    expect_committed({delete_list("acceptList0"), insert_mac("acceptList0", "00:11:22:33:44:55"),
                      insert_mac("acceptList0", "00:11:22:33:44:66")});
    EXPECT_EQ(macs("acceptList0"), (std::vector<std::string>{"00:11:22:33:44:55", "00:11:22:33:44:66"}));
    EXPECT_EQ(admintest::page_errors(page), "");
    // The page numbers the stored addresses afresh: the one posted as input 2 comes back as input
    // 1, because the empty input between them was not stored.
    EXPECT_NE(page.find("name=\"mac-add-list.1\" value=\"00:11:22:33:44:66\""), std::string::npos) << page;

    post({{"action", "allow_list"}, {"acl-list-radio", "wlan1"}, {"allow-list", "00:11:22:33:44:88"}});
    expect_committed({insert_mac("acceptList1", "00:11:22:33:44:88")});
    // This action takes its address from "mac-acl.mac", a different input from the one
    // "allow_list" reads, but extends the same list.
    post({{"action", "acl_mac"}, {"acl-list-radio", "wlan1"}, {"mac-acl.mac", "00:11:22:33:44:99"}});
    expect_committed({insert_mac("acceptList1", "00:11:22:33:44:99")});
    EXPECT_EQ(macs("acceptList1"), (std::vector<std::string>{"00:11:22:33:44:88", "00:11:22:33:44:99"}));

    // Emptied and refilled from the second radio's list input.
    post({{"action", "mac_del"}, {"acl-list-radio", "wlan1"}, {"mac-add-list1.0", "00:11:22:33:44:aa"}});
    // The delete takes away both addresses added above, ending in 88 and 99, so only the new one
    // is left.
    expect_committed({delete_list("acceptList1"), insert_mac("acceptList1", "00:11:22:33:44:aa")});
    EXPECT_EQ(macs("acceptList1"), (std::vector<std::string>{"00:11:22:33:44:aa"}));

    // The default list: replaced with "Update", else extended.
    post({{"action", "mac_filtering"}, {"Update", "1"}, {"mac-address-list.0", "00:11:22:33:44:bb"}});
    expect_committed({"<delete><mac-acl name=\"default\"></mac-acl></delete>", insert_mac("default", "00:11:22:33:44:bb")});
    post({{"action", "mac_filtering"}, {"mac-address-list", "00:11:22:33:44:cc"}});
    expect_committed({insert_mac("default", "00:11:22:33:44:cc")});
    // This form carries no addresses; it only fetches the page, which must then show what the two
    // posts before it stored.
    page = post({{"action", "acl_status"}});
    EXPECT_EQ(macs("default"), (std::vector<std::string>{"00:11:22:33:44:bb", "00:11:22:33:44:cc"}));
    EXPECT_NE(page.find("name=\"mac-address-list.1\" value=\"00:11:22:33:44:cc\""), std::string::npos) << page;

    // Empty values insert nothing; a MAC the model refuses changes nothing.
    post({{"action", "allow_list"}, {"allow-list.0", ""}, {"allow-list.1", ""}});
    EXPECT_TRUE(committed_.empty());
    // The first address is good and the second is not. The replacement must fail as a whole, or
    // the list would be left with only the first address.
    page = post({{"action", "mac_del"}, {"mac-add-list.0", "00:11:22:33:44:dd"}, {"mac-add-list.1", "<b>"}});
    EXPECT_EQ(saves_, 0);
    EXPECT_NE(admintest::page_errors(page).find("refuses the value of mac"), std::string::npos) << admintest::page_errors(page);
    // The addresses of the very first post are still there, so the delete that opens a replacement
    // had no lasting effect either.
    EXPECT_EQ(macs("acceptList0"), (std::vector<std::string>{"00:11:22:33:44:55", "00:11:22:33:44:66"}));
}

// Shows which values are passed on, which are left out and which are refused for the two
// single-instance classes.
TEST_F(AccessPage, ManagedApAndSupplicant) {
    // The mode "enabled" produces no statement, though the addresses beside it are written. An
    // empty address is written as an empty value, unlike an empty address in the lists, which is
    // skipped.
    post({{"action", "managed_ap"}, {"mode", "enabled"}, {"switch-address-2", "10.1.1.2"}, {"switch-address-4", ""}});
    expect_committed({update_single("managed-ap", "switch-address-2", "10.1.1.2"),
                      update_single("managed-ap", "switch-address-4", "")});
    post({{"action", "managed_ap"}, {"mode", "up"}, {"switch-address-1", "10.1.1.1"}});
    expect_committed({update_single("managed-ap", "mode", "up"), update_single("managed-ap", "switch-address-1", "10.1.1.1")});
    EXPECT_EQ(property("managed-ap", "", "switch-address-1"), "(none)");   // a singleton has no name
    // The mode is acceptable but the address is not, so neither may be saved.
    std::string page = post({{"action", "managed_ap"}, {"mode", "down"}, {"switch-address-3", "not an address"}});
    EXPECT_EQ(saves_, 0);
    EXPECT_NE(admintest::page_errors(page).find("switch-address-3"), std::string::npos);

    post({{"action", "dot1x_supplicant"}, {"status", "up"}, {"user", "ap-7"}});
    expect_committed({update_single("dot1x-supplicant", "status", "up"), update_single("dot1x-supplicant", "user", "ap-7")});
    // A status other than the accepted "up" leads to no commit here.
    post({{"action", "dot1x_supplicant"}, {"status", "maybe"}});
    EXPECT_TRUE(committed_.empty());
}

// The action is defined by the test's own file, so the handler runs by itself on a request that
// covers both radios.
TEST_F(AccessPage, SimpleRadioHandler) {
    files_.write("ui/actions/simple.hdf", "actions.myradiohandler {\n  handlers = myradiohandler\n  data = device.radio\n"
                                          "  targets.home = templates/home.cs\n}\n");
    post({{"action", "myradiohandler"}, {"radio.wlan0.channel", "6"}, {"radio.wlan1.channel", "Auto"},
          {"supported-rate.wlan0.a", "11"}, {"supported-rate.wlan0.b", "5.5"}, {"supported-rate.wlan1.a", "54"}});
    // Posted rates replace the radio's stored ones, so a delete comes before the inserts. Channel
    // 6 needs two statements, the static policy and the number, while "Auto" needs only the policy
    // "best". Nothing is expected for the rate posted for wlan1.
    expect_committed({"<delete><supported-rate name=\"wlan0\"></supported-rate></delete>",
                      "<insert><supported-rate name=\"wlan0\"><rate>11</rate></supported-rate></insert>",
                      "<insert><supported-rate name=\"wlan0\"><rate>5.5</rate></supported-rate></insert>",
                      "<update><radio name=\"wlan0\"><channel-policy>static</channel-policy></radio></update>",
                      "<update><radio name=\"wlan0\"><static-channel>6</static-channel></radio></update>",
                      "<update><radio name=\"wlan1\"><channel-policy>best</channel-policy></radio></update>"});
    EXPECT_TRUE(has_line(hostapd_file("wlan0"), "channel=6")) << hostapd_file("wlan0");
    // Every radio name is checked before the first write.
    for (const Form& bad : std::vector<Form>{
             {{"action", "myradiohandler"}, {"radio.wlan0.channel", "1"}, {"radio.wl]an1.channel", "Auto"}},
             {{"action", "myradiohandler"}, {"radio.wlan0.channel", "1"}, {"basic-rate.a\"b.r", "1"}}}) {
        std::string page = post(bad);
        // Each form starts with a valid channel for wlan0, so an empty commit shows that the bad
        // name was found before that channel was written.
        EXPECT_TRUE(committed_.empty());
        EXPECT_NE(admintest::page_errors(page).find("_my_radio_handler, illegal name in request"), std::string::npos) << page;
    }
    // Still the 6 of the first post and not the 1 that both bad forms asked for.
    EXPECT_EQ(property("radio", "wlan0", "static-channel"), "6");
}

// The handlers that only put a text into the page; request text is echoed
// escaped.
// The access list page says a setup was applied only when one was.
TEST_F(AccessPage, AppliedMessageOnlyWhenSomethingWasApplied) {
    // The same form is posted twice: the first time it fills the list, the second time it matches
    // what is stored. The "acl_status" input is sent both times, so only the outcome can make the
    // difference.
    const Form add{{"action", "mac_del"}, {"acl_status", "1"}, {"acl-list-radio", "wlan0"},
                   {"mac-add-list.0", "00:11:22:33:44:55"}};
    const std::string applied = "The setup has been applied";
    EXPECT_NE(post(add).find(applied), std::string::npos);
    // The same list again changes nothing, and says nothing.
    EXPECT_EQ(post(add).find(applied), std::string::npos);
    EXPECT_TRUE(committed_.empty());
    // A refused address must produce an error without the applied message, even though
    // "acl_status" asks for a status.
    std::string refused = post({{"action", "mac_del"}, {"acl_status", "1"}, {"mac-add-list.0", "not a mac"}});
    EXPECT_NE(admintest::page_errors(refused), "");
    EXPECT_EQ(refused.find(applied), std::string::npos);
}

// Runs five message handlers in one action and reads their texts from a small template, so each
// row shows which handlers spoke and which stayed silent.
TEST_F(AccessPage, MessageHandlers) {
    files_.write("ui/actions/small.hdf",
                 "actions.small {\n  handlers = status_msg profile_number print_time remote_status acl_status\n"
                 "  targets.small = templates/small.cs\n  targets.edit_page = templates/edit.cs\n}\n");
    // The four texts stand between bars in a fixed order, which is not the order the handlers run
    // in; an unset one leaves its place empty.
    files_.write("ui/templates/small.cs", "<p id='v'>[<?cs var:html_escape(status_msg_string) ?>|<?cs var:remote_message ?>|"
                                          "<?cs var:acl_message ?>|<?cs var:html_escape(profile_number_string) ?>]</p>"
                                          "<p id='t'><?cs var:time_string ?></p>\n");
    files_.write("ui/templates/edit.cs", "<p id='v'>edit <?cs var:html_escape(profile_number_string) ?></p>\n");
    // An empty "status_msg" gives the default sentence, and a given one is shown escaped.
    // "acl_status" shows nothing, as no row applies a list. A non-empty "profile_number" switches
    // to the edit page, an empty one stays on this one.
    const std::pair<Form, const char*> cases[] = {
        {{{"action", "small"}, {"status_msg", ""}}, "[The setup has been applied.|||]"},
        {{{"action", "small"}, {"status_msg", "<b>done</b>"}, {"remote_status", "x"}, {"acl_status", ""}},
         "[&lt;b&gt;done&lt;/b&gt;|The setup has been applied||]"},
        {{{"action", "small"}, {"profile_number", ""}}, "[|||]"},
        {{{"action", "small"}, {"profile_number", "3<"}}, "edit 3&lt;"},
    };
    for (const auto& [form, shown] : cases) {
        std::string page = post(form);
        EXPECT_EQ(admintest::between(page, "<p id='v'>", "</p>"), shown);
        EXPECT_TRUE(committed_.empty());
    }
    std::string page = post({{"action", "small"}});
    // Only the shape is checked, as the time itself changes: weekday, month, day, clock and year.
    // A one-digit day may be padded with a blank, hence the class that allows a space or a digit.
    EXPECT_TRUE(std::regex_search(admintest::between(page, "<p id='t'>", "</p>"),
                                  std::regex("^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}$")))
        << admintest::between(page, "<p id='t'>", "</p>");
}

}  // namespace
