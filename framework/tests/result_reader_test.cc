// The result reader against libxml2: every document it reads converts to
// the HDF libxml2's tree and XPath give, and it declines what it does not
// read the same way.
#include "framework/result_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/neo.h"
#include "framework/qerl_eval.h"
#include "framework/tests/hdf_text.h"
#include "framework/xhdf.h"

namespace {

// Wraps the rows in the envelope of a successful answer, so the tables need to hold no more than
// the content of the dataset element.
std::string result(const std::string& dataset) {
    return "<qerl_result><rc>0</rc><counter>1</counter><dataset>" + dataset + "</dataset></qerl_result>";
}

// What libxml2 and the XPath of the path give, as text.
std::string through_libxml2(const std::string& document, const std::string& path) {
    kx::XmlDoc doc = kx::parse_xml(document.data(), static_cast<int>(document.size()));
    if (!doc) return "(does not parse)";
    char* xpath = nullptr;
    // The XPath runs over the whole document, so the path gets the two outer elements in front.
    // ResultReader::select takes the path from below the dataset, as through_reader passes it.
    kx_err* err = xhdf_translate_query(("qerl_result.dataset." + path).c_str(), &xpath);
    kx_err_free(err);
    HDF* hdf = nullptr;
    if (xpath) xhdf_execute_query(doc.get(), xpath, &hdf);
    std::free(xpath);
    // Takes ownership of the tree for the rest of the function, while hdf still points to it for
    // the dump below.
    kx::HdfPtr owned(hdf);
    return kxtest::hdf_text(hdf);
}

std::string through_reader(const std::string& document, const std::string& path) {
    kx::ResultReader reader;
    // Each way of declining gives its own text, so a mismatch in the comparison shows whether the
    // document or the path was turned down.
    if (!reader.read(document)) return "(declined)";
    auto selected = reader.select(path);
    if (!selected) return "(path declined)";
    kx::HdfPtr hdf(kx::convert_result(*selected));
    return kxtest::hdf_text(hdf.get());
}

// Expected values are computed by libxml2 at run time and not written out. A new case therefore
// needs just a dataset and a path, and the reader is held to what libxml2 does with blanks,
// entities and mixed content.
TEST(ResultReader, ReadsAsLibxml2Reads) {
    struct Case {
        const char* what;
        const char* dataset;
        const char* path;
    } cases[] = {
        {"a group's members", "<mac-acl name=\"g\"><mac>02:00:00:00:00:01</mac></mac-acl>"
                              "<mac-acl name=\"g\"><mac>02:00:00:00:00:02</mac></mac-acl>", "mac-acl"},
        {"a named instance and a property of it",
         "<radio name=\"wlan0\"><channel>6</channel></radio><radio name=\"wlan1\"><channel>36</channel></radio>",
         "radio[wlan1].channel"},
        {"an instance no element names", "<radio name=\"wlan0\"><channel>6</channel></radio>", "radio[wlan9]"},
        {"a condition holds for every element", "<radio name=\"wlan0\"><channel>6</channel></radio>",
         "radio(channel=6)"},
        {"entities in texts and attributes",
         "<ssid name=\"a&amp;b &lt;c&gt;\"><v>&quot;x&apos; &amp;amp; y&gt;</v><w>&lt;</w></ssid>", "ssid"},
        {"an instance name with both quotes", "<r name=\"it's &quot;q&quot;\"><v>1</v></r>", "r[it's \"q\"]"},
        {"blank texts, mixed content, empty elements",
         "<r name=\"a\">\n  <v> 1 </v>\n  <e/><f></f><g> </g>\n</r><m>text<b>1</b>more</m>", "r"},
        {"mixed content", "<m>text<b>1</b>more</m><m>x</m>", "m"},
        {"unnamed and repeated objects", "<route><gw>a</gw></route><route><gw>b</gw></route><x>1</x><x>2</x>",
         "route"},
        {"attributes in single quotes and blanks in tags",
         "<bridge-port  name = ' br1 '  extra-info='x'  ><interface >eth0</interface ></bridge-port >",
         "bridge-port"},
        {"nested objects", "<radio name=\"w\"><bss name=\"v\"><k>1</k></bss><bss name=\"u\"/></radio>", "radio.bss"},
        {"nothing selected", "<radio name=\"w\"/>", "bss"},
        {"a text holding > and ]]", "<v>a > b ]] c</v>", "v"},
    };
    for (const Case& c : cases) {
        std::string document = result(c.dataset);
        std::string expected = through_libxml2(document, c.path);
        // A dataset with a slip in its markup would leave no reference to compare with, so the
        // test stops there.
        ASSERT_NE(expected, "(does not parse)") << c.what;
        EXPECT_EQ(through_reader(document, c.path), expected) << c.what;
    }
    // A long group between other classes, as a MAC list reads.
    std::string group = "<radio name=\"wlan0\"><channel>6</channel></radio>";
    // Members 0 to 199 are called accept and 200 to 299 deny. The last two parts of the address
    // come from i, so each member differs: 257 gives 2:57. A member that is lost, doubled or out
    // of order then changes the text.
    for (int i = 0; i < 300; ++i) {
        group += "<mac-acl name=\"" + std::string(i < 200 ? "accept" : "deny") + "\"><mac>02:00:00:00:" +
                 std::to_string(i / 100) + ":" + std::to_string(i % 100) + "</mac></mac-acl>";
    }
    // Covers the whole class, the later group alone, and the single element that stands before the
    // long run.
    for (const char* path : {"mac-acl", "mac-acl[deny]", "radio"}) {
        std::string expected = through_libxml2(result(group), path);
        // Guards against two empty results that would compare equal and prove nothing.
        EXPECT_GT(expected.size(), 40u) << path;
        EXPECT_EQ(through_reader(result(group), path), expected) << path;
    }
}

// Declining is not the same as calling a document malformed. Comments, CDATA, character references
// and UTF-8 are proper XML that the reader leaves alone. A carriage return in a text and a tab in
// an attribute are there because an XML parser normalises them, so copying the bytes as they stand
// would give another value. Other rows, such as two roots or a wrong end tag, are not well-formed
// at all.
TEST(ResultReader, DeclinesWhatItDoesNotRead) {
    struct Case {
        const char* what;
        const char* document;
    } cases[] = {
        {"a declaration", "<?xml version=\"1.0\"?><qerl_result/>"},
        {"a comment", "<qerl_result><!-- x --></qerl_result>"},
        {"CDATA", "<qerl_result><v><![CDATA[x]]></v></qerl_result>"},
        {"a document type", "<!DOCTYPE qerl_result><qerl_result/>"},
        {"a character reference", "<qerl_result><v>&#65;</v></qerl_result>"},
        {"another entity", "<qerl_result><v>&nbsp;</v></qerl_result>"},
        {"an entity without its end", "<qerl_result><v>a &amp b</v></qerl_result>"},
        {"UTF-8", "<qerl_result><v>\xc3\xa9</v></qerl_result>"},
        {"a byte that is no UTF-8", "<qerl_result><v>\xff</v></qerl_result>"},
        {"a carriage return", "<qerl_result><v>a\r\nb</v></qerl_result>"},
        {"a control character", "<qerl_result><v>a\x01</v></qerl_result>"},
        {"a tab in an attribute", "<qerl_result><v name=\"a\tb\"/></qerl_result>"},
        {"a line break in an attribute", "<qerl_result><v name=\"a\nb\"/></qerl_result>"},
        {"< in an attribute", "<qerl_result><v name=\"a<b\"/></qerl_result>"},
        {"a namespace prefix", "<qerl_result><a:v/></qerl_result>"},
        {"a namespace declaration", "<qerl_result xmlns=\"urn:x\"/>"},
        {"an attribute twice", "<qerl_result><v name=\"a\" name=\"b\"/></qerl_result>"},
        {"attributes not apart", "<qerl_result><v a=\"1\"b=\"2\"/></qerl_result>"},
        {"an attribute without quotes", "<qerl_result><v a=1/></qerl_result>"},
        {"an end tag of another name", "<qerl_result><v></w></qerl_result>"},
        {"an element not closed", "<qerl_result><v>"},
        {"two roots", "<qerl_result/><qerl_result/>"},
        {"text outside the root", "<qerl_result/>x"},
        {"]]> in a text", "<qerl_result><v>a]]>b</v></qerl_result>"},
        {"nothing", ""},
        {"a lone <", "<qerl_result><</qerl_result>"},
    };
    for (const Case& c : cases) {
        kx::ResultReader reader;
        EXPECT_FALSE(reader.read(c.document)) << c.what;
    }
    // Nesting deeper than the reader's limit, which stays below libxml2's.
    std::string deep;
    // The 200 start tags are matched by 200 end tags, so depth is the one reason to decline.
    for (int i = 0; i < 200; ++i) deep += "<a>";
    for (int i = 0; i < 200; ++i) deep += "</a>";
    kx::ResultReader reader;
    EXPECT_FALSE(reader.read(deep));
}

TEST(ResultReader, DeclinesPathsBeyondNamesAndInstances) {
    // The string needs a name of its own. Passed to read as a temporary, it would be gone at the
    // end of that statement, and select would follow nodes into freed memory.
    const std::string document = result("<radio name=\"w\"/>");   // the nodes point into it
    kx::ResultReader reader;
    ASSERT_TRUE(reader.read(document));
    // The document has been read already, so each null result is down to the path alone:
    // wildcards, empty or unclosed brackets, names that start with a digit, and bytes outside
    // printable ASCII even within an instance or a condition.
    for (const char* path : {"*", "radio[]", "radio[a(b)]", "radio[w", "2g", "radio[w]x", "", "a:b", "radio(a\x01)",
                             "radio[\xc3\xa9]", "radio(\x83)"}) {
        EXPECT_FALSE(reader.select(path)) << path;
    }
    // An instance, a condition and a property may be combined. The radio here has no channel, so a
    // path that selects nothing still counts as accepted.
    EXPECT_TRUE(reader.select("radio[w](x).channel"));
}

// Success needs a qerl_result root with an rc whose text is exactly 0. A blank before the digit is
// enough to fail, a missing rc fails too, and an empty rc does not hide a later one that holds 0.
TEST(ResultReader, SucceedsOnlyOnRcZero) {
    struct Case {
        const char* document;
        bool succeeded;
    } cases[] = {
        {"<qerl_result><rc>0</rc><dataset/></qerl_result>", true},
        {"<qerl_result><rc>3</rc><error>refused</error></qerl_result>", false},
        {"<qerl_result><rc> 0</rc></qerl_result>", false},   // libxml2's reading decides
        {"<qerl_result><rc/><rc>0</rc></qerl_result>", true},
        {"<qerl_result><dataset/></qerl_result>", false},
        {"<other><rc>0</rc></other>", false},
    };
    for (const Case& c : cases) {
        kx::ResultReader reader;
        // All these documents are readable, the refused one included. Reading and success are
        // separate answers, so a caller has to ask for both.
        ASSERT_TRUE(reader.read(c.document)) << c.document;
        EXPECT_EQ(reader.succeeded(), c.succeeded) << c.document;
    }
}

}  // namespace
