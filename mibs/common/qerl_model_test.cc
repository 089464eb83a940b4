// QerlModel against the real daemon with dot11prov: conditions, inserts,
// removals and write transactions that are all or nothing; and the reads
// of one agent request answered from one document.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <tuple>

#include "mibs/common/qerl_model.h"
#include "mibs/common/request_reads.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/wireless.h"

namespace mibtable {
namespace {

class QerlModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::make_dirs(root_);
        testsupport::install_wireless_standins(root_);
        testsupport::PavoOptions po;
        po.plugins = {testsupport::binary_dir() + "/dot11prov/dot11prov.so"};
        daemon_ = std::make_unique<testsupport::PavoDaemon>(root_, po);
        daemon_->start();
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << daemon_->log();
    }
    std::optional<std::string> text(const std::string& cls, const std::string& instance, const std::string& prop) {
        return model_.text(cls, instance, prop);
    }
    std::vector<std::string> acl(const std::string& list) {
        std::vector<std::string> out;
        for (const ModelNode& n : model_.get("mac-acl", list, "mac")) out.push_back(n.value.value_or(""));
        return out;
    }

    testsupport::TempDir dir_;
    std::string root_ = dir_.path() + "/root";
    testsupport::ScopedEnv env_{"DEVICE_ROOT", root_};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
    QerlModel model_{"test:model"};
};

using Op = Statement::Op;

TEST_F(QerlModelTest, ATransactionIsAllOrNothing) {
    const std::string awkward = "a<b & \"c\" 'd'>";
    ASSERT_TRUE(model_.write({
        {Op::update, "bss", "wlan0bssvap0", {{"description", awkward}, {"dtim-period", "4"}}, {}},
        {Op::update, "radio", "wlan1", {{"tx-power", "40"}}, {}},
    }));
    EXPECT_EQ(text("bss", "wlan0bssvap0", "description"), awkward);
    EXPECT_EQ(text("bss", "wlan0bssvap0", "dtim-period"), "4");
    EXPECT_EQ(text("radio", "wlan1", "tx-power"), "40");
    // The second statement is refused: the first is not written either.
    EXPECT_FALSE(model_.write({
        {Op::update, "radio", "wlan1", {{"tx-power", "50"}}, {}},
        {Op::update, "bss", "wlan0bssvap0", {{"dtim-period", "300"}}, {}},
    }));
    EXPECT_EQ(text("radio", "wlan1", "tx-power"), "40");
    EXPECT_EQ(text("bss", "wlan0bssvap0", "dtim-period"), "4");
    // A text that cannot be carried is refused before anything is sent.
    EXPECT_FALSE(model_.write({
        {Op::update, "radio", "wlan1", {{"tx-power", "60"}}, {}},
        {Op::update, "bss", "wlan0bssvap0", {{"description", "two\nlines"}}, {}},
    }));
    EXPECT_EQ(text("radio", "wlan1", "tx-power"), "40");
}

// A write's answer tells a refusal from writes that stand though they
// failed; a save goes with a write in the same request, answered once the
// daemon has it queued: a save that fails after that is the daemon's to
// log, and the next save carries the change; values can be taken away.
TEST_F(QerlModelTest, WriteOutcomesAndTheSaveThatGoesWithAWrite) {
    const std::string startup = root_ + "/etc/pavo/startup-config.xml";
    auto saved = [&](const std::string& text) {
        return testsupport::wait_until(
            [&] { return testsupport::read_file(startup).find(text) != std::string::npos; });
    };
    model_.save_with_next_write(true);
    ASSERT_TRUE(model_.update("radio", "wlan1", {{"tx-power", "40"}}));
    EXPECT_TRUE(model_.took_save());
    EXPECT_FALSE(model_.save_pending());
    EXPECT_TRUE(saved("<tx-power>40</tx-power>"));

    model_.save_with_next_write(true);
    EXPECT_FALSE(model_.update("bss", "wlan0bssvap0", {{"dtim-period", "300"}}));
    EXPECT_EQ(model_.last_failure(), Model::Failure::refused);
    EXPECT_FALSE(model_.took_save());

    // The save cannot be written: the write is answered, and stands.
    testsupport::make_dirs(startup + ".new");
    model_.save_with_next_write(true);
    EXPECT_TRUE(model_.update("radio", "wlan1", {{"tx-power", "50"}}));
    EXPECT_TRUE(testsupport::wait_until([&] {
        return daemon_->log().find("saving the running configuration failed") != std::string::npos;
    }));
    EXPECT_EQ(text("radio", "wlan1", "tx-power"), "50");
    EXPECT_EQ(testsupport::read_file(startup).find("<tx-power>50</tx-power>"), std::string::npos);
    std::filesystem::remove_all(startup + ".new");
    EXPECT_TRUE(model_.save());
    EXPECT_TRUE(saved("<tx-power>50</tx-power>"));

    ASSERT_TRUE(model_.write({{Op::update, "bss", "wlan0bssvap0", {}, {}, {"description"}}}));
    EXPECT_EQ(text("bss", "wlan0bssvap0", "description"), std::nullopt);
    // A removal that reaches nothing is no write.
    EXPECT_FALSE(model_.remove("known-ap-config", "02:00:00:00:00:01"));
    EXPECT_EQ(model_.last_failure(), Model::Failure::refused);
}

