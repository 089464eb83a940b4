// The AP description: the names ap_init_handler derives for one, two and
// more radios, with a guest network, with VLANs and virtual wireless
// networks, from the unit's "ap-def.hdf" and the radios of the model; the
// accessors; and on which interface the internal and guest networks run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/ap.h"
#include "admin/tests/app_fixture.h"
#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"

namespace {

// Numbers the radios from 0, so 2 gives wlan0 and wlan1, and 0 gives an empty text, which leaves a
// model without radios.
std::string radios_xml(int radios) {
    std::string xml;
    for (int i = 0; i < radios; ++i) {
        xml += "<radio name=\"wlan" + std::to_string(i) + "\"><status>up</status><channel>6</channel></radio>\n";
    }
    return xml;
}

// The model: the unit's wired interfaces, a guest and an internal VLAN
// interface, and the given number of radios.
std::string model(int radios) {
    // eth1 and the guest VLAN interface start down, while eth0 and the internal VLAN interface are
    // up. The roles on the VLAN interfaces matter to the lookup by role in the last test.
    return "<?xml version=\"1.0\"?>\n<config>\n<system><country>us</country></system>\n"
           "<interface name=\"eth0\"><type>ethernet</type><status>up</status></interface>\n"
           "<interface name=\"eth1\"><type>ethernet</type><status>down</status></interface>\n"
           "<interface name=\"vlan10\"><type>vlan</type><status>down</status><role>guest</role><vlan-id>10</vlan-id></interface>\n"
           "<interface name=\"vlan20\"><type>vlan</type><status>up</status><role>internal</role><vlan-id>20</vlan-id></interface>\n" +
           radios_xml(radios) + "</config>\n";
}

// Runs the init handler against a real daemon. A test calls start_model first and then describe,
// as often as it needs; describe starts from a clean framework each time but keeps the daemon and
// its model.
class ApDescription : public ::testing::Test {
protected:
    // The framework and the AP description keep state for the whole process. Without this, the
    // test that expects "not initialized" errors would depend on which tests ran before it.
    void TearDown() override {
        kx::framework_reset();
        admin::ap_reset();
    }

    void start_model(int radios) {
        // The previous model goes first: its environment is restored as it goes.
        daemon_.reset();
        // Must happen before the new object is made. A plain assignment would construct the new
        // setting first and then destroy the old one, which would put the earlier value back over
        // it.
        env_.reset();
        root_ = std::make_unique<testsupport::TempDir>();
        // Set before the daemon starts, and to the same directory the daemon is given.
        env_ = std::make_unique<testsupport::ScopedEnv>("DEVICE_ROOT", root_->path());
        testsupport::PavoOptions options;
        options.factory_default = model(radios);
        options.plugins = {testsupport::binary_dir() + "/platform/pavo/tests/test_plugin.so"};
        daemon_ = std::make_unique<testsupport::PavoDaemon>(root_->path(), options);
        daemon_->start();
    }

    // Runs the init handler on a fresh page with the given "ap-def.hdf";
    // the page's AP subtree, flattened.
    std::map<std::string, std::string> describe(const std::string& definition, kx_err** error = nullptr) {
        // Clears what an earlier call left behind, such as the radio count cached for a request,
        // so each definition is judged by itself.
        kx::framework_reset();
        admin::ap_reset();
        data_init();
        // The init handler counts the radios of the model, so the "device" service has to be
        // registered before the handler runs.
        EXPECT_EQ(data_register_service("device", ap_service), nullptr);
        // An empty definition stands for a missing file, not for an empty one.
        if (definition.empty()) {
            files_.remove("ap-def.hdf");
        } else {
            files_.write("ap-def.hdf", definition);
        }
        // Held in the fixture rather than in a local, because the accessors are called after this
        // method returns and still read from the page.
        page_ = kx::new_hdf();
        handler_context context{};
        context.page = page_.get();
        kx_err* err = ap_init_handler(&context);
        // A caller that passes a pointer gets the error and must free it; for the others an error
        // is a test failure.
        if (error) {
            *error = err;
        } else {
            EXPECT_EQ(err, nullptr) << (err ? err->message : "");
            kx_err_free(err);
        }
        std::map<std::string, std::string> keys;
        // The names in the result are relative to AP, so "AP.R1B1" is found as "R1B1". A page
        // without an AP node gives an empty map.
        flatten(hdf_get_obj(page_.get(), "AP"), "", &keys);
        return keys;
    }

