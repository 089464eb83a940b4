// The HDF structure work: repeated siblings, links read from their parent,
// moving and copying nodes between data sets. Sanitizer builds catch any
// node left pointing into a released data set.
#include "framework/kxhdf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/neo.h"
#include "framework/tests/hdf_text.h"

namespace {


// A missing node and a node without a value both come back as "(none)", so this helper cannot tell
// the two apart.
std::string get(HDF* hdf, const char* name) { return hdf_get_value(hdf, name, "(none)"); }

// radio_s.wlan0.channel = 6, radio_s.wlan1.channel = 36 and the link radio
// under parent, as a read result stands.
void add_radios(HDF* parent) {
    // The null value makes radio_s a pure container; its children carry the data.
    HDF* list = kxhdf_append_child(parent, "radio_s", nullptr);
    kxhdf_append_child(kxhdf_append_child(list, "wlan0", nullptr), "channel", "6");
    kxhdf_append_child(kxhdf_append_child(list, "wlan1", nullptr), "channel", "36");
    // The link stores the path as text and has no copy of wlan0. The path is relative to parent,
    // so the same structure works at the top of a data set or further down.
    kxhdf_append_link(parent, "radio", "radio_s.wlan0");
}

// Appending does not look for an existing name, unlike hdf_set_value, which would overwrite the
// first rate. A lookup by name still stops at the first one, and a null value prints as the bare
// name.
TEST(KxHdf, RepeatedSiblingsKeepTheirOrderAndTheFirstIsFound) {
    kx::HdfPtr hdf = kx::new_hdf();
    kxhdf_append_child(hdf.get(), "rate", "1");
    kxhdf_append_child(hdf.get(), "rate", "2");
    kxhdf_append_child(hdf.get(), "rate", nullptr);
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), "rate = 1\nrate = 2\nrate\n");
    EXPECT_EQ(get(hdf.get(), "rate"), "1");
}

TEST(KxHdf, LinksReadFromTheirParentWhereverTheyStand) {
    kx::HdfPtr page = kx::new_hdf();
    HDF* device = kxhdf_append_child(page.get(), "device", nullptr);
    add_radios(device);
    // The same names at the top do not capture the link.
    NEOERR* neo = hdf_set_value(page.get(), "radio_s.wlan0.channel", "99");
    nerr_ignore(&neo);
    // Read from the top of the data set, radio_s.wlan0.channel would give 99; 6 shows that the
    // path started at device.
    EXPECT_EQ(get(page.get(), "device.radio.channel"), "6");
    // Starting the lookup at device instead of page gives the same answer, so the link depends on
    // its parent and not on where the walk began.
    EXPECT_EQ(get(device, "radio.channel"), "6");
    EXPECT_EQ(get(page.get(), "device.radio_s.wlan1.channel"), "36");
    HDF* radio = kxhdf_find_child(device, "radio");
    EXPECT_TRUE(kxhdf_is_link(radio));
    // The raw accessors show the link node itself: its value is the path and it has no children of
    // its own. hdf_obj_child follows the link, and the last check compares pointers, so the
    // target's children are shared and not copied.
    EXPECT_STREQ(kxhdf_raw_value(radio), "radio_s.wlan0");
    EXPECT_EQ(kxhdf_raw_child(radio), nullptr);
    EXPECT_EQ(hdf_obj_child(radio), hdf_obj_child(hdf_get_obj(page.get(), "device.radio_s.wlan0")));
}

TEST(KxHdf, MovedNodesOutliveTheirFormerDataSet) {
    kx::HdfPtr page = kx::new_hdf();
    HDF* device = kxhdf_append_child(page.get(), "device", nullptr);
    {
        // The inner scope releases result before anything is read back, so a moved node that still
        // pointed into it would be caught by the reads below.
        kx::HdfPtr result = kx::new_hdf();
        add_radios(result.get());
        // Despite its name this call moves the children: the source is left without any, and a
        // null return means success.
        ASSERT_EQ(kxhdf_copy_child(device, result.get()), nullptr);
        EXPECT_EQ(kxhdf_raw_child(result.get()), nullptr);
    }
    EXPECT_EQ(get(page.get(), "device.radio.channel"), "6");
    // Nodes set later under a moved node belong to the page.
    NEOERR* neo = hdf_set_value(hdf_get_obj(page.get(), "device.radio_s.wlan1"), "mode", "11a");
    nerr_ignore(&neo);
    EXPECT_EQ(get(page.get(), "device.radio_s.wlan1.mode"), "11a");
}