TEST_F(QerlModelTest, ConditionsSelectTheInstances) {
    ASSERT_TRUE(model_.update("bss", std::nullopt, {{"description", "second radio"}}, {{"radio", "wlan1"}}));
    EXPECT_EQ(text("bss", "wlan1bssvap3", "description"), "second radio");
    EXPECT_EQ(text("bss", "wlan0bssvap3", "description"), "BSS 4 of wlan0");
    auto up = model_.get_where("bss", std::nullopt, "description", {{"radio", "wlan1"}, {"status", "up"}});
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].value, "second radio");
    // Nothing selected: not written.
    EXPECT_FALSE(model_.update("bss", std::nullopt, {{"description", "x"}}, {{"radio", "wlan9"}}));
}

TEST_F(QerlModelTest, InsertAndRemoveGroupMembers) {
    const auto before = acl("acceptList0");
    ASSERT_TRUE(model_.insert("mac-acl", "acceptList0", {{"mac", "00:0b:6b:aa:01:ff"}}));
    auto after = acl("acceptList0");
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), "00:0b:6b:aa:01:ff");
    // Removed by list and MAC; removing it again removes nothing.
    ASSERT_TRUE(model_.remove("mac-acl", "acceptList0", {{"mac", "00:0b:6b:aa:01:ff"}}));
    EXPECT_EQ(acl("acceptList0"), before);
    EXPECT_FALSE(model_.remove("mac-acl", "acceptList0", {{"mac", "00:0b:6b:aa:01:ff"}}));
    // A value the class refuses is not inserted.
    EXPECT_FALSE(model_.insert("mac-acl", "acceptList0", {{"mac", "not a mac"}}));
    EXPECT_EQ(acl("acceptList0"), before);
}

TEST_F(QerlModelTest, TextTellsEmptyFromAbsent) {
    EXPECT_EQ(text("radio", "wlan0", "static-mac"), "");
    EXPECT_EQ(model_.value("radio", "wlan0", "static-mac"), std::nullopt);
    EXPECT_EQ(text("bss", "wlan0bssvap1", "mac"), std::nullopt);
    EXPECT_EQ(text("radio", "wlan0", "mode"), "g");
}

}  // namespace
}  // namespace mibtable

