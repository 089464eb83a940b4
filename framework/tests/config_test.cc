/*
 * Exercises the configuration layer on real files in a temporary directory: loading, item lists,
 * the search path and visits to its files, sorting, path lookup and saving the locale. The loaded
 * configuration is process-wide, so the fixture resets the framework around each test, and tests
 * that change the files reset and load again. Directory listings come in no fixed order, so the
 * checks either accept each possible order or sort first.
 */
#include "framework/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "framework/controller.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;
using testsupport::make_dirs;
using testsupport::read_file;
using testsupport::write_file;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { kx::framework_reset(); }
    void TearDown() override { kx::framework_reset(); }

    // Writes the same file each time and loads it. A failed ASSERT in here leaves only this
    // helper, and the calling test carries on.
    void load(const std::string& text) {
        std::string path = dir.path() + "/admin-config.hdf";
        write_file(path, text);
        kx_err* err = load_config(path.c_str());
        ASSERT_EQ(err, nullptr) << err->message;
    }

    // Copies the list, which ends with a null pointer and carries no count.
    std::vector<std::string> search_dirs() {
        std::vector<std::string> out;
        for (const char* const* d = _get_search_dirs(); *d; ++d) out.emplace_back(*d);
        return out;
    }

    TempDir dir;
};

TEST_F(ConfigTest, LoadSetsAppConfigAndFailsWithLibraryText) {
    load("globals.handlers = a\n");
    EXPECT_EQ(kx::value_of(_get_config(), "app_config"), dir.path() + "/admin-config.hdf");
    kx_err* err = load_config((dir.path() + "/missing.hdf").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err->message).rfind("error while loading configuration ...\n", 0), 0u);
    kx_err_free(err);
}

TEST_F(ConfigTest, ItemListsReadWordsThenChildren) {
    // The node's own value is split at blanks and tabs into a, b and c; then the children follow
    // in file order. The child "empty" has no value and adds no item, which makes five.
    load("list = a b\tc\nlist.x = d\nlist.empty {\n}\nlist.y = e\n"
         "targets = home = home.cs\ntargets.radio = radio.cs\n");
    std::vector<kx::Item> items;
    ASSERT_EQ(kx::load_items(_get_config(), "list", &items), nullptr);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(kx::item_values(items), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Words from the node's value have no name; only items that come from children do.
    EXPECT_FALSE(items[0].name);
    EXPECT_EQ(items[3].name, "x");
    ASSERT_EQ(kx::load_items(_get_config(), "targets", &items), nullptr);
    // HDF takes everything after the first "=" as the value, so the second one is an ordinary word
    // in the list.
    EXPECT_EQ(kx::item_values(items), (std::vector<std::string>{"home", "=", "home.cs", "radio.cs"}));
    EXPECT_EQ(items[3].name, "radio");
    // A missing node is no error, and the items of the previous call must be gone from the vector.
    ASSERT_EQ(kx::load_items(_get_config(), "nosuch", &items), nullptr);
    EXPECT_TRUE(items.empty());
    ASSERT_EQ(kx::load_items(nullptr, "list", &items), nullptr);
}

TEST_F(ConfigTest, ItemListsHoldAtMost31) {
    std::string words;
    for (int i = 0; i < 31; ++i) words += " w" + std::to_string(i);
    // The words alone fill the list exactly, so the single extra child is the 32nd item and the
    // one that fails.
    load("full =" + words + "\nover =" + words + "\nover.extra = x\n");
    std::vector<kx::Item> items;
    EXPECT_EQ(kx::load_items(_get_config(), "full", &items), nullptr);
    EXPECT_EQ(items.size(), 31u);
    kx_err* err = kx::load_items(_get_config(), "over", &items);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "items max 32 was reached for over");
    // The items read before the limit was hit stay in the vector.
    EXPECT_EQ(items.size(), 31u);
    kx_err_free(err);
}

