// The "device" and "config" services against the running device-model
// daemon: reads at once, writes in one transaction committed on sync and
// followed by the save, and the errors of each step.
#include "framework/model_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/tests/hdf_text.h"
#include "framework/tests/model_daemon.h"

namespace {

using testsupport::TempDir;


// The innermost message of an error (the service's own, below the data
// service layer's wrapping), "" for none.
std::string root_message(kx_err* err) {
    if (!err) return "";
    // The walk uses a second pointer because err, the head of the chain, is needed to free it all.
    // The message is copied first, since it is released with the chain.
    kx_err* e = err;
    while (e->cause) e = e->cause;
    std::string s = e->message;
    kx_err_free(err);
    return s;
}

// The whole chain of an error as text, "" for none.
std::string whole_message(kx_err* err) {
    if (!err) return "";
    // The text is a separate allocation that the caller has to free, apart from the error itself.
    char* text = kx_err_asstring(err);
    std::string message = text;
    std::free(text);
    kx_err_free(err);
    return message;
}

// Starts from a reset, so statements buffered by an earlier test do not leak into this one. An
// ASSERT failing in here leaves only this function, not the calling test.
void register_services() {
    kx::framework_reset();
    data_init();
    // The name is the part of the path that selects the service: "device.radio" goes to
    // ap_service, "config.radio" to apconfig_service.
    ASSERT_EQ(data_register_service("config", apconfig_service), nullptr);
    ASSERT_EQ(data_register_service("device", ap_service), nullptr);
}

std::string read(const char* path) {
    HDF* hdf = nullptr;
    kx_err* err = data_service(path, &hdf);
    // Ownership is taken before the error check, so a data set handed back along with an error is
    // released too.
    kx::HdfPtr owned(hdf);
    if (err) return "error: " + root_message(err);
    return kxtest::hdf_text(hdf);
}

// Builds a data set with the single child property = value and passes it under a path such as
// "update.device.radio[wlan1]". The data set is released on return, so the service cannot rely on
// it afterwards. A returned error belongs to the caller.
kx_err* write(const char* path, const std::string& property, const std::string& value) {
    kx::HdfPtr data = kx::new_hdf();
    kxhdf_append_child(data.get(), property.c_str(), value.c_str());
    HDF* hdf = data.get();
    return data_service(path, &hdf);
}

// Gives each test its own device root and its own daemon, so changes committed by one test are not
// seen by the next.
class DeviceService : public ::testing::Test {
protected:
    void SetUp() override {
        daemon_ = std::make_unique<kxtest::ModelDaemon>(dir_.path());
        register_services();
    }
    // This runs before the members are destroyed, so the daemon and DEVICE_ROOT are still in place
    // during the reset.
    void TearDown() override { kx::framework_reset(); }

