// The table engine's handlers inside Debian's snmpd: two tables of one
// index shape with like-numbered columns, one creating rows, and a scalar,
// on a model in memory that the module writes back to a file after every
// write (engine_test_module.cc).
#include <gtest/gtest.h>
#include <atomic>

#include <chrono>
#include <thread>

#include <map>
#include <sstream>

#include "testsupport/snmpd.h"

namespace {

using testsupport::parse_varbinds;
using testsupport::varbind_octets;

// The alpha table sits at .1 below this, the beta table at .2 and the gamma scalar at .3.0. SetUp
// also hands it to the agent as the subtree that may be written.
const std::string kBase = ".1.3.6.1.4.1.30518.2.99";
// An absent instance comes back with this text as its value rather than as a failed request, so
// the tests compare values with it.
const std::string kNoInstance = "No Such Instance currently exists at this OID";

// GoogleTest builds a new fixture for each test, so each starts from the seed model below with an
// agent and directory of its own, and no SET reaches another test.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        model_file_ = dir_.path() + "/model";
        // Each line is class, instance, property and value, split by tabs. alpha2 has neither
        // level nor state, which gives the tables holes to skip. The refuse lines name class,
        // property and value but no instance: a write of such a value passes the checks and then
        // fails at commit, which is how the tests force an undo.
        testsupport::write_file(model_file_,
                                "alpha\talpha1\tnumber\t1\nalpha\talpha1\tlabel\tfirst\nalpha\talpha1\tlevel\t10\n"
                                "alpha\talpha1\tstate\tready\n"
                                "alpha\talpha2\tnumber\t2\nalpha\talpha2\tlabel\tsecond\n"
                                "beta\tbeta1\tnumber\t1\nbeta\tbeta1\tlabel\tb-first\nbeta\tbeta1\tlevel\t20\n"
                                "gamma\tgamma\tmode\t3\nconfig\tconfig\tsaves\t0\n"
                                "refuse\talpha.level=13\nrefuse\tbeta.label=nope\nrefuse\tgamma.mode=9\n");
        testsupport::SnmpdOptions options;
        options.modules = {{"enginetest", testsupport::binary_dir() + "/mibs/common/engine_test_module.so"}};
        options.write_subtree = kBase;
        // The module finds its model through this variable, so the file has to be written before
        // the agent starts.
        options.env = {"ENGINE_TEST_MODEL=" + model_file_};
        snmpd_ = std::make_unique<testsupport::Snmpd>(dir_.path() + "/snmp", options);
        snmpd_->start();
    }
    void TearDown() override {
        // The log and the model are printed here because the agent and its directory still exist;
        // the members are destroyed only after TearDown.
        if (HasFailure()) std::cerr << snmpd_->log() << testsupport::read_file(model_file_);
    }

    // The model file's lines, split at tabs.
    std::vector<std::vector<std::string>> model_lines() {
        // The file is read anew on each call, so a result is a copy of that moment and has to be
        // fetched again after a SET. A line that ends in a tab yields no last field: "a\tb\tc\t"
        // splits into three parts, not four.
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(testsupport::read_file(model_file_));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string>& f = lines.emplace_back();
            std::istringstream fields(line);
            for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
        }
        return lines;
    }
    // "class instance property" -> value, as the module last wrote the model.
    std::map<std::string, std::string> model() {
        std::map<std::string, std::string> out;
        // A line of three fields is a property with an empty value and is kept as "". Lines
        // starting with "refuse" or "saved" are skipped because they are no current properties.
        for (const auto& f : model_lines())
            if (f.size() >= 3 && f[0] != "refuse" && f[0] != "saved")
                out[f[0] + " " + f[1] + " " + f[2]] = f.size() > 3 ? f[3] : "";
        return out;
    }
    // The same of what the last save saved.
    std::map<std::string, std::string> saved() {
        std::map<std::string, std::string> out;
        // Saved lines carry the word "saved" before the four model fields, which shifts each field
        // by one.
        for (const auto& f : model_lines())
            if (f.size() == 5 && f[0] == "saved") out[f[1] + " " + f[2] + " " + f[3]] = f[4];
        return out;
    }
    // oid(1, 2, 1) gives kBase.1.1.2.1: table 1, its entry, column 2, row 1. In both tables column
    // 2 is the label and column 3 the level; column 4 is alpha's state. The row is the model's
    // number property, not a position in the file.
    static std::string oid(int table, int column, int row) {
        return kBase + "." + std::to_string(table) + ".1." + std::to_string(column) + "." + std::to_string(row);
    }

    // Members are destroyed in reverse order, so the agent goes before the directory it works in.
    // Keep this declared ahead of snmpd_.
    testsupport::TempDir dir_;
    std::string model_file_;
    std::unique_ptr<testsupport::Snmpd> snmpd_;
};

