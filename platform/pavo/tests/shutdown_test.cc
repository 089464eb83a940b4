// The daemon stopped right after a client sent a save: the save is made
// before it ends, on a connection it had not yet accepted too; and every
// save handed over, answered or not, is finished by a stop.
#include "platform/pavo/tests/fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

std::string write_and_save(const std::string& id) {
    return "<write-transaction><update><host><id>" + id +
           "</id></host></update><update><config><startup>running</startup></config></update></write-transaction>";
}

// Saves asked for with save="queued" are answered once queued, while the
// save under way waits for its file (a FIFO in the file's place holds the
// saving thread until the test opens the other end); one asked for without
// waits for the file, also when a later save takes its place in the queue.
// A stop finishes the save under way and the one queued behind it.
TEST_F(DaemonTest, AStopFinishesTheSavesQueuedBehindTheOneUnderWay) {
    daemon_->stop();
    testsupport::PavoOptions options;
    options.debug = 2;
    start(options);
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    auto queued = [](const std::string& id) {
        return testsupport::qerl_eval("<?xml version=\"1.0\"?><qerl save=\"queued\">" + write_and_save(id) + "</qerl>");
    };
    ASSERT_EQ(rc_of(q("<update><host><id>before</id></host></update>")), 0);
    std::remove(file.c_str());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    std::string answer = queued("under-way");
    EXPECT_EQ(rc_of(answer), 0) << answer;
    int waited = qerlquery_qerl_send(("<?xml version=\"1.0\"?><qerl>" + write_and_save("waited") + "</qerl>").c_str());
    ASSERT_GE(waited, 0);
    ASSERT_TRUE(testsupport::wait_until([&] {
        std::string log = daemon_->log();
        size_t first = log.find("queued for saving");
        return first != std::string::npos && log.find("queued for saving", first + 1) != std::string::npos;
    })) << daemon_->log();
    answer = queued("queued-behind");
    EXPECT_EQ(rc_of(answer), 0) << answer;
    pollfd pending{waited, POLLIN, 0};
    EXPECT_EQ(poll(&pending, 1, 0), 0) << "a save was answered before its file was written";

    ASSERT_EQ(::kill(daemon_->pid(), SIGTERM), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(daemon_->running()) << "the daemon ended with saves unfinished";
    int fd = -1;
    ASSERT_TRUE(testsupport::wait_until([&] { return (fd = open(file.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    close(fd);
    char* reply = nullptr;
    int length = 0;
    ASSERT_EQ(qerlquery_qerl_receive(waited, &reply, &length), 0);
    answer.assign(reply, static_cast<size_t>(length));
    std::free(reply);
    EXPECT_EQ(rc_of(answer), 0) << answer;
    EXPECT_EQ(daemon_->stop(), 0);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(testsupport::read_file(file).find("<id>queued-behind</id>"), std::string::npos) << daemon_->log();
    start();
    EXPECT_NE(q("<select><host><id/></host></select>").find("queued-behind"), std::string::npos);
}

// A save answered once queued that then fails is logged; the change holds
// in the running configuration, and the next save carries it.
TEST_F(DaemonTest, ASaveAnsweredOnceQueuedThatFailsIsLogged) {
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    testsupport::make_dirs(file + ".new");
    std::string answer =
        testsupport::qerl_eval("<?xml version=\"1.0\"?><qerl save=\"queued\">" + write_and_save("unsaved") + "</qerl>");
    EXPECT_EQ(rc_of(answer), 0) << answer;
    EXPECT_TRUE(testsupport::wait_until([&] {
        return daemon_->log().find("saving the running configuration failed: cannot create") != std::string::npos;
    })) << daemon_->log();
    EXPECT_NE(q("<select><host><id/></host></select>").find("unsaved"), std::string::npos);
    std::filesystem::remove_all(file + ".new");
    ASSERT_EQ(rc_of(q("<update><config><startup>running</startup></config></update>")), 0);
    EXPECT_NE(testsupport::read_file(file).find("<id>unsaved</id>"), std::string::npos);
}

// Writes that stand but failed do not reach the file when the caller is
// answered before the save: it was told of the failure at once and puts
// the model back. Answered after the save, the same request is saved.
TEST_F(DaemonTest, AQueuedSaveOfFailedWritesIsNotMade) {
    daemon_->stop();
    testsupport::PavoOptions options;
    options.debug = 2;
    start(options);
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    ASSERT_EQ(rc_of(q("<update><config><startup>running</startup></config></update>")), 0);
    const std::string saved = testsupport::read_file(file);
    auto failing = [](const char* save_attribute) {
        return testsupport::qerl_eval(std::string("<?xml version=\"1.0\"?><qerl") + save_attribute +
                                      "><write-transaction><update><radio name=\"wlan0\"><channel>199</channel>"
                                      "</radio></update><update><config><startup>running</startup></config>"
                                      "</update></write-transaction></qerl>");
    };
    // The daemon logs a save it queues (or finds already made) before it
    // answers.
    const size_t logged = daemon_->log().size();
    std::string answer = failing(" save=\"queued\"");
    EXPECT_EQ(rc_of(answer), 7) << answer;
    const std::string after = daemon_->log().substr(logged);
    EXPECT_EQ(after.find("queued for saving"), std::string::npos) << after;
    EXPECT_EQ(after.find("running configuration saved"), std::string::npos) << after;
    EXPECT_EQ(testsupport::read_file(file), saved);

    ASSERT_EQ(rc_of(q("<update><radio name=\"wlan0\"><channel>6</channel></radio></update>")), 0);
    answer = failing("");
    EXPECT_EQ(rc_of(answer), 7) << answer;
    EXPECT_NE(testsupport::read_file(file).find("<channel>199</channel>"), std::string::npos);
}

}  // namespace
}  // namespace pavotest