    // Declared before daemon_ and therefore destroyed after it: the daemon goes away while its
    // root directory still exists.
    TempDir dir_;
    std::unique_ptr<kxtest::ModelDaemon> daemon_;
};

TEST_F(DeviceService, ReadsAtOnce) {
    // The shape of the answer follows the path. A whole class gives a list ending in _s plus a
    // link to its first entry, a name in brackets gives that node alone, and a property gives a
    // single leaf. Entries without a name are numbered from 0, hyphens in names become
    // underscores, and an instance that does not exist is no error.
    struct Case {
        const char* path;
        const char* hdf;
    } cases[] = {
        {"device.snmp-view",
         "snmp_view_s.view_all.type = included\nsnmp_view_s.view_all.oid = .1\nsnmp_view_s.view_all.name = view-all\n"
         "snmp_view_s.view_none.type = excluded\nsnmp_view_s.view_none.oid = .1\nsnmp_view_s.view_none.name = view-none\n"
         "snmp_view : snmp_view_s.view_all\n"},
        {"device.snmp-view[view-none]", "view_none.type = excluded\nview_none.oid = .1\nview_none.name = view-none\n"},
        {"device.static-ip-route",
         "static_ip_route_s.0.destination = 0.0.0.0\nstatic_ip_route_s.0.mask = 0.0.0.0\n"
         "static_ip_route_s.0.gateway = 192.168.1.1\nstatic_ip_route_s.1.destination = 10.0.0.0\n"
         "static_ip_route_s.1.mask = 255.0.0.0\nstatic_ip_route_s.1.gateway = 192.168.1.2\n"
         "static_ip_route : static_ip_route_s.0\n"},
        {"device.radio[wlan0].channel", "channel = 6\n"},
        {"device.radio[wlan9]", "(none)"},
        {"device.radio[wlan9].channel", "(none)"},
        {"device.interface(type=vlan and role=guest).status", "status = up\n"},
        // A dotted value in the condition is no path part.
        {"device.static-ip-route(mask=0.0.0.0).gateway", "gateway = 192.168.1.1\n"},
        // The daemon answers a group with one element per member.
        {"device.basic-rate", "basic_rate_s.wlan0.rate = 1\nbasic_rate_s.wlan0.name = wlan0\n"
                              "basic_rate_s.wlan0.rate = 2\nbasic_rate_s.wlan0.name = wlan0\n"
                              "basic_rate : basic_rate_s.wlan0\n"},
        {"grpid:wlan0.device.radio[wlan0].channel", "channel = 6\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.path), c.hdf) << c.path;
}

TEST_F(DeviceService, ReadErrors) {
    // Without a grpid prefix three parts after the service are already too many. With the prefix
    // three get as far as the daemon, which refuses them, and four are stopped here.
    EXPECT_EQ(read("device.a.b.c"), "error: too many path parts: a.b.c.");
    EXPECT_EQ(read("grpid:7.device.a.b.c.d"), "error: too many path parts: a.b.c.d.");
    std::string missing = read("grpid:7.device.a.b.c");
    // rfind from position 0 tests for a prefix, and the 12 characters of ", counter: 0" are
    // compared as the ending. The daemon's wording in between is left open.
    EXPECT_EQ(missing.rfind("error: qerl error: ", 0), 0u) << missing;
    EXPECT_EQ(missing.substr(missing.size() - 12), ", counter: 0") << missing;
    EXPECT_EQ(read("device.nosuch"), "error: qerl error: statement 1 (select nosuch): no such class, code 2, counter: 0");
    // This message has no "qerl error: " in front, unlike those above: the name is rejected while
    // the statement is being built.
    EXPECT_EQ(read("device.radio[wlan0].chan<nel"), "error: chan<nel in radio[wlan0].chan<nel is not a model name.");

    // The data service layer leaves the error text where the data would be.
    HDF* hdf = nullptr;
    // The call is given an existing data set so that there is a place for the error text to be
    // left.
    ASSERT_EQ(data_build_value("x", "", &hdf), nullptr);
    kx::HdfPtr owned(hdf);
    kx_err* err = data_service("device.nosuch", &hdf);
    ASSERT_NE(err, nullptr);
    // This is the outermost message, added by the data service layer; root_message would skip it
    // and return the service's own.
    EXPECT_STREQ(err->message, "error occured for query on path device.nosuch");
    kx_err_free(err);
    EXPECT_NE(std::string(hdf_get_value(hdf, "device.nosuch", "")).find("no such class"), std::string::npos);
}

// Every write is kept, in order: the page's last word on a property wins.
TEST_F(DeviceService, WritesGoIntoOneTransactionCommittedOnSyncThenSaved) {
    // With the old file removed, finding one after the sync proves that this sync saved.
    std::remove(daemon_->startup_file().c_str());
    // The repeated 6 is deliberate. If equal statements were merged into the first, 11 would be
    // the last word and the final channel would be wrong.
    for (const char* channel : {"6", "11", "6"}) {
        ASSERT_EQ(write("update.device.radio[wlan1]", "channel", channel), nullptr);
    }
    ASSERT_EQ(write("update.device.radio[wlan1]", "mode", "11na"), nullptr);
    // A delete needs no data, so null is passed; the condition in the path becomes the where
    // clause.
    ASSERT_EQ(data_service("delete.device.bridge-port(interface=wlan0)", nullptr), nullptr);
    EXPECT_EQ(kx::write_transaction(),
              (std::vector<std::string>{
                  "<update><radio name=\"wlan1\"><channel>6</channel></radio></update>",
                  "<update><radio name=\"wlan1\"><channel>11</channel></radio></update>",
                  "<update><radio name=\"wlan1\"><channel>6</channel></radio></update>",
                  "<update><radio name=\"wlan1\"><mode>11na</mode></radio></update>",
                  "<delete><bridge-port></bridge-port></delete><where><eq><property>interface</property>"
                  "<value>wlan0</value></eq></where>",
              }));
    // Nothing reached the model yet.
    EXPECT_EQ(read("device.radio[wlan1].mode"), "mode = 11a\n");
    // The sync commits the buffered statements, empties the buffer and has the configuration
    // saved. The file is read below without waiting, so the save must be finished when this
    // returns.
    ASSERT_EQ(data_send_sync(), nullptr);
    EXPECT_TRUE(kx::write_transaction().empty());
    EXPECT_EQ(read("device.radio[wlan1].channel"), "channel = 6\n");
    EXPECT_EQ(read("device.radio[wlan1].mode"), "mode = 11na\n");
    // Two bridge-port entries share the name brvlan1, and the delete took only the one whose
    // interface is wlan0.
    EXPECT_EQ(read("device.bridge-port"), "bridge_port_s.brvlan1.interface = eth0\nbridge_port_s.brvlan1.name = brvlan1\n"
                                          "bridge_port : bridge_port_s.brvlan1\n");
    std::string startup = testsupport::read_file(daemon_->startup_file());
    EXPECT_NE(startup.find("<mode>11na</mode>"), std::string::npos) << startup;

    // A sync without writes still saves.
    std::remove(daemon_->startup_file().c_str());
    ASSERT_EQ(data_send_sync(), nullptr);
    EXPECT_TRUE(testsupport::file_exists(daemon_->startup_file()));
}

TEST_F(DeviceService, RefusedCommitKeepsTheTransactionAndSkipsTheSave) {
    std::remove(daemon_->startup_file().c_str());
    // Buffering succeeds because the value is not judged here; the daemon refuses it at the
    // commit.
    ASSERT_EQ(write("update.device.radio[wlan0]", "super-ag", "sideways"), nullptr);
    kx_err* err = data_send_sync();
    std::string message = root_message(err);
    EXPECT_EQ(message.rfind("qerl error: ", 0), 0u) << message;
    EXPECT_NE(message.find("super-ag"), std::string::npos) << message;
    // The refused statement stays buffered, the file removed above has not come back, and the
    // model still holds the old value.
    EXPECT_EQ(kx::write_transaction().size(), 1u);
    EXPECT_FALSE(testsupport::file_exists(daemon_->startup_file()));
    EXPECT_EQ(read("device.radio[wlan0].super-ag"), "super_ag = no\n");
}

TEST_F(DeviceService, StatementsThatCannotBeBuiltAreNotBuffered) {
    EXPECT_EQ(root_message(write("update.device.radio[wlan0]", "bad name", "1")), "bad name is not a model name.");
    // The newline is what makes this value unacceptable. The check happens while building, so
    // nothing is sent to the daemon.
    EXPECT_EQ(root_message(write("update.device.radio[wlan0]", "channel", "6\n<x/>")),
              "value of channel holds a control character");
    EXPECT_EQ(root_message(data_service("delete.device.bridge-port(interface=eth0 or)", nullptr)),
              "surplus operand or in condition interface=eth0 or");
    // None of the three failures may leave a partial statement, since the next sync would send it
    // with the others.
    EXPECT_TRUE(kx::write_transaction().empty());
    // Messages other than sync do nothing.
    EXPECT_EQ(data_service("send.device.init", nullptr), nullptr);
    EXPECT_EQ(data_service("send.device.destroy", nullptr), nullptr);
    EXPECT_TRUE(kx::write_transaction().empty());
}

TEST_F(DeviceService, ConfigServiceReadsTheConfigurationDocument) {
    EXPECT_EQ(read("config.radio[wlan0].channel"), "channel = 6\n");
    EXPECT_EQ(read("config.system.country"), "country = us\n");
    EXPECT_EQ(read("config.radio[wlan0]"), "wlan0.status = up\nwlan0.channel = 6\nwlan0.mode = 11g\nwlan0.super_ag = no\n"
                                           "wlan0.name = wlan0\n");
    EXPECT_EQ(read("config.radio[wlan9]"), "(none)");
    // Read-only: commands succeed and change nothing.
    ASSERT_EQ(write("update.config.radio[wlan0]", "channel", "1"), nullptr);
    EXPECT_TRUE(kx::write_transaction().empty());
    HDF* none = nullptr;
    // The service is called directly here, without the data service layer, to reach its own check
    // for an empty query.
    EXPECT_EQ(root_message(apconfig_service(nullptr, "", &none)), "null or empty apconfig query");
}

// Without a `config` class the daemon refuses the save: the commit stands
// and the failed save is the sync's error, not swallowed.
TEST(DeviceServiceSave, FailedSaveAfterACommitIsReported) {
    // This test does not use the fixture because it needs a daemon without the base plug-in, which
    // ModelDaemon does not offer.
    TempDir dir;
    testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
    testsupport::PavoOptions options;
    options.base_plugin = false;
    options.factory_default = "<?xml version=\"1.0\"?><config><radio name=\"wlan0\"><channel>6</channel></radio></config>";
    options.plugins = {kxtest::daemon_test_plugin()};
    testsupport::PavoDaemon daemon(dir.path(), options);
    daemon.start();
    register_services();
    ASSERT_EQ(write("update.device.radio[wlan0]", "channel", "11"), nullptr);
    // The whole chain is needed, as two texts are looked for and root_message would return just
    // the innermost one.
    const std::string message = whole_message(data_send_sync());
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.find("the changes were applied but saving the running configuration failed"), std::string::npos)
        << message;
    EXPECT_NE(message.find("no such class"), std::string::npos) << message;
    EXPECT_EQ(read("device.radio[wlan0].channel"), "channel = 11\n");
    // The buffer is empty although the sync returned an error: the commit went through, so a later
    // sync must not send the same statements again.
    EXPECT_TRUE(kx::write_transaction().empty());
    daemon.stop();
    kx::framework_reset();
}

// A commit the device could not carry out all of: the writes stand and are
// saved, and the failure is the sync's error.
TEST_F(DeviceService, CommitTheDeviceCouldNotCarryOutIsReportedAndSaved) {
    std::remove(daemon_->startup_file().c_str());
    // Unlike the refused super-ag value, channel 199 is accepted into the model and fails only
    // when applied to the radio. The sync therefore returns an error, yet the buffer is emptied
    // and the file written.
    ASSERT_EQ(write("update.device.radio[wlan1]", "channel", "199"), nullptr);
    const std::string message = whole_message(data_send_sync());
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.find("radio wlan1 could not be applied, code 7"), std::string::npos) << message;
    EXPECT_TRUE(kx::write_transaction().empty());
    EXPECT_EQ(read("device.radio[wlan1].channel"), "channel = 199\n");
    EXPECT_NE(testsupport::read_file(daemon_->startup_file()).find("<channel>199</channel>"), std::string::npos);
}

// Without a daemon every read fails, and the error shows no secret.
TEST(DeviceServiceSave, UnreachableDaemon) {
    TempDir dir;
    {
        testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
        testsupport::PavoOptions options;
        options.factory_default = kxtest::kModelFactory;
        testsupport::PavoDaemon daemon(dir.path(), options);
        daemon.start();
        register_services();
        // A successful read first shows that the setup works, so the failure below comes from
        // stopping the daemon.
        EXPECT_EQ(read("device.host.id"), "id = ap\n");
        daemon.stop();
        // Writing only buffers the statement, so it succeeds with no daemon running; the sync is
        // the first step that needs one.
        ASSERT_EQ(write("update.device.interface[brvlan1]", "password", "hunter2-secret"), nullptr);
        kx_err* err = data_send_sync();
        std::string message = root_message(err);
        // The error quotes the transaction that could not be sent, with the password's value
        // replaced by @unchanged@ and the rest left readable.
        EXPECT_EQ(message,
                  "qerl_query error: <write-transaction><update><interface name=\"brvlan1\"><password>@unchanged@"
                  "</password></interface></update></write-transaction>");
        // As with a refused commit, the statement stays buffered when the daemon cannot be
        // reached.
        EXPECT_EQ(kx::write_transaction().size(), 1u);
    }
    kx::framework_reset();
}

}  // namespace
