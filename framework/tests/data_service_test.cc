/*
 * Checks how data paths are taken apart and handed to registered services, with two recording
 * services, rec and rec2, standing where a real model would. Single paths go through data_service,
 * messages through data_send_sync and posted write groups through data_service_commands. What
 * reaches a service lands in the shared log service_calls(), which the tests compare by service,
 * command, path and data. The layer must be initialised before a service is registered, and
 * registering already sends a message, so the log is cleared afterwards. Errors are chains linked
 * by cause and next, and the test that receives one frees it.
 */
#include "framework/data_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/controller.h"
#include "framework/neo.h"
#include "framework/tests/recording_service.h"

namespace {

using kxtest::service_calls;

// Every test starts with both services registered and an empty log. The second clear in SetUp is
// needed because each registration logs its own init message, which would upset the exact call
// counts.
class DataServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kx::framework_reset();
        service_calls().clear();
        data_init();
        ASSERT_EQ(data_register_service("rec", kxtest::rec_service), nullptr);
        ASSERT_EQ(data_register_service("rec2", kxtest::rec2_service), nullptr);
        service_calls().clear();
    }
    void TearDown() override { kx::framework_reset(); }

    // Returns only the outermost message and frees the error, so causes and further errors in the
    // chain are not visible through it. An empty string means success.
    std::string error_of(const char* path, HDF** hdf = nullptr) {
        kx_err* err = data_service(path, hdf);
        std::string text = err ? err->message : "";
        kx_err_free(err);
        return text;
    }
};

// Starts by undoing SetUp, since registration can only be refused while the layer is not
// initialised. After data_init the same call succeeds and sends exactly one message. Asking for a
// null service id is allowed and answers false.
TEST_F(DataServiceTest, RegistrationSendsInit) {
    kx::framework_reset();
    service_calls().clear();
    kx_err* err = data_register_service("rec", kxtest::rec_service);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "query module is not initialize");
    kx_err_free(err);
    data_init();
    ASSERT_EQ(data_register_service("rec", kxtest::rec_service), nullptr);
    ASSERT_EQ(service_calls().size(), 1u);
    EXPECT_EQ(service_calls()[0].command, "send");
    EXPECT_EQ(service_calls()[0].path, "init");
    EXPECT_TRUE(data_has_service("rec"));
    EXPECT_FALSE(data_has_service(nullptr));
    EXPECT_FALSE(data_has_service("nosuch"));
}

TEST_F(DataServiceTest, PathFormsReachTheirService) {
    kx::HdfPtr data = kx::new_hdf();
    hdf_set_value(data.get(), "radio.channel", "6");
    // The first word is the command if it is one. Otherwise it is the service, and the command is
    // null, which means a read: rec.radio[wlan0].channel. What follows the service id is passed on
    // untouched, so the dot in (interface=x.y) splits nothing. A write to the bare service passes
    // a null path.
    struct Case { const char* path; bool with_data; const char* service; const char* command; const char* rest; };
    const Case cases[] = {
        {"update.rec", true, "rec", "update", "(null)"},
        {"update.rec.radio[wlan0]", true, "rec", "update", "radio[wlan0]"},
        {"insert.rec2.interface[brvlan1]", true, "rec2", "insert", "interface[brvlan1]"},
        {"delete.rec.bridge-port(interface=x.y)", false, "rec", "delete", "bridge-port(interface=x.y)"},
        {"send.rec.sync", false, "rec", "send", "sync"},
        {"grpid:wlan0.rec.radio", false, "rec", "grpid:wlan0", "radio"},
        {"rec.radio[wlan0].channel", false, "rec", "(null)", "radio[wlan0].channel"},
    };
    for (const Case& c : cases) {
        service_calls().clear();
        HDF* hdf = c.with_data ? data.get() : nullptr;
        // Takes the address of a pointer to the data set. A local copy of the pointer is passed,
        // so the HdfPtr that owns the tree stays as it is.
        kx_err* err = data_service(c.path, c.with_data ? &hdf : nullptr);
        EXPECT_EQ(err, nullptr) << c.path << ": " << (err ? err->message : "");
        kx_err_free(err);
        ASSERT_EQ(service_calls().size(), 1u) << c.path;
        EXPECT_EQ(service_calls()[0].service, c.service) << c.path;
        EXPECT_EQ(service_calls()[0].command, c.command) << c.path;
        EXPECT_EQ(service_calls()[0].path, c.rest) << c.path;
        if (c.with_data) {
            EXPECT_EQ(service_calls()[0].data, "radio.channel = 6\n");
        }
    }
}

