// VLAN interfaces by role: the statements the operations put into the
// write transaction, and the model once they are committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admin/vlan.h"
#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/model_services.h"
#include "framework/tests/model_daemon.h"
#include "testsupport/testsupport.h"

namespace {

// Fixture for the role operations. Statements pile up in kx::write_transaction() until commit()
// sends them to the daemon, so a test can check first what an operation asks for and then, through
// select() or name_of(), what the model holds afterwards.
class VlanRoles : public ::testing::Test {
protected:
    void SetUp() override {
        // Several tests expect an empty write transaction without clearing it themselves, so they
        // depend on starting from a freshly reset framework. The reset comes before the
        // registration of the device service, which must outlive it.
        kx::framework_reset();
        data_init();
        ASSERT_EQ(data_register_service("device", ap_service), nullptr);
        context_.request = &request_;
    }
    void TearDown() override { kx::framework_reset(); }

    // Takes over err and frees it once the text is copied, so the caller must not touch the error
    // afterwards. A null error gives "(no error)", which turns an unexpected success into a plain
    // text mismatch.
    static std::string message(kx_err* err) {
        std::string text = err ? err->message : "(no error)";
        kx_err_free(err);
        return text;
    }
    // A role without a VLAN interface is not an error: the call succeeds and leaves name null,
    // which becomes "(none)" here. A returned name belongs to the caller and is released with
    // free.
    static std::string name_of(const char* role) {
        char* name = nullptr;
        EXPECT_EQ(vlan_get_name(role, &name), nullptr);
        std::string out = name ? name : "(none)";
        std::free(name);
        return out;
    }
    // The failed assertion returns from this helper only, so the test that called it runs on. The
    // message is evaluated only on failure, when err is not null.
    static void commit() {
        kx_err* err = _write_transaction_commit();
        ASSERT_EQ(err, nullptr) << err->message;
    }
    static std::string select(const std::string& what) { return testsupport::qerl("<select>" + what + "</select>"); }

