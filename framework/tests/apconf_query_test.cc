// The object and table API against the running device-model daemon, with a
// tap on the daemon's socket that shows every statement sent.
#include "framework/apconf_query.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admin/tests/qerl_tap.h"
#include "framework/controller.h"
#include "framework/neo.h"
#include "framework/request_origin.h"
#include "framework/tests/hdf_text.h"
#include "framework/tests/model_daemon.h"

namespace {

using testsupport::TempDir;

// Takes ownership of the error: the text is copied out first because it lives inside the struct
// that kx_err_free releases. Success, a null pointer, becomes "(none)", so both outcomes can be
// compared as strings and a failed check prints the library's own message. Call it once per error.
std::string message_of(kx_err* err) {
    if (!err) return "(none)";
    std::string s = err->message;
    kx_err_free(err);
    return s;
}

// Copies the text and frees the library's allocation, but the caller's pointer still holds the old
// address afterwards. A null comes back as "(null)", which keeps "no string was delivered" apart
// from "an empty string was delivered".
std::string taken(char* text) {
    std::string s = text ? text : "(null)";
    std::free(text);
    return s;
}

// Builds the complete request as it crosses the socket. The tests compare whole strings, so the
// order of elements, the escaping and the form of empty elements are all pinned down.
std::string sent(const std::string& statement) { return "<?xml version=\"1.0\"?><qerl>" + statement + "</qerl>"; }

// Runs the library against a real daemon while recording its traffic. The daemon lives under the
// model root and the tap's socket under the web root, so a statement reaches the daemon only by
// way of the tap.
class ApconfQuery : public ::testing::Test {
protected:
    // The order matters: the directories must exist before sockets and model files go into them,
    // and the tap needs the socket path of a daemon that has already been created.
    void SetUp() override {
        kx::framework_reset();
        for (const std::string& d : {model_root(), web_root() + "/var/run"}) testsupport::make_dirs(d);
        daemon_ = std::make_unique<kxtest::ModelDaemon>(model_root());
        tap_ = std::make_unique<kxtest::QerlTap>(web_root() + "/var/run/pavo.socket", daemon_->daemon().socket_path());
        // Points the library at the web root, where the socket belongs to the tap and not to the
        // daemon.
        web_env_ = std::make_unique<testsupport::ScopedEnv>("DEVICE_ROOT", web_root());
    }
    // Runs before the members are destroyed, so the framework is reset while the daemon, the tap
    // and DEVICE_ROOT are still in place.
    void TearDown() override { kx::framework_reset(); }

    std::string model_root() const { return dir_.path() + "/model"; }
    std::string web_root() const { return dir_.path() + "/web"; }