// The outcome for each name: radio_s is replaced as a whole, so wlan1 disappears with it; the link
// radio survives the empty node; system has no counterpart and stays; host is new and goes to the
// end.
TEST(KxHdf, MovingReplacesSameNamedNodesInPlaceButKeepsALinkAgainstAnEmptyNode) {
    kx::HdfPtr page = kx::new_hdf();
    HDF* device = kxhdf_append_child(page.get(), "device", nullptr);
    add_radios(device);
    kxhdf_append_child(device, "system", "old");
    kx::HdfPtr result = kx::new_hdf();
    HDF* list = kxhdf_append_child(result.get(), "radio_s", nullptr);
    kxhdf_append_child(kxhdf_append_child(list, "wlan0", nullptr), "channel", "11");
    kxhdf_append_child(result.get(), "radio", nullptr);   // an object without content
    kxhdf_append_child(result.get(), "host", "ap");
    ASSERT_EQ(kxhdf_copy_child(device, result.get()), nullptr);
    EXPECT_EQ(kxtest::hdf_text(page.get()),
              "device.radio_s.wlan0.channel = 11\n"
              "device.radio : radio_s.wlan0\n"
              "device.system = old\n"
              "device.host = ap\n");
    // The kept link now reads 11 instead of 6, because its path is looked up again on each read
    // and finds the replacement for radio_s.
    EXPECT_EQ(get(page.get(), "device.radio.channel"), "11");

    // A null destination gives an error object that belongs to the caller, who has to free it.
    kx_err* err = kxhdf_copy_child(nullptr, result.get());
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "cannot copy when either destination or source is null.");
    kx_err_free(err);
}

TEST(KxHdf, SetLinkReplacesANodeInItsPlace) {
    kx::HdfPtr hdf = kx::new_hdf();
    kxhdf_append_child(hdf.get(), "a", "1");
    // This node has both a value and a child, and neither may be left once the link takes its
    // place between a and z.
    HDF* old = kxhdf_append_child(hdf.get(), "radio", "plain");
    kxhdf_append_child(old, "below", "x");
    kxhdf_append_child(hdf.get(), "z", "2");
    HDF* list = kxhdf_append_child(hdf.get(), "radio_s", nullptr);
    kxhdf_append_child(kxhdf_append_child(list, "0", nullptr), "channel", "1");
    // The target radio_s stands after the link in the list, which does not matter since the path
    // is resolved only on reading.
    kxhdf_set_link(hdf.get(), "radio", "radio_s.0");
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), "a = 1\nradio : radio_s.0\nz = 2\nradio_s.0.channel = 1\n");
    EXPECT_EQ(get(hdf.get(), "radio.channel"), "1");
}

// Past ten children ClearSilver looks names up in a hash; changes made here
// must show in it.
TEST(KxHdf, LookupsFollowChangesOfLongChildLists) {
    kx::HdfPtr hdf = kx::new_hdf();
    for (int i = 0; i < 15; ++i) {
        NEOERR* neo = hdf_set_value(hdf.get(), ("n" + std::to_string(i)).c_str(), std::to_string(i).c_str());
        nerr_ignore(&neo);
    }
    // Without a hash the lookups below would merely walk the list and prove nothing about keeping
    // the two in step.
    ASSERT_NE(hdf->hash, nullptr);
    HDF* n3 = kxhdf_find_child(hdf.get(), "n3");
    // Detaching takes the node out of the list and the hash but leaves it alive; releasing frees
    // it. The order matters, as a node freed first would still be reachable from its parent.
    kxhdf_detach(hdf.get(), n3);
    kxhdf_release(n3);
    EXPECT_EQ(get(hdf.get(), "n3"), "(none)");
    kxhdf_append_child(hdf.get(), "late", "x");
    // A second n5 must not take over the hash entry: lookups have to keep finding the first one,
    // with value 5.
    kxhdf_append_child(hdf.get(), "n5", "second");
    EXPECT_EQ(get(hdf.get(), "late"), "x");
    EXPECT_EQ(get(hdf.get(), "n5"), "5");
    // This finds the first n5. Once it is gone the hash has to lead to the remaining one, not
    // simply lose the name.
    HDF* n5 = kxhdf_find_child(hdf.get(), "n5");
    kxhdf_detach(hdf.get(), n5);
    kxhdf_release(n5);
    EXPECT_EQ(get(hdf.get(), "n5"), "second");
    // ClearSilver's own additions after ours land at the end.
    NEOERR* neo = hdf_set_value(hdf.get(), "after", "y");
    nerr_ignore(&neo);
    HDF* last = nullptr;
    for (HDF* c = hdf_obj_child(hdf.get()); c; c = hdf_obj_next(c)) last = c;
    EXPECT_STREQ(hdf_obj_name(last), "after");
}