    // Walks the tree depth first and joins the names with dots. A null node adds nothing.
    static void flatten(HDF* node, const std::string& prefix, std::map<std::string, std::string>* out) {
        for (HDF* c = node ? hdf_obj_child(node) : nullptr; c; c = hdf_obj_next(c)) {
            std::string name = prefix + hdf_obj_name(c);
            // A node can have both a value and children, as RADIO_COUNT and RADIO_COUNT._kx_i do,
            // so both are recorded. A node without a value is left out, but its children are still
            // visited.
            if (hdf_obj_value(c)) (*out)[name] = hdf_obj_value(c);
            flatten(c, name + ".", out);
        }
    }

    // Members are destroyed in reverse order: the page, the daemon, the environment and then the
    // directory, so the daemon is gone before the directory it works in.
    admintest::AppFiles files_;
    std::unique_ptr<testsupport::TempDir> root_;
    std::unique_ptr<testsupport::ScopedEnv> env_;
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
    kx::HdfPtr page_;
};

// Keys in "present" must exist with exactly that value, which may be empty. Keys in "absent" must
// not exist at all, not even empty.
struct Case {
    const char* what;
    int model_radios;
    const char* definition;
    std::map<std::string, std::string> present;
    std::vector<std::string> absent;
};

const char* const kGuest = "R1 = wlan0\nR1B1S1 = wlan0\nGUEST = 1\n";
// VLAN and VWN_COUNT belong together here: rows below that lack either setting expect no virtual
// network names.
const char* const kVlanUnit = "R1 = wlan0\nR1B1S1 = wlan0\nVLAN = 1\nVWN_COUNT = 2\nVIRTUAL_WIRELESS_NETWORKS = 1\nVWN1BR = brvwn1\n";

TEST_F(ApDescription, NamesFollowFromTheRadiosTheGuestNetworkAndTheVirtualNetworks) {
    // With a guest network the BSS names end in "Internal" and "Guest"; without one the first two
    // radios use "bssvap0" and the third plain "bss". Virtual network n maps to number n - 1, so
    // R1VWN2 is wlan0bssvap1 on wlan0vap1, while the first uses the bare wlan0.
    const std::vector<Case> cases = {
        {"one radio", 1, "R1 = wlan0\nR1B1S1 = wlan0\nIF_LAN = brvlan1\n",
         {{"R1", "wlan0"}, {"R1B1", "wlan0bssvap0"}, {"R1B1S1", "wlan0"}, {"INTERNAL", ""}, {"RADIOS_1", "y"},
          {"RADIOS_SAME_SSID", "0"}, {"RADIO_COUNT", "1"}, {"RADIO_COUNT._kx_i", "1"}, {"IF_LAN", "brvlan1"}},
         {"R2", "RADIOS_2", "R2B1", "R2B1S1", "R1B2", "R1B2S1", "IF_GUEST", "R1VWN1"}},
        {"two radios", 2, "R1 = wlan0\nR1B1S1 = wlan0\n",
         {{"R1B1", "wlan0bssvap0"}, {"R2", "wlan1"}, {"RADIOS_2", "y"}, {"R2B1", "wlan1bssvap0"}, {"R2B1S1", "wlan1"},
          {"INTERNAL", ""}, {"RADIO_COUNT", "2"}},
         {"RADIOS_1", "RADIOS_SAME_SSID", "R2B2", "R1B2", "IF_GUEST", "R3"}},
        {"two radios with a guest network", 2, kGuest,
         {{"R1B1", "wlan0bssInternal"}, {"R1B2", "wlan0bssGuest"}, {"R1B2S1", "wlan0guest"}, {"R2B1", "wlan1bssInternal"},
          {"R2B2", "wlan1bssGuest"}, {"R2B2S1", "wlan1guest"}, {"IF_GUEST", "brguest"}, {"INTERNAL", "Internal"},
          {"GUEST", "1"}},
         {"RADIOS_1", "RADIOS_SAME_SSID"}},
        {"one radio with a guest network", 1, kGuest,
         {{"R1B1", "wlan0bssInternal"}, {"R1B2S1", "wlan0guest"}, {"IF_GUEST", "brguest"}, {"RADIOS_1", "y"}},
         {"R2", "R2B2S1"}},
        {"VLAN unit with two virtual networks", 2, kVlanUnit,
         {{"R1VWN1", "wlan0bssvap0"}, {"R1VWN1S", "wlan0"}, {"R2VWN1", "wlan1bssvap0"}, {"R2VWN1S", "wlan1"},
          {"R1VWN2", "wlan0bssvap1"}, {"R1VWN2S", "wlan0vap1"}, {"R2VWN2", "wlan1bssvap1"}, {"R2VWN2S", "wlan1vap1"},
          {"R1B1", "wlan0bssvap0"}, {"VWN1BR", "brvwn1"}, {"VIRTUAL_WIRELESS_NETWORKS", "1"}},
         {"R1VWN3", "R1B2"}},
        {"VLAN unit with one radio", 1, kVlanUnit,
         {{"R1VWN1", "wlan0bssvap0"}, {"R1VWN2S", "wlan0vap1"}}, {"R2VWN1", "R2VWN2S"}},
        {"VLAN without virtual networks", 2, "VLAN = 1\n", {{"R2", "wlan1"}}, {"R1VWN1", "R2VWN1"}},
        {"virtual networks without VLAN", 2, "VLAN = 0\nVWN_COUNT = 2\n", {{"R2", "wlan1"}}, {"R1VWN1"}},
        {"no radio in the model", 0, kVlanUnit, {{"RADIOS_1", "y"}, {"RADIOS_SAME_SSID", "0"}, {"RADIO_COUNT", "0"}},
         {"R2", "R1VWN1", "R1VWN2S"}},
        {"a count without its marker is counted again", 1, "RADIO_COUNT = 2\n", {{"RADIOS_1", "y"}, {"RADIO_COUNT", "1"}},
         {"R2"}},
        {"a count with its marker is the unit's", 1, "RADIO_COUNT = 2\nRADIO_COUNT._kx_i = 1\n",
         {{"R2", "wlan1"}, {"RADIOS_2", "y"}}, {"RADIOS_1"}},
        {"derived keys replace the file's", 2, "R2 = radio-b\nR2B1 = other\nFOO = kept\n",
         {{"R2", "wlan1"}, {"R2B1", "wlan1bssvap0"}, {"FOO", "kept"}}, {}},
        {"three radios", 3, "R1 = wlan0\n",
         {{"R2", "wlan1"}, {"R3", "wlan2"}, {"R3B1", "wlan2bss"}, {"R3B1S1", "wlan2"}}, {"R3B2", "R4"}},
        {"three radios with a guest network", 3, kGuest,
         {{"R3B1", "wlan2bssInternal"}, {"R3B2", "wlan2bssGuest"}, {"R3B2S1", "wlan2guest"}}, {}},
    };
    // Must differ from every count in the table, and 0 is one of them.
    int started = -1;
    for (const Case& c : cases) {
        // The daemon is restarted only when the radio count changes from one row to the next,
        // since the definition is renewed by describe anyway.
        if (c.model_radios != started) {
            start_model(c.model_radios);
            started = c.model_radios;
        }
        std::map<std::string, std::string> keys = describe(c.definition);
        for (const auto& [key, value] : c.present) {
            // Looked up with find, as indexing would create a missing key with an empty value and
            // hide the fault where an empty value is expected, as for INTERNAL.
            auto found = keys.find(key);
            if (found == keys.end()) {
                ADD_FAILURE() << c.what << ": AP." << key << " missing";
            } else {
                EXPECT_EQ(found->second, value) << c.what << ": AP." << key;
            }
        }
        for (const std::string& key : c.absent) EXPECT_EQ(keys.count(key), 0u) << c.what << ": AP." << key << " written";
    }
}

TEST_F(ApDescription, AMissingDefinitionLeavesTheDescriptionEmpty) {
    start_model(2);
    kx_err* err = nullptr;
    std::map<std::string, std::string> keys = describe("", &err);
    ASSERT_NE(err, nullptr);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves its rest open.
    EXPECT_EQ(std::string(err->message).rfind("error occured while loading ap definition file: error while loading data", 0), 0u)
        << err->message;
    EXPECT_STREQ(err->file, "src/ap");
    kx_err_free(err);
    EXPECT_TRUE(keys.empty());
    // Starts at a value the accessor would not give, so the 0 below must have been written by the
    // call.
    int guest = 7;
    EXPECT_EQ(ap_has_guest(&guest), nullptr);   // initialized: the page is there
    EXPECT_EQ(guest, 0);
    EXPECT_EQ(ap_get_value("R1B1"), nullptr);
}

TEST_F(ApDescription, Accessors) {
    // Before the init handler ran in this process.
    int n = 5;
    const char* lan = "x";
    // All four calls are made while the list is built, before the first check, and each returns an
    // error of its own that has to be freed.
    for (kx_err* err : {ap_has_guest(&n), ap_has_vlan(&n), ap_get_num_vwns(&n), ap_get_lan_interface(&lan)}) {
        ASSERT_NE(err, nullptr);
        EXPECT_STREQ(err->message, "module has not been initialized.");
        kx_err_free(err);
    }

    start_model(1);
    // Gives the accessors one example of each kind: a text, a number, and flags written as 1, 0
    // and "yes".
    describe("IF_LAN = brvlan1\nVWN_COUNT = 3\nVLAN = 1\nGUEST = 0\nFLAG = yes\n");
    EXPECT_STREQ(ap_get_value("RADIOS_SAME_SSID"), "0");
    EXPECT_EQ(ap_get_bool_value("RADIOS_SAME_SSID"), 0);
    // The value here is "y". Together with the next lines it shows that "y" and "yes" count as
    // true, while "0" and a missing key count as false.
    EXPECT_EQ(ap_get_bool_value("RADIOS_1"), 1);
    EXPECT_EQ(ap_get_bool_value("FLAG"), 1);
    EXPECT_EQ(ap_get_bool_value("GUEST"), 0);
    EXPECT_EQ(ap_get_bool_value("NOSUCH"), 0);
    ASSERT_EQ(ap_get_lan_interface(&lan), nullptr);
    EXPECT_STREQ(lan, "brvlan1");
    ASSERT_EQ(ap_get_num_vwns(&n), nullptr);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(ap_get_num_radios(&n), nullptr);
    EXPECT_EQ(n, 1);
    // The count is cached for the request: the model is not asked again.
    daemon_->stop();
    ASSERT_EQ(ap_get_num_radios(&n), nullptr);
    EXPECT_EQ(n, 1);
}

// The two states set in the model, and the three answers expected from them.
struct ConnectionCase {
    const char* eth1;
    const char* guest_vlan;
    int ethernet;
    int guest_up;
    int guest_on_ethernet;
};

TEST_F(ApDescription, WhereTheInternalAndGuestNetworksRun) {
    start_model(2);
    // The internal network runs on Ethernet exactly when eth1 is up. The guest network does so in
    // every row but the second, where eth1 is down and the guest VLAN interface is up.
    const ConnectionCase cases[] = {
        {"down", "down", 0, 0, 1},
        {"down", "up", 0, 1, 0},
        {"up", "up", 1, 1, 1},
        {"up", "down", 1, 0, 1},
    };
    for (const ConnectionCase& c : cases) {
        // Both states change in one transaction, so the model does not pass through a mixture of
        // two rows.
        testsupport::qerl(std::string("<write-transaction><update><interface name=\"eth1\"><status>") + c.eth1 +
                          "</status></interface></update><update><interface name=\"vlan10\"><status>" + c.guest_vlan +
                          "</status></interface></update></write-transaction>");
        // Describes the unit again for each row, so that no answer from the row before is carried
        // over.
        describe("VLAN = 1\n");
        EXPECT_EQ(connection_type_ethernet(), c.ethernet) << c.eth1 << "/" << c.guest_vlan;
        EXPECT_EQ(guest_vlan_up(), c.guest_up) << c.eth1 << "/" << c.guest_vlan;
        EXPECT_EQ(is_guest_connection_type_ethernet(), c.guest_on_ethernet) << c.eth1 << "/" << c.guest_vlan;
    }

    // The returned text belongs to the caller, so it is copied before it is freed; null becomes
    // "(none)" so that it can be compared like a name.
    auto name = [](const char* role) {
        char* text = get_ethernet_interface_name(role);
        std::string out = text ? text : "(none)";
        std::free(text);
        return out;
    };
    // eth1 up and the guest VLAN interface down (the last case): the ports.
    describe("VLAN = 1\n");
    EXPECT_EQ(name("internal"), "eth0");
    EXPECT_EQ(name("guest"), "eth1");
    describe("VLAN = 1\nGUEST = 1\n");
    // The same ports and VLAN setting as above, but with GUEST set no interface name is given for
    // the guest network.
    EXPECT_EQ(name("guest"), "(none)");
    EXPECT_EQ(name("vwn1"), "(none)");
    // eth1 down and the guest VLAN interface up: the VLAN interfaces of the roles.
    testsupport::qerl("<write-transaction><update><interface name=\"eth1\"><status>down</status></interface></update>"
                      "<update><interface name=\"vlan10\"><status>up</status></interface></update></write-transaction>");
    describe("VLAN = 1\n");
    // vlan20 and vlan10 are found by their roles in the model; "vwn1" has no name because no
    // interface there carries that role.
    EXPECT_EQ(name("internal"), "vlan20");
    EXPECT_EQ(name("guest"), "vlan10");
    EXPECT_EQ(name("vwn1"), "(none)");
    describe("VLAN = 0\n");
    // The interface states are unchanged from the checks above, so it is the VLAN setting alone
    // that brings the internal network back to eth0.
    EXPECT_EQ(name("internal"), "eth0");
}

}  // namespace
