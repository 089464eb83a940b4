// The SNMP pages against the daemon: SNMPv3 list rows and the trap
// receiver as the statements webadmin commits, built-in rows kept, and the
// refusals that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/tests/model_page.h"
#include "testsupport/html_form.h"
#include "testsupport/testsupport.h"

namespace {

using admintest::Form;

// Builds one statement on one property of a named row, such as <insert><snmp-group
// name="bob"><secur-level>authNoPriv</secur-level></snmp-group></insert>. The arguments go in
// unescaped, so they must hold no markup characters. The result is compared as text, so a change
// of attribute quoting or element order here breaks the expectations.
std::string write(const std::string& command, const std::string& cls, const std::string& name, const std::string& property,
                  const std::string& value) {
    return "<" + command + "><" + cls + " name=\"" + name + "\"><" + property + ">" + value + "</" + property + "></" + cls +
           "></" + command + ">";
}

// The tests post a form, then look at committed_ or saves_ for what that post wrote and query the
// model for what it holds afterwards. They rely on committed_ covering the latest post alone: a
// post that writes nothing is expected to leave it empty even right after one that wrote.
class SnmpPages : public admintest::ModelPage {
protected:
    // Lists the names of a class's rows in the order the answer to the query gives them, so
    // comparisons also pin that order. The pattern needs the name attribute directly after the
    // class name, and cls enters it unescaped. No rows give an empty vector.
    static std::vector<std::string> names(const std::string& cls) {
        std::string result = select("<" + cls + "/>");
        std::vector<std::string> out;
        std::regex name("<" + cls + " name=\"([^\"]*)\"");
        // The iterators point into result and name, so both must stay alive and unchanged through
        // the loop. Each captured name is copied out before result goes away.
        for (auto it = std::sregex_iterator(result.begin(), result.end(), name); it != std::sregex_iterator(); ++it) {
            out.push_back((*it)[1]);
        }
        return out;
    }
};

TEST_F(SnmpPages, GroupAndViewRows) {
    // A group row is name, security level, write view and read view, joined by two dashes. Bob's
    // row stops after the level, and RWPriv is a built-in name placed between the two new ones to
    // show that skipping it does not disturb its neighbours.
    std::string page = post({{"action", "v3groups"}, {"group-data-list.0", "alice--authPriv--all--all"},
                             {"group-data-list.1", "RWPriv--noAuthNoPriv--x--x"}, {"group-data-list.2", "bob--authNoPriv"}});
    // The insert carries the first property after the name, and each further field that was posted
    // follows as an update. Bob has no view fields, so his row yields the insert alone.
    expect_committed({write("insert", "snmp-group", "alice", "secur-level", "authPriv"),
                      write("update", "snmp-group", "alice", "write-view", "all"),
                      write("update", "snmp-group", "alice", "read-view", "all"),
                      write("insert", "snmp-group", "bob", "secur-level", "authNoPriv")});
    EXPECT_EQ(admintest::page_errors(page), "");
    // The posted row asked for noAuthNoPriv, so an overwritten built-in row would show here.
    EXPECT_EQ(property("snmp-group", "RWPriv", "secur-level"), "authPriv");
    EXPECT_EQ(property("snmp-group", "bob", "write-view"), "(none)");   // not the first row's value
    EXPECT_NE(page.find("<tr class='group'><td>alice</td>"), std::string::npos) << page;

    // A single value is a row too; a built-in one is still never written.
    post({{"action", "v3groups"}, {"group-data-list", "RO--noAuthNoPriv--v--v"}});
    EXPECT_TRUE(committed_.empty());
    EXPECT_EQ(property("snmp-group", "RO", "secur-level"), "authPriv");

    post({{"action", "v3views"}, {"view-data-list.0", "lan--------1.3.6.1----ff"}});
    expect_committed({write("insert", "snmp-view", "lan", "oid", "1.3.6.1"), write("update", "snmp-view", "lan", "mask", "ff")});

    // "Update" removes the list's own rows, never the built-in ones.
    post({{"action", "v3groups"}, {"Update", "1"}, {"group-data-list.0", "carol--authPriv--view-all--view-all"},
          {"group-data-list.1", "RWAuth--authPriv--x--x"}});
    // The removals and the new rows must arrive as one commit, so the list is never left half
    // replaced. The size is asserted first because the next check indexes the vector.
    ASSERT_EQ(committed_.size(), 1u);
    // The deletes come before the inserts. RWAuth was posted too, yet appears in neither part.
    EXPECT_EQ(committed_[0], "<delete><snmp-group name=\"alice\"></snmp-group></delete>"
                             "<delete><snmp-group name=\"bob\"></snmp-group></delete>" +
                                 write("insert", "snmp-group", "carol", "secur-level", "authPriv") +
                                 write("update", "snmp-group", "carol", "write-view", "view-all") +
                                 write("update", "snmp-group", "carol", "read-view", "view-all"));
    EXPECT_EQ(names("snmp-group"), (std::vector<std::string>{"RWPriv", "RWAuth", "RO", "carol"}));
    EXPECT_EQ(property("snmp-group", "RWAuth", "secur-level"), "authNoPriv");
    // "Update" with nothing posted empties the list down to its built-in rows.
    post({{"action", "v3views"}, {"Update", "1"}, {"view-data-list", ""}});
    expect_committed({"<delete><snmp-view name=\"lan\"></snmp-view></delete>"});
    EXPECT_EQ(names("snmp-view"), (std::vector<std::string>{"view-all", "view-none"}));
}

TEST_F(SnmpPages, UsersAndTargets) {
    // A user row is name, group, authentication type and password, then privacy type and password.
    // The second row stops after the group and so needs just its insert.
    std::string page = post({{"action", "v3users"}, {"user-data-list.0", "ops--RWPriv--SHA--authpass1--AES--privpass1"},
                             {"user-data-list.1", "ro--RO"}});
    expect_committed({write("insert", "snmp-user", "ops", "group", "RWPriv"), write("update", "snmp-user", "ops", "auth-type", "SHA"),
                      write("update", "snmp-user", "ops", "auth-pass", "authpass1"),
                      write("update", "snmp-user", "ops", "priv-type", "AES"),
                      write("update", "snmp-user", "ops", "priv-pass", "privpass1"),
                      write("insert", "snmp-user", "ro", "group", "RO")});
    EXPECT_EQ(page.find("authpass1"), std::string::npos);
    EXPECT_EQ(admintest::page_errors(page), "");

    // A target row is host, port and user, again with four dashes. Targets have no name attribute:
    // the whole row goes into one insert, and a missing user leaves out the user-name element.
    post({{"action", "v3targ"}, {"target-data-list.0", "h----162"}, {"target-data-list.1", "10.0.0.7----1162----ops"}});
    expect_committed({"<insert><snmp-target><host>h</host><port>162</port></snmp-target></insert>",
                      "<insert><snmp-target><host>10.0.0.7</host><port>1162</port><user-name>ops</user-name></snmp-target></insert>"});
    // Targets take only the children of the list input.
    post({{"action", "v3targ"}, {"target-data-list", "x----1"}});
    EXPECT_TRUE(committed_.empty());
}

// A form paired with a text that must occur within the page's errors. An empty message stands for
// a form that is ignored without an error, which the trap receiver test uses.
struct RefusedCase {
    Form form;
    const char* message;
};

// One bad row must stop the whole form. In the first case row 1 is valid and row 2 has five
// fields, and still neither is written.
TEST_F(SnmpPages, RefusedRowsWriteNothing) {
    // One character more than the 1023 that the error message gives as the limit.
    const std::string long_field(1024, 'a');
    // Input names count from 0 but messages count rows and fields from 1, so group-data-list.1 is
    // reported as row 2. Cases with Update also show that a refused row keeps the list from being
    // cleared.
    const RefusedCase cases[] = {
        {{{"action", "v3groups"}, {"group-data-list.0", "ok--authPriv--a--a"}, {"group-data-list.1", "x--authPriv--a--a--extra"}},
         "v3groups, row 2 has more than 4 fields"},
        {{{"action", "v3groups"}, {"group-data-list.0", "x--authPriv--" + long_field}}, "v3groups, row 1: field 3 longer than 1023 characters"},
        {{{"action", "v3groups"}, {"group-data-list.0", "x--authSomething"}}, "v3groups, row 1, field 2: unknown security level"},
        {{{"action", "v3groups"}, {"Update", "1"}, {"group-data-list.0", "a b--authPriv"}}, "v3groups, row 1, field 1: not a plain name"},
        {{{"action", "v3views"}, {"view-data-list.0", "v----sometimes----1.3"}}, "v3views, row 1, field 2: unknown view type"},
        {{{"action", "v3users"}, {"user-data-list.0", "u--RO--SHA--short--AES--privpass1"}},
         "v3users, row 1, field 4: password shorter than 8 characters"},
        {{{"action", "v3users"}, {"user-data-list.0", "u--RO--MD4--authpass1"}}, "v3users, row 1, field 3: unknown authentication type"},
        {{{"action", "v3users"}, {"user-data-list.0", "u--RO--SHA--authpass1--3DES"}}, "v3users, row 1, field 5: unknown privacy type"},
        {{{"action", "v3targ"}, {"Update", "1"}, {"target-data-list.0", "h----1----u----x"}}, "v3targ, row 1 has more than 3 fields"},
        // What the model refuses refuses the whole commit.
        {{{"action", "v3views"}, {"view-data-list.0", "v----included----1.3.&lt;6"}}, "oid"},
        {{{"action", "v3targ"}, {"target-data-list.0", "h----99999"}}, "port"},
    };
    for (const RefusedCase& c : cases) {
        std::string page = post(c.form);
        // No save may happen whether the form check or the model does the refusing.
        EXPECT_EQ(saves_, 0) << c.message;
        EXPECT_NE(admintest::page_errors(page).find(c.message), std::string::npos) << c.message << "\n"
                                                                                     << admintest::page_errors(page);
        // Some refused rows carry this password, and the error page must not repeat it.
        EXPECT_EQ(page.find("authpass1"), std::string::npos);
    }
    // The valid row "ok" from the first case must be missing as well.
    EXPECT_EQ(names("snmp-group"), (std::vector<std::string>{"RWPriv", "RWAuth", "RO"}));
    EXPECT_TRUE(names("snmp-user").empty());
}

TEST_F(SnmpPages, TrapHostReplacesTheReceivers) {
    for (const char* host : {"10.0.0.1", "10.0.0.2"}) {
        std::string r = testsupport::qerl(std::string("<insert><traphost><host>") + host + "</host></traphost></insert>");
        ASSERT_NE(r.find("<rc>0</rc>"), std::string::npos) << r;
    }
    std::string page = post({{"action", "snmp"}, {"traphost.host", "nms.example"}, {"traphost.community", ""}});
    // The delete names no host and so takes out every receiver; it has to come before the insert,
    // or it would remove the new one too. The empty community is left out of the insert.
    expect_committed({"<delete><traphost></traphost></delete>", "<insert><traphost><host>nms.example</host></traphost></insert>"});
    std::string result = select("<traphost/>");
    EXPECT_EQ(result.find("10.0.0.1"), std::string::npos) << result;
    EXPECT_NE(page.find("<td class='trap-host'>nms.example</td>"), std::string::npos) << page;

    post({{"action", "snmp"}, {"traphost.host", "10.0.0.9"}, {"traphost.community", "traps"}});
    expect_committed({"<delete><traphost></traphost></delete>",
                      "<insert><traphost><host>10.0.0.9</host><community>traps</community></traphost></insert>"});

    // No host, no object, or a bad host: the receivers stay.
    const RefusedCase cases[] = {
        {{{"action", "snmp"}, {"traphost.community", "x"}}, ""},
        {{{"action", "snmp"}, {"traphost.host", ""}}, ""},
        {{{"action", "snmp"}}, ""},
        {{{"action", "snmp"}, {"traphost.host", "<b>x"}}, "snmp_handler, invalid trap host: &lt;b&gt;x"},
        {{{"action", "snmp"}, {"traphost.host", "a b"}}, "snmp_handler, invalid trap host: a b"},
    };
    for (const RefusedCase& c : cases) {
        page = post(c.form);
        EXPECT_TRUE(committed_.empty()) << c.message;
        // An empty text is found in any string, so the search below would prove nothing for the
        // silent cases; they need the comparison with an empty error list instead.
        if (*c.message) {
            // The errors are compared as the page's markup, which is why the expected text for
            // <b>x is escaped.
            EXPECT_NE(admintest::page_errors(page).find(c.message), std::string::npos) << admintest::page_errors(page);
        } else {
            EXPECT_EQ(admintest::page_errors(page), "");
        }
    }
    result = select("<traphost/>");
    EXPECT_NE(result.find("<host>10.0.0.9</host>"), std::string::npos) << result;
}

}  // namespace