TEST_F(DataServiceTest, PathErrors) {
    // In foo.bar the first word is no registered service, so it is taken as a command and bar as
    // the service id, which is then the one reported. An update needs a data set even if its path
    // is complete. None of these paths may reach a service.
    struct Case { const char* path; const char* error; };
    const Case cases[] = {
        {"update.rec.radio", "hdf cannot be null for path update.rec.radio"},
        {"delete", "command without service id: delete"},
        {"send", "send command without service id: send"},
        {"send.rec", "service called without path: send.rec"},
        {"rec", "service called without path: rec"},
        {"foo.bar", "no service implementation found for service id bar, in path foo.bar"},
        {"foo", "missing service id in foo"},
        {"", "data path without service id: "},
        {"..", "data path without service id: .."},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.path), c.error) << c.path;
    EXPECT_TRUE(service_calls().empty());
}

TEST_F(DataServiceTest, ServiceErrorIsWrappedAndLeftInTheDataSet) {
    kx::HdfPtr data = kx::new_hdf();
    HDF* hdf = data.get();
    kx_err* err = data_service("update.rec.fail[x]", &hdf);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "error occured for query on path update.rec.fail[x]");
    ASSERT_NE(err->cause, nullptr);
    EXPECT_STREQ(err->cause->message, "refused fail[x]");
    kx_err_free(err);
    // A match at position 0 tests the prefix only, as the text goes on after the function name
    // with details that are not compared. The message is stored in the caller's data set under the
    // path that failed.
    EXPECT_EQ(kx::value_of(data.get(), "update.rec.fail[x]").rfind("refused fail[x] (function: rec", 0), 0u);

    // With no service to call, the error still has to turn up in the data set, again under its own
    // path.
    HDF* other = data.get();
    kx_err_free(data_service("update.none.x", &other));
    EXPECT_EQ(kx::value_of(data.get(), "update.none.x"), "unrecognized service id: none");
}

// The order is that of registration, rec before rec2, and a single sync reaches both.
TEST_F(DataServiceTest, MessagesGoToEveryServiceInOrder) {
    ASSERT_EQ(data_send_sync(), nullptr);
    ASSERT_EQ(service_calls().size(), 2u);
    EXPECT_EQ(service_calls()[0].service, "rec");
    EXPECT_EQ(service_calls()[1].service, "rec2");
    EXPECT_EQ(service_calls()[1].path, "sync");
}

TEST_F(DataServiceTest, HdfNamesAndPageLocations) {
    // An array and not a literal, because the name is converted in place. A leading hyphen is kept
    // and the later ones become underscores.
    char text[] = "-a-b";
    data_to_hdf_name(text);
    EXPECT_STREQ(text, "-a_b");

    kx::HdfPtr page = kx::new_hdf();
    // This instance has to be in the page beforehand: it is how rec.radio.wlan1 is understood as
    // an instance and not as a property. Without such a node the second part is a property of
    // instance 0, as with system.hostname. A path that ends at the instance gives a location with
    // a trailing dot.
    hdf_set_value(page.get(), "rec.radio_s.wlan1.name", "wlan1");
    struct Case { const char* path; const char* location; };
    const Case cases[] = {
        {"rec.radio[wlan0].channel", "rec.radio_s.wlan0.channel"},
        {"rec.system.hostname", "rec.system_s.0.hostname"},
        {"rec.basic-rate", "rec.basic_rate"},
        {"rec.radio.wlan1.channel", "rec.radio_s.wlan1.channel"},   // an instance placed earlier
        {"rec.radio.wlan1", "rec.radio_s.wlan1."},
        {"rec.route[10.0.0.1].gateway", "rec.route_s.10.0.0.1.gateway"},
    };
    for (const Case& c : cases) {
        char* location = nullptr;
        ASSERT_EQ(data_format_path(page.get(), c.path, &location), nullptr) << c.path;
        EXPECT_STREQ(location, c.location) << c.path;
        std::free(location);
    }
    char* location = nullptr;
    kx_err* err = data_format_path(page.get(), "rec.radio[wlan0.channel", &location);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "bad path, closing bracket missing for rec.radio[wlan0.channel");
    kx_err_free(err);
}

