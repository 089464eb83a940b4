/*
 * Checks the control client against a fake hostapd that runs in a thread of the test and answers a
 * single datagram. Each test binds the server first, sends a command through the client functions,
 * then compares the reply, the command received and the client's socket name. The hexadecimal
 * helpers are tested without a socket.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "device/device.h"
#include "dot11prov/hostapd_ctrl.h"
#include "testsupport/testsupport.h"

namespace {

// A server socket "hostapd-<name>" answering each datagram with `reply`
// (nothing when the reply is absent).
class FakeHostapd {
public:
    FakeHostapd(const std::string& name, std::optional<std::string> reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string qualified = device::abstract_socket_name("hostapd-" + name);
        std::memcpy(address.sun_path + 1, qualified.data(), qualified.size());
        // Bound before the constructor returns, so a client can connect at once even if the thread
        // has not run yet. The full structure size is passed, as the client does, because the NUL
        // fill is part of an abstract name.
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeHostapd() {
        // Wakes a recvfrom that still waits when no datagram came, so the join can finish; the
        // descriptor is closed after the thread has ended.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    // The thread fills both before it sends the reply, so a test may read them once the reply has
    // arrived.
    std::string client_name;
    std::string command;

private:
    void serve() {
        char buffer[256];
        sockaddr_un from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return;
        command.assign(buffer, static_cast<size_t>(n));
        // Skips the leading NUL and stops at the fill.
        client_name = std::string(from.sun_path + 1, strnlen(from.sun_path + 1, sizeof from.sun_path - 1));
        if (reply_) sendto(fd_, reply_->data(), reply_->size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
    int fd_;
    std::optional<std::string> reply_;
    std::thread thread_;
};

class Control : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    // Takes its path from dir_, which must therefore be declared first.
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path()};
};

TEST_F(Control, ClientNamesCountConnects) {
    const std::string pid = std::to_string(getpid());
    const std::string prefix = device::abstract_socket_name("hostapd-wlan0-cli-" + pid);
    struct Case {
        uint64_t counter;
        const char* suffix;
    };
    // Each connect advances the counter before using it: 0 gives "-0-1", and 0xffffffff wraps the
    // low half to 0 and carries into the high one, "-1-0". The last row shows the low half printed
    // as a signed number.
    const Case cases[] = {{0, "-0-1"}, {1, "-0-2"}, {0xffffffffull, "-1-0"}, {0x7fffffffull, "-0--2147483648"}};
    for (const Case& c : cases) {
        dot11::set_connect_counter(c.counter);
        // A new server for each row, since one serves just one datagram.
        FakeHostapd server("wlan0", std::string("PONG"));
        auto reply = dot11::hostapd_request("wlan0", "PING", 80, 2);
        EXPECT_TRUE(reply.connected);
        EXPECT_EQ(reply.text, "PONG");
        EXPECT_EQ(server.command, "PING");
        EXPECT_EQ(server.client_name, prefix + c.suffix);
    }
}

TEST_F(Control, TimeOutEmptyReplyAndNoServer) {
    EXPECT_EQ(hostapd_api_connect("hostapd-nobody"), -1);
    EXPECT_FALSE(dot11::hostapd_request("nobody", "PING", 80, 1).connected);
    {
        // The connect succeeds here, so the -1 comes from the one-second wait running out.
        FakeHostapd server("quiet", std::nullopt);
        int sock = hostapd_api_connect("hostapd-quiet");
        ASSERT_GE(sock, 0);
        char buffer[80];
        EXPECT_EQ(hostapd_api_cmd(sock, "PING", buffer, sizeof buffer, 1), -1);
        hostapd_api_close(sock);
    }
    // hostapd_sget talks to "hostapd-all", hence the name. An empty reply must return 0, distinct
    // from the -1 of a failure.
    FakeHostapd server("all", std::string());
    char buffer[16];
    EXPECT_EQ(hostapd_sget(7, buffer, sizeof buffer), 0);
    EXPECT_EQ(server.command, "snmpget 7");
}

// Covers mixed case, an odd length, a bad second digit and the empty text, which is valid and
// gives 0 bytes.
TEST(Hex, DigitsAndBytes) {
    unsigned char out[8] = {};
    EXPECT_EQ(hex_to_bin("0aFf", out), 2);
    EXPECT_EQ(out[0], 0x0a);
    EXPECT_EQ(out[1], 0xff);
    EXPECT_EQ(hex_to_bin("abc", out), -1);
    EXPECT_EQ(hex_to_bin("0g", out), -1);
    EXPECT_EQ(hex_to_bin("", out), 0);
    EXPECT_EQ(hex_digit_value('G'), -1);
    EXPECT_EQ(hex_digit_value('b'), 11);
}

}  // namespace
