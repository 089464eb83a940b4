// The device's command-line tool and the QERL command-line client, run as
// the web pages run them, against the running daemon.
#include "platform/pavo/tests/fixture.h"

#include <unistd.h>

namespace pavotest {
namespace {

// One binary stands behind four link names, and each test starts it by one of them and checks exit
// status and output.
class ToolTest : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        testsupport::make_dirs(root() + "/tovabin");
        // All four links lead to the same binary, so the verb reaches it only through the path it
        // is started by. A link that cannot be made ends the set-up here.
        for (const char* verb : {"get", "set", "add", "remove"})
            ASSERT_EQ(symlink((testsupport::binary_dir() + "/platform/tovabin/tova").c_str(),
                              (root() + "/tovabin/" + verb).c_str()), 0);
    }

    // Runs /tovabin/<verb> with the words given; returns the exit status.
    int tool(const std::vector<std::string>& words, std::string* output = nullptr) {
        // The first word picks the link and the rest go on unchanged as separate arguments, so the
        // list must hold at least one word.
        std::vector<std::string> argv{root() + "/tovabin/" + words[0]};
        argv.insert(argv.end(), words.begin() + 1, words.end());
        std::string captured;
        testsupport::ProcessOptions options;
        options.env = {"DEVICE_ROOT=" + root()};
        int rc = testsupport::run(argv, &captured, options);
        // The output is replaced, not appended to, so a test can use one string for several calls.
        if (output) *output = captured;
        return rc;
    }
};

TEST_F(ToolTest, SetAndGetAsThePagesCallThem) {
    std::string out;
    EXPECT_EQ(tool({"set", "system", "country-code-is-configured", "on"}), 0);
    EXPECT_EQ(tool({"get", "system", "country-code-is-configured"}, &out), 0);
    EXPECT_EQ(out, "on\n");
    EXPECT_EQ(tool({"set", "radio", "wlan1", "status", "down"}), 0);
    EXPECT_EQ(tool({"get", "radio", "wlan1", "status"}, &out), 0);
    EXPECT_EQ(out, "down\n");
    EXPECT_EQ(tool({"get", "radio", "wlan1"}, &out), 0);
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // lines and leaves the rest of the listing open.
    EXPECT_EQ(out.rfind("[wlan1]\nstatus=down\nchannel=36\n", 0), 0u) << out;
    EXPECT_EQ(tool({"get", "host"}, &out), 0);
    EXPECT_EQ(out, "ap\n");
    // One word, each argument as it is: no shell, no markup.
    EXPECT_EQ(tool({"set", "host", "id", "a b; <c>&"}), 0);
    EXPECT_EQ(tool({"get", "host", "id"}, &out), 0);
    EXPECT_EQ(out, "a b; <c>&\n");
    // Status 1 answers a complete request that is refused, here for an unknown state and then for
    // an unknown radio. Status 2 answers a command that lacks words.
    EXPECT_EQ(tool({"set", "radio", "wlan0", "status", "sideways"}), 1);
    EXPECT_EQ(tool({"set", "radio", "wlan7", "status", "up"}), 1);
    EXPECT_EQ(tool({"set", "radio"}), 2);
}

TEST_F(ToolTest, AddAndRemove) {
    std::string out;
    EXPECT_EQ(tool({"add", "known-ap-config", "00:11:22:33:44:55"}), 0);
    EXPECT_EQ(tool({"add", "known-ap-config", "66:77:88:99:aa:bb"}), 0);
    // A second add of the same address fails, and the listing below shows the address once.
    EXPECT_EQ(tool({"add", "known-ap-config", "66:77:88:99:aa:bb"}), 1);
    EXPECT_EQ(tool({"remove", "known-ap-config", "00:11:22:33:44:55"}), 0);
    EXPECT_EQ(tool({"get", "known-ap-config"}, &out), 0);
    EXPECT_EQ(out, "[66:77:88:99:aa:bb]\n");
    EXPECT_EQ(tool({"remove", "known-ap-config", "all"}), 0);
    // Once the list is empty, get exits with 1 instead of printing nothing and succeeding.
    EXPECT_EQ(tool({"get", "known-ap-config"}), 1);
    EXPECT_EQ(tool({"add", "ntp-servers", "primary", "server", "pool.example.org"}), 0);
    EXPECT_EQ(tool({"set", "ntp-servers", "primary", "server", "time.example.org"}), 0);
    EXPECT_EQ(tool({"get", "ntp-servers", "primary", "server"}, &out), 0);
    EXPECT_EQ(out, "time.example.org\n");
}

TEST_F(ToolTest, GetLogEntryPrintsTheLog) {
    testsupport::write_file(root() + "/var/log/messages", "Jan  1 00:00:01 ap kernel: up\nJan  1 00:00:02 ap dhcp: lease\n");
    std::string out;
    EXPECT_EQ(tool({"get", "log-entry"}, &out), 0);
    EXPECT_EQ(out, "Jan  1 00:00:01 ap kernel: up\nJan  1 00:00:02 ap dhcp: lease\n");
}

TEST_F(ToolTest, WithoutDaemonTheToolFails) {
    daemon_->stop();
    // With no daemon to answer, reading and writing both fail with 1, the same status as a refused
    // value.
    EXPECT_EQ(tool({"get", "host"}), 1);
    EXPECT_EQ(tool({"set", "host", "id", "x"}), 1);
}

TEST_F(ToolTest, QerlClientPrintsTheResult) {
    const std::string qerl = testsupport::binary_dir() + "/platform/qerlquery/qerl";
    testsupport::ProcessOptions options;
    options.env = {"DEVICE_ROOT=" + root()};
    std::string out;
    EXPECT_EQ(testsupport::run({qerl, "<select><host><id/></host></select>"}, &out, options), 0);
    EXPECT_EQ(out, ok("<host><id>ap</id></host>", 1) + "\n");
    std::string refused;
    EXPECT_EQ(testsupport::run({qerl, "<select><nosuch/></select>"}, &refused, options), 1);
    testsupport::write_file(root() + "/request.xml", "<?xml version=\"1.0\"?><get_conf/>");
    std::string conf;
    // Without an argument the client reads the request from standard input. The shell is there for
    // the redirection, and the paths stand unquoted in its command.
    EXPECT_EQ(testsupport::run({"/bin/sh", "-c", qerl + " < " + root() + "/request.xml"}, &conf, options), 0);
    EXPECT_EQ(conf.rfind("<config>", 0), 0u);
}

}  // namespace
}  // namespace pavotest
