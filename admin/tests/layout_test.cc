// The bridge and VLAN layout rebuilt on the factory default of the daemon
// with dot11prov: the layouts it builds once committed, two rebuilds in a
// row, and refused ids that write nothing.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "admin/layout.h"
#include "admin/tests/model_page.h"
#include "framework/data_service.h"
#include "framework/model_services.h"
#include "framework/ui.h"
#include "testsupport/wireless.h"

namespace {

class BridgeLayout : public admintest::ModelPage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPage::SetUp());
        testsupport::install_maintenance_standins(dir_.path() + "/web");
        kx::framework_reset();
        data_init();
        ASSERT_EQ(data_register_service("device", ap_service), nullptr);
        context_.request = &request_;
    }
    void TearDown() override {
        kx::framework_reset();
        ModelPage::TearDown();
    }
    int rebuild(int guest, int guest_vlan, int vwn, const char* mgmt, const char* guest_id) {
        std::string m = mgmt, g = guest_id;
        return setup_bridge_layout(&context_, guest, guest_vlan, vwn, m.data(), g.data());
    }
    void commit() {
        kx_err* err = _write_transaction_commit();
        ASSERT_EQ(err, nullptr) << err->message;
    }
    // "bridge:interface" of every bridge port; the WDS links' ports as
    // "<bridge>:wds" once.
    static std::set<std::string> ports() {
        std::string result = select("<bridge-port/>");
        std::set<std::string> out;
        std::regex port("<bridge-port name=\"([^\"]*)\"><interface>([^<]*)</interface>");
        for (auto it = std::sregex_iterator(result.begin(), result.end(), port); it != std::sregex_iterator(); ++it) {
            std::string interface = (*it)[2].str();
            out.insert((*it)[1].str() + ":" + (interface.find("wds") != std::string::npos ? "wds" : interface));
        }
        return out;
    }
    static std::string interface(const std::string& name, const std::string& prop) { return property("interface", name, prop); }

    controller_request request_{};
    handler_context context_{};
};

TEST_F(BridgeLayout, GuestWithoutVlans) {
    ASSERT_EQ(rebuild(1, 0, 0, "", ""), LAYOUT_OK);
    commit();
    std::set<std::string> p = ports();
    EXPECT_TRUE(p.count("brvlan1:eth0")) << testsupport::read_file(dir_.path() + "/web/dev/console");
    EXPECT_TRUE(p.count("brguest:eth1"));
    EXPECT_EQ(interface("brvlan1", "stp"), "on");
    EXPECT_EQ(interface("eth1", "status"), "up");
    EXPECT_EQ(interface("brguest", "status"), "up");
    EXPECT_EQ(interface("brtrunk", "type"), "(none)");   // no trunk without VLANs
    EXPECT_EQ(property("bss", "wlan0bssvap0", "vlan-tagged-interface"), "brvlan1");
    const std::string console = testsupport::read_file(dir_.path() + "/web/dev/console");
    EXPECT_NE(console.find("vlans_active: 0\n"), std::string::npos);
    EXPECT_NE(console.find("setup guest\n"), std::string::npos);
}

TEST_F(BridgeLayout, VlansGuestAndVirtualNetworksTwiceInARow) {
    // A virtual network's bridge with its VLAN, as a page made it.
    testsupport::qerl("<insert><interface name=\"brvwn3\"><type>bridge</type><status>up</status></interface>"
                      "<interface name=\"vlan30\"><type>vlan</type><status>up</status><vlan-id>30</vlan-id>"
                      "<role>vwn3</role></interface></insert>");
    testsupport::qerl("<insert><bridge-port name=\"brvwn3\"><interface>vlan30</interface></bridge-port></insert>");
    ASSERT_EQ(interface("vlan30", "vlan-id"), "30");
    ASSERT_TRUE(ports().count("brvwn3:vlan30"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(rebuild(1, 1, 1, "5", "20"), LAYOUT_OK) << round;
        commit();
        std::set<std::string> p = ports();
        const std::set<std::string> want = {"brtrunk:eth0", "brvlan1:vlan5", "brguest:vlan20", "brvwn3:vlan30",
                                            "brvlan1:wlan0", "brvlan1:wlan1", "brtrunk:wds"};
        EXPECT_EQ(p, want) << round;
        EXPECT_EQ(interface("vlan5", "role"), "internal");
        EXPECT_EQ(interface("vlan5", "vlan-interface"), "brtrunk");
        EXPECT_EQ(interface("vlan20", "role"), "guest");
        EXPECT_EQ(interface("vlan30", "role"), "vwn3");
        EXPECT_EQ(interface("vlan30", "description"), "virtual wirless network 3");
        EXPECT_EQ(interface("brtrunk", "stp"), "on");
        EXPECT_EQ(property("bss", "wlan1bssvap3", "vlan-tagged-interface"), "brtrunk");
    }
    // Back to no VLANs: the VLAN interfaces go, eth0 returns to brvlan1.
    ASSERT_EQ(rebuild(0, 0, 0, "", ""), LAYOUT_OK);
    commit();
    EXPECT_EQ(ports(), (std::set<std::string>{"brvlan1:eth0", "brvlan1:wlan0", "brvlan1:wlan1", "brvlan1:wds"}));
    for (const char* gone : {"vlan5", "vlan20", "vlan30", "brtrunk"}) EXPECT_EQ(interface(gone, "type"), "(none)") << gone;
    EXPECT_EQ(interface("brvlan1", "type"), "bridge");
}

TEST_F(BridgeLayout, RefusedIdsWriteNothing) {
    struct Case {
        int guest, guest_vlan, vwn;
        const char* mgmt;
        const char* guest_id;
        int code;
    };
    const Case cases[] = {
        {1, 1, 0, "10", "10", LAYOUT_SAME_VLAN},  {1, 1, 0, "0", "20", LAYOUT_BAD_MGMT_VLAN},
        {0, 0, 1, "4095", "", LAYOUT_BAD_MGMT_VLAN}, {0, 0, 1, "12abc", "", LAYOUT_BAD_MGMT_VLAN},
        {1, 1, 0, "10", "-3", LAYOUT_BAD_GUEST_VLAN}, {1, 1, 0, "10", "1 0", LAYOUT_BAD_GUEST_VLAN},
        {1, 1, 0, "10", "", LAYOUT_BAD_GUEST_VLAN},  {0, 0, 1, "", "", LAYOUT_BAD_MGMT_VLAN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rebuild(c.guest, c.guest_vlan, c.vwn, c.mgmt, c.guest_id), c.code) << c.mgmt << "/" << c.guest_id;
        EXPECT_TRUE(kx::write_transaction().empty());
        EXPECT_EQ(request_.data_changed, 0);
    }
    EXPECT_TRUE(ports().count("brvlan1:eth0"));
}

}  // namespace

namespace {

// A read that fails (the model gone) is a failure of the rebuild: the
// statements before it stay, nothing of the rebuild is written.
TEST_F(BridgeLayout, AFailedReadWritesNothing) {
    ASSERT_EQ(ui_execute_path_value(&context_, "update.device.system.country", "de"), nullptr);
    const std::vector<std::string> before = kx::write_transaction();
    tap_.reset();
    EXPECT_EQ(rebuild(1, 0, 0, "", ""), LAYOUT_WRITE_FAILED);
    EXPECT_EQ(kx::write_transaction(), before);
    EXPECT_NE(testsupport::read_file(dir_.path() + "/web/dev/console").find("KX_ERR: "), std::string::npos);
}

}  // namespace
