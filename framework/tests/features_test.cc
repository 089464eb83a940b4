// Merging "*.hdf" features into the page's features tree: placements by
// position words and by name, descent into nested levels, no entry twice.
#include "framework/features.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/neo.h"

namespace {

// A parse error is reported but does not end the test, so the caller gets a data set holding
// whatever was read up to it. nerr_ignore then releases the error record.
kx::HdfPtr parse(const std::string& text) {
    kx::HdfPtr hdf = kx::new_hdf();
    NEOERR* neo = hdf_read_string(hdf.get(), text.c_str());
    EXPECT_EQ(neo, nullptr);
    nerr_ignore(&neo);
    return hdf;
}

// The names of a level in order, nested levels in brackets.
std::string order(HDF* level) {
    // A nested level is written straight after its entry's name, so radio with basic and advanced
    // below it reads "radio[basic advanced]". A null level and an empty one both give an empty
    // string, and an empty nested level adds no brackets.
    std::string out;
    for (HDF* e = level ? hdf_obj_child(level) : nullptr; e; e = hdf_obj_next(e)) {
        if (!out.empty()) out += " ";
        out += hdf_obj_name(e);
        if (HDF* nested = hdf_get_obj(e, "features")) {
            if (hdf_obj_child(nested)) out += "[" + order(nested) + "]";
        }
    }
    return out;
}

// The top level counts from 0: home 0, radio 1, security 2, status 3. Only radio has a nested
// level, so the descent cases can go into an existing level there, while under security the level
// must be made.
constexpr const char* kBase =
    "features {\n home.label = Home\n radio {\n  label = Radio\n  features {\n   basic.label = b\n   advanced.label = a\n"
    "   expert.label = e\n  }\n }\n security.label = Security\n status.label = Status\n}\n";

// A number is an index in the list as it stood before the move, the moved entry included: home to
// 3 lands ahead of status, giving radio, security, home, status. A name puts the entry ahead of
// the one named, but the last entry's name means the end, and so do a negative or too large number
// and an unknown name. Several entries of one file are placed one after another, so a and then b
// at 0 end up as b, a.
TEST(Features, Placements) {
    struct Case {
        const char* what;
        const char* file;
        const char* order;
    } cases[] = {
        {"index", "features.wds.position = 2", "home radio[basic advanced expert] wds security status"},
        {"index 0", "features.wds.position = 0", "wds home radio[basic advanced expert] security status"},
        {"past the end", "features.wds.position = 99", "home radio[basic advanced expert] security status wds"},
        {"<last>", "features.wds.position = <last>", "home radio[basic advanced expert] security status wds"},
        {"negative", "features.wds.position = -3", "home radio[basic advanced expert] security status wds"},
        {"before a named entry", "features.wds.position = security", "home radio[basic advanced expert] wds security status"},
        {"the last entry's name", "features.wds.position = status", "home radio[basic advanced expert] security status wds"},
        {"by name", "features.wds.label = W", "home radio[basic advanced expert] security status wds"},
        {"existing entry to the end", "features.radio.position = <last>", "home security status radio[basic advanced expert]"},
        {"existing entry forward", "features.status.position = 1", "home status radio[basic advanced expert] security"},
        {"existing entry back", "features.home.position = 3", "radio[basic advanced expert] security home status"},
        {"existing entry by name keeps its place", "features.security.label = S", "home radio[basic advanced expert] security status"},
        {"two-word descent", "features.vlan.position = radio advanced", "home radio[basic vlan advanced expert] security status"},
        {"descent into an entry without features", "features.vlan.position = security 0",
         "home radio[basic advanced expert] security[vlan] status"},
        {"unknown name while descending", "features.vlan.position = nosuch advanced",
         "home radio[basic advanced expert] security status vlan"},
        {"nested features of a file", "features.radio.features.wmm.position = 1\nfeatures.radio.position = 0",
         "radio[basic wmm advanced expert] home security status"},
        {"several entries of one file", "features.a.position = 0\nfeatures.b.position = 0\nfeatures.home.position = <last>",
         "b a radio[basic advanced expert] security status home"},
    };
    for (const Case& c : cases) {
        kx::HdfPtr page = parse(kBase);
        kx::HdfPtr file = parse(c.file);
        HDF* source = hdf_get_obj(file.get(), "features");
        // A null source would pass as nothing to merge, so a broken case text is caught here.
        ASSERT_NE(source, nullptr) << c.what;
        EXPECT_EQ(_merge_features(page.get(), source), nullptr);
        EXPECT_EQ(order(hdf_get_obj(page.get(), "features")), c.order) << c.what;
        // The file's data set is left as it was.
        EXPECT_EQ(order(source), order(hdf_get_obj(parse(c.file).get(), "features"))) << c.what;
    }
}

TEST(Features, ValuesOfAnExistingEntryAreReplaced) {
    kx::HdfPtr page = parse(kBase);
    // label replaces the page's value, icon is new, and the nested features level, which the file
    // does not mention, must survive.
    kx::HdfPtr file = parse("features.radio {\n position = <last>\n label = Wireless\n icon = r.png\n}\n");
    _merge_features(page.get(), hdf_get_obj(file.get(), "features"));
    EXPECT_EQ(hdf_get_value(page.get(), "features.radio.label", ""), std::string("Wireless"));
    EXPECT_EQ(hdf_get_value(page.get(), "features.radio.icon", ""), std::string("r.png"));
    EXPECT_EQ(hdf_get_value(page.get(), "features.radio.features.basic.label", ""), std::string("b"));
}

TEST(Features, AnEmptyPageGetsTheFilesEntries) {
    kx::HdfPtr page = kx::new_hdf();
    // help goes in first, where index 3 is past the end of an empty level and so appends; about at
    // 0 then goes ahead of it.
    kx::HdfPtr file = parse("features.help.position = 3\nfeatures.about.position = 0\n");
    _merge_features(page.get(), hdf_get_obj(file.get(), "features"));
    EXPECT_EQ(order(hdf_get_obj(page.get(), "features")), "about help");
    kx::HdfPtr none = kx::new_hdf();
    // No source is a success that changes nothing: not even an empty features node may appear on
    // the page.
    EXPECT_EQ(_merge_features(none.get(), nullptr), nullptr);
    EXPECT_EQ(hdf_get_obj(none.get(), "features"), nullptr);
}

}  // namespace
