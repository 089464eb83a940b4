// The HDF reader against ClearSilver's own: every text, of the common forms
// or not, must give the same data set and the same outcome.
#include "framework/hdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/neo.h"
#include "framework/tests/hdf_text.h"

namespace {

// What ClearSilver's own lookups find of a few names: a level's hash and
// list must agree with what was read.
std::string lookups(HDF* hdf) {
    std::string out;
    for (const char* name : {"a", "c", "c.x", "k", "l", "a.b", "a.c"}) {
        const char* value = hdf_get_value(hdf, name, "(none)");
        out += std::string(name) + "=" + value + ";";
    }
    return out;
}

struct Outcome {
    std::string data;
    bool failed;
};

Outcome ours(const std::string& text) {
    kx::HdfPtr hdf = kx::new_hdf();
    NEOERR* err = kx::read_hdf_text(hdf.get(), text.c_str());
    bool failed = err != STATUS_OK;
    nerr_ignore(&err);
    return {kxtest::hdf_text(hdf.get()) + lookups(hdf.get()), failed};
}

Outcome clearsilver(const std::string& text) {
    kx::HdfPtr hdf = kx::new_hdf();
    NEOERR* err = hdf_read_string(hdf.get(), text.c_str());
    bool failed = err != STATUS_OK;
    nerr_ignore(&err);
    return {kxtest::hdf_text(hdf.get()) + lookups(hdf.get()), failed};
}

TEST(HdfReader, ReadsEveryTextAsClearSilverDoes) {
    const char* texts[] = {
        "",
        "a = 1\n",
        "a=1",
        "  a.b.c   =   spaced value  \t\r\n",
        "a =\n",
        "a = x = y\n",
        "# comment\n\n   # indented comment\na = 1\n",
        "a {\n  b = 1\n  c {\n    d = 2\n  }\n}\n",
        "a { trailing words\n b = 1\n}\n",
        "a.b {\n c = 1\n}\na {\n b.d = 2\n}\n",
        "a = 1\na = 2\na.b = 3\n",
        "a {\n b = 1\n",                       // unclosed: read to the end
        "a = 1\n}\nb = 2\n",                    // a "}" at the top ends the text
        "a {\n b = 1\n} junk\nc = 2\n",         // trailing garbage after "}"
        "a b = 1\n",
        "= 1\n",
        "{\n a = 1\n}\n",
        "a : b\nb = 1\n",                        // a link
        "b = 1\na := b\n",                       // a copy
        "a [hidden] = 1\n",                      // attributes
        "a << EOM\nline one\nline two\nEOM\n",   // multi-line value
        "#include \"other.hdf\"\n",
        "a-b = 1\n",
        "caf\xc3\xa9 = 1\n",
        "a = caf\xc3\xa9\n",
        "a = 1\r\nb {\r\n c = 2\r\n}\r\n",
        "0 = zero\n1 {\n 2 = two\n}\n",
        "a.\n",
        "a..b = 1\n",
        // levels that grow past ClearSilver's hash, names set again, a block
        // opened again and a value given to a block
        "a=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\nh=8\ni=9\nj=10\nk=11\nl=12\na=13\nl=14\nc {\n x = 1\n}\n",
        "a {\n b = 1\n}\na {\n c = 2\n b = 3\n}\na = 4\n",
        "a = 1\na {\n b = 2\n}\n",
    };
    for (const char* text : texts) {
        Outcome want = clearsilver(text);
        Outcome got = ours(text);
        EXPECT_EQ(got.data, want.data) << text;
        EXPECT_EQ(got.failed, want.failed) << text;
    }
}

// Every HDF file the application ships, read from its path.
TEST(HdfReader, ReadsTheShippedFilesAsClearSilverDoes) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SHIPPED_WWW)) {
        if (entry.path().extension() != ".hdf") continue;
        ++files;
        std::string path = entry.path().string();
        kx::HdfPtr want = kx::new_hdf();
        NEOERR* err = hdf_read_file(want.get(), path.c_str());
        ASSERT_EQ(err, STATUS_OK) << path;
        kx::HdfPtr got = kx::new_hdf();
        err = kx::read_hdf_file(got.get(), path.c_str());
        ASSERT_EQ(err, STATUS_OK) << path;
        EXPECT_EQ(kxtest::hdf_text(got.get()), kxtest::hdf_text(want.get())) << path;
    }
    EXPECT_GT(files, 20);
}

TEST(HdfReader, AMissingFileFailsAsInClearSilver) {
    kx::HdfPtr hdf = kx::new_hdf();
    NEOERR* err = kx::read_hdf_file(hdf.get(), "/nonexistent/file.hdf");
    ASSERT_NE(err, STATUS_OK);
    EXPECT_NE(kx::neo_description(err).find("/nonexistent/file.hdf"), std::string::npos);
    nerr_ignore(&err);
}

// An include is ClearSilver's to follow, relative to the working directory.
TEST(HdfReader, AFileThatIncludesAnotherReadsBoth) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hdf_reader_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "inner.hdf") << "b = 2\n";
    std::ofstream(dir / "outer.hdf") << "a = 1\n#include \"" << (dir / "inner.hdf").string() << "\"\n";
    kx::HdfPtr hdf = kx::new_hdf();
    NEOERR* err = kx::read_hdf_file(hdf.get(), (dir / "outer.hdf").c_str());
    EXPECT_EQ(err, STATUS_OK);
    nerr_ignore(&err);
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), "a = 1\nb = 2\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
