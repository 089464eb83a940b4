// QERL statements from object paths and HDF properties, byte for byte;
// conditions; what is refused before anything is sent.
#include "framework/qerl_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kxhdf.h"
#include "framework/neo.h"

namespace {

// An HDF from "name = value" lines, each line its own node chain (a name
// given twice gives two nodes).
kx::HdfPtr hdf_of(const std::vector<std::pair<std::string, std::string>>& values) {
    kx::HdfPtr hdf = kx::new_hdf();
    for (const auto& [name, value] : values) {
        // Lines with a common prefix meet below one node: radio.0.name and radio.0.channel both
        // end up under a single radio.0.
        NEOERR* neo = hdf_set_value(hdf.get(), name.c_str(), value.c_str());
        nerr_ignore(&neo);
    }
    return hdf;
}

// Takes over the error and frees it, so the text is copied first. A null error gives a text of its
// own, and a test that expects a refusal then fails with a readable difference.
std::string message(kx_err* err) {
    std::string s = err ? err->message : "(no error)";
    kx_err_free(err);
    return s;
}

// Returns the statement or the marked error message as one string, so a table row can compare
// either outcome in the same way.
std::string read(const char* path) {
    std::string statement;
    if (kx_err* err = _path_to_query("select", path, nullptr, &statement)) return "error: " + message(err);
    return statement;
}

std::string write(const char* command, const char* path, HDF* hdf) {
    // The optional keeps apart two results without an error: a statement, and nothing to send,
    // which shows as (none).
    std::optional<std::string> statement;
    if (kx_err* err = _command_to_query(command, path, hdf, &statement)) return "error: " + message(err);
    return statement.value_or("(none)");
}

TEST(QerlStatement, Reads) {
    struct Case {
        const char* path;
        const char* statement;
    } cases[] = {
        {"radio", "<select><radio properties=\"all\"></radio></select>"},
        {"radio[wlan0]", "<select><radio name=\"wlan0\" properties=\"all\"></radio></select>"},
        {"radio[wlan0].channel", "<select><radio name=\"wlan0\"><channel></channel></radio></select>"},
        {"interface(type=vlan and role=guest).status",
         "<select><interface><status></status></interface></select><where><and><eq><property>type</property>"
         "<value>vlan</value></eq><eq><property>role</property><value>guest</value></eq></and></where>"},
        {"interface(type=vlan)", "<select><interface properties=\"all\"></interface></select>"
                                 "<where><eq><property>type</property><value>vlan</value></eq></where>"},
        {"radio[wlan0](status=up)", "<select><radio name=\"wlan0\" properties=\"all\"></radio></select>"
                                    "<where><eq><property>status</property><value>up</value></eq></where>"},
        {"static-ip-route(mask=0.0.0.0).gateway",
         "<select><static-ip-route><gateway></gateway></static-ip-route></select>"
         "<where><eq><property>mask</property><value>0.0.0.0</value></eq></where>"},
        // Only the last condition counts.
        {"a(x=1).b(y=2)", "<select><a><b></b></a></select><where><eq><property>y</property><value>2</value></eq></where>"},
        {"radio[a&b\"]", "<select><radio name=\"a&amp;b&quot;\" properties=\"all\"></radio></select>"},
        {"interface(ssid=a<b)", "<select><interface properties=\"all\"></interface></select>"
                                "<where><eq><property>ssid</property><value>a&lt;b</value></eq></where>"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.path), c.statement) << c.path;
}

TEST(QerlStatement, WritesWithAndWithoutProperties) {
    kx::HdfPtr channel = hdf_of({{"channel", "6"}});
    // The keys repeat the object that the command's path names already. The statement must still
    // hold one radio element, not a radio within a radio, and the name leaf must not become a
    // property to set.
    kx::HdfPtr posted = hdf_of({{"radio[wlan0].channel", "6"}, {"radio[wlan0].name", "wlan0"}});
    kx::HdfPtr ssid = hdf_of({{"ssid", "guest"}});
    // The index nodes 0 and 1 have no element of their own. Each gives one radio element, which
    // takes its tag from the parent node and its name attribute from the name leaf.
    kx::HdfPtr list = hdf_of({{"radio.0.name", "wlan0"}, {"radio.0.channel", "6"},
                              {"radio.1.name", "wlan1"}, {"radio.1.channel", "11"}});
    // Markup characters in a value have to be escaped, or the value would change the structure of
    // the statement.
    kx::HdfPtr escaped = hdf_of({{"x", "a<b&c"}});
    struct Case {
        const char* command;
        const char* path;
        HDF* hdf;
        const char* statement;
    } cases[] = {
        {"update", "radio[wlan0]", channel.get(), "<update><radio name=\"wlan0\"><channel>6</channel></radio></update>"},
        {"update", "radio[wlan0]", posted.get(), "<update><radio name=\"wlan0\"><channel>6</channel></radio></update>"},
        {"delete", "bridge-port(interface=eth0)", nullptr,
         "<delete><bridge-port></bridge-port></delete><where><eq><property>interface</property><value>eth0</value>"
         "</eq></where>"},
        {"delete", "bridge-port[brvlan1](interface=eth0)", nullptr,
         "<delete><bridge-port name=\"brvlan1\"></bridge-port></delete><where><eq><property>interface</property>"
         "<value>eth0</value></eq></where>"},
        {"delete", "x(ip=10.0.0.1)", nullptr,
         "<delete><x></x></delete><where><eq><property>ip</property><value>10.0.0.1</value></eq></where>"},
        // An insert never carries a where clause.
        {"insert", "vap[wlan0vap1](radio=wlan0)", ssid.get(), "<insert><vap name=\"wlan0vap1\"><ssid>guest</ssid></vap></insert>"},
        {"update", "system", list.get(),
         "<update><system><radio name=\"wlan0\"><channel>6</channel></radio><radio name=\"wlan1\"><channel>11</channel>"
         "</radio></system></update>"},
        {"update", "host", escaped.get(), "<update><host><x>a&lt;b&amp;c</x></host></update>"},
        {"update", nullptr, nullptr, "(none)"},
        {"update", "radio[wlan0]", nullptr, "<update><radio name=\"wlan0\"></radio></update>"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.command, c.path, c.hdf), c.statement) << c.path;
}

// Checks the serialiser without a command or path around it. A node with children becomes an
// element, its name leaf becomes the name attribute, and a key such as radio[wlan0] gives the same
// attribute from the brackets.
TEST(QerlStatement, HdfSerialisation) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        const char* xml;
    } cases[] = {
        {{{"radio.0.name", "wlan0"}, {"radio.0.channel", "6"}, {"radio.1.name", "wlan1"}, {"radio.1.channel", "11"}},
         "<radio name=\"wlan0\"><channel>6</channel></radio><radio name=\"wlan1\"><channel>11</channel></radio>"},
        // The leaves called name never become elements, at any depth.
        {{{"a.name", "x"}, {"a.b.name", "y"}, {"a.b.c", "1"}}, "<a name=\"x\"><b name=\"y\"><c>1</c></b></a>"},
        {{{"radio[wlan0].channel", "6"}}, "<radio name=\"wlan0\"><channel>6</channel></radio>"},
        {{{"x", ""}}, "<x></x>"},
        {{{"tab", "a\tb"}}, "<tab>a\tb</tab>"},
    };
    for (const Case& c : cases) {
        kx::HdfPtr hdf = hdf_of(c.values);
        std::string out;
        EXPECT_EQ(_hdf_to_query(hdf.get(), &out, {}), nullptr);
        EXPECT_EQ(out, c.xml);
    }

    // Built by appending, since this part needs two sibling nodes of one name and a node without a
    // value.
    kx::HdfPtr hdf = kx::new_hdf();
    kxhdf_append_child(hdf.get(), "rate", "1");
    kxhdf_append_child(hdf.get(), "rate", "2");
    // No value and an empty value differ in the output: this node gives <empty />, while x set to
    // an empty string gives <x></x> in the table above.
    kxhdf_append_child(hdf.get(), "empty", nullptr);
    std::string out;
    EXPECT_EQ(_hdf_to_query(hdf.get(), &out, {}), nullptr);
    EXPECT_EQ(out, "<rate>1</rate><rate>2</rate><empty />");
}

