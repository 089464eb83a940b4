// Result documents into HDF: instance lists, link nodes, values, and data
// paths into XPath.
#include "framework/xhdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/tests/hdf_text.h"
#include "framework/qerl_eval.h"

namespace {

// Two named instances of one class, enough to tell the list nodes from the link to the first
// instance.
constexpr const char* kRadios =
    "<qerl_result><rc>0</rc><counter>2</counter><dataset><radio name=\"wlan0\"><channel>6</channel><mode>11g</mode>"
    "</radio><radio name=\"wlan1\"><channel>36</channel><mode>11a</mode></radio></dataset></qerl_result>";


// Parses a document, runs the XPath over it and takes ownership of the resulting tree. A null
// pointer in the result means that the query gave no tree. The parsed document is gone when this
// returns, so the tree has to stand on its own.
kx::HdfPtr convert(const std::string& document, const char* xpath) {
    kx::XmlDoc doc = kx::parse_xml(document.data(), static_cast<int>(document.size()));
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // has to return one.
    EXPECT_TRUE(doc);
    HDF* hdf = nullptr;
    xhdf_execute_query(doc.get(), xpath, &hdf);
    return kx::HdfPtr(hdf);
}

// Turns either outcome into one string, so that a table can hold both; errors carry a prefix that
// no path in it produces. The xpath pointer starts as null, and freeing null does nothing.
std::string translate(const char* path) {
    char* xpath = nullptr;
    kx_err* err = xhdf_translate_query(path, &xpath);
    std::string out = err ? std::string("error: ") + err->message : xpath;
    kx_err_free(err);
    std::free(xpath);
    return out;
}

TEST(Xhdf, DataPathsIntoXPath) {
    // The quoting follows the key: single quotes by default, double quotes when the key holds an
    // apostrophe, and concat when it holds both kinds, since XPath 1.0 literals have no escape. A
    // missing closing bracket is accepted as long as a key is there, whereas an empty key is an
    // error. Repeated and trailing dots add no step.
    struct Case {
        const char* path;
        const char* xpath;
    } cases[] = {
        {"qerl_result.dataset.radio", "/qerl_result/dataset/radio"},
        {"qerl_result.dataset.radio[wlan0].channel", "/qerl_result/dataset/radio[@name='wlan0']/channel"},
        {"qerl_result.dataset.interface(type=vlan and role=guest).status",
         "/qerl_result/dataset/interface['type=vlan and role=guest']/status"},
        {"config.system", "/config/system"},
        {"a..b.", "/a/b"},
        {"radio[wlan0", "/radio[@name='wlan0']"},
        {"radio[it's]", "/radio[@name=\"it's\"]"},
        {"radio[it's \"x\"]", "/radio[@name=concat('it',\"'\",'s \"x\"')]"},
        {"radio[a(b].x(c[d)", "/radio[@name='a(b']/x['c[d']"},
        {"radio[]", "error: unmatched [ in radio[]\n"},
        {"radio[", "error: unmatched [ in radio[\n"},
        {"x()", "error: unmatched ( in x()\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(translate(c.path), c.xpath) << c.path;
    EXPECT_EQ(translate(nullptr), "error: cannot translate null query path ");
}

TEST(Xhdf, InstanceListWithItsLink) {
    kx::HdfPtr hdf = convert(kRadios, "/qerl_result/dataset/radio");
    EXPECT_EQ(kxtest::hdf_text(hdf.get()),
              "radio_s.wlan0.channel = 6\nradio_s.wlan0.mode = 11g\nradio_s.wlan0.name = wlan0\n"
              "radio_s.wlan1.channel = 36\nradio_s.wlan1.mode = 11a\nradio_s.wlan1.name = wlan1\n"
              "radio : radio_s.wlan0\n");
    // The path goes through the link node radio, which leads to radio_s.wlan0, so the first
    // instance can be read without knowing its name.
    EXPECT_STREQ(hdf_get_value(hdf.get(), "radio.channel", nullptr), "6");
    EXPECT_STREQ(hdf_get_value(hdf.get(), "radio_s.wlan1.mode", nullptr), "11a");

    // Placed below a node of a page, the link reads from there.
    kx::HdfPtr page = kx::new_hdf();
    HDF* device = kxhdf_append_child(page.get(), "device", nullptr);
    ASSERT_EQ(kxhdf_copy_child(device, hdf.get()), nullptr);
    // The original is destroyed before the read, so the page has to hold a copy of its own. The
    // link names its target relative to its own level, which is why it still works below device.
    hdf.reset();
    EXPECT_STREQ(hdf_get_value(page.get(), "device.radio.channel", nullptr), "6");

    // A selected leaf element becomes a plain node with a value: no list and no link.
    kx::HdfPtr channel = convert(kRadios, "/qerl_result/dataset/radio[@name='wlan0']/channel");
    EXPECT_EQ(kxtest::hdf_text(channel.get()), "channel = 6\n");
}

TEST(Xhdf, ElementsIntoNodes) {
    struct Case {
        const char* what;
        const char* dataset;
        const char* hdf;
    } cases[] = {
        {"nested object, its link read from the instance",
         "<radio name=\"wlan0\"><bss name=\"wlan0bssvap0\"><radius-server>10.1.1.1</radius-server></bss></radio>",
         "radio_s.wlan0.bss_s.wlan0bssvap0.radius_server = 10.1.1.1\nradio_s.wlan0.bss_s.wlan0bssvap0.name = wlan0bssvap0\n"
         "radio_s.wlan0.bss : bss_s.wlan0bssvap0\nradio_s.wlan0.name = wlan0\nradio : radio_s.wlan0\n"},
        {"unnamed objects are numbered", "<route><gw>a</gw></route><route><gw>b</gw></route>",
         "route_s.0.gw = a\nroute_s.1.gw = b\nroute : route_s.0\n"},
        {"an empty element is a plain node", "<radio name=\"wlan1\"></radio>", "radio\n"},
        {"blanks only give no value", "<ssid> \t </ssid><id>  ap\t</id>", "ssid\nid = ap\n"},
        {"an earlier namesake of text starts the list anew",
         "<x>text</x><x name=\"a\"><v>1</v></x><x name=\"b\"><v>2</v></x>",
         "x = text\nx_s.a.v = 1\nx_s.a.name = a\nx_s.b.v = 2\nx_s.b.name = b\nx : x_s.a\n"},
        {"one counter serves interleaved names", "<a><v>1</v></a><b><v>2</v></b><a><v>3</v></a><b><v>4</v></b>",
         "a_s.0.v = 1\na_s.1.v = 3\na : a_s.0\nb_s.0.v = 2\nb_s.2.v = 4\nb : b_s.0\n"},
        {"repeated values stay repeated", "<basic-rate name=\"wlan0\"><rate>1</rate><rate>2</rate></basic-rate>",
         "basic_rate_s.wlan0.rate = 1\nbasic_rate_s.wlan0.rate = 2\nbasic_rate_s.wlan0.name = wlan0\n"
         "basic_rate : basic_rate_s.wlan0\n"},
        {"names lose blanks and dashes; attributes follow the children",
         "<bridge-port name=\" brvlan1 \" extra-info=\"x\" empty=\" \"><interface>eth0</interface></bridge-port>",
         "bridge_port_s.brvlan1.interface = eth0\nbridge_port_s.brvlan1.name = brvlan1\n"
         "bridge_port_s.brvlan1.extra_info = x\nbridge_port : bridge_port_s.brvlan1\n"},
    };
    // Among the rows, the interleaved names show the numbering: the first a and the first b both
    // get 0, then the shared counter gives the second a 1 and the second b 2. Where a name
    // attribute is present, its trimmed text names the instance; an attribute of blanks only is
    // dropped.
    for (const Case& c : cases) {
        std::string doc = std::string("<qerl_result><dataset>") + c.dataset + "</dataset></qerl_result>";
        // The star selects the children of dataset one by one, so several classes can end up side
        // by side in one tree.
        kx::HdfPtr hdf = convert(doc, "/qerl_result/dataset/*");
        EXPECT_EQ(kxtest::hdf_text(hdf.get()), c.hdf) << c.what;
    }

    kx::HdfPtr nested = convert(std::string("<d>") + cases[0].dataset + "</d>", "/d/*");
    // Follows two links in one path: radio leads to wlan0, and bss inside it to wlan0bssvap0.
    EXPECT_STREQ(hdf_get_value(nested.get(), "radio.bss.radius_server", nullptr), "10.1.1.1");
}

// A list of many names, interleaved, each class's second instance far
// from its first: every instance lands in its own list, in order, and each
// list keeps its link to the first instance.
TEST(Xhdf, ManyInterleavedClassesKeepTheirLists) {
    std::string document = "<r>";
    // The first round writes instance i0 of all 30 classes and the second writes i1, so 29 other
    // elements lie between the two of a class. The value encodes both: class 7 in round 1 holds
    // 71.
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 30; ++c) {
            document += "<c" + std::to_string(c) + " name=\"i" + std::to_string(round) + "\"><v>" +
                        std::to_string(c * 10 + round) + "</v></c" + std::to_string(c) + ">";
        }
    }
    document += "</r>";
    // Selecting the root element makes r itself an instance. It has no name, so it is numbered 0,
    // and the classes lie below r_s.0.
    kx::HdfPtr hdf = convert(document, "/r");
    ASSERT_TRUE(hdf);
    std::string expected;
    // The expected text runs class by class, not in document order: both instances come first,
    // then the link. The link's target is written relative to r_s.0.
    for (int c = 0; c < 30; ++c) {
        std::string cls = "r_s.0.c" + std::to_string(c);
        expected += cls + "_s.i0.v = " + std::to_string(c * 10) + "\n" + cls + "_s.i0.name = i0\n" + cls + "_s.i1.v = " +
                    std::to_string(c * 10 + 1) + "\n" + cls + "_s.i1.name = i1\n" + cls + " : c" + std::to_string(c) +
                    "_s.i0\n";
    }
    expected += "r : r_s.0\n";
    EXPECT_EQ(kxtest::hdf_text(hdf.get()), expected);
}

TEST(Xhdf, NothingSelectedGivesNoHdf) {
    // An element that does not occur and a name that does not match both give a null tree rather
    // than an empty one.
    EXPECT_EQ(convert(kRadios, "/qerl_result/dataset/bss").get(), nullptr);
    EXPECT_EQ(convert(kRadios, "/qerl_result/dataset/radio[@name='wlan9']").get(), nullptr);
    EXPECT_EQ(convert(kRadios, "///[[").get(), nullptr);   // does not evaluate
    // An empty XPath takes the whole document, with the root element as an unnamed instance at the
    // top.
    kx::HdfPtr whole = convert("<config><system><id>ap</id></system></config>", "");
    EXPECT_EQ(kxtest::hdf_text(whole.get()), "config_s.0.system_s.0.id = ap\nconfig_s.0.system : system_s.0\nconfig : config_s.0\n");
}

}  // namespace
