/*
 * Exercises the table engine's building blocks directly, without an agent: text conversions,
 * checks on SET values, row lookup, the writing of transactions, the reading of select answers and
 * the snapshot cache. The conversion and check tests run lists of inputs against expected results,
 * with the edges of each range among them. The select tests hold one reader against a second one
 * built on libxml2, so the two must agree even on malformed answers. The snapshot tests pass in a
 * loader and mostly a clock of their own, so time moves only when a test moves it and the order of
 * their steps matters.
 */
#include <gtest/gtest.h>

#include "mibs/common/checks.h"
#include "mibs/common/model.h"
#include "mibs/common/qerl_model.h"
#include "mibs/common/scalar.h"
#include "mibs/common/select_reply.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/textconv.h"

namespace mibtable {
namespace {

// The whole text has to be a number, or the result is -1; an empty text or a lone sign gives 0.
// Neither result can be told from a real -1 or 0. Overflow wraps instead of failing: 4294967295 is
// 2^32 - 1 and becomes -1, and 4294967296 becomes 0.
TEST(TextConv, AlphabeticToNumeric) {
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"42", 42}, {"-7", -7}, {"+3", 3}, {"", 0}, {"+", 0}, {"-", 0}, {"12a", -1},
        {"abc", -1}, {" 1", -1}, {"2147483647", 2147483647}, {"4294967295", -1},  // wraps as 32-bit arithmetic
        {"4294967296", 0},
    };
    // The text is quoted in the failure message so that an empty one or a leading space can be
    // seen.
    for (const Case& c : cases) EXPECT_EQ(alphabetic_to_numeric(c.text), c.want) << '"' << c.text << '"';
}

// Unlike alphabetic_to_numeric, this skips leading white space, stops at the first character that
// is no digit and clamps at the int32 limits. "12abc" gives 12 here and "12a" gives -1 there. A
// blank after the sign ends the number before it starts, so "- 5" is 0.
TEST(TextConv, AtoiLikeReadsLeadingDigitsAndSaturates) {
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"42", 42}, {"  -7", -7}, {"\t+3x", 3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-", 0}, {"- 5", 0},
        {"1.5", 1}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"-2147483649", INT32_MIN}, {"-99999999999999999999", INT32_MIN}, {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(atoi_like(c.text), c.want) << '"' << c.text << '"';
}