// The two radio values are gathered into one call, and the name in the brackets is added to the
// data as a property. The system object has no instance name and gets none. Calls follow the order
// in which the objects first appear.
TEST_F(DataServiceTest, WriteGroupRunsEachObjectWithItsInstanceName) {
    kx::HdfPtr hdf = kx::new_hdf();
    hdf_set_value(hdf.get(), "update.rec.radio[wlan0].channel", "6");
    hdf_set_value(hdf.get(), "update.rec.radio[wlan0].status", "up");
    hdf_set_value(hdf.get(), "update.rec2.system.hostname", "ap");
    ASSERT_EQ(data_service_commands(hdf_get_obj(hdf.get(), "update")), nullptr);
    ASSERT_EQ(service_calls().size(), 2u);
    EXPECT_EQ(service_calls()[0].path, "radio[wlan0]");
    EXPECT_EQ(service_calls()[0].data,
              "radio[wlan0].channel = 6\nradio[wlan0].status = up\nradio[wlan0].name = wlan0\n");
    EXPECT_EQ(service_calls()[1].service, "rec2");
    EXPECT_EQ(service_calls()[1].data, "system.hostname = ap\n");
}

// An error does not stop the group: ok runs between the two failures, so three calls are logged.
// The errors are joined through next in the order they arose, and each names the object without
// its property.
TEST_F(DataServiceTest, WriteGroupCollectsEveryErrorInOrder) {
    kx::HdfPtr hdf = kx::new_hdf();
    hdf_set_value(hdf.get(), "update.rec.fail1.x", "1");
    hdf_set_value(hdf.get(), "update.rec.ok.x", "1");
    hdf_set_value(hdf.get(), "update.rec.fail2.x", "1");
    kx_err* err = data_service_commands(hdf_get_obj(hdf.get(), "update"));
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "error occured for query on path update.rec.fail1");
    ASSERT_NE(err->next, nullptr);
    EXPECT_STREQ(err->next->message, "error occured for query on path update.rec.fail2");
    EXPECT_EQ(err->next->next, nullptr);
    EXPECT_EQ(service_calls().size(), 3u);
    kx_err_free(err);
}

// Of 41 objects 31 run, o0 to o30. The other ten are reported one by one: o31 to o39, which makes
// nine, and the object whose 300-character name exceeds the limit of 255.
TEST_F(DataServiceTest, WriteGroupReportsWhatItCannotRun) {
    kx::HdfPtr hdf = kx::new_hdf();
    for (int i = 0; i < 40; ++i) hdf_set_value(hdf.get(), ("update.rec.o" + std::to_string(i) + ".x").c_str(), "1");
    std::string long_name(300, 'n');
    hdf_set_value(hdf.get(), ("update.rec." + long_name + ".x").c_str(), "1");
    kx_err* err = data_service_commands(hdf_get_obj(hdf.get(), "update"));
    EXPECT_EQ(service_calls().size(), 31u);
    EXPECT_EQ(service_calls().back().path, "o30");
    int reported = 0;
    bool long_reported = false;
    for (kx_err* e = err; e; e = e->next) {
        ++reported;
        long_reported = long_reported || std::string(e->message).find("longer than 255") != std::string::npos;
    }
    EXPECT_EQ(reported, 10);
    EXPECT_TRUE(long_reported);
    kx_err_free(err);
}

// The valid object comes first and still does not run, so the brackets of the whole group are
// checked before any service is called.
TEST_F(DataServiceTest, WriteGroupWithUnclosedBracketRunsNothing) {
    kx::HdfPtr hdf = kx::new_hdf();
    hdf_set_value(hdf.get(), "update.rec.ok.x", "1");
    hdf_set_value(hdf.get(), "update.rec.radio[wlan0.x", "1");
    kx_err* err = data_service_commands(hdf_get_obj(hdf.get(), "update"));
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "node radio[wlan0 has missing ]");
    EXPECT_TRUE(service_calls().empty());
    kx_err_free(err);
}

}  // namespace
