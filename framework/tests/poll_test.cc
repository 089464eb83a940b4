// Poll answers from a result: JavaScript names, escaping, links, secrets.
#include "framework/poll.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/kxhdf.h"
#include "framework/neo.h"

namespace {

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
    kxhdf_append_child(first, "note", "it's a \\ </script>");
    kxhdf_append_child(first, "empty", nullptr);                     // writes nothing
    kxhdf_append_child(kxhdf_append_child(list, "-1", nullptr), "x", "1");
    kxhdf_append_child(kxhdf_append_child(list, "10a", "ignored"), "y", "2");   // only its children
    kxhdf_append_link(result.get(), "route", "route_s.0");
    HDF* snmp = kxhdf_append_child(result.get(), "ro_community", nullptr);
    kxhdf_append_child(snmp, "0", "public");                           // below a secret
    kxhdf_append_child(result.get(), "wpa_personal_key", "k");
    std::string answer;
    _js_write_hdf("document.device", kxhdf_raw_child(result.get()), &answer);
    EXPECT_EQ(answer,
              "if( typeof(document.device.route_s) == 'undefined' ) { document.device.route_s = new Object(); }\n"
              "if( typeof(document.device.route_s.$0) == 'undefined' ) { document.device.route_s.$0 = new Object(); }\n"
              "document.device.route_s.$0.gateway = '10.0.0.1';\n"
              "document.device.route_s.$0.note = 'it\\x27s a \\x5C \\x3C\\x2Fscript\\x3E';\n"
              "if( typeof(document.device.route_s['$-1']) == 'undefined' ) { document.device.route_s['$-1'] = new Object(); }\n"
              "document.device.route_s['$-1'].x = '1';\n"
              "if( typeof(document.device.route_s['10a']) == 'undefined' ) { document.device.route_s['10a'] = new Object(); }\n"
              "document.device.route_s['10a'].y = '2';\n"
              "document.device.route = document.device.route_s.$0;\n"
              "if( typeof(document.device.ro_community) == 'undefined' ) { document.device.ro_community = new Object(); }\n"
              "document.device.ro_community.$0 = '@unchanged@';\n"
              "document.device.wpa_personal_key = '@unchanged@';\n");
}

}  // namespace
