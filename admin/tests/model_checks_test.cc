// The model's own checks of what the administration pages write: whoever
// writes (a page, SNMP, the command-line tool), the daemon refuses values
// outside the rules and takes the ones inside.
#include <gtest/gtest.h>

#include <string>

#include "admin/tests/model_page.h"
#include "testsupport/pavo_daemon.h"

namespace {

// One row of the table: a complete statement and the verdict it must get. The verdict is compared
// with the result code in the daemon's reply, so a row describes both sides of a rule without any
// code of its own.
struct CheckCase {
    const char* statement;
    // True demands result code 0 and false demands code 4. A statement that fails with some other
    // code therefore fails its row, even though it was turned down.
    bool accepted;
};

// Adds nothing to the base. It is used for the daemon that SetUp starts; no page is posted here,
// the statements go straight to the model.
class ModelChecks : public admintest::ModelPage {};

// All rows run in order against one daemon, so what an accepted row writes is still there for the
// later ones. User u names group g, and the trap target names user u, each inserted by an earlier
// row; keep that order when adding or moving rows.
TEST_F(ModelChecks, ValuesThePagesWrite) {
    // Rows sit on both sides of a limit where there is one: VLAN 4094 passes and 4095 and 0 do
    // not, an eight-character auth-pass passes and a seven-character one does not. The written
    // form counts too: 010 is refused although the number would be in range. Empty is judged per
    // property, accepted for a VLAN id but refused for a trap host, a RADIUS key and the password.
    // A zone may hold inner spaces and parentheses, but no leading space, leading slash, dot-dot
    // path or dollar sign as tried here.
    const CheckCase cases[] = {
        {"<update><vap name=\"vap1\"><vlan-id>4094</vlan-id></vap></update>", true},
        {"<update><vap name=\"vap1\"><vlan-id>4095</vlan-id></vap></update>", false},
        {"<update><vap name=\"vap1\"><vlan-id>0</vlan-id></vap></update>", false},
        {"<update><vap name=\"vap1\"><vlan-id>-3</vlan-id></vap></update>", false},
        {"<update><vap name=\"vap1\"><vlan-id>010</vlan-id></vap></update>", false},
        {"<update><vap name=\"vap1\"><vlan-id></vlan-id></vap></update>", true},
        {"<update><interface name=\"eth0\"><vlan-id>5000</vlan-id></interface></update>", false},
        {"<update><interface name=\"eth0\"><vlan-id>12</vlan-id></interface></update>", true},
        {"<insert><traphost><host>nms.example</host></traphost></insert>", true},
        {"<insert><traphost><host></host></traphost></insert>", false},
        {"<insert><traphost><host>a b</host></traphost></insert>", false},
        {"<update><time><zone>Europe/Berlin</zone></time></update>", true},
        {"<update><time><zone>../../etc/passwd</zone></time></update>", false},
        {"<update><time><zone>/etc/localtime</zone></time></update>", false},
        {"<update><time><zone>Mexico (Baja California Norte)</zone></time></update>", true},
        {"<update><time><zone>UTC$(reboot)</zone></time></update>", false},
        {"<update><time><zone> UTC</zone></time></update>", false},
        {"<insert><snmp-group name=\"g\"><secur-level>authPriv</secur-level></snmp-group></insert>", true},
        {"<insert><snmp-group name=\"h\"><secur-level>everything</secur-level></snmp-group></insert>", false},
        {"<insert><snmp-view name=\"v\"><type>included</type><oid>.1.3.6.1</oid><mask>ff:c0</mask></snmp-view></insert>", true},
        {"<insert><snmp-view name=\"w\"><type>maybe</type></snmp-view></insert>", false},
        {"<insert><snmp-view name=\"w\"><oid>1..3</oid></snmp-view></insert>", false},
        {"<insert><snmp-view name=\"w\"><mask>zz</mask></snmp-view></insert>", false},
        {"<insert><snmp-user name=\"u\"><group>g</group><auth-type>SHA</auth-type><auth-pass>12345678</auth-pass></snmp-user></insert>", true},
        {"<insert><snmp-user name=\"x\"><auth-pass>1234567</auth-pass></snmp-user></insert>", false},
        {"<insert><snmp-user name=\"x\"><priv-type>ROT13</priv-type></snmp-user></insert>", false},
        {"<insert><snmp-user name=\"x\"><group>a b</group></snmp-user></insert>", false},
        {"<insert><snmp-target><host>10.0.0.1</host><port>162</port><user-name>u</user-name></snmp-target></insert>", true},
        {"<insert><snmp-target><host>10.0.0.1</host><port>70000</port></snmp-target></insert>", false},
        {"<update><managed-ap><switch-address-1>10.0.0.2</switch-address-1></managed-ap></update>", true},
        {"<update><managed-ap><switch-address-1>switch</switch-address-1></managed-ap></update>", false},
        {"<update><global-radius-server><global-settings>on</global-settings></global-radius-server></update>", true},
        {"<update><global-radius-server><radius-ip>10.0.0.300</radius-ip></global-radius-server></update>", false},
        {"<update><global-radius-server><radius-key></radius-key></global-radius-server></update>", false},
        {"<update><global-radius-server><radius-accounting>yes</radius-accounting></global-radius-server></update>", false},
        {"<update><system><password></password></system></update>", false},
        {"<update><system><password>has space</password></system></update>", false},
    };
    // The checks in the loop are EXPECTs, so one wrong verdict does not hide the rows after it.
    for (const CheckCase& c : cases) {
        std::string result = testsupport::qerl(c.statement);
        if (c.accepted) {
            EXPECT_NE(result.find("<rc>0</rc>"), std::string::npos) << c.statement << "\n" << result;
        } else {
            // The statement and the whole reply are printed because rows carry no name to find
            // them by.
            EXPECT_NE(result.find("<rc>4</rc>"), std::string::npos) << c.statement << "\n" << result;
        }
    }
}

}  // namespace
