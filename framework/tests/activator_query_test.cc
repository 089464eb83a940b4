// The cluster-daemon client against a scripted stand-in of the daemon:
// chunked and large replies, a daemon that closes early, stays silent or
// closes before reading, and the row and HDF forms of the reply.
#include "framework/activator_query.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/controller.h"
#include "framework/neo.h"
#include "framework/tests/hdf_text.h"
#include "testsupport/cluster_server.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ClusterStep;
using Kind = testsupport::ClusterStep::Kind;

// Takes over the error: the message is copied before kx_err_free. Success gives "(none)", so one
// comparison shows both whether a call failed and with what text.
std::string message_of(kx_err* err) {
    if (!err) return "(none)";
    std::string s = err->message;
    kx_err_free(err);
    return s;
}

// n members, each with an address and a hardware address.
std::string members(int n) {
    std::string doc = "<?xml version=\"1.0\"?>\n<InvocationResult>\n";
    // For i = 257 the address is 10.1.1.1. The last octet of the hardware address stays between 10
    // and 99, so it always has two digits.
    for (int i = 0; i < n; ++i) {
        doc += "  <member><ip>10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256) +
               "</ip><mac-address>00:11:22:33:44:" + std::to_string(10 + i % 90) + "</mac-address></member>\n";
    }
    return doc + "</InvocationResult>";
}

class ActivatorQuery : public ::testing::Test {
protected:
    // The directory must exist before the server can create its socket in it. DEVICE_ROOT already
    // points at root_, as the members are built before SetUp runs.
    void SetUp() override {
        kx::framework_reset();
        kx::set_activator_timeout_ms(20000);
        testsupport::make_dirs(root_.path() + "/var");
        server_ = std::make_unique<testsupport::ClusterServer>(root_.path() + "/var/clusterd.socket");
    }
    void TearDown() override {
        // The limit outlives the fixture and FailuresOfTheExchange lowers it to 300 ms, so it is
        // put back for the tests that follow.
        kx::set_activator_timeout_ms(20000);
        kx::framework_reset();
    }

    // Declared first, as env_ reads its path on construction; it is also destroyed last, after the
    // server whose socket lies in it.
    testsupport::TempDir root_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", root_.path()};
    std::unique_ptr<testsupport::ClusterServer> server_;
};

TEST_F(ActivatorQuery, ChunkedReplyOverTheFirstBufferIsReadWhole) {
    // 80 members make 6610 bytes: ten rows of 81, seventy of 82 and 60 bytes around them. The two
    // asserts hold the reply between 4096 and 8192 if members() changes, since the expected
    // capacity of 8192 depends on that.
    std::string reply = members(80);
    ASSERT_GT(reply.size(), 4096u);
    ASSERT_LT(reply.size(), 8192u);
    server_->script({{Kind::reply, reply, 700}});
    char* text = nullptr;
    int length = 0;
    int capacity = 0;
    ASSERT_EQ(message_of(activator_execute_buffer("cluster", "members", "   <scope>all</scope>\n", &text, &length, &capacity)),
              "(none)");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), reply);
    // The length counts the closing NUL, so it is 6611 here.
    EXPECT_EQ(length, static_cast<int>(reply.size()) + 1);
    EXPECT_EQ(capacity, 8192);
    std::free(text);
    EXPECT_EQ(server_->messages(), std::vector<std::string>{
                                       "<?xml version=\"1.0\" ?>\n<InvocationMessage>\n   <service>cluster</service>\n"
                                       "   <method>members</method>\n   <scope>all</scope>\n</InvocationMessage>"});
}

TEST_F(ActivatorQuery, RowsOfTheReply) {
    // Repeated member elements become rows numbered from 0, and a hyphen in an element name
    // becomes an underscore in the HDF name.
    server_->script({{Kind::reply, members(2), 5}});
    kx::HdfPtr rows = kx::new_hdf();
    EXPECT_EQ(message_of(activator_request(rows.get(), "cluster", "members")), "(none)");
    EXPECT_EQ(kxtest::hdf_text(rows.get()),
              "InvocationResult.member.0.ip = 10.1.0.0\nInvocationResult.member.0.mac_address = 00:11:22:33:44:10\n"
              "InvocationResult.member.1.ip = 10.1.0.1\nInvocationResult.member.1.mac_address = 00:11:22:33:44:11\n");

    // A row value without content is an error of the walk; what came before stays.
    server_->script({{Kind::reply, "<InvocationResult><member><ip>10.0.0.9</ip></member><member><ip/></member></InvocationResult>"}});
    // A fresh set, so that the row found afterwards can only come from the second reply.
    rows = kx::new_hdf();
    EXPECT_EQ(message_of(activator_update_request(rows.get(), "cluster", "members", "<x/>")),
              "activator_parse_data: null xml node pointer");
    EXPECT_EQ(kxtest::hdf_text(rows.get()), "InvocationResult.member.0.ip = 10.0.0.9\n");
}

