// The startup configuration: saving, restarting, factory reset, reboot
// requests, crashes during saves, and secrets.
#include "platform/pavo/tests/fixture.h"

#include "qerlquery.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace pavotest {
namespace {

using StoreTest = DaemonTest;

// Only the body of a request. A test that talks to the library directly puts the qerl element
// round it, and it can also stand as one update among others inside a write-transaction.
const char* kSave = "<update><config><startup>running</startup></config></update>";

// Cuts out the text between the first id tags, or gives an empty string when there is no opening
// tag. The 4 is the length of the opening tag: in "<id>ap</id>" the tags start at 0 and 6, so 6 -
// 0 - 4 = 2 characters are taken from position 4.
std::string host_id(const std::string& result) {
    size_t at = result.find("<id>");
    return at == std::string::npos ? "" : result.substr(at + 4, result.find("</id>") - at - 4);
}

// Three host ids tell the cases apart: "saved" was written to the file, "unsaved" exists only in
// the running configuration. Were a stop to save by itself, the restarted daemon would answer
// "unsaved"; were the file ignored, the factory default's id.
TEST_F(StoreTest, SavedConfigurationSurvivesARestart) {
    ASSERT_EQ(rc_of(q("<update><host><id>saved</id></host></update>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    ASSERT_EQ(rc_of(q("<update><host><id>unsaved</id></host></update>")), 0);
    daemon_->stop();
    start();
    EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), "saved");
    // Values that are not stored, and the save request itself, are not in the file.
    std::string file = testsupport::read_file(root() + "/etc/pavo/startup-config.xml");
    EXPECT_EQ(file.find("<startup>"), std::string::npos);
    EXPECT_EQ(file.find("<refreshes>"), std::string::npos);
    // Shows that the file holds the rest of the configuration and not just the host that changed.
    // It also gives the two checks above their meaning, since an empty text would pass them.
    EXPECT_NE(file.find("<radio name=\"wlan0\">"), std::string::npos);
}

// A save of the configuration the file already holds leaves the file as
// it is (same inode: no new file renamed over it); a changed configuration
// is written, and so is one whose file was changed or removed meanwhile.
TEST_F(StoreTest, ASaveOfTheSavedConfigurationWritesNothing) {
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    // Gives -1 when there is no file. A replacement is written beside the old file before the
    // rename, so both exist at once and cannot share an inode number: an equal number means the
    // file was left in place.
    auto inode = [&file] {
        struct stat st;
        return stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1LL;
    };
    ASSERT_EQ(rc_of(q("<update><host><id>first</id></host></update>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    long long saved = inode();
    // Without this, two failed stat calls would compare equal below and pass for an untouched
    // file.
    ASSERT_NE(saved, -1);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_EQ(inode(), saved);
    ASSERT_EQ(rc_of(q("<update><host><id>first</id></host></update>")), 0);   // the same value again
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_EQ(inode(), saved);
    EXPECT_FALSE(testsupport::file_exists(file + ".new"));

    ASSERT_EQ(rc_of(q("<update><host><id>second</id></host></update>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_NE(inode(), saved);
    EXPECT_NE(testsupport::read_file(file).find("<id>second</id>"), std::string::npos);

    // The running configuration does not change from here on, only the file does. A save that
    // compared the configuration just with what it last wrote would skip both cases; the added
    // space and the missing file must each be noticed, and the same bytes come back.
    std::string text = testsupport::read_file(file);
    testsupport::write_file(file, text + " ");
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_EQ(testsupport::read_file(file), text);
    std::remove(file.c_str());
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_EQ(testsupport::read_file(file), text);
}

// The directory must be made before any save in this test: once a regular file has the name,
// nothing can be created beneath it.
TEST_F(StoreTest, AFailedSaveIsAnsweredAsAFailure) {
    // A directory where the startup file goes makes the final rename fail.
    testsupport::make_dirs(root() + "/etc/pavo/startup-config.xml/blocked");
    // Both updates share one transaction, so a single result code answers for both. The 7 comes
    // from the save alone, which is why the message is checked as well as the code.
    std::string result = q("<write-transaction><update><host><id>kept</id></host></update>"
                           "<update><config><startup>running</startup></config></update></write-transaction>");
    EXPECT_EQ(rc_of(result), 7) << result;
    EXPECT_NE(result.find("saving the running configuration failed"), std::string::npos) << result;
    // The write itself was committed; only the save is reported as failed.
    EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), "kept");
}

// A save waiting for its file holds back only its own answer: other
// clients are answered meanwhile. A FIFO in the file's place holds the
// saving thread in its open until the test opens the other end.
TEST_F(StoreTest, ClientsAreAnsweredWhileASaveWaitsForItsFile) {
    daemon_->stop();
    testsupport::PavoOptions options;
    // The test waits below for a log line about the queued save, so the daemon runs with debug
    // output on.
    options.debug = 2;
    start(options);
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    ASSERT_EQ(rc_of(q("<update><host><id>waiting</id></host></update>")), 0);
    // mkfifo fails on a name that is taken, so the file goes first. The result is not checked
    // because it does not matter whether there was a file.
    std::remove(file.c_str());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    // Sent and received in two steps: a call that waits for its reply would block here until the
    // save is done, and the test could never open the other end of the FIFO.
    int save = qerlquery_qerl_send(("<?xml version=\"1.0\"?><qerl>" + std::string(kSave) + "</qerl>").c_str());
    ASSERT_GE(save, 0);
    // The select must come after the save has been queued; answered earlier, it would show nothing
    // about a daemon with a save under way.
    testsupport::wait_until([&] { return daemon_->log().find("queued for saving") != std::string::npos; });
    EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), "waiting");
    // A zero time-out makes poll look without waiting: 0 means no byte of the save's reply is
    // there, although the later select has been answered.
    pollfd answer{save, POLLIN, 0};
    EXPECT_EQ(poll(&answer, 1, 0), 0) << "the save was answered before its file was written";
    // The other end of the FIFO lets the save go on: it finds no regular
    // file there and replaces it.
    int fd = -1;
    // Opening a FIFO for writing with O_NONBLOCK fails while nobody has it open for reading.
    // Success therefore proves that the saving thread has reached its open, and also releases it;
    // nothing has to be written, and the close gives the reader its end of file.
    testsupport::wait_until([&] { return (fd = open(file.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
    close(fd);
    char* result = nullptr;
    int length = 0;
    ASSERT_EQ(qerlquery_qerl_receive(save, &result, &length), 0);
    std::string saved(result, static_cast<size_t>(length));
    std::free(result);
    EXPECT_EQ(rc_of(saved), 0) << saved;
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The save must have put a new file in the FIFO's place, not written its text into the FIFO.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(testsupport::read_file(file).find("<id>waiting</id>"), std::string::npos);
}

TEST_F(StoreTest, ClassesWithoutPlugInAreKeptAside) {
    daemon_->stop();
    std::string factory = kFactory;
    // The element goes in just before the closing tag, as a class the daemon does not know. It has
    // to come back unchanged both in the saved file and in the get_conf answer, so that a save
    // does not lose it.
    factory.insert(factory.find("</config>"), "<mystery name=\"m1\"><a>1</a></mystery>\n");
    testsupport::PavoOptions options;
    options.factory_default = factory;
    start(options);
    EXPECT_NE(daemon_->log().find("class mystery has no plug-in"), std::string::npos);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_NE(testsupport::read_file(root() + "/etc/pavo/startup-config.xml").find("<mystery name=\"m1\"><a>1</a></mystery>"),
              std::string::npos);
    EXPECT_NE(testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>").find("<mystery name=\"m1\">"), std::string::npos);
}

// What the write road would refuse, a start takes from the factory
// default (logged, never with the value); a file that is no configuration
// at all gives way to the factory default as a whole.
TEST_F(StoreTest, AStartMendsWhatTheStartupFileGotWrong) {
    daemon_->stop();
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    std::string damaged = kFactory;
    // Changes the first match only, so each search text must be long enough to hit the intended
    // element. The assertion catches a factory default that no longer contains the text, which
    // would otherwise leave the file undamaged at that point.
    auto replace = [&damaged](const std::string& from, const std::string& to) {
        size_t at = damaged.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        damaged.replace(at, from.size(), to);
    };
    // The line break makes the value one that is refused, and the word Secret in it is the marker
    // searched for in the log at the end.
    replace("<ssid>one</ssid>", "<ssid>o\nSecret-ne</ssid>");
    // A valid change among the bad ones: "zwei" must survive the start, which shows that single
    // values are replaced and not the whole file.
    replace("<ssid>two</ssid>", "<ssid>zwei</ssid>");
    // Two bad values in one element: each is mended and logged for itself, back to "up" and 2.
    replace("<bss name=\"wlan1bssvap0\"><radio>wlan1</radio><status>up</status><dtim-period>2</dtim-period>",
            "<bss name=\"wlan1bssvap0\"><radio>wlan1</radio><status>sideways</status><dtim-period>0</dtim-period>");
    replace("<host><id>ap</id></host>\n", "");
    replace("<radio name=\"wlan0\"><status>up</status>", "<radio name=\"wlan0\"><status>up</status><bogus>1</bogus>");
    testsupport::write_file(file, damaged);
    start();
    EXPECT_NE(q("<select><service-set name=\"wlan0\"><ssid/></service-set></select>").find("<ssid>one</ssid>"), std::string::npos);
    EXPECT_NE(q("<select><service-set name=\"wlan1\"><ssid/></service-set></select>").find("<ssid>zwei</ssid>"), std::string::npos);
    std::string bss = q("<select><bss name=\"wlan1bssvap0\"><status/><dtim-period/></bss></select>");
    EXPECT_NE(bss.find("<status>up</status><dtim-period>2</dtim-period>"), std::string::npos) << bss;
    EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), "ap");
    const std::string log = daemon_->log();
    for (const char* line : {"service-set wlan0: service-set refuses the value of ssid; the factory default's value is used",
                             "bss wlan1bssvap0: bss refuses the value of status; the factory default's value is used",
                             "bss wlan1bssvap0: bss refuses the value of dtim-period; the factory default's value is used",
                             "the configuration has no host, which the unit needs; the factory default's is used",
                             "radio wlan0: radio has no property bogus; the value is dropped"}) {
        EXPECT_NE(log.find(std::string("startup configuration /etc/pavo/startup-config.xml: ") + line), std::string::npos)
            << line << "\n" << log;
    }
    EXPECT_EQ(log.find("Secret"), std::string::npos);

    // No configuration at all: the factory default, and the file says why.
    for (const std::string& unusable : {std::string("<config><host><id>x</id></host>"), std::string("<config/>"),
                                        std::string("<setup><host><id>x</id></host></setup>")}) {
        // The first text never closes its root element, the second has nothing in it, and the
        // third has a root of another name. The id "x" in two of them must not be taken over.
        daemon_->stop();
        testsupport::write_file(file, unusable);
        start();
        EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), "ap") << unusable;
        EXPECT_NE(q("<select><service-set name=\"wlan1\"><ssid/></service-set></select>").find("<ssid>two</ssid>"),
                  std::string::npos);
        EXPECT_NE(daemon_->log().find("startup configuration /etc/pavo/startup-config.xml is unusable: "), std::string::npos);
        EXPECT_NE(daemon_->log().find("starting from the factory default configuration instead"), std::string::npos);
    }
}

TEST_F(StoreTest, GetConfAnswersTheConfigurationDocument) {
    std::string conf = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
    // rfind with position 0 matches only at the start. Unlike the saved file, the answer has no
    // XML declaration and no line breaks; a property with several values appears as one element
    // for each value.
    EXPECT_EQ(conf.rfind("<config><system><version>1.0</version><country>us</country>", 0), 0u) << conf;
    EXPECT_NE(conf.find("<basic-rate name=\"wlan0\"><rate>1</rate></basic-rate><basic-rate name=\"wlan0\"><rate>2</rate>"),
              std::string::npos);
    EXPECT_EQ(conf.find('\n'), std::string::npos);
    EXPECT_EQ(conf.substr(conf.size() - 9), "</config>");
}

TEST_F(StoreTest, FactoryResetIsNotUndoneByTheSaveThatFollows) {
    ASSERT_EQ(rc_of(q("<update><host><id>custom</id></host></update>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    // As the reset page sends it: reset and reboot in one transaction, then the save.
    ASSERT_EQ(rc_of(q("<write-transaction><update><config><startup>default</startup></config></update>"
                      "<update><system><reboot>yes</reboot></system></update></write-transaction>")), 0);
    // The running configuration still holds "custom" here. The save is answered with success, yet
    // must not bring that id back at the next start.
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_NE(daemon_->log().find("factory reset pending"), std::string::npos);
    EXPECT_NE(testsupport::read_file(root() + "/var/run/reboot-requested").find("reboot requested at "), std::string::npos);
    EXPECT_TRUE(daemon_->running());
    daemon_->stop();
    start();
    EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), "ap");
    EXPECT_FALSE(testsupport::file_exists(root() + "/etc/pavo/factory-reset"));
    // Saving works again after the restart.
    ASSERT_EQ(rc_of(q("<update><host><id>again</id></host></update>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    EXPECT_NE(testsupport::read_file(root() + "/etc/pavo/startup-config.xml").find("<id>again</id>"), std::string::npos);
}

// The file as a crash may leave it: always one whole document.
bool whole_document(const std::string& text) {
    // The last ten characters are the closing tag and its line break, so a file cut short fails.
    // The size test comes before the subtraction, which would wrap round on a shorter text.
    return text.rfind("<?xml version=\"1.0\"?>\n<config>", 0) == 0 && text.size() > 10 &&
           text.compare(text.size() - 10, 10, "</config>\n") == 0;
}

TEST_F(StoreTest, KilledDuringSavesRestartsFromAWholeFile) {
    const std::string file = root() + "/etc/pavo/startup-config.xml";
    // A large configuration makes each save take a while.
    std::string inserts;
    for (int i = 0; i < 400; ++i)
        inserts += "<insert><snmp-target><host>host" + std::to_string(i) + "</host><port>162</port></snmp-target></insert>";
    ASSERT_EQ(rc_of(q("<write-transaction>" + inserts + "</write-transaction>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> saved{0};
        std::atomic<bool> done{false};
        std::thread writer([&] {
            // Every request carries a new id, such as r0n1 and then r0n2, because a save of an
            // unchanged configuration writes nothing and the kill would have no write to
            // interrupt.
            for (int n = 1; !done; ++n) {
                char* result = nullptr;
                int length = 0;
                std::string doc = "<?xml version=\"1.0\"?><qerl><write-transaction><update><host><id>r" +
                                  std::to_string(round) + "n" + std::to_string(n) + "</id></host></update>" + kSave +
                                  "</write-transaction></qerl>";
                if (qerlquery_qerl_eval(doc.c_str(), &result, &length) != 0) break;
                std::free(result);
                saved = n;
            }
        });
        // Round 0 waits for 3 answered saves, round 4 for 15, so the kills come at different
        // points. The writer is still sending when the kill comes; it is joined before the restart
        // so that none of its requests reach the new daemon.
        testsupport::wait_until([&] { return saved > 2 + round * 3; });
        daemon_->kill();
        done = true;
        writer.join();
        ASSERT_TRUE(whole_document(testsupport::read_file(file))) << "round " << round;
        std::string on_disk = testsupport::read_file(file);
        // The expected id is read from the file, not worked out from the count of answered saves:
        // a kill between the rename and the answer leaves the file one save ahead of that count.
        std::string id = on_disk.substr(on_disk.find("<id>") + 4, on_disk.find("</id>") - on_disk.find("<id>") - 4);
        start();
        EXPECT_EQ(host_id(q("<select><host><id/></host></select>")), id) << "round " << round;
        EXPECT_NE(q("<select><snmp-target><host/></snmp-target></select>").find("<counter>400</counter>"), std::string::npos);
    }
}

TEST_F(StoreTest, SecretsStayOutOfLogsErrorsAndFiles) {
    daemon_->stop();
    testsupport::PavoOptions options;
    options.debug = 5;
    start(options);
    // Six characters are too few for a WPA passphrase, so the value is refused with code 4.
    // Neither the answer nor the log may repeat it.
    std::string refused = q("<update><interface name=\"wlan0\"><wpa-personal-key>Short7</wpa-personal-key></interface></update>");
    EXPECT_EQ(rc_of(refused), 4);
    EXPECT_EQ(refused.find("Short7"), std::string::npos) << refused;
    ASSERT_EQ(rc_of(q("<update><system><password>Sesame-4711</password></system></update>")), 0);
    ASSERT_EQ(rc_of(q(kSave)), 0);
    // Stored only as its hash, which checks the password; never read back.
    std::string system = q("<select><system properties=\"all\"/></select>");
    EXPECT_EQ(system.find("Sesame-4711"), std::string::npos);
    EXPECT_EQ(system.find("<password>"), std::string::npos);
    size_t at = system.find("<encrypted-password>");
    ASSERT_NE(at, std::string::npos);
    // The opening tag is 20 characters long. The $6$ checked next is the crypt prefix for SHA-512.
    std::string hash = system.substr(at + 20, system.find("</encrypted-password>") - at - 20);
    EXPECT_EQ(hash.rfind("$6$", 0), 0u);
    EXPECT_NE(system.find("<password-initialized>1</password-initialized>"), std::string::npos);
    for (const std::string& text : {daemon_->log(), testsupport::read_file(root() + "/etc/pavo/startup-config.xml"),
                                    testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>")}) {
        EXPECT_EQ(text.find("Sesame-4711"), std::string::npos);
        EXPECT_EQ(text.find("Short7"), std::string::npos);
    }
}

TEST_F(StoreTest, TheFactoryPasswordLeavesThePasswordUninitialized) {
    daemon_->stop();
    std::string factory = kFactory;
    // crypt("velkiton") as the project's factory default holds it.
    factory.replace(factory.find("<version>"), 0,
                    "<encrypted-password>$6$Z9Jq0zM0l8pc1tTO$hqiGJkZ0ucB5p1V1cerEi921t7iC4cOQX.kDhCL4ZHg0kMH8Unl94KgZ8vpTf4Bs"
                    "440SWUV96DpdmoOxvRoM4.</encrypted-password><password-initialized>0</password-initialized>");
    testsupport::PavoOptions options;
    options.factory_default = factory;
    start(options);
    ASSERT_EQ(rc_of(q("<update><system><password>other</password></system></update>")), 0);
    EXPECT_NE(q("<select><system><password-initialized/></system></select>").find(">1<"), std::string::npos);
    // Setting the factory password again gives 0 although another one was set in between: the
    // value decides, not the act of setting it.
    ASSERT_EQ(rc_of(q("<update><system><password>velkiton</password></system></update>")), 0);
    EXPECT_NE(q("<select><system><password-initialized/></system></select>").find(">0<"), std::string::npos);
}

}  // namespace
}  // namespace pavotest
