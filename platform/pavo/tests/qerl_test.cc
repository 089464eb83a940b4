// QERL evaluation by the running daemon: the statement and result documents
// that webadmin sends and reads, atomic writes, and hostile requests.
#include "platform/pavo/tests/fixture.h"

#include <string>
#include <vector>

namespace pavotest {
namespace {

using QerlTest = DaemonTest;

struct Exchange {
    const char* what;
    std::string request;
    std::string result;
};

// Request and result pairs as webadmin builds and reads them (the data path
// each statement comes from is in `what`).
TEST_F(QerlTest, WorkedExamples) {
    const std::vector<Exchange> reads = {
        {"device.radio channel and mode",
         "<select><radio><channel></channel><mode></mode></radio></select>",
         "<qerl_result><rc>0</rc><counter>2</counter><dataset><radio name=\"wlan0\"><channel>6</channel>"
         "<mode>11g</mode></radio><radio name=\"wlan1\"><channel>36</channel><mode>11a</mode></radio>"
         "</dataset></qerl_result>"},
        {"device.radio[wlan0].channel", "<select><radio name=\"wlan0\"><channel></channel></radio></select>",
         ok("<radio name=\"wlan0\"><channel>6</channel></radio>", 1)},
        {"device.interface(type=vlan and role=guest).status",
         "<select><interface><status></status></interface></select><where><and><eq><property>type</property>"
         "<value>vlan</value></eq><eq><property>role</property><value>guest</value></eq></and></where>",
         ok("<interface name=\"vlan10\"><status>up</status></interface>", 1)},
        {"missing instance", "<select><radio name=\"wlan9\" properties=\"all\"></radio></select>", ok("", 0)},
        {"object exists (apconf)", "<select><interface name=\"eth0\"/></select>",
         ok("<interface name=\"eth0\"><type>ethernet</type><status>up</status></interface>", 1)},
        {"table with exclusion (apconf)",
         "<select><interface><type/><role/></interface></select><where><not><eq><property>role</property>"
         "<value>guest</value></eq></not></where>",
         ok("<interface name=\"eth0\"><type>ethernet</type></interface><interface name=\"brvlan1\">"
            "<type>bridge</type><role>internal</role></interface><interface name=\"wlan0\"><type>service-set</type>"
            "</interface><interface name=\"wlan1\"><type>service-set</type></interface>"
            "<interface name=\"wlan0wds0\"><type>wds</type></interface>", 5)},
        {"singleton", "<select><host properties=\"all\"></host></select>", ok("<host><id>ap</id></host>", 1)},
        {"group", "<select><basic-rate name=\"wlan0\"><rate/></basic-rate></select>",
         ok("<basic-rate name=\"wlan0\"><rate>1</rate></basic-rate><basic-rate name=\"wlan0\"><rate>2</rate>"
            "</basic-rate>", 2)},
    };
    for (const Exchange& e : reads) EXPECT_EQ(q(e.request), e.result) << e.what;

    const std::vector<Exchange> writes = {
        {"update.device.radio[wlan0] channel=6",
         "<update><radio name=\"wlan0\"><channel>6</channel></radio></update>", ok("", 1)},
        {"write transaction", "<write-transaction><update><radio name=\"wlan1\"><channel>40</channel></radio>"
                              "</update></write-transaction>", ok("", 1)},
        {"delete.device.bridge-port[brvlan1](interface=eth0)",
         "<delete><bridge-port name=\"brvlan1\"></bridge-port></delete><where><eq><property>interface</property>"
         "<value>eth0</value></eq></where>", ok("", 1)},
        {"delete.device.bridge-port(interface=vlan10)",
         "<delete><bridge-port></bridge-port></delete><where><eq><property>interface</property>"
         "<value>vlan10</value></eq></where>", ok("", 1)},
        {"delete of nothing", "<delete><bridge-port></bridge-port></delete><where><eq><property>interface</property>"
                              "<value>eth9</value></eq></where>", ok("", 0)},
        {"insert.device.vap[vap1] ssid=guest", "<insert><vap name=\"vap1\"><ssid>guest</ssid></vap></insert>", ok("", 1)},
        {"empty leaf", "<update><host><id /></host></update>", ok("", 1)},
    };
    for (const Exchange& e : writes) EXPECT_EQ(q(e.request), e.result) << e.what;

    EXPECT_EQ(q("<select><radio name=\"wlan1\"><channel/></radio></select>"),
              ok("<radio name=\"wlan1\"><channel>40</channel></radio>", 1));
    EXPECT_EQ(q("<select><bridge-port properties=\"all\"/></select>"),
              ok("<bridge-port name=\"brvlan1\"><interface>wlan0</interface></bridge-port>", 1));
    EXPECT_EQ(q("<select><vap name=\"vap1\" properties=\"all\"/></select>"),
              ok("<vap name=\"vap1\"><ssid>guest</ssid></vap>", 1));
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id></id></host>", 1));
}

TEST_F(QerlTest, ErrorsCarryCodeAndText) {
    std::string r = q("<select><nosuch properties=\"all\"></nosuch></select>");
    EXPECT_EQ(r, "<qerl_result><rc>2</rc><error>statement 1 (select nosuch): no such class</error>"
                 "<counter>0</counter><dataset/></qerl_result>");
}

TEST_F(QerlTest, ValuesAreEscapedBothWays) {
    EXPECT_EQ(rc_of(q("<update><host><id>a&lt;b&amp;c \"'&gt;</id></host></update>")), 0);
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id>a&lt;b&amp;c &quot;&apos;&gt;</id></host>", 1));
}

TEST_F(QerlTest, RefusedThirdStatementLeavesModelUnchanged) {
    std::string r = q("<write-transaction>"
                      "<update><radio name=\"wlan0\"><channel>11</channel></radio></update>"
                      "<insert><interface name=\"eth5\"><type>ethernet</type></interface></insert>"
                      "<update><bss name=\"wlan0bssvap0\"><dtim-period>300</dtim-period></bss></update>"
                      "</write-transaction>");
    EXPECT_NE(rc_of(r), 0);
    EXPECT_NE(r.find("<error>statement 3 (update bss[wlan0bssvap0]): bss refuses the value of dtim-period</error>"),
              std::string::npos) << r;
    EXPECT_EQ(q("<select><radio name=\"wlan0\"><channel/></radio></select>"),
              ok("<radio name=\"wlan0\"><channel>6</channel></radio>", 1));
    EXPECT_EQ(q("<select><interface name=\"eth5\"/></select>"), ok("", 0));
    EXPECT_EQ(plugin_log().find("radio_change wlan0 old-status=up"), std::string::npos);
}

struct Refused {
    const char* what;
    std::string statements;
    int rc;
    const char* reason;
};

TEST_F(QerlTest, WritesAreCheckedWhole) {
    const std::vector<Refused> cases = {
        {"unknown property", "<update><radio name=\"wlan0\"><colour>red</colour></radio></update>", 3,
         "radio has no property colour"},
        {"read-only property", "<update><radio name=\"wlan0\"><num-sta>3</num-sta></radio></update>", 3,
         "property num-sta is read-only"},
        {"required on insert", "<insert><basic-rate name=\"wlan1\"></basic-rate></insert>", 3,
         "property rate is required"},
        {"update of a missing instance", "<update><radio name=\"wlan7\"><status>up</status></radio></update>", 5,
         "no such instance"},
        {"class-wide update selecting nothing",
         "<update><radio><status>up</status></radio></update><where><eq><property>mode</property>"
         "<value>11n</value></eq></where>", 5, "no instance selected"},
        {"insert of an existing name", "<insert><interface name=\"eth0\"><type>x</type></interface></insert>", 5,
         "instance eth0 exists"},
        {"insert clashing with a subclass name", "<insert><interface name=\"wlan0\"/></insert>", 5,
         "instance wlan0 exists"},
        {"named insert without a name", "<insert><interface><type>ethernet</type></interface></insert>", 5,
         "instance name missing"},
        {"name with markup", "<update><radio name=\"&lt;b&gt;\"><status>up</status></radio></update>", 5,
         "malformed instance name"},
        {"name as a path", "<insert><mac-acl name=\"../../etc\"><mac></mac></mac-acl></insert>", 5,
         "malformed instance name"},
        {"validator", "<update><radio name=\"wlan0\"><status>sideways</status></radio></update>", 4,
         "radio refuses the value of status"},
        {"validator through the superclass", "<update><interface name=\"wlan0\"><ssid>" + std::string(33, 'x') +
         "</ssid></interface></update>", 4, "service-set refuses the value of ssid"},
        {"the page mask as a stored key", "<update><service-set name=\"wlan0\"><wpa-personal-key>@unchanged@"
         "</wpa-personal-key></service-set></update>", 4, "refuses the mask @unchanged@ as the value of wpa-personal-key"},
        {"control characters", "<update><host><id>a&#9;b&#13;c&#10;d</id></host></update><update><host>"
         "<id>\xc3\xa9</id></host></update><update><host><id>x&#127;</id></host></update>", 0, ""},
        {"delete of a singleton", "<delete><host/></delete>", 5, "a singleton cannot be deleted"},
        {"where on an insert", "<insert><vap name=\"vap3\"><radio>wlan0</radio></vap></insert>"
         "<where><eq><property>radio</property><value>wlan0</value></eq></where>", 1, "takes no where clause"},
        {"where on an unknown property", "<delete><vap/></delete><where><eq><property>colour</property>"
         "<value>x</value></eq></where>", 3, "where clause names unknown property colour"},
    };
    for (const Refused& c : cases) {
        std::string r = q(c.statements);
        EXPECT_EQ(rc_of(r), c.rc) << c.what << ": " << r;
        EXPECT_NE(r.find(c.reason), std::string::npos) << c.what << ": " << r;
        if (c.rc != 0) {
            EXPECT_NE(r.find("<counter>0</counter>"), std::string::npos) << c.what;
        }
    }
}

TEST_F(QerlTest, MalformedWhereClausesAreRefused) {
    const std::vector<std::string> wheres = {
        "<eq><eq><property>a</property><value>b</value></eq><value>d</value></eq>",  // "a=b AND c=d"
        "<value>x</value>",                                                        // one operand
        "<eq><property>status</property></eq>",                                    // "=b"
        "",                                                                        // no condition
        "<and><eq><property>status</property><value>up</value></eq></and>",        // one operand of and
        "<not></not>",
        "<like><property>status</property><value>u</value></like>",
        "<eq><property>status</property><value>up</value></eq><eq><property>status</property><value>up</value></eq>",
    };
    for (const std::string& w : wheres) {
        std::string r = q("<delete><vap/></delete><where>" + w + "</where>");
        EXPECT_EQ(rc_of(r), 1) << w << ": " << r;
    }
    EXPECT_EQ(q("<select><vap properties=\"all\"/></select>").find("<counter>2</counter>") != std::string::npos, true);
}

TEST_F(QerlTest, WhereSelects) {
    struct Case {
        std::string where;
        std::string names;
    };
    const std::vector<Case> cases = {
        {"<eq><property>status</property><value>up</value></eq>", "eth0 brvlan1 vlan10 wlan0 wlan1 "},
        {"<not><eq><property>status</property><value>up</value></eq></not>", "brguest wlan0wds0 "},
        {"<or><eq><property>type</property><value>wds</value></eq><eq><property>role</property><value>guest</value>"
         "</eq></or>", "brguest vlan10 wlan0wds0 "},
        // Operators of one group associate from the left: (a or b) and c.
        {"<and><or><eq><property>type</property><value>bridge</value></eq><eq><property>type</property>"
         "<value>vlan</value></eq></or><eq><property>role</property><value>guest</value></eq></and>",
         "brguest vlan10 "},
        // Case-sensitive, and an absent value equals nothing.
        {"<eq><property>status</property><value>UP</value></eq>", ""},
        {"<eq><property>role</property><value></value></eq>", ""},
    };
    for (const Case& c : cases) {
        std::string r = q("<select><interface/></select><where>" + c.where + "</where>");
        std::string names;
        for (size_t at = r.find("name=\""); at != std::string::npos; at = r.find("name=\"", at + 1))
            names += r.substr(at + 6, r.find('"', at + 6) - at - 6) + " ";
        EXPECT_EQ(names, c.names) << c.where;
    }
}

TEST_F(QerlTest, SuperclassReachesServiceSetsAndWdsLinks) {
    // Reads name the class as asked; a class-wide read lists them with their type.
    EXPECT_EQ(q("<select><interface name=\"wlan0\"><ssid/><type/></interface></select>"),
              ok("<interface name=\"wlan0\"><ssid>one</ssid><type>service-set</type></interface>", 1));
    EXPECT_EQ(rc_of(q("<update><interface name=\"wlan0\"><ssid>new&amp;name</ssid></interface></update>")), 0);
    EXPECT_EQ(q("<select><service-set name=\"wlan0\"><ssid/></service-set></select>"),
              ok("<service-set name=\"wlan0\"><ssid>new&amp;name</ssid></service-set>", 1));
    EXPECT_EQ(rc_of(q("<update><interface name=\"wlan0wds0\"><remote-mac>00:11:22:33:44:55</remote-mac>"
                      "<status>up</status></interface></update>")), 0);
    EXPECT_EQ(rc_of(q("<update><interface name=\"wlan0wds0\"><remote-mac>nonsense</remote-mac></interface></update>")), 4);
    // Inserting through a subclass fills in its type.
    EXPECT_EQ(rc_of(q("<insert><wds name=\"wlan1wds0\"><radio>wlan1</radio></wds></insert>")), 0);
    EXPECT_EQ(q("<select><interface name=\"wlan1wds0\"><type/></interface></select>"),
              ok("<interface name=\"wlan1wds0\"><type>wds</type></interface>", 1));
    EXPECT_EQ(rc_of(q("<delete><interface name=\"wlan1wds0\"/></delete>")), 0);
    EXPECT_EQ(q("<select><wds name=\"wlan1wds0\"/></select>"), ok("", 0));
    // A class-wide write through the superclass reaches every subclass instance.
    EXPECT_EQ(q("<update><interface><description>d</description></interface></update>"), ok("", 7));
}

TEST_F(QerlTest, GroupedMembers) {
    // Each repeated property element is one member.
    EXPECT_EQ(q("<insert><supported-rate name=\"wlan0\"><rate>1</rate><rate>5.5</rate><rate>54</rate>"
                "</supported-rate></insert>"), ok("", 3));
    EXPECT_EQ(q("<select><supported-rate name=\"wlan0\"><rate/></supported-rate></select>"),
              ok("<supported-rate name=\"wlan0\"><rate>1</rate></supported-rate><supported-rate name=\"wlan0\">"
                 "<rate>5.5</rate></supported-rate><supported-rate name=\"wlan0\"><rate>54</rate></supported-rate>", 3));
    // Members chosen by where; the group's other members stay.
    EXPECT_EQ(q("<delete><supported-rate name=\"wlan0\"/></delete><where><eq><property>rate</property>"
                "<value>5.5</value></eq></where>"), ok("", 1));
    // A delete of the group removes every member, of that group only.
    EXPECT_EQ(q("<delete><basic-rate name=\"wlan0\"/></delete>"), ok("", 2));
    EXPECT_EQ(q("<select><basic-rate properties=\"all\"/></select>"),
              ok("<basic-rate name=\"wlan1\"><rate>6</rate></basic-rate>", 1));
    // Names repeat in a group: vap0 of each radio, told apart by radio.
    EXPECT_EQ(q("<update><vap name=\"vap0\"><status>up</status></vap></update><where><eq><property>radio</property>"
                "<value>wlan1</value></eq></where>"), ok("", 1));
    EXPECT_EQ(q("<select><vap name=\"vap0\"><radio/><status/></vap></select>"),
              ok("<vap name=\"vap0\"><radio>wlan0</radio><status>up</status></vap><vap name=\"vap0\">"
                 "<radio>wlan1</radio><status>up</status></vap>", 2));
}

TEST_F(QerlTest, ClassWideAndUnnamedWrites) {
    // Every instance of the class; a singleton without a name.
    EXPECT_EQ(q("<update><radio><super-ag>yes</super-ag></radio></update>"), ok("", 2));
    EXPECT_EQ(q("<select><radio><super-ag/></radio></select>"),
              ok("<radio name=\"wlan0\"><super-ag>yes</super-ag></radio><radio name=\"wlan1\"><super-ag>yes</super-ag>"
                 "</radio>", 2));
    EXPECT_EQ(q("<update><host><id>x</id></host></update>"), ok("", 1));
    // Unnamed inserts into a list class, in order; a class-wide read gives the first first.
    EXPECT_EQ(q("<insert><snmp-target><host>h1</host><port>162</port></snmp-target></insert>"
                "<insert><snmp-target><host>h2</host></snmp-target></insert>"), ok("", 2));
    EXPECT_EQ(q("<select><snmp-target><host/></snmp-target></select>"),
              ok("<snmp-target><host>h1</host></snmp-target><snmp-target><host>h2</host></snmp-target>", 2));
    EXPECT_EQ(rc_of(q("<insert><snmp-target name=\"x\"><host>h3</host></snmp-target></insert>")), 5);
    EXPECT_EQ(q("<delete><snmp-target></snmp-target></delete>"), ok("", 2));
    // An insert into a singleton sets its values.
    EXPECT_EQ(q("<insert><host><id>y</id></host></insert>"), ok("", 1));
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id>y</id></host>", 1));
}

TEST_F(QerlTest, VlanInterfaceAndBridgePortInsertedWithoutNames) {
    // As the VLAN operations send them: the instance name is not in the statement.
    EXPECT_EQ(q("<write-transaction><insert><interface><role>guest</role><description>VLAN - Guest</description>"
                "<type>vlan</type><status>up</status><vlan-id>20</vlan-id><vlan-interface>eth0</vlan-interface>"
                "</interface></insert><insert><bridge-port><interface>vlan20</interface></bridge-port></insert>"
                "</write-transaction>"), ok("", 2));
    EXPECT_EQ(q("<select><bridge-port/></select><where><eq><property>interface</property><value>vlan20</value></eq>"
                "</where>"),
              ok("<bridge-port name=\"brguest\"><interface>vlan20</interface></bridge-port>", 1));
    // A port for an interface without a role has no bridge to join.
    EXPECT_EQ(rc_of(q("<insert><bridge-port><interface>eth0</interface></bridge-port></insert>")), 5);
}

TEST_F(QerlTest, AnUpdateTakesAValueAway) {
    ASSERT_EQ(rc_of(q("<update><host><id></id></host></update>")), 0);
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id></id></host>", 1));
    ASSERT_EQ(rc_of(q("<update><host><id remove=\"yes\"/></host></update>")), 0);
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host></host>", 1));
    // Taking away a value that is not there is no error either.
    EXPECT_EQ(rc_of(q("<update><host><id remove=\"yes\"/></host></update>")), 0);
    const struct {
        const char* statement;
        int rc;
    } refused[] = {
        {"<update><host><id remove=\"yes\">x</id></host></update>", 1},
        {"<update><host><id remove=\"no\"/></host></update>", 1},
        {"<insert><bss name=\"b9\"><radio remove=\"yes\"/></bss></insert>", 1},
        {"<select><host><id remove=\"yes\"/></host></select>", 1},
        {"<update><host><nothing remove=\"yes\"/></host></update>", 3},
        {"<update><system><version remove=\"yes\"/></system></update>", 3},
    };
    for (const auto& [statement, rc] : refused) EXPECT_EQ(rc_of(q(statement)), rc) << statement;
    EXPECT_EQ(q("<select><system><version/></system></select>"), ok("<system><version>1.0</version></system>", 1));
}

TEST_F(QerlTest, HostileRequestsGetAnErrorAndTheDaemonGoesOn) {
    const std::vector<std::string> documents = {
        "<?xml version=\"1.0\"?><qerl><select><radio properties=\"all\"></radio>",  // truncated
        "<?xml version=\"1.0\"?><qerl><select><radio name=\"<b>\"/></select></qerl>",
        "<?xml version=\"1.0\"?><qerl><update><host><id>a&#1;b</id></host></update></qerl>",
        "<?xml version=\"1.0\"?><qerl><update><host><id>a\x01" "b</id></host></update></qerl>",
        "<?xml version=\"1.0\"?><qerl><update><host><id>" + std::string(1 << 20, 'v') + "</id></host></update></qerl>",
        "<?xml version=\"1.0\"?><!DOCTYPE qerl [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<qerl><update><host><id>&b;</id></host></update></qerl>",
        "<?xml version=\"1.0\"?><!DOCTYPE qerl SYSTEM \"file:///etc/passwd\"><qerl><select><host/></select></qerl>",
        "<?xml version=\"1.0\"?><qerl>" + std::string(5000, '<') + "</qerl>",
        "<?xml version=\"1.0\"?><qerl>" + [] { std::string s; for (int i = 0; i < 3000; ++i) s += "<a>"; return s; }() + "</qerl>",
        "<?xml version=\"1.0\"?><qerl><update><host><id><b>x</b></id></host></update></qerl>",
        "<?xml version=\"1.0\"?><qerl><select><host/></select>text<select><host/></select></qerl>",
        "<?xml version=\"1.0\"?><qerl><write-transaction><write-transaction/></write-transaction></qerl>",
        "<?xml version=\"1.0\"?><qerl></qerl>",
        "<?xml version=\"1.0\"?><other/>",
        "",
        std::string("\0\0\0", 3),
        "<?xml version=\"1.0\"?><qerl><update><host><id>" + std::string(5 << 20, 'v') + "</id></host></update></qerl>",
    };
    for (const std::string& d : documents) {
        std::string r = testsupport::qerl_eval(d);
        EXPECT_GT(rc_of(r), 0) << d.substr(0, 120) << ": " << r;
        EXPECT_NE(r.find("<error>"), std::string::npos);
    }
    EXPECT_EQ(q("<select><host><id/></host></select>"), ok("<host><id>ap</id></host>", 1));
    EXPECT_TRUE(daemon_->running());
}

// Selects in the query library's plain form are read without libxml2; the
// same document with a comment in it goes through libxml2. Both must answer
// alike, for documents read either way and for those refused.
TEST_F(QerlTest, PlainSelectsAnswerAsParsedOnes) {
    const std::string long_name(200, 'n');
    const std::vector<std::string> bodies = {
        "<select><radio><channel></channel><mode/></radio></select>",
        "<select><radio name=\"wlan0\" refresh=\"now\"><channel/></radio></select>",
        "<select><radio refresh='later' name='wlan1'><channel/></radio></select>",
        "<select><radio name=\"wlan0\"><channel/></radio><host><id/></host></select><select><interface/></select>",
        "<select><interface name=\"eth0\"/></select>",
        "<select><nosuch/></select>",
        "<select><radio><nosuch/></radio></select>",
        "<select><radio name=\"a>b'c\"/></select>",
        "<select><radio name=\"\"/></select>",
        "<select><radio name=\"" + long_name + "\"/></select>",
        "<select><" + long_name + "/></select>",
        "<select><radio name=\"wlan0\" name=\"wlan1\"/></select>",
        "<select><radio name=\"wlan9\" properties=\"all\"/></select>",
        "<select></select>",
        "<select/>",
        "<select><radio><channel>6</channel></radio></select>",
        "<select><radio><channel remove=\"yes\"/></radio></select>",
        "<select><radio><channel></mode></radio></select>",
        "<select><radio><channel/></radiox></select>",
        "<select><radio><channel/></radio></select><update><radio name=\"wlan0\"><channel>6</channel></radio></update>",
        "<select><interface><status/></interface></select><where><eq><property>type</property><value>vlan</value></eq></where>",
        "<select><radio name=\"wlan0\"><channel/></radio></select></qerl>\n",
        "<select><radio name=\"wlan0\"><channel/></radio></select></qerl>x",
        "<select><radio name=\"wlan0\"><channel/></radio>",
    };
    for (const std::string& body : bodies) {
        const std::string plain = "<?xml version=\"1.0\"?><qerl>" + body + "</qerl>";
        const std::string parsed = "<?xml version=\"1.0\"?><qerl><!---->" + body + "</qerl>";
        EXPECT_EQ(testsupport::qerl_eval(plain), testsupport::qerl_eval(parsed)) << body;
    }
    // A read through the plain path gives what the worked examples show.
    EXPECT_EQ(testsupport::qerl_eval("<?xml version=\"1.0\"?><qerl><select><radio name=\"wlan0\"><channel/></radio>"
                                     "</select></qerl>"),
              ok("<radio name=\"wlan0\"><channel>6</channel></radio>", 1));
}

}  // namespace
}  // namespace pavotest