namespace mibtable {
namespace {

// The undo copy tells an empty text from no value at all, and writes back
// either; a removal reaches the model.
TEST_F(QerlModelTest, UndoCopiesOfEmptyAndAbsentValues) {
    ASSERT_TRUE(model_.set("bss", "wlan0bssvap0", "description", ""));
    ASSERT_TRUE(model_.remove_value("bss", "wlan1bssvap0", "description"));
    const std::optional<Value> empty = model_.undo_copy("bss", "wlan0bssvap0", "description");
    const std::optional<Value> absent = model_.undo_copy("bss", "wlan1bssvap0", "description");
    ASSERT_TRUE(empty && absent);
    EXPECT_TRUE(empty->present);
    EXPECT_EQ(empty->octets, "");
    EXPECT_FALSE(absent->present);
    EXPECT_EQ(model_.undo_copy("bss", "no-such-bss", "description"), std::nullopt);
    ASSERT_TRUE(model_.set("bss", "wlan0bssvap0", "description", "x"));
    ASSERT_TRUE(model_.set("bss", "wlan1bssvap0", "description", "y"));
    ASSERT_TRUE(model_.write_back("bss", "wlan0bssvap0", "description", *empty));
    ASSERT_TRUE(model_.write_back("bss", "wlan1bssvap0", "description", *absent));
    EXPECT_EQ(text("bss", "wlan0bssvap0", "description"), "");
    EXPECT_EQ(text("bss", "wlan1bssvap0", "description"), std::nullopt);
    // Read-only properties are not taken away either.
    EXPECT_FALSE(model_.remove_value("radio", "wlan0", "mac"));
}

// A daemon that stops answering costs one short time-out; within the pause
// every request fails at once; after it the daemon is asked again.
TEST_F(QerlModelTest, ADaemonThatDoesNotAnswerPausesTheModel) {
    using Clock = std::chrono::steady_clock;
    testsupport::ScopedEnv timeout{"QERLQUERY_TIMEOUT", "1.2"};
    QerlModel model{"test:model", std::chrono::seconds(2)};
    ASSERT_TRUE(model.grid("radio", {"channel"}, std::nullopt, 1));
    ASSERT_EQ(::kill(daemon_->pid(), SIGSTOP), 0);
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(model.grid("radio", {"channel"}, std::nullopt, 1));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1100));
    start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(model.grid("radio", {"channel"}, std::nullopt, 1));
        EXPECT_TRUE(model.get("radio", "wlan0", "channel").empty());
        EXPECT_FALSE(model.set("radio", "wlan0", "beacon-interval", "150"));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    ASSERT_EQ(::kill(daemon_->pid(), SIGCONT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_TRUE(model.grid("radio", {"channel"}, std::nullopt, 1));
    EXPECT_TRUE(model.set("radio", "wlan0", "beacon-interval", "150"));
}

// A model that counts the documents it is asked to select.
class CountingModel : public QerlModel {
public:
    using QerlModel::QerlModel;
    std::optional<std::vector<std::vector<ModelRow>>> select(const std::vector<Selector>& selectors) override {
        ++documents;
        return QerlModel::select(selectors);
    }
    int documents = 0;
};

// Within one request the reads of a document's instances and of a table's
// column come from one select each, and answer as the property reads of
// the model do (empty values, absent values, conditions, group members);
// the next request reads anew, and a write drops what was read.
TEST_F(QerlModelTest, ARequestReadsEachDocumentOnce) {
    ASSERT_TRUE(model_.write({{Op::update, "bss", "wlan0bssvap1", {{"description", ""}}, {}}}));
    ASSERT_TRUE(model_.remove_value("bss", "wlan0bssvap2", "description"));
    CountingModel counted{"test:model"};
    RequestReads reads(counted, {{{"system", {}, {}}, {"interface", "brvlan1", {}}, {"radio", "wlan0", {}}}});
    struct Read {
        std::string cls;
        std::optional<std::string> instance;
        std::string property;
        std::vector<Where> where;
    };
    const Read cases[] = {
        {"system", {}, "version", {}},
        {"system", {}, "no-such-property", {}},
        {"interface", "brvlan1", "mac", {}},
        {"radio", "wlan0", "channel", {}},
        {"bss", "wlan0bssvap0", "dtim-period", {}},
        {"bss", "wlan0bssvap1", "description", {}},
        {"bss", "wlan0bssvap2", "description", {}},
        {"bss", "no-such-bss", "description", {}},
        {"vap", "vap1", "status", {{"radio", "wlan1"}}},
        {"vap", "vap1", "status", {{"radio", "wlan9"}}},
        {"mac-acl", "acceptList0", "mac", {}},
    };
    auto nodes = [](const std::vector<ModelNode>& v) {
        std::vector<std::pair<std::string, std::optional<std::string>>> out;
        for (const ModelNode& n : v) out.emplace_back(n.name, n.value);
        return out;
    };
    enter_request(41);
    for (const Read& r : cases) {
        EXPECT_EQ(nodes(reads.get_where(r.cls, r.instance, r.property, r.where)),
                  nodes(model_.get_where(r.cls, r.instance, r.property, r.where)))
            << r.cls << " " << r.instance.value_or("-") << " " << r.property;
    }
    // The document, then one column each: bss description, bss dtim-period,
    // vap status with radio, mac-acl mac.
    EXPECT_EQ(counted.documents, 5);
    EXPECT_EQ(reads.text("bss", "wlan1bssvap0", "dtim-period"), model_.text("bss", "wlan1bssvap0", "dtim-period"));
    EXPECT_EQ(counted.documents, 5);

    // Another agent changes the model: this request still answers what it
    // read, the next one reads the change.
    const std::optional<std::string> before = model_.text("radio", "wlan0", "tx-power");
    ASSERT_TRUE(before);
    ASSERT_NE(*before, "30");
    ASSERT_TRUE(model_.write({{Op::update, "radio", "wlan0", {{"tx-power", "30"}}, {}}}));
    EXPECT_EQ(reads.text("radio", "wlan0", "tx-power"), before);
    EXPECT_EQ(counted.documents, 5);
    enter_request(42);
    EXPECT_EQ(reads.text("radio", "wlan0", "tx-power"), "30");
    EXPECT_EQ(counted.documents, 6);
    // A write of the request's own drops what it read.
    ASSERT_TRUE(reads.set("radio", "wlan0", "tx-power", "35"));
    EXPECT_EQ(reads.text("radio", "wlan0", "tx-power"), "35");
    EXPECT_EQ(counted.documents, 7);
    // Outside every request reads go to the model, one property at a time.
    enter_request(-1);
    EXPECT_EQ(reads.text("radio", "wlan0", "tx-power"), "35");
    EXPECT_EQ(counted.documents, 7);
}

// The reads of a column come from the column's document, one select for
// all of them; what it read serves the request's other reads too.
TEST_F(QerlModelTest, AColumnsReadsComeFromItsDocument) {
    CountingModel counted{"test:model"};
    RequestReads reads(counted, {});
    const std::vector<Selector> document{{"interface", std::nullopt, {"security", "wep-key-length"}},
                                         {"bss", std::nullopt, {"wpa-cipher-tkip", "wpa-cipher-ccmp"}}};
    const std::tuple<const char*, const char*, const char*> column[] = {
        {"interface", "wlan0", "security"}, {"bss", "wlan0bssvap0", "wpa-cipher-tkip"},
        {"bss", "wlan0bssvap0", "wpa-cipher-ccmp"}, {"interface", "wlan1", "wep-key-length"}};
    enter_request(50);
    {
        ColumnDocument reading(document);
        for (const auto& [cls, instance, property] : column)
            EXPECT_EQ(reads.text(cls, instance, property), model_.text(cls, instance, property)) << property;
    }
    EXPECT_EQ(counted.documents, 1);
    EXPECT_EQ(reads.text("bss", "wlan1bssvap0", "wpa-cipher-ccmp"), model_.text("bss", "wlan1bssvap0", "wpa-cipher-ccmp"));
    EXPECT_EQ(counted.documents, 1);
    // A property no document holds is read alone.
    EXPECT_EQ(reads.text("interface", "wlan0", "ssid"), model_.text("interface", "wlan0", "ssid"));
    EXPECT_EQ(counted.documents, 2);
    enter_request(-1);
}

// A list one of the documents holds is read with the document, as the
// model's grid answers it; a list rebuilt at each read, or one no document
// holds, is the model's grid.
TEST_F(QerlModelTest, AListADocumentHoldsIsReadWithIt) {
    ASSERT_TRUE(model_.insert("traphost", std::nullopt, {{"host", "10.1.2.3"}, {"community", "traps"}}));
    CountingModel counted{"test:model"};
    RequestReads reads(counted, {{{"system", std::nullopt, {"version"}}, {"traphost", std::nullopt, {"host", "community"}}}});
    auto texts = [](const std::optional<std::vector<ModelRow>>& rows) {
        std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> out;
        for (const ModelRow& r : rows.value_or(std::vector<ModelRow>{})) out.emplace_back(r.text("host"), r.text("community"));
        return out;
    };
    const auto listed = texts(model_.grid("traphost", {"host", "community"}, std::nullopt, 1));
    ASSERT_EQ(listed.size(), 1u);
    enter_request(60);
    EXPECT_EQ(texts(reads.grid("traphost", {"host", "community"}, std::nullopt, 1)), listed);
    EXPECT_EQ(counted.documents, 1);
    EXPECT_EQ(reads.text("system", std::nullopt, "version"), model_.text("system", std::nullopt, "version"));
    EXPECT_EQ(counted.documents, 1);
    EXPECT_EQ(texts(reads.grid("traphost", {"host", "community"}, std::nullopt, 0)), listed);
    EXPECT_EQ(texts(reads.grid("radio", {"status"}, std::nullopt, 1)).size(), 2u);
    EXPECT_EQ(counted.documents, 1);
    enter_request(-1);
}

}  // namespace
}  // namespace mibtable