// Appends go after the last child ClearSilver keeps, so that one must
// follow detaching the last or the only child and inserting at the end.
TEST(KxHdf, AppendsLandAtTheEndAfterEveryChangeOfTheList) {
    kx::HdfPtr hdf = kx::new_hdf();
    HDF* a = kxhdf_append_child(hdf.get(), "a", "1");
    HDF* b = kxhdf_append_child(hdf.get(), "b", "2");
    kxhdf_detach(hdf.get(), b);                       // the last
    kxhdf_append_child(hdf.get(), "c", "3");
    kxhdf_attach(hdf.get(), b, a);                    // before the first
    // The list is now b, a, c. Node b was once the last child and is now the first, so d must go
    // after c and not after b.
    HDF* d = kxhdf_append_child(hdf.get(), "d", "4");
    kxhdf_detach(hdf.get(), d);
    kxhdf_release(d);
    NEOERR* neo = hdf_set_value(hdf.get(), "e", "5");  // ClearSilver's own append
    nerr_ignore(&neo);
    kxhdf_append_child(hdf.get(), "f", "6");
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), "b = 2\na = 1\nc = 3\ne = 5\nf = 6\n");
    // With the only child gone the list is empty, and the next append has to start it afresh; a
    // remembered last child would be the node just released.
    kx::HdfPtr single = kx::new_hdf();
    HDF* only = kxhdf_append_child(single.get(), "only", "1");
    kxhdf_detach(single.get(), only);
    kxhdf_release(only);
    kxhdf_append_child(single.get(), "again", "2");
    neo = hdf_set_value(single.get(), "then", "3");
    nerr_ignore(&neo);
    EXPECT_EQ(kxtest::hdf_text(single.get()), "again = 2\nthen = 3\n");

    // ClearSilver's own removal and sorting keep its last child right too.
    kx::HdfPtr cs = kx::new_hdf();
    for (const char* name : {"m", "z", "a"}) {
        neo = hdf_set_value(cs.get(), name, name);
        nerr_ignore(&neo);
    }
    // Removing the last child leaves m, z, so b must follow z.
    neo = hdf_remove_tree(cs.get(), "a");
    nerr_ignore(&neo);
    kxhdf_append_child(cs.get(), "b", "b");
    // The comparison gets pointers to the elements of an array of HDF pointers, as with qsort,
    // hence the extra dereference.
    neo = hdf_sort_obj(cs.get(), [](const void* x, const void* y) {
        return std::strcmp(hdf_obj_name(*static_cast<HDF* const*>(x)), hdf_obj_name(*static_cast<HDF* const*>(y)));
    });
    nerr_ignore(&neo);
    // Sorting turned m, z, b into b, m, z. The last child is now z; appending after b, the last
    // one before the sort, would put c in the wrong place.
    kxhdf_append_child(cs.get(), "c", "c");
    EXPECT_EQ(kxtest::hdf_text(cs.get()), "b = b\nm = m\nz = z\nc = c\n");
}

TEST(KxHdf, CopiesKeepLinksAndRepeatedNames) {
    kx::HdfPtr source = kx::new_hdf();
    HDF* device = kxhdf_append_child(source.get(), "device", nullptr);
    add_radios(device);
    kxhdf_append_child(device, "rate", "1");
    kxhdf_append_child(device, "rate", "2");
    kx::HdfPtr copy = kx::new_hdf();
    // Copying by name with hdf_set_value would fold the two rate nodes into one.
    kxhdf_copy_tree(copy.get(), source.get());
    // The source goes before the copy is read, so any node or string still shared with it would
    // show.
    source.reset();
    EXPECT_EQ(kxtest::hdf_text(copy.get()),
              "device.radio_s.wlan0.channel = 6\n"
              "device.radio_s.wlan1.channel = 36\n"
              "device.radio : radio_s.wlan0\n"
              "device.rate = 1\n"
              "device.rate = 2\n");
    EXPECT_EQ(get(copy.get(), "device.radio.channel"), "6");
}

TEST(KxHdf, AttachBeforeAGivenChild) {
    kx::HdfPtr hdf = kx::new_hdf();
    kxhdf_append_child(hdf.get(), "a", "1");
    HDF* c = kxhdf_append_child(hdf.get(), "c", "3");
    kx::HdfPtr other = kx::new_hdf();
    HDF* b = kxhdf_append_child(other.get(), "b", "2");
    // A node must be detached from its old parent before it is attached elsewhere, or both data
    // sets would hold it and free it.
    kxhdf_detach(other.get(), b);
    kxhdf_attach(hdf.get(), b, c);
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), "a = 1\nb = 2\nc = 3\n");
    EXPECT_EQ(kxtest::hdf_text(other.get()), "");
}

}  // namespace