// Malformed text gives nullopt, so a caller can tell it from 0. Well-formed text that is too large
// is not an error: 4294967296 becomes INT32_MAX.
TEST(TextConv, StrictDecimalSaturates) {
    struct Case {
        const char* text;
        std::optional<int32_t> want;
    } cases[] = {
        {"42", 42}, {"-7", -7}, {"+3", 3}, {"0", 0}, {"", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"12a", std::nullopt}, {"1.5", std::nullopt}, {"4294967296", INT32_MAX},
        {"-4294967296", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_int32_saturating(c.text), c.want) << '"' << c.text << '"';
}

TEST(TextConv, StrictMac) {
    // The length is given because the first octet is zero and would end a plain C string at once.
    EXPECT_EQ(strict_mac_text_to_octets("00:0B:6b:aa:01:ff"), std::string("\x00\x0b\x6b\xaa\x01\xff", 6));
    // Several of these have the right length of 17 characters and fail on their form alone, such
    // as "0:0b:6b:aa:01:fff" with its digits shifted, or those padded with a blank. A length test
    // would not be enough.
    for (const char* bad : {"", "00:0b:6b:aa:01", "00:0b:6b:aa:01:ff:", "00:0b:6b:aa:01:fg", "000b6baa01ff",
                            "00-0b-6b-aa-01-ff", "0:0b:6b:aa:01:fff", " 00:0b:6b:aa:01:f", "00:0b:6b:aa:01:f "}) {
        EXPECT_EQ(strict_mac_text_to_octets(bad), std::nullopt) << '"' << bad << '"';
    }
}

// Out of range is refused here, not clamped as in parse_int32_saturating: 4294967296 gives
// nullopt.
TEST(TextConv, ParseUnsigned32) {
    EXPECT_EQ(parse_unsigned32("0"), 0u);
    EXPECT_EQ(parse_unsigned32("2147483648"), 2147483648u);
    EXPECT_EQ(parse_unsigned32("4294967295"), 4294967295u);
    EXPECT_EQ(parse_unsigned32("4294967296"), std::nullopt);
    EXPECT_EQ(parse_unsigned32("-1"), std::nullopt);
    EXPECT_EQ(parse_unsigned32(""), std::nullopt);
    EXPECT_EQ(parse_unsigned32("12x"), std::nullopt);
}

TEST(TextConv, UnsignedToText) {
    // The largest value must not pass through a signed 32-bit number, where it would print as -1.
    EXPECT_EQ(unsigned_to_text(4294967295u), "4294967295");
    EXPECT_EQ(unsigned_to_text(0), "0");
}

TEST(TextConv, MacTextAndOctets) {
    // The text may mix upper and lower case, but the way back writes lower case, so a round trip
    // need not return the same text.
    EXPECT_EQ(mac_text_to_octets("00:0B:6b:aa:01:ff"), std::string("\x00\x0b\x6b\xaa\x01\xff", 6));
    EXPECT_EQ(octets_to_mac_text(std::string("\x00\x0b\x6b\xaa\x01\xff", 6)), "00:0b:6b:aa:01:ff");
    // Short texts leave zero octets; extra characters are not read.
    EXPECT_EQ(mac_text_to_octets("01:02"), std::string("\x01\x02\0\0\0\0", 6));
    EXPECT_EQ(mac_text_to_octets("01:02:03:04:05:06:07"), std::string("\x01\x02\x03\x04\x05\x06", 6));
    // Even an empty text yields six octets, so this conversion cannot report bad input;
    // strict_mac_text_to_octets can.
    EXPECT_EQ(mac_text_to_octets(""), std::string(6, '\0'));
    // Each octet takes two digits, leading zeros included, so the text is twice as long as the
    // octets.
    EXPECT_EQ(octets_to_hex(std::string("\x00\x7f\xff", 3)), "007fff");
}

// The rate is doubled and the fraction dropped: 5.5 gives 11, and 0.4 gives 0.8 and so 0. Text
// that is not wholly a number gives 0, "11b" included, and so does a negative rate.
TEST(TextConv, RateUnits) {
    struct Case {
        const char* text;
        int64_t want;
    } cases[] = {{"54", 108}, {"5.5", 11}, {"1", 2}, {"0.4", 0}, {"", 0}, {"fast", 0}, {"-2", 0}, {"11b", 0}};
    for (const Case& c : cases) EXPECT_EQ(rate_text_to_units(c.text), c.want) << c.text;
}

// Shorthand for the tests below, which build many INTEGER values.
Value integer(int64_t v) { return Value::integer(v); }

// The last argument of run_check is the object's current value, or nullopt for none. It affects
// the result only in the RowStatus test; the other checks are given nullopt.
TEST(Checks, TypeRangeListLengthInOrder) {
    Check beacon = Check::range(ASN_INTEGER, 1, 65535);
    // The value 100 is of the right type and in range, so the genErr can come only from present
    // being false.
    Value missing = integer(100);
    missing.present = false;
    EXPECT_EQ(run_check(beacon, missing, std::nullopt), SNMP_ERR_GENERR);
    EXPECT_EQ(run_check(beacon, Value::octet_string("x"), std::nullopt), SNMP_ERR_WRONGTYPE);
    EXPECT_EQ(run_check(beacon, integer(0), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(beacon, integer(65536), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(beacon, integer(100), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(beacon, integer(-1), std::nullopt), SNMP_ERR_WRONGVALUE);

    // The upper bound does not fit into 32 signed bits, hence the LL constant.
    Check timeout = Check::range(ASN_UNSIGNED, 1, 4294967295LL);
    EXPECT_EQ(run_check(timeout, Value::unsigned32(4294967295u), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(timeout, Value::unsigned32(0), std::nullopt), SNMP_ERR_WRONGVALUE);
    // 512 lies within the range, so this shows that an INTEGER is refused for an unsigned column
    // on its type alone.
    EXPECT_EQ(run_check(timeout, integer(512), std::nullopt), SNMP_ERR_WRONGTYPE);

    // A value outside a list is inconsistentValue, while one outside a range is wrongValue. The
    // two must stay apart, as a manager sees the difference.
    Check cca = Check::one_of({1, 2, 4});
    for (int v : {1, 2, 4}) EXPECT_EQ(run_check(cca, integer(v), std::nullopt), SNMP_ERR_NOERROR) << v;
    for (int v : {0, 3, 5, 8}) EXPECT_EQ(run_check(cca, integer(v), std::nullopt), SNMP_ERR_INCONSISTENTVALUE) << v;

    // Only the type counts here: a large negative number passes, and an unsigned 1 does not.
    Check any = Check::any(ASN_INTEGER);
    EXPECT_EQ(run_check(any, integer(-2147483647), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(any, Value::unsigned32(1), std::nullopt), SNMP_ERR_WRONGTYPE);
}

TEST(Checks, TextRefusesControlOctets) {
    Check ssid = Check::text(0, 32);
    EXPECT_EQ(run_check(ssid, Value::octet_string(""), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(ssid, Value::octet_string(std::string(32, 'a')), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(ssid, Value::octet_string(std::string(33, 'a')), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(ssid, Value::octet_string("a\nb"), std::nullopt), SNMP_ERR_WRONGVALUE);
    // The explicit length keeps the octets after the zero; without it the value would be a plain
    // "a" and pass.
    EXPECT_EQ(run_check(ssid, Value::octet_string(std::string("a\0b", 3)), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(ssid, Value::octet_string("a\x7f"), std::nullopt), SNMP_ERR_WRONGVALUE);
    // Octets above 0x7f are no control octets. The two here are the UTF-8 form of one letter.
    EXPECT_EQ(run_check(ssid, Value::octet_string("caf\xc3\xa9"), std::nullopt), SNMP_ERR_NOERROR);
    // Plain length checks take any octet.
    EXPECT_EQ(run_check(Check::length(5, 5), Value::octet_string(std::string("\n\0\1\2\3", 5)), std::nullopt),
              SNMP_ERR_NOERROR);
}

// The model's text is UTF-8: octets that are no UTF-8 are refused by the
// check, not by the model after the SET went through.
TEST(Checks, TextRefusesWhatIsNotUtf8) {
    // All inputs are far shorter than 32 octets and hold no control octets below 0x20, so a
    // refusal can come only from the encoding.
    const Check ssid = Check::text(0, 32);
    const struct {
        std::string octets;
        int status;
    } cases[] = {
        {"\xff", SNMP_ERR_WRONGVALUE},
        {"office\xfe", SNMP_ERR_WRONGVALUE},
        {"\xc3", SNMP_ERR_WRONGVALUE},                 // cut short
        {"\xc3(", SNMP_ERR_WRONGVALUE},                // not a continuation
        {"\xa9", SNMP_ERR_WRONGVALUE},                 // continuation alone
        {"\xc0\xaf", SNMP_ERR_WRONGVALUE},             // overlong "/"
        {"\xed\xa0\x80", SNMP_ERR_WRONGVALUE},         // surrogate
        {"\xf4\x90\x80\x80", SNMP_ERR_WRONGVALUE},     // above U+10FFFF
        {"\xe2\x82\xac", SNMP_ERR_NOERROR},            // euro sign
        {"\xf0\x9f\x93\xb6 ap", SNMP_ERR_NOERROR},      // four octets
        {"\xef\xbf\xbf", SNMP_ERR_NOERROR},            // U+FFFF, the last of three octets
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_check(ssid, Value::octet_string(c.octets), std::nullopt), c.status) << c.octets;
}

TEST(Checks, ListsOfAnyLength) {
    // The InetAddressType values, and a list longer than any before.
    Check inet = Check::one_of({0, 1, 2, 3, 4, 16});
    Check long_list = Check::one_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    for (int v : {0, 1, 2, 3, 4, 16}) EXPECT_EQ(run_check(inet, integer(v), std::nullopt), SNMP_ERR_NOERROR) << v;
    // 5 and 15 lie between listed values, so a test against the smallest and largest entry would
    // wrongly let them through.
    for (int v : {-1, 5, 15, 17}) EXPECT_EQ(run_check(inet, integer(v), std::nullopt), SNMP_ERR_INCONSISTENTVALUE) << v;
    for (int v = 1; v <= 12; ++v) EXPECT_EQ(run_check(long_list, integer(v), std::nullopt), SNMP_ERR_NOERROR) << v;
    // The value just past the end of the list has to be refused, so the whole list was searched
    // and nothing beyond it.
    EXPECT_EQ(run_check(long_list, integer(13), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
}

TEST(Checks, IpAddressIsFourOctetsOfItsType) {
    Check ip = Check::ip_address();
    Value addr;
    // The type is set by hand, as the address is raw octets under a type of its own, not an octet
    // string.
    addr.type = ASN_IPADDRESS;
    addr.octets = std::string("\x0a\x00\x00\x01", 4);
    EXPECT_EQ(run_check(ip, addr, std::nullopt), SNMP_ERR_NOERROR);
    addr.octets = std::string(4, '\0');
    EXPECT_EQ(run_check(ip, addr, std::nullopt), SNMP_ERR_NOERROR);
    // A wrong number of octets is wrongLength, not the wrongValue that text checks give for a text
    // too long. The empty value is among the cases.
    for (size_t n : {0u, 3u, 5u, 16u}) {
        addr.octets.assign(n, '\x01');
        EXPECT_EQ(run_check(ip, addr, std::nullopt), SNMP_ERR_WRONGLENGTH) << n;
    }
    EXPECT_EQ(run_check(ip, Value::octet_string("10.0.0.1"), std::nullopt), SNMP_ERR_WRONGTYPE);
    EXPECT_EQ(run_check(ip, integer(167772161), std::nullopt), SNMP_ERR_WRONGTYPE);
}

TEST(Checks, RowStatusJudgesTheTransition) {
    Check status = Check::row_status();
    // RowStatus runs from 1 to 6, so 0 and 7 lie just outside it on either side.
    EXPECT_EQ(run_check(status, integer(0), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
    EXPECT_EQ(run_check(status, integer(7), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
    // No row yet: createAndGo passes, active does not.
    EXPECT_EQ(run_check(status, integer(4), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(status, integer(1), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
    // The third argument is the row's present status. A row that is notInService (2) may become
    // active (1), but createAndGo (4) is refused once the row exists.
    EXPECT_EQ(run_check(status, integer(1), integer(2)), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(status, integer(4), integer(1)), SNMP_ERR_INCONSISTENTVALUE);
}

TEST(Model, LookupTellsEmptyFromAbsent) {
    // The nodes cover four cases: a value, an empty value, a name given twice, and a node with no
    // value at all.
    ModelRow row{{{"name", "wlan0"}, {"description", ""}, {"mode", "g"}, {"mode", "a"}, {"static-mac", std::nullopt}}};
    EXPECT_EQ(row.name(), "wlan0");
    EXPECT_EQ(row.text("description"), "");
    // find() treats empty like absent, while text() gives "" for an empty or valueless node and
    // nullopt only when there is no node. Choose text() where an empty setting means something.
    EXPECT_EQ(row.find("description"), std::nullopt);
    EXPECT_EQ(row.text("mode"), "g");  // the first node of the name
    EXPECT_EQ(row.text("static-mac"), "");
    EXPECT_EQ(row.text("channel"), std::nullopt);
    EXPECT_EQ(row.find("channel"), std::nullopt);
}

TEST(QerlDocument, StatementsBecomeOneEscapedTransaction) {
    // A statement is an operation, a class, an optional instance name, the properties to write,
    // and the conditions that limit it.
    std::vector<Statement> statements{
        {Statement::Op::insert, "mac-acl", "acceptList0", {{"mac", "00:0b:6b:aa:01:ff"}}, {}},
        {Statement::Op::update, "bss", "wlan0bssvap0", {{"description", "a<b & \"c\"'"}, {"dtim-period", "3"}},
         {{"radio", "wlan0"}, {"status", "up"}}},
        {Statement::Op::remove, "known-ap-config", "x\"y", {}, {}},
        {Statement::Op::update, "system", std::nullopt, {{"name", ""}}, {}},
    };
    // The text is compared whole, so order matters: statements stay in the order given, and the
    // conditions of an update follow it as a <where> element beside it, not inside. A statement
    // without an instance name gets no name attribute.
    EXPECT_EQ(transaction_document(statements),
              "<?xml version=\"1.0\"?><qerl><write-transaction>"
              "<insert><mac-acl name=\"acceptList0\"><mac>00:0b:6b:aa:01:ff</mac></mac-acl></insert>"
              "<update><bss name=\"wlan0bssvap0\"><description>a&lt;b &amp; &quot;c&quot;&apos;</description>"
              "<dtim-period>3</dtim-period></bss></update>"
              "<where><and><eq><property>radio</property><value>wlan0</value></eq>"
              "<eq><property>status</property><value>up</value></eq></and></where>"
              "<delete><known-ap-config name=\"x&quot;y\"></known-ap-config></delete>"
              "<update><system><name></name></system></update>"
              "</write-transaction></qerl>");
    // Names that are no model names, and control characters, never become markup.
    const Statement bad[] = {
        {Statement::Op::update, "bss><x", "a", {{"status", "up"}}, {}},
        {Statement::Op::update, "bss", "a", {{"status/>", "up"}}, {}},
        {Statement::Op::update, "bss", "a", {{"status", "up\n"}}, {}},
        {Statement::Op::update, "bss", "a\r", {{"status", "up"}}, {}},
        {Statement::Op::update, "bss", "a", {{"status", "up"}}, {{"radio x", "wlan0"}}},
        {Statement::Op::update, "", "a", {{"status", "up"}}, {}},
    };
    // One bad name or value gives nullopt for the document; it is not left out with the rest sent
    // on, which would write half of a change.
    for (const Statement& s : bad) EXPECT_EQ(transaction_document({s}), std::nullopt) << s.class_name;
}

// The rows of a select answer as (name, value) pairs per selector.
using Pairs = std::vector<std::vector<std::vector<std::pair<std::string, std::optional<std::string>>>>>;
// Turns rows into nested standard types that EXPECT_EQ can compare. The levels are selector, row,
// node. A refused answer stays nullopt and so differs from an answer that has no rows.
std::optional<Pairs> pairs(const std::optional<std::vector<std::vector<ModelRow>>>& rows) {
    if (!rows) return std::nullopt;
    Pairs out;
    for (const auto& selected : *rows) {
        auto& o = out.emplace_back();
        for (const ModelRow& row : selected) {
            auto& r = o.emplace_back();
            for (const ModelNode& n : row.nodes) r.emplace_back(n.name, n.value);
        }
    }
    return out;
}

TEST(SelectReply, TheDaemonsShapeIsReadWithItsEntitiesEmptyAndAbsentValues) {
    // The first and third selectors both match interface wlan0, so one element of the reply has to
    // turn up in two results.
    const std::vector<Selector> selectors{{"interface", std::nullopt, {}}, {"radio", "wlan1", {}},
                                          {"interface", "wlan0", {}}};
    const std::string reply =
        "<qerl_result><rc>0</rc><counter>4</counter><dataset>"
        "<interface name=\"wlan0\"><ssid>a&lt;b &amp; &quot;c&quot;&apos;&gt;</ssid><key></key><mac/></interface>"
        "<interface name=\"x&quot;y&#9;z\"><ssid>caf\xc3\xa9 &#233;&#x263A;\ttab\nline</ssid></interface>"
        "<radio name=\"wlan0\"><mode>g</mode></radio><radio name=\"wlan1\"><mode>a</mode></radio>"
        "<interface></interface></dataset></qerl_result>";
    auto rows = pairs(select_rows(reply, selectors));
    using P = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // The name attribute becomes the first pair of each row. An element without one gets a name
    // with no value, while <key></key> and <mac/> both give "". Radio wlan0 is left out because
    // the second selector asks for wlan1. Character references become UTF-8: &#233; is the octets
    // c3 a9.
    const Pairs expected{
        {P{{"name", "wlan0"}, {"ssid", "a<b & \"c\"'>"}, {"key", ""}, {"mac", ""}},
         P{{"name", "x\"y\tz"}, {"ssid", "caf\xc3\xa9 \xc3\xa9\xe2\x98\xba\ttab\nline"}}, P{{"name", std::nullopt}}},
        {P{{"name", "wlan1"}, {"mode", "a"}}},
        {P{{"name", "wlan0"}, {"ssid", "a<b & \"c\"'>"}, {"key", ""}, {"mac", ""}}},
    };
    EXPECT_EQ(rows, expected);
    // The expected rows are also held against libxml2, so a mistake in the list above cannot pass
    // as the right reading.
    EXPECT_EQ(rows, pairs(select_rows_by_libxml2(reply, selectors)));
}

// Answers of other shapes read as libxml2 reads them, the refused ones
// (rc not 0, no XML) included.
TEST(SelectReply, EveryOtherAnswerReadsAsLibxml2ReadsIt) {
    // One selector takes all bss rows and one a single name, so both ways of matching run on each
    // answer.
    const std::vector<Selector> selectors{{"bss", std::nullopt, {}}, {"bss", "b2", {}}};
    const std::string body = "<bss name=\"b1\"><d>1</d></bss><bss name=\"b2\"><d>2</d></bss>";
    // No expected results are listed, since libxml2's reading is the standard. Some cases hold XML
    // rules that are easy to miss: line ends in text become "\n", tabs and line ends in an
    // attribute become blanks, and a repeated attribute, a bare "]]>" or text after the root is an
    // error. The case with a zero octet gives its length of 72, or the string would stop there.
    const std::string cases[] = {
        "<qerl_result><rc>0</rc><dataset/></qerl_result>",
        "<qerl_result><rc>0</rc><dataset></dataset></qerl_result>",
        "<qerl_result><rc>3</rc><error>refused</error><dataset>" + body + "</dataset></qerl_result>",
        "<qerl_result><dataset>" + body + "</dataset><rc>0</rc></qerl_result>",
        "<qerl_result><dataset>" + body + "</dataset></qerl_result>",
        "<?xml version=\"1.0\"?>\n<qerl_result>\n <rc>0</rc>\n <dataset>\n  " + body + "\n </dataset>\n</qerl_result>\n",
        "<qerl_result><!-- c --><rc>0</rc><dataset><bss name='b1'><d>x<i>y</i>z</d><e><![CDATA[<&>]]></e></bss>"
        "</dataset></qerl_result>",
        "<qerl_result><rc>0</rc><other><x/></other><dataset><bss name=\"a\tb\nc\"><d>r\r\ns\rt</d></bss>"
        "</dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\">text<d>1</d></bss></dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\" name=\"b2\"/></dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>\xc3\x28</d></bss></dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>&#0;</d></bss></dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>&nbsp;</d></bss></dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>a]]>b</d></bss></dataset></qerl_result>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>1</d></bss></dataset></qerl_result>trailing",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>1</d></bss></dataset>",
        "<qerl_result><rc>0</rc><dataset><bss name=\"b1\"><d>1</e></bss></dataset></qerl_result>",
        std::string("<qerl_result><rc>0</rc><dataset><bss name=\"b\0\"/></dataset></qerl_result>", 72),
        "",
    };
    // Two refusals compare equal as nullopt, so a case also passes when both readers reject it.
    for (const std::string& reply : cases)
        EXPECT_EQ(pairs(select_rows(reply, selectors)), pairs(select_rows_by_libxml2(reply, selectors))) << reply;
}

// A row without an index. Where the loader counts its calls, value is the number of the load that
// made the row, so reading it shows which load is being served.
struct Counted {
    int value;
};

TEST(Snapshot, ReloadsWhenOlderThanItsAgeCountedFromTheLoad) {
    // The snapshot reads the clock through a lambda that refers to now, so changing the variable
    // is what lets time pass.
    time_t now = 1000;
    int loads = 0;
    Snapshot<Counted> snap(15, [&] { return std::optional<std::vector<Counted>>(std::vector<Counted>{Counted{++loads}}); },
                           [&] { return now; });
    EXPECT_EQ(snap.rows()->at(0).value, 1);
    // Read every 10 s: still reloaded once 15 s have passed since the load.
    now += 10;
    EXPECT_EQ(snap.rows()->at(0).value, 1);
    // The clock is now at 1015 and the rows are exactly 15 s old, which is not yet too old. They
    // are replaced at 1016.
    now += 5;
    EXPECT_EQ(snap.rows()->at(0).value, 1);
    now += 1;
    EXPECT_EQ(snap.rows()->at(0).value, 2);
    // The rows were loaded in this same second, so the next load is due to the drop alone.
    snap.drop();
    EXPECT_EQ(snap.rows()->at(0).value, 3);
}

// Rows a load names twice (an AP heard on both radios) serve their index
// once, with the first row's values.
TEST(Snapshot, KeepsTheFirstRowOfEachIndex) {
    struct Indexed {
        std::vector<Value> index;
        std::string seen_by;
    };
    // Builds an index of one MAC address that differs from the others in its last octet only.
    auto mac = [](char last) { return std::vector<Value>{Value::octet_string(std::string("\x00\x0a\x95\x9d\x68", 5) + last)}; };
    Snapshot<Indexed> snap(15, [&] {
        return std::optional<std::vector<Indexed>>(
            std::vector<Indexed>{{mac('\x16'), "wlan0"}, {mac('\x17'), "wlan1"}, {mac('\x16'), "wlan1"}});
    });
    const std::vector<Indexed>& rows = *snap.rows();
    // Three rows were loaded. The third repeats the index of the first and is left out, so wlan0
    // stays its seen_by and the other two keep their order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].seen_by, "wlan0");
    EXPECT_EQ(rows[1].index, mac('\x17'));
}

// A walk keeps the snapshot it entered with: neither its age nor a drop
// replaces it under the walk, nor does a GET meanwhile; the next walk loads.
TEST(Snapshot, AWalkKeepsItsSnapshot) {
    time_t now = 1000;
    int loads = 0;
    Snapshot<Counted> snap(15, [&] { return std::optional<std::vector<Counted>>(std::vector<Counted>{Counted{++loads}}); },
                           [&] { return now; });
    EXPECT_EQ(snap.rows(PassKind::walk_start)->at(0).value, 1);
    // The passes come 10 s apart, within the age of 15 s, so the walk stays alive until 1050
    // although its rows are 50 s old by then.
    for (int step = 0; step < 5; ++step) {
        now += 10;  // past the age after the second step
        EXPECT_EQ(snap.rows(PassKind::walk_on)->at(0).value, 1) << step;
        // The drop comes in the middle of the walk and is put off, not lost; the passes after it
        // still see load 1.
        if (step == 2) snap.drop();
        EXPECT_EQ(snap.rows(PassKind::other)->at(0).value, 1) << step;
    }
    // A walk entering the table loads what is due.
    EXPECT_EQ(snap.rows(PassKind::walk_start)->at(0).value, 2);
    snap.drop();
    EXPECT_EQ(snap.rows(PassKind::walk_on)->at(0).value, 2);
    // A walk that went quiet for longer than the age is over: its next pass loads.
    now += 16;
    EXPECT_EQ(snap.rows(PassKind::walk_on)->at(0).value, 3);
    // Without a walk, a GET loads when due.
    now += 16;
    EXPECT_EQ(snap.rows(PassKind::other)->at(0).value, 4);
}

// The agent's own write ends the hold: a GET or the walk's next pass after
// a SET shows the model as written.
TEST(Snapshot, AWriteEndsTheWalksHold) {
    // The clock stands still in this test, so any new load comes from written() and not from age.
    time_t now = 1000;
    int loads = 0;
    Snapshot<Counted> snap(15, [&] { return std::optional<std::vector<Counted>>(std::vector<Counted>{Counted{++loads}}); },
                           [&] { return now; });
    EXPECT_EQ(snap.rows(PassKind::walk_start)->at(0).value, 1);
    EXPECT_EQ(snap.rows(PassKind::walk_on)->at(0).value, 1);
    // This is where written() differs from drop(), which a running walk outlasts.
    snap.written();
    EXPECT_EQ(snap.rows(PassKind::other)->at(0).value, 2);
    // The walk goes on with the rows the GET has just loaded; one write costs one load, not one
    // for each reader.
    EXPECT_EQ(snap.rows(PassKind::walk_on)->at(0).value, 2);
}

TEST(Snapshot, FailedLoadIsEmptyAndRetried) {
    time_t now = 0;
    bool ok = false;
    // The return type is spelled out because the two returns, nullopt and a vector, have different
    // types.
    Snapshot<Counted> snap(15, [&]() -> std::optional<std::vector<Counted>> {
        if (!ok) return std::nullopt;
        return std::vector<Counted>{{7}};
    }, [&] { return now; });
    EXPECT_TRUE(snap.rows()->empty());
    ok = true;
    // The clock has not moved, so by default a failure is not kept for the age: the very next read
    // tries again.
    ASSERT_EQ(snap.rows()->size(), 1u);
    // The failed load is counted too.
    EXPECT_EQ(snap.loads(), 2u);
}

TEST(Snapshot, AFailureThatWaitsIsRetriedAfterTheAge) {
    time_t now = 0;
    int loads = 0;
    Snapshot<Counted> snap(30, [&]() -> std::optional<std::vector<Counted>> {
        ++loads;
        return std::nullopt;
    }, [&] { return now; }, Snapshot<Counted>::Failure::waits);
    EXPECT_TRUE(snap.rows()->empty());
    now = 30;
    EXPECT_TRUE(snap.rows()->empty());
    // At 30 the failure is exactly as old as allowed, so the second read did not call the loader.
    // At 31 it does.
    EXPECT_EQ(loads, 1);
    now = 31;
    EXPECT_TRUE(snap.rows()->empty());
    EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace mibtable