TEST_F(ConfigTest, SearchDirectoriesDepthFirstWithDuplicatesAndSkips) {
    std::string ui = dir.path() + "/ui";
    make_dirs(ui + "/a/deep");
    make_dirs(ui + "/b");
    write_file(ui + "/plain.txt", "x");
    write_file(dir.path() + "/file", "x");
    // The node's own value comes first and then its children. The missing directory and the plain
    // file are skipped without an error.
    load("application.searchpath = " + ui + "\napplication.searchpath.0 = " + dir.path() + "/missing\n"
         "application.searchpath.1 = " + dir.path() + "/file\napplication.searchpath.2 = " + ui + "/b\n");
    std::vector<std::string> dirs = search_dirs();
    // The first entry yields ui, a, a/deep and b, and the last entry yields b once more.
    ASSERT_EQ(dirs.size(), 5u);
    EXPECT_EQ(dirs[0], ui);
    // Each directory comes before its subdirectories.
    auto at = [&](const std::string& d) { return std::find(dirs.begin(), dirs.end(), d) - dirs.begin(); };
    // Whether a or b is listed first is up to the file system, so only the order of parent and
    // child is checked.
    EXPECT_LT(at(ui + "/a"), at(ui + "/a/deep"));
    EXPECT_EQ(dirs[4], ui + "/b");   // again, from the last entry
    EXPECT_EQ(std::count(dirs.begin(), dirs.end(), ui + "/b"), 2);
}

TEST_F(ConfigTest, SearchDirectoryListKeepsItsEndMarkAt256) {
    std::string ui = dir.path() + "/ui";
    // Together with ui itself this makes 301 directories, more than the list can take.
    for (int i = 0; i < 300; ++i) make_dirs(ui + "/d" + std::to_string(i));
    load("application.searchpath = " + ui + "\n");
    const char* const* list = _get_search_dirs();
    int count = 0;
    while (list[count]) ++count;
    EXPECT_EQ(count, KX_SEARCH_DIRS_MAX);
    // The array has one slot beyond the maximum for the end mark; without it a loop over a full
    // list would run past the array.
    EXPECT_EQ(list[KX_SEARCH_DIRS_MAX], nullptr);
}

TEST_F(ConfigTest, VisitReadsEachDirectorysFilesIntoOneDataSet) {
    std::string ui = dir.path() + "/ui";
    write_file(ui + "/a.hdf", "x = 1\ny = a\n");
    write_file(ui + "/b.hdf", "y = b\n");
    write_file(ui + "/sub/c.hdf", "z = 3\n");
    load("application.searchpath = " + ui + "\n");
    std::vector<std::string> seen;
    auto visitor = [](void* ctx, HDF* data) -> kx_err* {
        auto* out = static_cast<std::vector<std::string>*>(ctx);
        out->push_back(kx::value_of(data, "x") + "/" + kx::value_of(data, "y") + "/" + kx::value_of(data, "z"));
        return nullptr;
    };
    ASSERT_EQ(_visit_search_dirs(&seen, visitor), nullptr);
    // Within a directory the files come in the order the listing gives them.
    // The directory's files accumulate in one data set, in listing order.
    ASSERT_EQ(seen.size(), 3u);
    // With b.hdf first, x is still unset, and a.hdf then overwrites y. With a.hdf first, x stays 1
    // while b.hdf changes y.
    EXPECT_TRUE((seen[0] == "/b/" && seen[1] == "1/a/") || (seen[0] == "1/a/" && seen[1] == "1/b/"))
        << seen[0] << " " << seen[1];
    // The subdirectory starts with a new data set: neither x nor y has been carried over.
    EXPECT_EQ(seen[2], "//3");

    make_dirs(ui + "/sub/d.hdf");   // listed, but cannot be read
    kx::framework_reset();
    load("application.searchpath = " + ui + "\n");
    seen.clear();
    kx_err* err = _visit_search_dirs(&seen, visitor);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err->message), "_visit_search_dirs, error occurred while reading file: " + ui + "/sub/d.hdf");
    kx_err_free(err);
}