TEST_F(Engine, GetAnswersEachTablesOwnRows) {
    // Both tables are asked in one request for the same column and row numbers, so an answer taken
    // from the wrong table would show as the other's label or level.
    auto got = parse_varbinds(
        snmpd_->get({oid(1, 2, 1), oid(2, 2, 1), oid(1, 3, 1), oid(2, 3, 1), oid(1, 4, 2), oid(2, 2, 2),
                     kBase + ".3.0"}).output);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(varbind_octets(got[0]), "first");
    EXPECT_EQ(varbind_octets(got[1]), "b-first");
    EXPECT_EQ(got[2].type, "INTEGER");
    EXPECT_EQ(got[2].value, "10");
    EXPECT_EQ(got[3].value, "20");
    EXPECT_EQ(got[4].value, kNoInstance);  // alpha2 has no state
    EXPECT_EQ(got[5].value, kNoInstance);  // no beta row 2
    EXPECT_EQ(got[6].value, "3");
}

TEST_F(Engine, GetNextWalksColumnByColumnAcrossTablesAndTheScalar) {
    auto r = snmpd_->walk(kBase);
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> oids;
    for (const auto& vb : parse_varbinds(r.output)) oids.push_back(vb.oid);
    // Only instances with a value appear: alpha2 adds its label but no level or state. Column 1
    // never shows, although the rows have a number.
    EXPECT_EQ(oids, (std::vector<std::string>{oid(1, 2, 1), oid(1, 2, 2), oid(1, 3, 1), oid(1, 4, 1), oid(2, 2, 1),
                                              oid(2, 3, 1), kBase + ".3.0"}));
    // From the last instance of one table to the first of the next.
    auto next = parse_varbinds(snmpd_->getnext({oid(1, 4, 1), oid(2, 3, 1)}).output);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].oid, oid(2, 2, 1));
    EXPECT_EQ(next[1].oid, kBase + ".3.0");
    // GETBULK sees the same.
    auto bulk = snmpd_->bulkwalk(kBase);
    EXPECT_EQ(parse_varbinds(bulk.output).size(), oids.size()) << bulk.output;
}