TEST_F(ActivatorQuery, FailuresOfTheExchange) {
    struct Case {
        const char* what;
        ClusterStep step;
        std::string arguments;
        const char* message;
    } cases[] = {
        {"closes before the NUL", {Kind::close_before_nul, members(3)}, "", "activator_execute: incomplete doc received"},
        {"silent", {Kind::silent, ""}, "", "activator.cluster.members, timed out."},
        {"not XML", {Kind::reply, "<InvocationResult><member>"}, "", "reply of activator.cluster.members is not well-formed XML"},
        {"over 4 MiB", {Kind::reply, std::string(kx::kActivatorReplyMax + 10, 'x'), 65536}, "",
         "activator.cluster.members, reply larger than 4194304 bytes refused."},
        // A large message into a closed connection: an error, not a signal.
        {"closes before reading", {Kind::close_before_reading, ""}, std::string(1 << 20, ' '), ""},
    };
    for (const Case& c : cases) {
        // A lowered limit where the daemon stays silent; the others must not
        // run into it on a busy machine.
        kx::set_activator_timeout_ms(c.step.kind == Kind::silent ? 300 : 20000);
        server_->script({c.step});
        xmlDocPtr document = nullptr;
        std::string message =
            message_of(activator_execute_data("cluster", "members", c.arguments.empty() ? nullptr : c.arguments.c_str(), &document));
        EXPECT_EQ(document, nullptr) << c.what;
        // Where no text is given only the presence of an error is checked, as for the 1 MiB
        // message to a connection closed before reading.
        if (*c.message) EXPECT_EQ(message, c.message) << c.what;
        else EXPECT_NE(message, "(none)") << c.what;
    }

    // With the server gone the connect itself fails. Only the start of the message is compared,
    // because the rest is the system's reason; the path in it is the one without the temporary
    // root.
    server_.reset();
    xmlDocPtr document = nullptr;
    std::string message = message_of(activator_execute("cluster", "members", &document));
    EXPECT_EQ(message.rfind("activator_execute: connect to /var/clusterd.socket failed: ", 0), 0u) << message;
}

TEST_F(ActivatorQuery, NamesThatAreNotPlainAreSentNowhere) {
    char* text = nullptr;
    int length = 0;
    int capacity = 0;
    // The pairs break the name rule in different ways: markup, a blank, nothing at all, a leading
    // digit, a leading hyphen. The first would close the service element early in the message.
    for (auto [service, method] : {std::pair{"clu</service>ster", "members"}, std::pair{"cluster", "mem bers"},
                                   std::pair{"cluster", ""}, std::pair{"1cluster", "members"},
                                   std::pair{"cluster", "-members"}}) {
        std::string message = message_of(activator_execute_buffer(service, method, nullptr, &text, &length, &capacity));
        EXPECT_NE(message.find("is not a plain name; nothing was sent"), std::string::npos) << message;
    }
    EXPECT_EQ(text, nullptr);
    // No connection was made, so the names are checked before the socket is opened.
    EXPECT_EQ(server_->connections(), 0);
}

TEST_F(ActivatorQuery, PathAndDataServiceForms) {
    HDF* hdf = nullptr;
    EXPECT_EQ(message_of(activator_query_service_data("cluster", nullptr, &hdf)), "no method specified for activator object cluster");
    EXPECT_EQ(message_of(activator_query_service_data("", nullptr, &hdf)), "null or empty activator path");
    EXPECT_EQ(message_of(activator_service("update", "cluster.members", &hdf)), "data command update not supported.");
    // The count of 0 below covers this call too: "send" succeeds here without reaching the daemon.
    EXPECT_EQ(message_of(activator_service("send", "cluster.members", &hdf)), "(none)");
    EXPECT_EQ(server_->connections(), 0);

    server_->script({{Kind::reply, members(2)}});
    EXPECT_EQ(message_of(activator_service(nullptr, "cluster.member-list", &hdf)), "(none)");
    // The caller owns the set. It is taken over before the assert, which leaves the test at once
    // when it fails.
    kx::HdfPtr owned(hdf);
    ASSERT_NE(hdf, nullptr);
    // The plain name member reads the first row, while member_s holds the rows by number: row 1
    // has the last octet 10 + 1.
    EXPECT_EQ(hdf_get_value(hdf, "member_list.member.ip", "(none)"), std::string("10.1.0.0"));
    EXPECT_EQ(hdf_get_value(hdf, "member_list.member_s.1.mac_address", "(none)"), std::string("00:11:22:33:44:11"));
}

}  // namespace