// A visit after named data parses only the files whose text names it (or
// includes other files): a broken resource file that cannot define the node
// is passed over, one that can still fails the visit, and a node spelled as
// a block or as a dotted name is found either way.
TEST_F(ConfigTest, VisitAfterNamedDataParsesOnlyFilesThatCanHoldIt) {
    std::string ui = dir.path() + "/ui";
    // Not valid HDF, but it contains neither of the words sought, so it is never parsed and the
    // visit succeeds.
    write_file(ui + "/broken_de.hdf", "title text without a value\n");
    write_file(ui + "/block.hdf", "actions {\n  radio {\n    data = device.radio\n  }\n}\n");
    write_file(ui + "/dotted.hdf", "actions.radio.targets.radio = templates/radio.cs\n");
    // Has "actions" but not "radio". Had this file been visited, a third entry, "|", would appear
    // below.
    write_file(ui + "/other.hdf", "actions.home.data = device.x\n");
    load("application.searchpath = " + ui + "\n");
    std::vector<std::string> seen;
    auto visitor = [](void* ctx, HDF* data) -> kx_err* {
        auto* out = static_cast<std::vector<std::string>*>(ctx);
        out->push_back(kx::value_of(data, "actions.radio.data") + "|" +
                       kx::value_of(data, "actions.radio.targets.radio"));
        return nullptr;
    };
    ASSERT_EQ(kx::visit_search_dir_files(&seen, visitor, {"actions", "radio"}), nullptr);
    std::sort(seen.begin(), seen.end());
    // Each entry shows the data of one file only, so files do not accumulate here as they do in
    // _visit_search_dirs.
    EXPECT_EQ(seen, (std::vector<std::string>{"device.radio|", "|templates/radio.cs"}));

    // Just as broken as the first file, but it holds both words and could define the node, so it
    // has to be parsed and its error reported.
    write_file(ui + "/broken_actions.hdf", "actions.radio without a value\n");
    kx::framework_reset();
    load("application.searchpath = " + ui + "\n");
    seen.clear();
    kx_err* err = kx::visit_search_dir_files(&seen, visitor, {"actions", "radio"});
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err->message),
              "_visit_search_dirs, error occurred while reading file: " + ui + "/broken_actions.hdf");
    kx_err_free(err);
}

// A file's text is taken whole however long it is (the words sought may
// stand at its end), and a listed name that is no plain file still fails
// the visit.
TEST_F(ConfigTest, VisitTakesLongFilesWholeAndRefusesWhatIsNoFile) {
    std::string ui = dir.path() + "/ui";
    std::string comments;
    while (comments.size() < 40000) comments += "# a line of comment to make the file long\n";
    // The sought words start after more than 40000 bytes, so a search limited to the beginning of
    // the file would pass over it.
    write_file(ui + "/long.hdf", comments + "actions.radio.data = device.radio\n");
    load("application.searchpath = " + ui + "\n");
    std::vector<std::string> seen;
    auto visitor = [](void* ctx, HDF* data) -> kx_err* {
        static_cast<std::vector<std::string>*>(ctx)->push_back(kx::value_of(data, "actions.radio.data"));
        return nullptr;
    };
    ASSERT_EQ(kx::visit_search_dir_files(&seen, visitor, {"actions", "radio"}), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"device.radio"}));

    // A directory with a matching name has no text to search, so it cannot be ruled out and counts
    // as a read error.
    make_dirs(ui + "/sub.hdf");
    kx::framework_reset();
    load("application.searchpath = " + ui + "\n");
    seen.clear();
    kx_err* err = kx::visit_search_dir_files(&seen, visitor, {"actions", "radio"});
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err->message), "_visit_search_dirs, error occurred while reading file: " + ui + "/sub.hdf");
    kx_err_free(err);
}

// Compares as numbers, so 9 sorts before 10. Each node must have a numeric value, since std::stoi
// throws on other text.
int by_value(HDF* a, HDF* b) { return std::stoi(hdf_obj_value(a)) - std::stoi(hdf_obj_value(b)); }

TEST_F(ConfigTest, SortIsStableAndCanRenumber) {
    kx::HdfPtr hdf = kx::new_hdf();
    hdf_set_value(hdf.get(), "r.wlan1", "2");
    hdf_set_value(hdf.get(), "r.wlan0", "1");
    hdf_set_value(hdf.get(), "r.wlan2", "2");
    hdf_set_value(hdf.get(), "r.wlan3", "0");
    HDF* r = hdf_get_obj(hdf.get(), "r");
    ASSERT_EQ(kxhdf_sort(r, 0, by_value), nullptr);
    std::string order;
    for (HDF* c : kx::children(r)) order += std::string(hdf_obj_name(c)) + " ";
    // The values 2, 1, 2, 0 sort to wlan3, wlan0, wlan1, wlan2. The last two are equal and keep
    // the order in which they were inserted.
    EXPECT_EQ(order, "wlan3 wlan0 wlan1 wlan2 ");
    // The second argument set to 1 also renames the children to their positions, 0 to 3.
    ASSERT_EQ(kxhdf_sort(r, 1, by_value), nullptr);
    EXPECT_EQ(kx::value_of(hdf.get(), "r.0"), "0");
    EXPECT_EQ(kx::value_of(hdf.get(), "r.3"), "2");
    hdf_set_value(hdf.get(), "r.4", "9");   // lookups and inserts still work
    EXPECT_EQ(kx::children(r).size(), 5u);
    // A node without children is accepted and left as it is.
    EXPECT_EQ(kxhdf_sort(hdf_get_obj(hdf.get(), "r.0"), 1, by_value), nullptr);

    // Nodes the application appends itself keep their values when renamed.
    HDF* list = kx::append_child(hdf.get(), "list", std::nullopt);
    for (const char* v : {"30", "10", "20"}) kxhdf_append_child(list, ("member-" + std::string(v)).c_str(), v);
    ASSERT_EQ(kxhdf_sort(list, 1, by_value), nullptr);
    EXPECT_EQ(kx::value_of(hdf.get(), "list.0"), "10");
    EXPECT_EQ(kx::value_of(hdf.get(), "list.1"), "20");
    EXPECT_EQ(kx::value_of(hdf.get(), "list.2"), "30");
}

