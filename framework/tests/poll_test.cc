// Poll answers from a result: JavaScript names, escaping, links, secrets.
#include "framework/poll.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/kxhdf.h"
#include "framework/neo.h"

namespace {

// A name that reads as a whole number gets a $ in front, and so does the empty name. One with
// other characters after the digits, such as 10a, stays as it is, and so does a number too large
// to convert.
TEST(Poll, JavaScriptNames) {
    struct Case { const char* name; const char* js; } cases[] = {
        {"0", "$0"}, {"-1", "$-1"}, {" 7", "$ 7"}, {"", "$"}, {"10a", "10a"}, {"wlan0", "wlan0"},
        {"99999999999", "99999999999"},   // past 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(_js_name(c.name), c.js) << c.name;
}

TEST(Poll, AnswerStatements) {
    kx::HdfPtr result = kx::new_hdf();
    HDF* list = kxhdf_append_child(result.get(), "route_s", nullptr);
    HDF* first = kxhdf_append_child(list, "0", nullptr);
    kxhdf_append_child(first, "gateway", "10.0.0.1");
    // The quote, the backslash, the angle brackets and the slash must each come out as \xNN. A
    // bare quote would end the JavaScript string, and a bare </script> would end the script
    // element around the answer.
    kxhdf_append_child(first, "note", "it's a \\ </script>");
    kxhdf_append_child(first, "empty", nullptr);                     // an empty value
    // _js_name turns -1 into $-1, which cannot follow a dot in JavaScript, so the expected path is
    // route_s['$-1']. Index 0 becomes $0, a valid identifier, and keeps the dot form.
    kxhdf_append_child(kxhdf_append_child(list, "-1", nullptr), "x", "1");
    kxhdf_append_child(kxhdf_append_child(list, "10a", "ignored"), "y", "2");   // only its children
    // A link is answered as an assignment from the path of its target, with the same renaming:
    // route_s.0 becomes route_s.$0. The target has to be written earlier in the answer, as it is
    // here, or the script would read a member that does not exist yet.
    kxhdf_append_link(result.get(), "route", "route_s.0");
    // The secret name is on the parent while the value sits in child 0, whose own name says
    // nothing. The child must be masked all the same.
    HDF* snmp = kxhdf_append_child(result.get(), "ro_community", nullptr);
    kxhdf_append_child(snmp, "0", "public");                           // below a secret
    kxhdf_append_child(result.get(), "wpa_personal_key", "k");
    std::string answer;
    _js_write_hdf("document.device", kxhdf_raw_child(result.get()), &answer);
    // The typeof guard creates an object where the page has none and keeps one it already has, so
    // members set earlier survive a new answer.
    EXPECT_EQ(answer,
              "if( typeof(document.device.route_s) == 'undefined' ) { document.device.route_s = new Object(); }\n"
              "if( typeof(document.device.route_s.$0) == 'undefined' ) { document.device.route_s.$0 = new Object(); }\n"
              "document.device.route_s.$0.gateway = '10.0.0.1';\n"
              "document.device.route_s.$0.note = 'it\\x27s a \\x5C \\x3C\\x2Fscript\\x3E';\n"
              "document.device.route_s.$0.empty = '';\n"
              "if( typeof(document.device.route_s['$-1']) == 'undefined' ) { document.device.route_s['$-1'] = new Object(); }\n"
              "document.device.route_s['$-1'].x = '1';\n"
              "if( typeof(document.device.route_s['10a']) == 'undefined' ) { document.device.route_s['10a'] = new Object(); }\n"
              "document.device.route_s['10a'].y = '2';\n"
              "document.device.route = document.device.route_s.$0;\n"
              "if( typeof(document.device.ro_community) == 'undefined' ) { document.device.ro_community = new Object(); }\n"
              "document.device.ro_community.$0 = '@unchanged@';\n"
              "document.device.wpa_personal_key = '@unchanged@';\n");
}

// Instances of one group share a name, as do repeated values: every member
// is answered, as an array in the result's order, made anew each time; the
// group's link stands for its first member.
TEST(Poll, GroupMembersAndRepeatedValuesAreAllAnswered) {
    kx::HdfPtr result = kx::new_hdf();
    HDF* list = kxhdf_append_child(result.get(), "mac_acl_s", nullptr);
    for (const char* mac : {"02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03"}) {
        // Appending gives a new node each time even though the name is the same, so mac_acl_s ends
        // up with three acceptList0 children.
        HDF* member = kxhdf_append_child(list, "acceptList0", nullptr);
        kxhdf_append_child(member, "mac", mac);
    }
    // This name occurs once among its siblings, so it is answered as a guarded object and not as
    // an array of one.
    kxhdf_append_child(kxhdf_append_child(list, "other", nullptr), "mac", "02:00:00:00:00:09");
    kxhdf_append_link(result.get(), "mac_acl", "mac_acl_s.acceptList0");
    kxhdf_append_child(result.get(), "rate", "6");
    kxhdf_append_child(result.get(), "rate", "12");
    // Masking works on each member: the array keeps its two entries, and neither a nor b shows.
    kxhdf_append_child(result.get(), "wep_key_1", "a");   // a secret, repeated
    kxhdf_append_child(result.get(), "wep_key_1", "b");
    std::string answer;
    _js_write_hdf("document.device", kxhdf_raw_child(result.get()), &answer);
    EXPECT_EQ(answer,
              "if( typeof(document.device.mac_acl_s) == 'undefined' ) { document.device.mac_acl_s = new Object(); }\n"
              "document.device.mac_acl_s.acceptList0 = new Array();\n"
              "document.device.mac_acl_s.acceptList0[0] = new Object();\n"
              "document.device.mac_acl_s.acceptList0[0].mac = '02:00:00:00:00:01';\n"
              "document.device.mac_acl_s.acceptList0[1] = new Object();\n"
              "document.device.mac_acl_s.acceptList0[1].mac = '02:00:00:00:00:02';\n"
              "document.device.mac_acl_s.acceptList0[2] = new Object();\n"
              "document.device.mac_acl_s.acceptList0[2].mac = '02:00:00:00:00:03';\n"
              "if( typeof(document.device.mac_acl_s.other) == 'undefined' ) { document.device.mac_acl_s.other = new Object(); }\n"
              "document.device.mac_acl_s.other.mac = '02:00:00:00:00:09';\n"
              "document.device.mac_acl = document.device.mac_acl_s.acceptList0[0];\n"
              "document.device.rate = new Array();\n"
              "document.device.rate[0] = '6';\n"
              "document.device.rate[1] = '12';\n"
              "document.device.wep_key_1 = new Array();\n"
              "document.device.wep_key_1[0] = '@unchanged@';\n"
              "document.device.wep_key_1[1] = '@unchanged@';\n");
}

// Past a few names the siblings are counted in a hash: a long list of many
// names, each repeated, still answers every member once, in order.
TEST(Poll, ManyRepeatedNamesAreAllAnswered) {
    kx::HdfPtr result = kx::new_hdf();
    // The outer loop is the round, so the two nodes of a name lie 40 siblings apart: n0 to n39
    // with value 0, then n0 to n39 with value 1. Counting neighbours alone would miss the repeats.
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 40; ++n) kxhdf_append_child(result.get(), ("n" + std::to_string(n)).c_str(), std::to_string(round).c_str());
    }
    kxhdf_append_child(result.get(), "single", "s");
    std::string answer;
    _js_write_hdf("p", kxhdf_raw_child(result.get()), &answer);
    std::string expected;
    // At its first node a name gets its array and entry 0. The writer must know by then that the
    // name comes again, or it would write a plain value.
    for (int n = 0; n < 40; ++n) {
        std::string name = "p.n" + std::to_string(n);
        expected += name + " = new Array();\n" + name + "[0] = '0';\n";
    }
    // The second round continues at index 1 without a new Array(), which would drop entry 0.
    for (int n = 0; n < 40; ++n) expected += "p.n" + std::to_string(n) + "[1] = '1';\n";
    expected += "p.single = 's';\n";
    EXPECT_EQ(answer, expected);
}

}  // namespace
