// The known-AP list's import and export through the daemon with dot11prov:
// by file within the device and by the TFTP stand-in, whose servers are
// directories under <root>/srv/tftp/<host>/.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "dot11prov/e2e_daemon.h"
#include "platform/qerlquery/include/qerlquery.h"

namespace {

using dot11test::rc_of;

std::string list_update(const std::string& server, const std::string& file, const std::string& action) {
    std::string body = "<config-server>" + server + "</config-server><config-file>" + file + "</config-file>";
    if (!action.empty()) body += "<action>" + action + "</action>";
    return "<update><known-ap-list>" + body + "</known-ap-list></update>";
}

class KnownApList : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path() + "/root";
        daemon_ = dot11test::start_daemon(root_);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << daemon_->log();
        daemon_->stop();
    }
    int transfer(const std::string& server, const std::string& file, const std::string& action) {
        return rc_of(testsupport::qerl(list_update(server, file, action)));
    }
    std::vector<std::string> known() {
        std::vector<std::string> names;
        query_pv* grid = qerlquery_get_grid("known-ap-config", nullptr, nullptr, nullptr, 1);
        for (query_pv* row = grid; row; row = row->next_row) names.push_back(row->value ? row->value : "");
        qerlquery_destroy_pv(grid);
        return names;
    }
    std::string result() {
        query_pv* pv = qerlquery_get_pv("known-ap-list", nullptr, "result");
        std::string value = pv && pv->value ? pv->value : "<none>";
        qerlquery_destroy_pv(pv);
        return value;
    }
    void add(const char* mac) {
        ASSERT_EQ(rc_of(testsupport::qerl(std::string("<insert><known-ap-config name=\"") + mac + "\"/></insert>")), 0);
    }
    std::string tftp_file(const std::string& host, const std::string& name) {
        return root_ + "/srv/tftp/" + host + "/" + name;
    }
    // A TFTP transfer ends beside the daemon's loop: its result once it did.
    std::string result_after_tftp() {
        std::string last;
        testsupport::wait_until([&] { return (last = result()).find("under way") == std::string::npos; },
                                std::chrono::seconds(10));
        return last;
    }
    // A select of the radios, answered within a second.
    bool answers_at_once() {
        auto started = std::chrono::steady_clock::now();
        std::string radios = testsupport::qerl("<select><radio name=\"wlan0\"><status/></radio></select>");
        return rc_of(radios) == 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(1);
    }

    testsupport::TempDir dir_;
    std::string root_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path() + "/root"};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
};

TEST_F(KnownApList, ExportThenImportByFile) {
    add("00:11:22:33:44:55");
    add("66:77:88:99:AA:BB");
    ASSERT_EQ(transfer("file://", "/tmp/list", "export"), 0);
    EXPECT_EQ(testsupport::read_file(root_ + "/tmp/list"), "00:11:22:33:44:55 66:77:88:99:AA:BB \n");
    EXPECT_EQ(result(), "exported 2");

    // Importing the exported list adds nothing: the upper-case name is already there.
    ASSERT_EQ(transfer("file://", "/tmp/list", "import"), 0);
    EXPECT_EQ(result(), "imported 0 new of 2");
    EXPECT_EQ(known().size(), 2u);

    // One address a line, an invalid entry skipped, a lower-cased import,
    // and an entry cut by a blank ends the reading.
    testsupport::write_file(root_ + "/tmp/more", "\n  00:0A:95:9D:68:16\nzz:zz:zz:zz:zz:zz 00:0d:93:12:34:56\n"
                                                "00:0f:b5:aa:bb:cc\n00:0f:b5:aa:bb 01:02:03:04:05:06\n");
    ASSERT_EQ(transfer("file://", "/tmp/more", "import"), 0);
    EXPECT_EQ(known(), (std::vector<std::string>{"00:11:22:33:44:55", "66:77:88:99:AA:BB", "00:0a:95:9d:68:16",
                                                 "00:0d:93:12:34:56", "00:0f:b5:aa:bb:cc"}));
    EXPECT_EQ(result(), "imported 3 new of 3; 1 invalid entries skipped; stopped at an entry cut by a blank or the end");
    EXPECT_NE(daemon_->log().find("import_known_ap_config line having spaces in between mac addressess or  EOF"),
              std::string::npos);
    // The transfer setting is stored, the action is not.
    std::string conf = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
    EXPECT_NE(conf.find("<config-file>/tmp/more</config-file>"), std::string::npos);
    EXPECT_EQ(conf.find("<action>"), std::string::npos);
}