TEST_F(ConfigTest, SearchPathTriesDirectoriesThenTheName) {
    write_file(dir.path() + "/one/x.cs", "1");
    write_file(dir.path() + "/two/y.cs", "2");
    write_file(dir.path() + "/abs.cs", "3");
    kx::HdfPtr hdf = kx::new_hdf();
    hdf_set_value(hdf.get(), "sp", (dir.path() + "/one").c_str());
    hdf_set_value(hdf.get(), "sp.0", (dir.path() + "/two").c_str());
    HDF* sp = hdf_get_obj(hdf.get(), "sp");
    char full[255];
    // The file is only in the second directory, so a miss in the first must not end the search.
    ASSERT_EQ(kxhdf_search_path(sp, "y.cs", full), nullptr);
    EXPECT_EQ(std::string(full), dir.path() + "/two/y.cs");
    std::string absolute = dir.path() + "/abs.cs";
    // No directory holds this name, so the lookup falls back to the name itself, which is a full
    // path.
    ASSERT_EQ(kxhdf_search_path(sp, absolute.c_str(), full), nullptr);
    EXPECT_EQ(std::string(full), absolute);
    kx_err* err = kxhdf_search_path(sp, "none.cs", full);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "Path none.cs not found");
    kx_err_free(err);
}

TEST_F(ConfigTest, PersistLocaleRewritesTheFileAtomically) {
    load("locale.language = en\nlocale.country = US\nother = kept\n");
    std::string path = dir.path() + "/admin-config.hdf";
    // A mode chosen to differ from the usual default, so that a rewritten file losing it would
    // show.
    chmod(path.c_str(), 0640);
    ASSERT_EQ(controller_persist_default_locale("de", nullptr, nullptr), nullptr);
    kx::HdfPtr file = kx::new_hdf();
    ASSERT_EQ(hdf_read_file(file.get(), path.c_str()), nullptr);
    // Only the language was passed. A null argument leaves its setting alone, and entries
    // unrelated to the locale survive the rewrite.
    EXPECT_EQ(kx::value_of(file.get(), "locale.language"), "de");
    EXPECT_EQ(kx::value_of(file.get(), "locale.country"), "US");
    EXPECT_EQ(kx::value_of(file.get(), "other"), "kept");
    EXPECT_EQ(kx::value_of(_get_config(), "locale.language"), "en");   // this process keeps its own
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    int entries = 0;
    // Adds 1 for each regular file, so only the configuration file itself may be counted.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);

    // With nothing to change, the call succeeds.
    ASSERT_EQ(controller_persist_default_locale(nullptr, nullptr, nullptr), nullptr);
    // Written out as it is, the line break would end the language entry and let the rest define a
    // handler of its own, so the value is refused and the file keeps its content.
    kx_err* err = controller_persist_default_locale("de\nactions.evil.handlers = x", nullptr, nullptr);
    ASSERT_NE(err, nullptr);
    kx_err_free(err);
    EXPECT_EQ(read_file(path).find("evil"), std::string::npos);
}

TEST_F(ConfigTest, PersistLocaleWithoutConfigurationFails) {
    // Nothing has been loaded since the reset in SetUp, so there is no recorded path to write to.
    kx_err* err = controller_persist_default_locale("de", nullptr, nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "controller_persist_default_locale, app_config undefined.");
    kx_err_free(err);
}

}  // namespace