TEST_F(Engine, OneSetAcrossTablesWithTheSameKeys) {
    // Label and level of row 1 are written in both tables, interleaved, so values grouped by
    // column and index alone would end up in the wrong table.
    auto r = snmpd_->set({oid(1, 2, 1), "s", "alpha-new", oid(2, 2, 1), "s", "beta-new", oid(1, 3, 1), "i", "30",
                          oid(2, 3, 1), "i", "40"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto m = model();
    EXPECT_EQ(m["alpha alpha1 label"], "alpha-new");
    EXPECT_EQ(m["beta beta1 label"], "beta-new");
    EXPECT_EQ(m["alpha alpha1 level"], "30");
    EXPECT_EQ(m["beta beta1 level"], "40");
}

// A SET that commits is saved before it is answered, the save going with
// its last write; what a COMMIT hook writes is saved after it; a refused
// SET saves nothing.
TEST_F(Engine, ACommittedSetIsSavedBeforeItsAnswer) {
    auto r = snmpd_->set({oid(1, 2, 1), "s", "alpha-new", oid(2, 3, 1), "i", "40"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto m = model(), s = saved();
    // Two tables were written but the count is 1: the save belongs to the request, not to each
    // table or object.
    EXPECT_EQ(m["config config saves"], "1");
    EXPECT_EQ(m["config config alone"], "0");
    EXPECT_EQ(s["alpha alpha1 label"], "alpha-new");
    EXPECT_EQ(s["beta beta1 level"], "40");
    // The label is acceptable and the level 13 is refused, so the whole SET fails and the save
    // count below has to stay at 1.
    r = snmpd_->set({oid(1, 2, 1), "s", "again", oid(1, 3, 1), "i", "13"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model()["config config saves"], "1");
    // The scalar's hook counts its commits in the model: saved too.
    r = snmpd_->set({kBase + ".3.0", "i", "5", oid(2, 2, 9), "s", "created"});
    ASSERT_EQ(r.status, 0) << r.output;
    s = saved();
    EXPECT_EQ(s["gamma gamma mode"], "5");
    EXPECT_EQ(s["gamma gamma commits"], "1");
    EXPECT_EQ(s["beta beta9 label"], "created");
    // The refused "again" must not have slipped into the file with this later save.
    EXPECT_EQ(s["alpha alpha1 label"], "alpha-new");
}

// Every answered SET is saved, so a stop right after loses none.
TEST_F(Engine, EverySetAnsweredIsSaved) {
    // The 20 SETs write the distinct levels 20 to 39, since 20 + 3 * 5 + 4 = 39. That range stays
    // clear of 13, which the model refuses, so each one has to commit.
    constexpr int kManagers = 4, kEach = 5;
    std::vector<std::thread> managers;
    std::atomic<int> committed{0};
    for (int m = 0; m < kManagers; ++m) {
        managers.emplace_back([&, m] {
            for (int i = 0; i < kEach; ++i) {
                if (snmpd_->set({oid(1, 3, 1), "i", std::to_string(20 + m * kEach + i)}).status == 0) ++committed;
            }
        });
    }
    for (std::thread& t : managers) t.join();
    ASSERT_EQ(committed.load(), kManagers * kEach);
    EXPECT_EQ(std::stoi(model()["config config saves"]), kManagers * kEach);
    // Which manager comes last is not fixed, so the saved level is compared with the model's and
    // not with a number.
    EXPECT_EQ(saved()["alpha alpha1 level"], model()["alpha alpha1 level"]);
    ASSERT_EQ(snmpd_->set({oid(1, 3, 1), "i", "99"}).status, 0);
    snmpd_->stop();
    EXPECT_EQ(saved()["alpha alpha1 level"], "99");
}

// A SET whose save fails is answered commitFailed and undone: model and
// saved state as they were.
TEST_F(Engine, ASetWhoseSaveFailsIsUndone) {
    // This first SET leaves a saved state behind, with level 11, that the failed save can be
    // checked against.
    ASSERT_EQ(snmpd_->set({oid(1, 3, 1), "i", "11"}).status, 0);
    // The agent is stopped before its file is edited: a running one writes the file itself and
    // would not have started from the added line.
    snmpd_->stop();
    testsupport::write_file(model_file_, "savefail\n" + testsupport::read_file(model_file_));
    snmpd_->start();
    auto r = snmpd_->set({oid(1, 2, 1), "s", "alpha-new", oid(2, 3, 1), "i", "40", kBase + ".3.0", "i", "4"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    auto m = model(), s = saved();
    EXPECT_EQ(m["alpha alpha1 label"], "first");
    EXPECT_EQ(m["beta beta1 level"], "20");
    EXPECT_EQ(m["gamma gamma mode"], "3");
    // The map yields "" for a key it lacks, so this holds when no commit count was left in the
    // model.
    EXPECT_EQ(m["gamma gamma commits"], "");
    EXPECT_EQ(s["alpha alpha1 label"], "first");
    EXPECT_EQ(s["alpha alpha1 level"], "11");
    EXPECT_EQ(s["beta beta1 level"], "20");
}

// The same object twice in one request is set once; twice with different
// values it is refused.
TEST_F(Engine, AnObjectNamedTwiceIsSetOnce) {
    // Row 7 does not exist yet, so the repeated label also must not create it twice. The scalar's
    // commit count of 1 below shows that the repeat did not run its hook again.
    auto r = snmpd_->set({oid(2, 2, 7), "s", "new", oid(2, 2, 7), "s", "new", kBase + ".3.0", "i", "6", kBase + ".3.0",
                          "i", "6"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto m = model();
    EXPECT_EQ(m["beta beta7 label"], "new");
    EXPECT_EQ(m["gamma gamma commits"], "1");
    // Either value alone would be acceptable; it is the disagreement that is refused, and neither
    // value may be written.
    for (const auto& twice : std::vector<std::vector<std::string>>{
             {oid(1, 2, 1), "s", "one", oid(1, 2, 1), "s", "two"},
             {kBase + ".3.0", "i", "7", kBase + ".3.0", "i", "8"}}) {
        r = snmpd_->set(twice);
        EXPECT_NE(r.output.find("inconsistentValue"), std::string::npos) << r.output;
    }
    m = model();
    EXPECT_EQ(m["alpha alpha1 label"], "first");
    EXPECT_EQ(m["gamma gamma mode"], "6");
}

TEST_F(Engine, ARefusedActionIsUndoneInBothTables) {
    // The refused level comes last, after a label in each table, so both labels have to be put
    // back. 13 fails with commitFailed and not wrongValue because it passes the column's check.
    auto r = snmpd_->set({oid(2, 2, 1), "s", "beta-new", oid(1, 2, 1), "s", "alpha-new", oid(1, 3, 1), "i", "13"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    auto m = model();
    EXPECT_EQ(m["alpha alpha1 label"], "first");
    EXPECT_EQ(m["beta beta1 label"], "b-first");
    EXPECT_EQ(m["alpha alpha1 level"], "10");
}

TEST_F(Engine, ChecksAndReadOnlyColumnsRefuseBeforeAnyWrite) {
    // The set member holds the OID, type and value appended to a valid write; error is the SNMP
    // error name expected in the output.
    struct Case {
        std::vector<std::string> set;
        const char* error;
    } cases[] = {
        {{oid(1, 3, 1), "i", "101"}, "wrongValue"},
        {{oid(1, 3, 1), "s", "5"}, "wrongType"},
        {{oid(1, 2, 1), "s", std::string(33, 'x')}, "wrongValue"},
        {{oid(1, 4, 1), "s", "busy"}, "notWritable"},
        {{oid(1, 2, 7), "s", "x"}, "noCreation"},  // alpha creates no rows
        {{kBase + ".3.0", "i", "13"}, "inconsistentValue"},
        {{kBase + ".3.0", "s", "1"}, "wrongType"},
    };
    for (const Case& c : cases) {
        // A valid beta label leads each request. Finding "b-first" at the end therefore proves
        // that a refusal of the second object came before the first was written.
        std::vector<std::string> set{oid(2, 2, 1), "s", "never"};
        set.insert(set.end(), c.set.begin(), c.set.end());
        auto r = snmpd_->set(set);
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.set[0] << ": " << r.output;
    }
    auto m = model();
    EXPECT_EQ(m["beta beta1 label"], "b-first");
    EXPECT_EQ(m["alpha alpha1 state"], "ready");
    EXPECT_EQ(m["gamma gamma mode"], "3");
}

TEST_F(Engine, ASetCreatesARowAtCommit) {
    auto r = snmpd_->set({oid(2, 2, 5), "s", "fifth", oid(2, 3, 5), "i", "55"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto m = model();
    EXPECT_EQ(m["beta beta5 label"], "fifth");
    EXPECT_EQ(m["beta beta5 level"], "55");
    // The request never names the number; it comes from the index in the OID.
    EXPECT_EQ(m["beta beta5 number"], "5");
    auto got = parse_varbinds(snmpd_->get({oid(2, 2, 5)}).output);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(varbind_octets(got[0]), "fifth");
}

// Rows follow their index, not the model's order (row 10 is inserted before
// row 2, and "10" sorts before "2" as text); a GETNEXT from between rows,
// or from below an instance, goes on at the next row that has a value.
TEST_F(Engine, RowsAnswerInIndexOrderWhateverTheModelsOrder) {
    // Creating row 10 first puts it ahead of row 2 in the model, so the order checked below cannot
    // come from insertion.
    ASSERT_EQ(snmpd_->set({oid(2, 2, 10), "s", "tenth"}).status, 0);
    ASSERT_EQ(snmpd_->set({oid(2, 2, 2), "s", "second", oid(2, 3, 2), "i", "22"}).status, 0);
    std::vector<std::string> oids;
    for (const auto& vb : parse_varbinds(snmpd_->walk(kBase + ".2").output)) oids.push_back(vb.oid);
    // Row 10 has no level, so it is found under column 2 but not under column 3.
    EXPECT_EQ(oids, (std::vector<std::string>{oid(2, 2, 1), oid(2, 2, 2), oid(2, 2, 10), oid(2, 3, 1), oid(2, 3, 2)}));
    struct Case {
        std::string from, next;
    };
    // The starts are, in turn, a missing row 5, an OID below row 2, the last label, the last
    // level, a row 0 before the first, and column 1, which has no instances.
    for (const Case& c : {Case{oid(2, 2, 5), oid(2, 2, 10)}, Case{oid(2, 2, 2) + ".7", oid(2, 2, 10)},
                          Case{oid(2, 2, 10), oid(2, 3, 1)}, Case{oid(2, 3, 2), kBase + ".3.0"},
                          Case{oid(2, 3, 0), oid(2, 3, 1)}, Case{kBase + ".2.1.1", oid(2, 2, 1)}}) {
        auto next = parse_varbinds(snmpd_->getnext({c.from}).output);
        ASSERT_EQ(next.size(), 1u) << c.from;
        EXPECT_EQ(next[0].oid, c.next) << c.from;
    }
    EXPECT_EQ(varbind_octets(parse_varbinds(snmpd_->get({oid(2, 2, 10)}).output).at(0)), "tenth");
}

TEST_F(Engine, ARowTheModelRefusesAtCommitIsReported) {
    // The seed refuses the label "nope" for the beta class, so the failure comes while row 6 is
    // being created.
    auto r = snmpd_->set({oid(2, 2, 6), "s", "nope"});
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    // count() is used because operator[] would add the key and give "" for it. A number left here
    // would mean a half-created row.
    EXPECT_EQ(model().count("beta beta6 number"), 0u);
    EXPECT_EQ(parse_varbinds(snmpd_->get({oid(2, 2, 6)}).output).at(0).value, kNoInstance);
}

TEST_F(Engine, TheScalarWritesUndoesAndCommitsOnce) {
    auto r = snmpd_->set({kBase + ".3.0", "i", "12"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(model()["gamma gamma mode"], "12");
    EXPECT_EQ(model()["gamma gamma commits"], "1");
    // The model refuses 9: the table's write beside it goes back.
    r = snmpd_->set({oid(1, 2, 2), "s", "changed", kBase + ".3.0", "i", "9"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model()["alpha alpha2 label"], "second");
    EXPECT_EQ(model()["gamma gamma mode"], "12");
    // A refused write of the table undoes the scalar.
    r = snmpd_->set({kBase + ".3.0", "i", "7", oid(1, 3, 2), "i", "13"});
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model()["gamma gamma mode"], "12");
    // Still 1 from the first SET: neither refused request left a commit counted.
    EXPECT_EQ(model()["gamma gamma commits"], "1");
}

TEST_F(Engine, AScalarCommitHookThatFailsIsReported) {
    // No refuse line names 11, so the model takes the write and it is the hook that fails.
    auto r = snmpd_->set({kBase + ".3.0", "i", "11"});
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("commitFailed"), std::string::npos) << r.output;
    EXPECT_EQ(model().count("gamma gamma commits"), 0u);
    // A failing hook must cost the request, not the agent.
    EXPECT_TRUE(snmpd_->running());
}

}  // namespace
