// The daemon stopped right after a client sent a save: the save is made
// before it ends, on a connection it had not yet accepted too.
#include "platform/pavo/tests/fixture.h"

#include <csignal>

#include "qerlquery.h"

namespace pavotest {
namespace {

TEST_F(DaemonTest, ASaveSentJustBeforeAStopIsMade) {
    for (int signal : {SIGTERM, SIGINT}) {
        const std::string id = "saved-before-signal-" + std::to_string(signal);
        const std::string doc = "<?xml version=\"1.0\"?><qerl><write-transaction><update><host><id>" + id +
                                "</id></host></update><update><config><startup>running</startup></config></update>"
                                "</write-transaction></qerl>";
        // A connection of its own, as a client that saves and goes on.
        int handle = qerlquery_qerl_send(doc.c_str());
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::kill(daemon_->pid(), signal), 0);
        char* reply = nullptr;
        int length = 0;
        if (qerlquery_qerl_receive(handle, &reply, &length) == 0) std::free(reply);
        EXPECT_EQ(daemon_->stop(), 0);
        std::string saved = testsupport::read_file(root() + "/etc/pavo/startup-config.xml");
        EXPECT_NE(saved.find("<id>" + id + "</id>"), std::string::npos) << saved << daemon_->log();
        daemon_->start();
        EXPECT_NE(q("<select><host><id/></host></select>").find(id), std::string::npos);
    }
}

}  // namespace
}  // namespace pavotest