namespace {

// The SNMPv3 page shows names as the model stores them, so they can be
// copied into the rows that refer to them.
TEST_F(SnmpPages, NamesAreShownAsStored) {
    std::string page = admintest::get("action=snmpv3").text;
    EXPECT_NE(page.find("<td>view-all</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>view-none</td>"), std::string::npos);
    EXPECT_EQ(page.find("view_all"), std::string::npos);
}

}  // namespace

namespace {

// The page's list forms change and remove rows as a person edits them;
// user passwords are shown as the mask and kept by it; a name added again
// gets a message that says what to do.
TEST_F(SnmpPages, ListFormsChangeAndRemoveRows) {
    post({{"action", "v3groups"}, {"group-data-list.0", "ops--authPriv--view-none--view-all"},
          {"group-data-list.1", "audit--authNoPriv--view-none--view-all"}});
    post({{"action", "v3users"}, {"user-data-list.0", "olga--ops--SHA--long password--AES--other password"}});
    // The built-in rows come first here but are not part of the editable list, so ops is
    // group-data-list.0 and audit is group-data-list.1 in the form below.
    ASSERT_EQ(names("snmp-group"), (std::vector<std::string>{"RWPriv", "RWAuth", "RO", "ops", "audit"}));

    std::string page = admintest::get("action=snmpv3").text;
    EXPECT_EQ(page.find("long password"), std::string::npos);
    // Finds the form that edits a list, told from others with the same action by its Update
    // control. It returns a copy, since the parsed forms last only for the loop, and throws when
    // there is no match so the test fails with the action's name.
    auto list_form = [](const std::string& shown, const std::string& action) {
        for (const testsupport::HtmlForm& form : testsupport::html_forms(shown)) {
            const testsupport::HtmlControl* a = form.control("action");
            if (a && a->value == action && form.control("Update")) return form;
        }
        throw std::runtime_error("no list form for " + action);
    };
    testsupport::HtmlForm users = list_form(page, "v3users");
    EXPECT_EQ(users.control("user-data-list.0")->value, "olga--ops--SHA--@unchanged@--AES--@unchanged@");
    // Changes the authentication type alone and sends both masks back as a browser would.
    users.set("user-data-list.0", "olga--ops--MD5--@unchanged@--AES--@unchanged@");
    // Submitted with no button pressed, the form must still count as an Update.
    testsupport::FormSubmission changed = users.submit_without_button();
    page = post(changed.fields());
    EXPECT_EQ(admintest::page_errors(page), "");
    EXPECT_EQ(property("snmp-user", "olga", "auth-type"), "MD5");
    // The mask must resolve to the stored password and not be stored as the password itself.
    EXPECT_EQ(property("snmp-user", "olga", "auth-pass"), "long password");

    // Taken from the answer to the users post, which shows the group list as well.
    testsupport::HtmlForm groups = list_form(page, "v3groups");
    // An emptied row is dropped, and Update then deletes the group it stood for.
    groups.set("group-data-list.1", "");   // audit removed
    groups.set("group-data-list.0", "ops--authPriv--view-none--view-none");
    page = post(groups.submit_without_button().fields());
    EXPECT_EQ(admintest::page_errors(page), "");
    EXPECT_EQ(names("snmp-group"), (std::vector<std::string>{"RWPriv", "RWAuth", "RO", "ops"}));
    EXPECT_EQ(property("snmp-group", "ops", "read-view"), "view-none");

    // Without Update a row means an addition, so a name already stored is refused, not changed.
    page = post({{"action", "v3groups"}, {"group-data-list.0", "ops--authNoPriv--view-none--view-all"}});
    EXPECT_NE(admintest::page_errors(page).find("ops is in the list already; change it there"), std::string::npos)
        << admintest::page_errors(page);
    EXPECT_TRUE(committed_.empty());
    // A mask for a user without a stored password keeps nothing.
    page = post({{"action", "v3users"}, {"user-data-list.0", "new--ops--SHA--@unchanged@--none--"}});
    EXPECT_NE(admintest::page_errors(page).find("no password stored to keep"), std::string::npos);
    EXPECT_TRUE(committed_.empty());
}

}  // namespace