TEST_F(KnownApList, ImportAndExportByTftp) {
    testsupport::make_dirs(root_ + "/srv/tftp/10.0.0.5/lists");
    testsupport::write_file(tftp_file("10.0.0.5", "lists/known"), "00:11:22:33:44:55 66:77:88:99:aa:bb \n");
    ASSERT_EQ(transfer("tftp://10.0.0.5", "lists/known", "import"), 0);
    EXPECT_EQ(result_after_tftp(), "imported 2 new of 2");
    EXPECT_EQ(known(), (std::vector<std::string>{"00:11:22:33:44:55", "66:77:88:99:aa:bb"}));

    add("00:0A:95:9D:68:16");
    ASSERT_EQ(transfer("tftp://10.0.0.5", "lists/out", "export"), 0);
    EXPECT_EQ(result_after_tftp(), "exported 3");
    EXPECT_EQ(testsupport::read_file(tftp_file("10.0.0.5", "lists/out")),
              "00:11:22:33:44:55 66:77:88:99:aa:bb 00:0A:95:9D:68:16 \n");
    std::vector<std::string> calls;
    std::string log = testsupport::read_file(root_ + "/var/log/tftp.log");
    EXPECT_NE(log.find("-g\tlists/known\t" + root_ + "/tmp/known-ap/known_ap\t10.0.0.5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("-p\tlists/out\t" + root_ + "/tmp/known-ap/known_ap\t10.0.0.5\n"), std::string::npos) << log;
    // The local copy lives in a private directory and does not outlive the transfer.
    struct stat st {};
    ASSERT_EQ(lstat((root_ + "/tmp/known-ap").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/tmp/known-ap/known_ap"));
}

TEST_F(KnownApList, FailedTransfersAreReportedAndImportNothing) {
    testsupport::make_dirs(root_ + "/srv/tftp/10.0.0.5");
    struct Case {
        std::string server, file, action, result;
    };
    const Case cases[] = {
        {"tftp://10.0.0.9", "known", "import", "import failed: tftp failed (exit status 1)"},
        {"tftp://10.0.0.5", "missing", "import", "import failed: tftp failed (exit status 1)"},
        {"file://", "/tmp/missing", "import", "import failed: /tmp/missing cannot be opened: No such file or directory"},
        {"tftp://10.0.0.9", "out", "export", "export failed: tftp failed (exit status 1)"},
    };
    for (const Case& c : cases) {
        // A copy an earlier transfer might have left is never imported.
        testsupport::make_dirs(root_ + "/tmp/known-ap");
        chmod((root_ + "/tmp/known-ap").c_str(), 0700);
        testsupport::write_file(root_ + "/tmp/known-ap/known_ap", "00:11:22:33:44:55 \n");
        ASSERT_EQ(transfer(c.server, c.file, c.action), 0) << c.server;
        EXPECT_EQ(result_after_tftp(), c.result) << c.server << " " << c.file;
        EXPECT_TRUE(known().empty());
    }
    // A private directory that is a link to elsewhere is not used.
    std::filesystem::remove_all(root_ + "/tmp/known-ap");
    testsupport::make_dirs(root_ + "/elsewhere");
    std::filesystem::create_directory_symlink(root_ + "/elsewhere", root_ + "/tmp/known-ap");
    testsupport::make_dirs(root_ + "/srv/tftp/10.0.0.5");
    testsupport::write_file(tftp_file("10.0.0.5", "in"), "00:11:22:33:44:55 \n");
    ASSERT_EQ(transfer("tftp://10.0.0.5", "in", "import"), 0);
    EXPECT_EQ(result(), "import failed: no private directory for the local copy");
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "/elsewhere"));
    EXPECT_TRUE(known().empty());
}

// The device's /tmp is writable by others: a link planted where the list
// goes or comes from is never followed, a FIFO never opened, and the daemon
// answers others while a transfer waits for its server.
TEST_F(KnownApList, PlantedLinksAndFifosInTmpAreNotFollowed) {
    add("00:11:22:33:44:55");
    testsupport::make_dirs(root_ + "/elsewhere");
    testsupport::write_file(root_ + "/elsewhere/secret", "66:77:88:99:aa:bb \n");
    std::filesystem::create_symlink(root_ + "/elsewhere/secret", root_ + "/tmp/in-link");
    std::filesystem::create_directory_symlink(root_ + "/elsewhere", root_ + "/tmp/out-link");
    ASSERT_EQ(mkfifo((root_ + "/tmp/fifo").c_str(), 0666), 0);

    ASSERT_EQ(transfer("file://", "/tmp/in-link", "import"), 0);
    EXPECT_EQ(result(), "import failed: /tmp/in-link is a symbolic link");
    ASSERT_EQ(transfer("file://", "/tmp/fifo", "import"), 0);
    EXPECT_EQ(result(), "import failed: /tmp/fifo is not a regular file");
    EXPECT_TRUE(answers_at_once());
    EXPECT_EQ(known(), (std::vector<std::string>{"00:11:22:33:44:55"}));

    // An export replaces what stands at the name; the link's directory
    // gets nothing.
    ASSERT_EQ(transfer("file://", "/tmp/out-link", "export"), 0);
    EXPECT_EQ(result(), "exported 1");
    EXPECT_EQ(std::vector<std::string>{"secret"}, [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_ + "/elsewhere")) names.push_back(e.path().filename());
        return names;
    }());
    EXPECT_FALSE(std::filesystem::is_symlink(root_ + "/tmp/out-link"));
    EXPECT_EQ(testsupport::read_file(root_ + "/tmp/out-link"), "00:11:22:33:44:55 \n");
    struct stat st {};
    ASSERT_EQ(lstat((root_ + "/tmp/out-link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(transfer("file://", "/tmp/fifo", "export"), 0);
    EXPECT_EQ(result(), "exported 1");
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/tmp/fifo"));

    // A server that holds its file back (a FIFO the TFTP stand-in waits on)
    // holds back no one else; the import ends when the file comes.
    testsupport::make_dirs(root_ + "/srv/tftp/10.0.0.5");
    ASSERT_EQ(mkfifo(tftp_file("10.0.0.5", "slow").c_str(), 0600), 0);
    ASSERT_EQ(transfer("tftp://10.0.0.5", "slow", "import"), 0);
    EXPECT_EQ(result(), "import from tftp://10.0.0.5 under way");
    EXPECT_TRUE(answers_at_once());
    ASSERT_EQ(transfer("tftp://10.0.0.5", "slow", "export"), 0);
    EXPECT_EQ(result(), "export failed: a transfer is under way");
    testsupport::write_file(tftp_file("10.0.0.5", "slow"), "00:0a:95:9d:68:16 \n");
    EXPECT_EQ(result_after_tftp(), "imported 1 new of 1");
    EXPECT_EQ(known(), (std::vector<std::string>{"00:11:22:33:44:55", "00:0a:95:9d:68:16"}));
}

// An export takes as many addresses as an import does, and says when the
// list held more.
TEST_F(KnownApList, AnExportOverTheLimitSaysSo) {
    std::string inserts;
    for (int i = 0; i < 1100; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "00:11:22:33:%02x:%02x", i / 256, i % 256);
        inserts += std::string("<insert><known-ap-config name=\"") + mac + "\"/></insert>";
    }
    ASSERT_EQ(rc_of(testsupport::qerl("<write-transaction>" + inserts + "</write-transaction>")), 0);
    ASSERT_EQ(transfer("file://", "/tmp/list", "export"), 0);
    EXPECT_EQ(result(), "exported 1024 of 1100");
    EXPECT_EQ(testsupport::read_file(root_ + "/tmp/list").size(), 1024u * 18 + 1);
}

TEST_F(KnownApList, RefusedSettingsWriteNothing) {
    // Names that could leave /tmp, reach a tool as an option, or another server's files.
    for (const char* file : {"/tmp/../etc/passwd", "-rf", "a/../../b", "/tmp/x\n", ""}) {
        EXPECT_NE(transfer("tftp://10.0.0.5", file, "import"), 0) << file;
    }
    for (const char* file : {"/tmp/sub/list", "/etc/passwd", "/tmp/-list", "/tmp/.."}) {
        EXPECT_NE(transfer("file://", file, "export"), 0) << file;
    }
    EXPECT_NE(transfer("tftp://bad host", "list", "import"), 0);
    EXPECT_NE(transfer("http://10.0.0.5", "list", "import"), 0);
    EXPECT_NE(transfer("file://", "/tmp/list", "copy"), 0);
    EXPECT_EQ(result(), "<none>");
    std::string conf = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
    EXPECT_NE(conf.find("<known-ap-list><config-server></config-server><config-file></config-file></known-ap-list>"),
              std::string::npos)
        << conf;
    // An empty server leaves the action without effect.
    ASSERT_EQ(transfer("", "/tmp/list", "export"), 0);
    EXPECT_EQ(result(), "<none>");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/tmp/list"));
}

}  // namespace