    // Members are destroyed in reverse order of declaration: the environment is restored first,
    // then the tap goes, then the daemon it forwards to, and the directory holding both sockets
    // last. Keep this order when adding members.
    TempDir dir_;
    std::unique_ptr<kxtest::ModelDaemon> daemon_;
    std::unique_ptr<kxtest::QerlTap> tap_;
    std::unique_ptr<testsupport::ScopedEnv> web_env_;
};

TEST_F(ApconfQuery, SinglePropertiesReadAndWrittenAtOnce) {
    char* value = nullptr;
    EXPECT_EQ(message_of(apconf_object_value("radio", "wlan1", "channel", &value)), "(none)");
    EXPECT_EQ(taken(value), "36");
    EXPECT_EQ(message_of(apconf_object_value("radio", nullptr, "channel", &value)), "(none)");   // the class form: the first
    EXPECT_EQ(taken(value), "6");
    EXPECT_EQ(message_of(apconf_general_value("radio", "mode", &value)), "(none)");
    EXPECT_EQ(taken(value), "11g");
    // One request per read. A null instance name leaves out the name attribute altogether, and the
    // general form produces the same kind of statement as that.
    EXPECT_EQ(tap_->requests(), (std::vector<std::string>{
                                    sent("<select><radio name=\"wlan1\"><channel/></radio></select>"),
                                    sent("<select><radio><channel/></radio></select>"),
                                    sent("<select><radio><mode/></radio></select>"),
                                }));

    // The last string was freed by taken() without clearing the pointer, so it is reset here;
    // otherwise the null check after the failed read would mean nothing.
    value = nullptr;
    std::string missing = message_of(apconf_object_value("radio", "wlan7", "channel", &value));
    // rfind with position 0 matches only at the start of the text. The rest of the message, which
    // goes on about the query, is left open.
    EXPECT_EQ(missing.rfind("no text found for xpath: //dataset/radio/channel in result for query", 0), 0u) << missing;
    EXPECT_EQ(value, nullptr);
    // Here an absent instance is a success that delivers an allocated empty string. Had the
    // pointer stayed null, taken() would have returned "(null)".
    EXPECT_EQ(message_of(apconf_object_value_ifpresent("radio", "wlan7", "channel", &value)), "(none)");
    EXPECT_EQ(taken(value), "");

    // Values and instance names travel escaped and come back as they were.
    tap_->clear();
    EXPECT_EQ(message_of(apconf_general_update_value("host", "id", "a<b&c \"d\"")), "(none)");
    EXPECT_EQ(message_of(apconf_object_update_value("radio", "wlan0", "channel", "11")), "(none)");
    EXPECT_EQ(tap_->requests(), (std::vector<std::string>{
                                    sent("<update><host><id>a&lt;b&amp;c &quot;d&quot;</id></host></update>"),
                                    sent("<update><radio name=\"wlan0\"><channel>11</channel></radio></update>"),
                                }));
    // The daemon must have stored the decoded text: if the escaped form had been kept as it was,
    // "&lt;" would show up in the value read back.
    EXPECT_EQ(message_of(apconf_general_value("host", "id", &value)), "(none)");
    EXPECT_EQ(taken(value), "a<b&c \"d\"");
    EXPECT_EQ(message_of(apconf_object_value("radio", "wlan0", "channel", &value)), "(none)");
    EXPECT_EQ(taken(value), "11");

    // The mask for a secret keeps the stored key: nothing is sent.
    tap_->clear();
    EXPECT_EQ(message_of(apconf_object_update_value("service-set", "wlan0", "wpa-personal-key", "@unchanged@")), "(none)");
    // Must be checked before the read below, which is itself recorded by the tap.
    EXPECT_TRUE(tap_->requests().empty());
    EXPECT_EQ(message_of(apconf_object_value("service-set", "wlan0", "wpa-personal-key", &value)), "(none)");
    EXPECT_EQ(taken(value), "sesame-open-42");
}

// Names that are no model names, texts with control characters and
// statements too long for their buffer are refused before anything is sent.
TEST_F(ApconfQuery, RefusedCallsSendNothing) {
    char* names[] = {const_cast<char*>("oid"), const_cast<char*>("ty/pe")};
    char* values[] = {const_cast<char*>(".1"), const_cast<char*>("x")};
    // The first field name is valid and the second is not, so the check has to cover the whole
    // list before the insert goes out.
    apconf_object bad_field{const_cast<char*>("snmp-view"), const_cast<char*>("v"), 2, names, values};
    char* table_fields[] = {const_cast<char*>("type")};
    apconf_table table{const_cast<char*>("interface"), table_fields, 1, 0};
    char* numeric_fields[] = {const_cast<char*>("0type")};
    apconf_table numeric_table{const_cast<char*>("interface"), numeric_fields, 1, 0};
    kx::HdfPtr rows = kx::new_hdf();
    char* value = nullptr;
    int count = 0;
    // The opening <select><radio name=" takes 21 characters, so with this name the statement has
    // reached 261 before any closing part, which is past the limit of 255.
    const std::string long_name(240, 'w');
    // The calls run while the array is being initialized, in the order written, so the loop below
    // only inspects results that already exist. A new case needs just a call and a piece of its
    // expected message.
    struct Case {
        const char* what;
        kx_err* err;
        const char* message;
    } cases[] = {
        {"class with markup", apconf_general_value("radio><x", "channel", &value), "radio><x is not a model name; nothing was sent"},
        {"property with a blank", apconf_object_value("radio", "wlan0", "chan nel", &value), "chan nel is not a model name"},
        {"property in an update", apconf_object_update_value("radio", "wlan0", "channel><a", "1"), "channel><a is not a model name"},
        {"value with a line break", apconf_general_update_value("host", "id", "a\nb"), "a value holds a control character"},
        {"field name", apconf_insert_object(&bad_field), "ty/pe is not a model name"},
        {"class to count", apconf_object_count("radio/..", &count), "radio/.. is not a model name"},
        {"exclusion property", apconf_table_populate_exclude(&table, "role'", "guest", rows.get()), "role' is not a model name"},
        {"over-long statement", apconf_object_value("radio", long_name.c_str(), "channel", &value),
         "statement longer than 255 characters refused"},
        // XML takes no element name that begins with a digit or "-".
        {"class beginning with a digit", apconf_object_value("1radio", "wlan0", "channel", &value),
         "1radio is not a model name; nothing was sent"},
        {"property beginning with a digit", apconf_general_value("radio", "2channel", &value), "2channel is not a model name"},
        {"class beginning with -", apconf_object_count("-radio", &count), "-radio is not a model name"},
        {"property beginning with - in a write", apconf_general_update_value("host", "-id", "x"), "-id is not a model name"},
        {"field beginning with a digit", apconf_table_populate(&numeric_table, rows.get()), "0type is not a model name"},
    };
    for (const Case& c : cases) {
        // Frees the error held by the case, so the array can be walked only once.
        std::string message = message_of(c.err);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // The refused reads share this pointer, and none of them may have written to it.
    EXPECT_EQ(value, nullptr);
    // The streamed part is evaluated only when the check fails, that is when there is at least one
    // request, so front() is never called on an empty list.
    EXPECT_TRUE(tap_->requests().empty()) << tap_->requests().front();
}

TEST_F(ApconfQuery, WholeObjects) {
    char* names[] = {const_cast<char*>("type"), const_cast<char*>("oid")};
    char* values[] = {const_cast<char*>("included"), const_cast<char*>(".1.3.6")};
    // The object only points at the two arrays above, so a later change to an array element
    // changes what the object sends.
    apconf_object view{const_cast<char*>("snmp-view"), const_cast<char*>("view-x"), 2, names, values};
    EXPECT_EQ(message_of(apconf_insert_object(&view)), "(none)");
    int count = -1;
    // The field names in the object play no part in this check: the statement recorded below
    // selects by class and name only.
    EXPECT_EQ(message_of(apconf_object_exists(&view, &count)), "(none)");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(message_of(apconf_object_count("snmp-view", &count)), "(none)");
    // Two views come with the model and view-x is the third.
    EXPECT_EQ(count, 3);

    // Read back with the fields in the other order: the values follow the names.
    char* reversed[] = {const_cast<char*>("oid"), const_cast<char*>("type")};
    // The values start as null because the call allocates them: one array, and one string for each
    // field, all of which pass to the caller.
    apconf_object read{const_cast<char*>("snmp-view"), const_cast<char*>("view-x"), 2, reversed, nullptr};
    EXPECT_EQ(message_of(apconf_retrieve_object(&read)), "(none)");
    // Fatal on purpose, since the next lines dereference the array.
    ASSERT_NE(read.field_values, nullptr);
    EXPECT_EQ(taken(read.field_values[0]), ".1.3.6");
    EXPECT_EQ(taken(read.field_values[1]), "included");
    // taken() has freed the strings; the array that held them is a separate allocation.
    std::free(read.field_values);

    // Alters the view through its shared array. The update sends both fields, the unchanged oid
    // included.
    values[0] = const_cast<char*>("excluded");
    EXPECT_EQ(message_of(apconf_update_object(&view)), "(none)");
    // Zero fields is the only form that delete accepts, as the refusal further down shows. The
    // same object later serves as the one that cannot be retrieved.
    apconf_object gone{const_cast<char*>("snmp-view"), const_cast<char*>("view-x"), 0, nullptr, nullptr};
    EXPECT_EQ(message_of(apconf_delete_object(&gone)), "(none)");
    // Compared before the next existence check, which would add a seventh request.
    EXPECT_EQ(tap_->requests(), (std::vector<std::string>{
        sent("<insert><snmp-view name=\"view-x\"><type>included</type><oid>.1.3.6</oid></snmp-view></insert>"),
        sent("<select><snmp-view name=\"view-x\"/></select>"),
        sent("<select><snmp-view/></select>"),
        sent("<select><snmp-view name=\"view-x\"><oid/><type/></snmp-view></select>"),
        sent("<update><snmp-view name=\"view-x\"><type>excluded</type><oid>.1.3.6</oid></snmp-view></update>"),
        sent("<delete><snmp-view name=\"view-x\"/></delete>"),
    }));
    // Absence is an answer here and not an error: the call succeeds and sets the count to 0.
    EXPECT_EQ(message_of(apconf_object_exists(&view, &count)), "(none)");
    EXPECT_EQ(count, 0);

    // A missing object, a record without fields and a delete with fields.
    tap_->clear();
    // The array was freed above and the pointer still holds its old address. Clearing it lets the
    // check below show that a failed retrieve hands nothing to the caller.
    read.field_values = nullptr;
    EXPECT_EQ(message_of(apconf_retrieve_object(&read)),
              "result of query for object type=snmp-view, name=view-x returned 0 objects, where exactly one was expected");
    EXPECT_EQ(read.field_values, nullptr);
    // One request is expected because only the daemon's answer can tell that the object is
    // missing. The two refusals that follow are decided locally and send none.
    EXPECT_EQ(tap_->requests().size(), 1u);
    tap_->clear();
    EXPECT_EQ(message_of(apconf_retrieve_object(&gone)),
              "cannot retrieve object type=snmp-view, name=view-x without field names");
    EXPECT_EQ(message_of(apconf_delete_object(&view)),
              "delete object does not handle specified field names - objects to be deleted can only be selected by name");
    EXPECT_TRUE(tap_->requests().empty());
}

TEST_F(ApconfQuery, TableReadsIntoRows) {
    char* fields[] = {const_cast<char*>("type"), const_cast<char*>("role")};
    // The row count starts at -1, a number no read can produce, so a count that was left unset
    // would be noticed.
    apconf_table table{const_cast<char*>("interface"), fields, 2, -1};
    kx::HdfPtr rows = kx::new_hdf();
    EXPECT_EQ(message_of(apconf_table_populate_exclude(&table, "role", "guest", rows.get())), "(none)");
    // Rows are excluded by the daemon through a condition in the statement, not by filtering the
    // answer.
    EXPECT_EQ(tap_->requests(), std::vector<std::string>{sent(
                                    "<select><interface><type/><role/></interface></select><where><not><eq><property>role"
                                    "</property><value>guest</value></eq></not></where>")});
    std::string text = kxtest::hdf_text(rows.get());
    EXPECT_NE(text.find("dataset.interface.0.type = ethernet\n"), std::string::npos) << text;
    EXPECT_NE(text.find("role = internal\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("guest"), std::string::npos) << text;
    // The count has to agree with the number of row nodes actually written under the class.
    EXPECT_EQ(table.row_count, static_cast<int>(kx::children(hdf_get_obj(rows.get(), "dataset.interface")).size()));

    // Empty elements are empty values; the count is of rows written.
    char* route_fields[] = {const_cast<char*>("destination"), const_cast<char*>("mask")};
    apconf_table routes{const_cast<char*>("static-ip-route"), route_fields, 2, -1};
    // Without an instance name the update is not limited to one route: both rows below have an
    // empty mask.
    ASSERT_EQ(message_of(apconf_general_update_value("static-ip-route", "mask", "")), "(none)");
    // A fresh data set, so that the interface rows read above do not show up in the exact
    // comparison.
    rows = kx::new_hdf();
    EXPECT_EQ(message_of(apconf_table_populate(&routes, rows.get())), "(none)");
    // Hyphens turn into underscores in node names, so static-ip-route is found under
    // static_ip_route, while the statement sent keeps the model's spelling.
    EXPECT_EQ(kxtest::hdf_text(rows.get()),
              "dataset.static_ip_route.0.destination = 0.0.0.0\ndataset.static_ip_route.0.mask = \n"
              "dataset.static_ip_route.1.destination = 10.0.0.0\ndataset.static_ip_route.1.mask = \n");
    EXPECT_EQ(routes.row_count, 2);

    // The field array is valid here; it is the count of 0 alone that is refused.
    apconf_table none{const_cast<char*>("interface"), fields, 0, -1};
    EXPECT_EQ(message_of(apconf_table_populate(&none, rows.get())), "requested to produce a table with numfields = 0");
}

// The model leaves absent values out, so an instance may come back as an
// empty element: its row is a row of empty cells, and the other rows are
// read; a row lacking one of the fields has that cell empty.
TEST_F(ApconfQuery, AbsentPropertiesAreEmptyCells) {
    // Pairs a query with the complete text it must yield. Rows are numbered by instance, so one
    // without the property keeps its place: interface 0 has no role, and "internal" therefore
    // stands in row 1 and not in row 0.
    struct Case {
        const char* type;
        std::vector<const char*> fields;
        int rows;
        const char* text;
    } cases[] = {
        // The service set is an interface too.
        {"interface", {"role"}, 4,
         "dataset.interface.0.role = \ndataset.interface.1.role = internal\ndataset.interface.2.role = guest\n"
         "dataset.interface.3.role = \n"},
        {"radio", {"description"}, 2, "dataset.radio.0.description = \ndataset.radio.1.description = \n"},
        {"interface", {"vlan-id", "type"}, 4,
         "dataset.interface.0.vlan_id = \ndataset.interface.0.type = ethernet\n"
         "dataset.interface.1.vlan_id = \ndataset.interface.1.type = bridge\n"
         "dataset.interface.2.vlan_id = 10\ndataset.interface.2.type = vlan\n"
         "dataset.interface.3.vlan_id = \ndataset.interface.3.type = service-set\n"},
    };
    for (const Case& c : cases) {
        // Has to live as long as the table, which keeps only a pointer to the vector's storage.
        std::vector<char*> fields;
        for (const char* f : c.fields) fields.push_back(const_cast<char*>(f));
        apconf_table table{const_cast<char*>(c.type), fields.data(), static_cast<int>(fields.size()), -1};
        kx::HdfPtr rows = kx::new_hdf();
        EXPECT_EQ(message_of(apconf_table_populate(&table, rows.get())), "(none)") << c.type;
        EXPECT_EQ(kxtest::hdf_text(rows.get()), c.text) << c.type;
        EXPECT_EQ(table.row_count, c.rows) << c.type;
    }
}

// Writes at once follow the request's write rule as the transaction does.
TEST_F(ApconfQuery, WritesOfARequestThatMayNotWriteAreRefused) {
    testsupport::ScopedEnv method("REQUEST_METHOD", "GET");
    // The decision is taken from the request method, so the variable must be set before this call.
    kx::decide_write_gate();
    char* names[] = {const_cast<char*>("type")};
    char* values[] = {const_cast<char*>("excluded")};
    apconf_object view{const_cast<char*>("snmp-view"), const_cast<char*>("view-all"), 1, names, values};
    apconf_object gone{const_cast<char*>("snmp-view"), const_cast<char*>("view-all"), 0, nullptr, nullptr};
    // All five writes run before the loop body is entered, and each must give the same refusal,
    // although their names and values are valid ones.
    for (kx_err* err : {apconf_general_update_value("host", "id", "x"), apconf_object_update_value("radio", "wlan0", "channel", "1"),
                        apconf_update_object(&view), apconf_insert_object(&view), apconf_delete_object(&gone)}) {
        EXPECT_EQ(message_of(err), "write refused: a GET request changes nothing; changes are taken only from POST");
    }
    EXPECT_TRUE(tap_->requests().empty());
    char* value = nullptr;
    EXPECT_EQ(message_of(apconf_object_value("radio", "wlan0", "channel", &value)), "(none)");   // reads go on
    EXPECT_EQ(taken(value), "6");
}

// Needs no fixture: the copy works on memory alone, without a daemon or a socket.
TEST(ApconfObjectToHdf, FieldsUnderThePrefixNamesNeverCut) {
    char* names[] = {const_cast<char*>("mac-address"), const_cast<char*>("channel")};
    char* values[] = {const_cast<char*>("00:11:22:33:44:55"), const_cast<char*>("6")};
    apconf_object radio{const_cast<char*>("radio"), const_cast<char*>("wlan0"), 2, names, values};
    kx::HdfPtr hdf = kx::new_hdf();
    // Dots in the prefix separate levels and hyphens become underscores, in the prefix as well as
    // in the field names.
    EXPECT_EQ(message_of(copy_object_to_hdf(hdf.get(), "page.radio-one", &radio)), "(none)");
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), "page.radio_one.mac_address = 00:11:22:33:44:55\npage.radio_one.channel = 6\n");

    // With the dot and the 11 characters of mac_address the full name comes to 120 + 1 + 11 = 132,
    // over the limit of 127. It is refused, since a shortened name would put the value under a
    // different node.
    const std::string prefix(120, 'p');
    kx::HdfPtr other = kx::new_hdf();
    std::string message = message_of(copy_object_to_hdf(other.get(), prefix.c_str(), &radio));
    EXPECT_EQ(message.rfind("hdf name longer than 127 characters refused: ", 0), 0u) << message;
    EXPECT_EQ(kxtest::hdf_text(other.get()), "");

    // A dot would open another level in the data set, so a field name containing one is refused by
    // the same check that guards statements.
    char* dotted[] = {const_cast<char*>("a.b")};
    apconf_object nested{const_cast<char*>("radio"), nullptr, 1, dotted, values};
    EXPECT_EQ(message_of(copy_object_to_hdf(other.get(), "x", &nested)), "a.b is not a model name; nothing was sent");
}

}  // namespace