// The operators and and or have equal rank and group from the left: a=b or c=d and e=f becomes
// (a=b or c=d) and e=f, with the or element inside the and element. An inequality is written as an
// eq within a not. Blanks around the equals sign are dropped, a lone operand becomes a bare value,
// and an empty condition gives no text and no error.
TEST(QerlStatement, Conditions) {
    struct Case {
        const char* condition;
        const char* xml;
    } cases[] = {
        {"type!=vlan", "<not><eq><property>type</property><value>vlan</value></eq></not>"},
        {"a=b or c=d and e=f",
         "<and><or><eq><property>a</property><value>b</value></eq><eq><property>c</property><value>d</value></eq></or>"
         "<eq><property>e</property><value>f</value></eq></and>"},
        {"a = b", "<eq><property>a</property><value>b</value></eq>"},
        {"a=b and c!=d", "<and><eq><property>a</property><value>b</value></eq><not><eq><property>c</property>"
                         "<value>d</value></eq></not></and>"},
        {"x", "<value>x</value>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string xml;
        EXPECT_EQ(_where_to_xml(c.condition, &xml), nullptr) << c.condition;
        EXPECT_EQ(xml, c.xml) << c.condition;
    }
}

// A condition that does not parse whole would select other objects than
// the page meant: it is refused, and nothing is built.
TEST(QerlStatement, IncompleteConditionsAreRefused) {
    // The word and is an operator just when it is in lower case with a blank on each side. So "a=b
    // and" ends in a surplus operand, while "a=b and " has an operator without its right side. The
    // literal with \x1b is split in two because a hex escape takes in every hex digit that
    // follows, and the a of "an" is one.
    struct Case {
        const char* condition;
        const char* message;
    } cases[] = {
        {"ssid=my net", "surplus operand net in condition ssid=my net"},
        {"a=b AND c=d", "surplus operand AND in condition a=b AND c=d"},
        {"=b", "operator \"=\" lacks an operand in condition =b"},
        {"a=b and", "surplus operand and in condition a=b and"},
        {"a=b and ", "operator \" and \" lacks an operand in condition a=b and "},
        {"a=", "operator \"=\" lacks an operand in condition a="},
        {"type=vl\x1b" "an", "a condition holds a control character"},
        {"ro\x13le=guest or type=vlan", "a condition holds a control character"},
    };
    for (const Case& c : cases) {
        std::string xml;
        EXPECT_EQ(message(_where_to_xml(c.condition, &xml)), c.message) << c.condition;
    }
    // The same refusal must come through the statement builders. A delete whose condition was
    // dropped or cut short would reach more objects than intended.
    EXPECT_EQ(write("delete", "bridge-port(interface=eth0 x)", nullptr),
              "error: surplus operand x in condition interface=eth0 x");
    EXPECT_EQ(read("interface(type=vlan\x01).status"), "error: a condition holds a control character");
}

TEST(QerlStatement, MalformedPathsAndNamesAreRefused) {
    // The messages show how a path is cut. A dot ends a segment even inside an open bracket, so
    // radio[wlan0.channel is reported as the segment radio[wlan0. A parenthesis counts as the
    // start of a condition even within brackets: radio[wl(an0] lacks its closing one, and
    // radio[wl(an0)] has a bad instance name. Two dots in a row give an empty name, which is why
    // that message begins with a blank.
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"radio[wlan0.channel", "[ not closed in radio[wlan0 of radio[wlan0.channel."},
        {"interface(type=vlan", "( not closed in interface(type=vlan of interface(type=vlan."},
        {"radio[wlan0]x.channel", "malformed segment radio[wlan0]x of radio[wlan0]x.channel."},
        {"radio[wlan0](a=b)x", "malformed segment radio[wlan0](a=b)x of radio[wlan0](a=b)x."},
        {"radio[wl(an0]", "( not closed in radio[wl(an0] of radio[wl(an0]."},
        {"radio[wl(an0)]", "malformed instance name in radio[wl(an0)] of radio[wl(an0)]."},
        {"radio><x", "radio><x in radio><x is not a model name."},
        {"radio..channel", " in radio..channel is not a model name."},
        {"radio[wlan0].chan nel", "chan nel in radio[wlan0].chan nel is not a model name."},
        // XML takes no element name that starts with a digit or "-".
        {"-", "- in - is not a model name."},
        {"radio[wlan0].1x", "1x in radio[wlan0].1x is not a model name."},
        {"-radio.channel", "-radio in -radio.channel is not a model name."},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.path), std::string("error: ") + c.message) << c.path;
    // The null path is refused before the output is touched, so the null statement pointer does no
    // harm here.
    EXPECT_EQ(message(_path_to_query("select", nullptr, nullptr, nullptr)), "cannot translate null.");

    kx::HdfPtr channel = hdf_of({{"channel", "6"}});
    // The command becomes the outermost element of the statement, so it has to pass a name check
    // as well.
    EXPECT_EQ(write("up<date", "radio", channel.get()), "error: up<date is not a command.");
    // With data to write, a missing path is an error. With neither path nor data there is nothing
    // to send, and the result is (none), as in the table of writes.
    EXPECT_EQ(write("update", nullptr, channel.get()), "error: cannot translate null.");

    // Property names come from the data and become element names, so they meet the same rules as
    // the path. The HDF library splits keys at dots first, so radio[wlan0.x leaves a node called
    // radio[wlan0 with its bracket open. Line feeds and carriage returns in values and instance
    // names are refused, though a tab in a value passes in the serialisation test.
    struct HdfCase {
        std::vector<std::pair<std::string, std::string>> values;
        const char* message;
    } hdf_cases[] = {
        {{{"bad name", "1"}}, "bad name is not a model name."},
        {{{"a<b", "1"}}, "a<b is not a model name."},
        {{{"radio[wlan0.x", "1"}}, "node radio[wlan0 has missing ]"},
        {{{"radio[wlan0]junk.x", "1"}}, "radio[wlan0]junk is not a model name."},
        {{{"9", "1"}}, "9 is not a model name."},
        {{{"-x.y", "1"}}, "-x is not a model name."},
        {{{"ssid", "two\nlines"}}, "value of ssid holds a control character"},
        {{{"x.name", "a\rb"}, {"x.y", "1"}}, "instance name of x holds a control character"},
    };
    for (const HdfCase& c : hdf_cases) {
        kx::HdfPtr hdf = hdf_of(c.values);
        // The path host is valid, so each refusal must come from the data.
        EXPECT_EQ(write("update", "host", hdf.get()), std::string("error: ") + c.message);
    }
}

// An instance name is fit for a path when it holds none of the characters that structure one: dot,
// brackets and parentheses. Blanks, colons and dashes may stay, so a MAC address passes. Empty
// names and line breaks fail, and a caller may pass null and get false.
TEST(QerlStatement, InstanceNamesForPaths) {
    for (const char* ok : {"wlan0", "wlan0bssvap1", "00:11:22:33:44:55", "a b", "x-y_z"}) EXPECT_TRUE(kx_path_instance_ok(ok)) << ok;
    for (const char* bad : {"", "a.b", "a[b", "a]b", "a(b", "a)b", "a\nb"}) EXPECT_FALSE(kx_path_instance_ok(bad)) << bad;
    EXPECT_FALSE(kx_path_instance_ok(nullptr));
}

}  // namespace
