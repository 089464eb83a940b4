// The handler API's write calls: the statements they put into the write
// transaction (nothing reaches the model before the sync), and their errors.
#include "framework/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/kxhdf.h"
#include "framework/model_services.h"
#include "framework/neo.h"

namespace {

// Runs the write calls against a freshly reset framework with ap_service registered for paths that
// begin with device. The request starts zeroed, so a data_changed of 1 comes from the calls of the
// test itself.
class UiWrites : public ::testing::Test {
protected:
    void SetUp() override {
        kx::framework_reset();
        data_init();
        ASSERT_EQ(data_register_service("device", ap_service), nullptr);
        // The API calls reach the request through this pointer to note a change.
        context.request = &request;
    }
    void TearDown() override { kx::framework_reset(); }

    // Takes over the error and frees it after copying its text. A call that unexpectedly succeeds
    // shows up as "(no error)" in the comparison.
    std::string message(kx_err* err) {
        std::string s = err ? err->message : "(no error)";
        kx_err_free(err);
        return s;
    }

    controller_request request{};
    handler_context context{};
};

TEST_F(UiWrites, PathValueSplitsAtTheLastDot) {
    ASSERT_EQ(ui_execute_path_value(&context, "update.device.radio[wlan0].channel", "6"), nullptr);
    EXPECT_EQ(request.data_changed, 1);
    // An empty string is still a value and writes an empty element; a null value, as in the delete
    // below, means that the path is not split at all.
    ASSERT_EQ(ui_execute_path_value(&context, "update.device.radio[wlan0].channel", ""), nullptr);
    ASSERT_EQ(ui_execute_path_valuef(&context, "delete.device.bridge-port(interface=%s)", nullptr, "eth0"), nullptr);
    // The arguments for the format follow the value: wlan1 and ssid fill the path, and a<b is the
    // value. The split comes after formatting, so ssid becomes the property.
    ASSERT_EQ(ui_execute_path_valuef(&context, "update.device.radio[%s].%s", "a<b", "wlan1", "ssid"), nullptr);
    EXPECT_EQ(kx::write_transaction(),
              (std::vector<std::string>{
                  "<update><radio name=\"wlan0\"><channel>6</channel></radio></update>",
                  "<update><radio name=\"wlan0\"><channel></channel></radio></update>",
                  "<delete><bridge-port></bridge-port></delete><where><eq><property>interface</property>"
                  "<value>eth0</value></eq></where>",
                  "<update><radio name=\"wlan1\"><ssid>a&lt;b</ssid></radio></update>",
              }));
}

TEST_F(UiWrites, Errors) {
    EXPECT_EQ(message(ui_execute_path_value(&context, nullptr, "1")), "ui_execute_path_value, unable to process null path.");
    EXPECT_EQ(message(ui_execute_path_value(&context, "device", "1")), "ui_execute_path_value, too few parts to given path: device");
    // Updates and inserts need properties.
    EXPECT_EQ(message(ui_execute_path_value(&context, "update.device.radio[wlan0]", nullptr)),
              "hdf cannot be null for path update.device.radio[wlan0]");
    // The dot of a condition's value still splits the property off.
    kx_err* err = ui_execute_path_value(&context, "update.device.x(ip=10.0.0.1)", "v");
    ASSERT_NE(err, nullptr);
    // The split leaves "1)" as the property name and cuts the condition off after 10.0.0. The
    // message about the name is one level down, in the cause.
    EXPECT_STREQ(err->cause->message, "1) is not a model name.");
    kx_err_free(err);
    EXPECT_EQ(message(ui_execute_path_values(&context, nullptr, "a=1")), "ui_execute_path_value, unable to process null path.");
    EXPECT_EQ(message(ui_execute_path_values(&context, "update.device.host", nullptr)),
              "ui_execute_path_value, no values provided with path update.device.host.");
    EXPECT_EQ(message(ui_execute_path_object(&context, nullptr, nullptr)), "ui_execute_path_object, unable to process null path.");
    // Failed calls must leave neither a queued statement nor a change mark behind.
    EXPECT_TRUE(kx::write_transaction().empty());
    EXPECT_EQ(request.data_changed, 0);
}

TEST_F(UiWrites, ValuesTextBuildsOneChainPerLine) {
    // Blank lines and the line without a name add nothing, while flag has no equals sign and
    // becomes an empty element. The repeated rate stays twice, and a.b and a.c give two separate a
    // elements rather than one with two children.
    const char* values = "status = up\n  type=bridge \n\n=5\n   \nrate=1\nrate = 2\na.b = 1\na.c=2\nflag\n";
    ASSERT_EQ(ui_execute_path_values(&context, "insert.device.interface[brvlan1]", values), nullptr);
    // Here the values text comes before the format arguments, so vap1 and wlan0 fill the path. The
    // name in brackets becomes an attribute and the condition in parentheses becomes the where
    // clause.
    ASSERT_EQ(ui_execute_path_valuesf(&context, "update.device.vap[%s](radio=%s)", "vlan-id = 10\nstatus = up", "vap1",
                                      "wlan0"),
              nullptr);
    EXPECT_EQ(kx::write_transaction(),
              (std::vector<std::string>{
                  "<insert><interface name=\"brvlan1\"><status>up</status><type>bridge</type><rate>1</rate><rate>2</rate>"
                  "<a><b>1</b></a><a><c>2</c></a><flag></flag></interface></insert>",
                  "<update><vap name=\"vap1\"><vlan-id>10</vlan-id><status>up</status></vap></update>"
                  "<where><eq><property>radio</property><value>wlan0</value></eq></where>",
              }));
    EXPECT_EQ(request.data_changed, 1);
}

TEST_F(UiWrites, PathObjectWritesTheCallersData) {
    kx::HdfPtr hdf = kx::new_hdf();
    kxhdf_append_child(hdf.get(), "id", "ap-1");
    // The tree stands between the format and its arguments, so host is what completes the path.
    ASSERT_EQ(ui_execute_path_objectf(&context, "update.device.%s", hdf.get(), "host"), nullptr);
    EXPECT_STREQ(hdf_get_value(hdf.get(), "id", nullptr), "ap-1");   // still the caller's
    // Null data is accepted for a delete: the bracketed name alone says which interface goes.
    ASSERT_EQ(ui_execute_path_object(&context, "delete.device.interface[eth1]", nullptr), nullptr);
    EXPECT_EQ(kx::write_transaction(), (std::vector<std::string>{"<update><host><id>ap-1</id></host></update>",
                                                                 "<delete><interface name=\"eth1\"></interface></delete>"}));
}

}  // namespace