    testsupport::TempDir root_;
    // Built from root_.path(), so root_ must stay declared above it: members are constructed in
    // declaration order and destroyed in reverse.
    kxtest::ModelDaemon daemon_{root_.path()};
    controller_request request_{};
    handler_context context_{};
};

TEST_F(VlanRoles, IdValidity) {
    // Valid is a plain decimal number from 1 to 4094 with nothing around it. "010" fails for its
    // leading zero although 10 is in range, "5 " for the trailing blank, "+7" for the sign, and
    // the run of nines is too large for a 64-bit integer. Null is an invalid id, not an error.
    const std::pair<const char*, int> cases[] = {
        {"10", 1}, {"1", 1}, {"4094", 1},
        {"-5", 0}, {"+7", 0}, {"  12", 0}, {"0", 0}, {"4095", 0}, {"4096", 0}, {"010", 0},
        {"", 0}, {"5 ", 0}, {"abc", 0}, {"12a", 0}, {"99999999999999999999999", 0}, {nullptr, 0},
    };
    for (const auto& [text, expected] : cases) {
        // Starts as neither expected value, so a call that succeeds without setting the result is
        // noticed.
        int valid = -1;
        EXPECT_EQ(vlan_is_valid_id(text, &valid), nullptr);
        EXPECT_EQ(valid, expected) << (text ? text : "(null)");
    }
    // The error form returns null for a valid id and otherwise quotes the text unchanged, trailing
    // blank included.
    EXPECT_EQ(vlan_is_valid_id_error("12"), nullptr);
    EXPECT_EQ(message(vlan_is_valid_id_error("5 ")), "invalid vlan id 5 ");
}

TEST_F(VlanRoles, NameOfARole) {
    EXPECT_EQ(name_of("guest"), "vlan10");
    EXPECT_EQ(name_of("internal"), "(none)");   // the internal role is held by a bridge
    // The role is compared as one value: text that reads like a query condition matches no role
    // and does not widen the search to bridges.
    EXPECT_EQ(name_of("guest or type=bridge"), "(none)");
    EXPECT_EQ(name_of(nullptr), "(none)");
}

TEST_F(VlanRoles, SettingTheIdARoleHoldsChangesNothing) {
    // The guest role already holds vlan10, so id 10 asks for what is there. No delete or insert is
    // queued and the request is not marked as changed.
    ASSERT_EQ(vlan_set_id(&context_, "10", "guest", "VLAN - Guest", "eth0", "brguest", "internal"), nullptr);
    EXPECT_TRUE(kx::write_transaction().empty());
    EXPECT_EQ(request_.data_changed, 0);
}

// A new id replaces the role's interface and joins the named bridge; an id
// the other role holds is taken from it first.
TEST_F(VlanRoles, NewIdReplacesTheRolesInterface) {
    ASSERT_EQ(vlan_set_id(&context_, "20", "guest", "VLAN - Guest", "eth0", "brguest", "internal"), nullptr);
    // The order matters: the port that refers to vlan10 goes before the interface, and vlan20
    // exists before the port that names it. The internal role does not hold vlan20, so nothing is
    // taken from it.
    EXPECT_EQ(kx::write_transaction(),
              (std::vector<std::string>{
                  "<delete><bridge-port></bridge-port></delete><where><eq><property>interface</property><value>vlan10</value>"
                  "</eq></where>",
                  "<delete><interface name=\"vlan10\"></interface></delete>",
                  "<insert><interface name=\"vlan20\"><role>guest</role><description>VLAN - Guest</description>"
                  "<type>vlan</type><status>up</status><vlan-id>20</vlan-id><vlan-interface>eth0</vlan-interface>"
                  "</interface></insert>",
                  "<insert><bridge-port name=\"brguest\"><interface>vlan20</interface></bridge-port></insert>",
              }));
    commit();
    std::string vlan20 = select("<interface name=\"vlan20\"/>");
    for (const char* part : {"<role>guest</role>", "<type>vlan</type>", "<vlan-id>20</vlan-id>",
                             "<vlan-interface>eth0</vlan-interface>", "<status>up</status>"}) {
        EXPECT_NE(vlan20.find(part), std::string::npos) << part << "\n" << vlan20;
    }
    EXPECT_NE(select("<bridge-port name=\"brguest\"/>").find("<interface>vlan20</interface>"), std::string::npos);
    EXPECT_EQ(select("<interface name=\"vlan10\"/>").find("vlan10"), std::string::npos);
    EXPECT_EQ(name_of("guest"), "vlan20");

    // The internal role takes vlan20 away from the guest role.
    ASSERT_EQ(vlan_set_id(&context_, "20", "internal", "VLAN - Internal", "eth0", "brvlan1", "guest"), nullptr);
    commit();
    EXPECT_EQ(name_of("guest"), "(none)");
    EXPECT_EQ(name_of("internal"), "vlan20");
    // Selected without a name, so the reply covers the ports of all bridges. That brguest is
    // missing shows that the guest role lost its port along with the interface.
    std::string ports = select("<bridge-port/>");
    EXPECT_NE(ports.find("<bridge-port name=\"brvlan1\"><interface>vlan20</interface>"), std::string::npos) << ports;
    EXPECT_EQ(ports.find("brguest"), std::string::npos) << ports;
}

TEST_F(VlanRoles, IllegalIdsAreRefusedBeforeAnythingIsWritten) {
    for (const char* id : {"12345", "4095", "4096", "0", "010", "-5", "+7", "", "ab", " 12"}) {
        EXPECT_EQ(message(vlan_set_id(&context_, id, "guest", "VLAN - Guest", "eth0", "brguest", "internal")),
                  std::string("set_vlan_id, illegal vlan id: ") + id);
    }
    EXPECT_EQ(message(vlan_set_id(&context_, nullptr, "guest", "d", "eth0", "brguest", nullptr)),
              "set_vlan_id, illegal vlan id: (null)");
    // Name and id agree here, so it is the range check of vlan_insert itself that refuses 5000.
    EXPECT_EQ(message(vlan_insert(&context_, "vwn1", "d", "vlan5000", "5000", "eth0", "brvwn1")),
              "vlan_insert, illegal vlan id: 5000");
    EXPECT_TRUE(kx::write_transaction().empty());
}

TEST_F(VlanRoles, InsertTakesItsNameFromTheIdAndRequestTextStaysValues) {
    EXPECT_EQ(message(vlan_insert(&context_, "vwn1", "d", "vlan31", "30", "eth0", "brvwn1")),
              "vlan_insert, interface name vlan31 does not match vlan id 30");
    EXPECT_EQ(message(vlan_insert(&context_, "vwn1", "d", "vlan30", "30", "eth0", "br[x]")),
              "vlan_insert, illegal bridge name: br[x]");
    // A line break cannot add properties of its own.
    EXPECT_NE(message(vlan_insert(&context_, "vwn1", "Net\ninterface.type = bridge", "vlan30", "30", "eth0", "brvwn1")),
              "(no error)");
    EXPECT_TRUE(kx::write_transaction().empty());

    // Markup in the description becomes entities and stays text inside its element. Without a
    // bridge name the port is still inserted, only with no name attribute.
    ASSERT_EQ(vlan_insert(&context_, "vwn1", "<Net & \"one\">", "vlan30", "30", "eth0", nullptr), nullptr);
    EXPECT_EQ(kx::write_transaction(),
              (std::vector<std::string>{
                  "<insert><interface name=\"vlan30\"><role>vwn1</role><description>&lt;Net &amp; &quot;one&quot;&gt;"
                  "</description><type>vlan</type><status>up</status><vlan-id>30</vlan-id>"
                  "<vlan-interface>eth0</vlan-interface></interface></insert>",
                  "<insert><bridge-port><interface>vlan30</interface></bridge-port></insert>",
              }));
}

TEST_F(VlanRoles, FailuresOfRemovalsAreReturned) {
    // Removing from a role without an interface is an error, while vlan_get_name answers the same
    // situation with success and no name.
    EXPECT_EQ(message(vlan_remove(&context_, "vwn2")), "vlan_remove, no vlan interface with role vwn2 found.");
    // An interface of the role whose name no data path can address.
    testsupport::qerl("<insert><interface name=\"vlan.7\"><type>vlan</type><role>vwn1</role><vlan-id>7</vlan-id></interface></insert>");
    // Setting id 30 has to remove the role's present interface first. The removal fails, its error
    // comes back as the result of vlan_set_id, and vlan30 is not inserted.
    EXPECT_EQ(message(vlan_set_id(&context_, "30", "vwn1", "VLAN - Virtual Wireless Network 1", "eth0", "brvwn1", "vwn2")),
              "vlan_remove, vlan interface name vlan.7 cannot be addressed.");
    EXPECT_TRUE(kx::write_transaction().empty());
}

}  // namespace
