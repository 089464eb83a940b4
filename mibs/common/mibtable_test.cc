#include <gtest/gtest.h>

#include "mibs/common/checks.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/textconv.h"

namespace mibtable {
namespace {

TEST(TextConv, AlphabeticToNumeric) {
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"42", 42}, {"-7", -7}, {"+3", 3}, {"", 0}, {"+", 0}, {"-", 0}, {"12a", -1},
        {"abc", -1}, {" 1", -1}, {"2147483647", 2147483647}, {"4294967295", -1},  // wraps as 32-bit arithmetic
        {"4294967296", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(alphabetic_to_numeric(c.text), c.want) << '"' << c.text << '"';
}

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
    EXPECT_EQ(unsigned_to_text(4294967295u), "4294967295");
    EXPECT_EQ(unsigned_to_text(0), "0");
}

TEST(TextConv, MacTextAndOctets) {
    EXPECT_EQ(mac_text_to_octets("00:0B:6b:aa:01:ff"), std::string("\x00\x0b\x6b\xaa\x01\xff", 6));
    EXPECT_EQ(octets_to_mac_text(std::string("\x00\x0b\x6b\xaa\x01\xff", 6)), "00:0b:6b:aa:01:ff");
    // Short texts leave zero octets; extra characters are not read.
    EXPECT_EQ(mac_text_to_octets("01:02"), std::string("\x01\x02\0\0\0\0", 6));
    EXPECT_EQ(mac_text_to_octets("01:02:03:04:05:06:07"), std::string("\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_EQ(mac_text_to_octets(""), std::string(6, '\0'));
    EXPECT_EQ(octets_to_hex(std::string("\x00\x7f\xff", 3)), "007fff");
}

TEST(TextConv, RateUnits) {
    struct Case {
        const char* text;
        int64_t want;
    } cases[] = {{"54", 108}, {"5.5", 11}, {"1", 2}, {"0.4", 0}, {"", 0}, {"fast", 0}, {"-2", 0}, {"11b", 0}};
    for (const Case& c : cases) EXPECT_EQ(rate_text_to_units(c.text), c.want) << c.text;
}

Value integer(int64_t v) { return Value::integer(v); }

TEST(Checks, TypeRangeListLengthInOrder) {
    Check beacon = Check::range(ASN_INTEGER, 1, 65535);
    Value missing = integer(100);
    missing.present = false;
    EXPECT_EQ(run_check(beacon, missing, std::nullopt), SNMP_ERR_GENERR);
    EXPECT_EQ(run_check(beacon, Value::octet_string("x"), std::nullopt), SNMP_ERR_WRONGTYPE);
    EXPECT_EQ(run_check(beacon, integer(0), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(beacon, integer(65536), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(beacon, integer(100), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(beacon, integer(-1), std::nullopt), SNMP_ERR_WRONGVALUE);

    Check timeout = Check::range(ASN_UNSIGNED, 1, 4294967295LL);
    EXPECT_EQ(run_check(timeout, Value::unsigned32(4294967295u), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(timeout, Value::unsigned32(0), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(timeout, integer(512), std::nullopt), SNMP_ERR_WRONGTYPE);

    Check cca = Check::one_of({1, 2, 4});
    for (int v : {1, 2, 4}) EXPECT_EQ(run_check(cca, integer(v), std::nullopt), SNMP_ERR_NOERROR) << v;
    for (int v : {0, 3, 5, 8}) EXPECT_EQ(run_check(cca, integer(v), std::nullopt), SNMP_ERR_INCONSISTENTVALUE) << v;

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
    EXPECT_EQ(run_check(ssid, Value::octet_string(std::string("a\0b", 3)), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(ssid, Value::octet_string("a\x7f"), std::nullopt), SNMP_ERR_WRONGVALUE);
    EXPECT_EQ(run_check(ssid, Value::octet_string("caf\xc3\xa9"), std::nullopt), SNMP_ERR_NOERROR);
    // Plain length checks take any octet.
    EXPECT_EQ(run_check(Check::length(5, 5), Value::octet_string(std::string("\n\0\1\2\3", 5)), std::nullopt),
              SNMP_ERR_NOERROR);
}

// The model's text is UTF-8: octets that are no UTF-8 are refused by the
// check, not by the model after the SET went through.
TEST(Checks, TextRefusesWhatIsNotUtf8) {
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

TEST(Checks, RowStatusJudgesTheTransition) {
    Check status = Check::row_status();
    EXPECT_EQ(run_check(status, integer(0), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
    EXPECT_EQ(run_check(status, integer(7), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
    // No row yet: createAndGo passes, active does not.
    EXPECT_EQ(run_check(status, integer(4), std::nullopt), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(status, integer(1), std::nullopt), SNMP_ERR_INCONSISTENTVALUE);
    EXPECT_EQ(run_check(status, integer(1), integer(2)), SNMP_ERR_NOERROR);
    EXPECT_EQ(run_check(status, integer(4), integer(1)), SNMP_ERR_INCONSISTENTVALUE);
}

struct Counted {
    int value;
};

TEST(Snapshot, ReloadsWhenOlderThanItsAgeCountedFromTheLoad) {
    time_t now = 1000;
    int loads = 0;
    Snapshot<Counted> snap(15, [&] { return std::optional<std::vector<Counted>>(std::vector<Counted>{Counted{++loads}}); },
                           [&] { return now; });
    EXPECT_EQ(snap.rows()->at(0).value, 1);
    // Read every 10 s: still reloaded once 15 s have passed since the load.
    now += 10;
    EXPECT_EQ(snap.rows()->at(0).value, 1);
    now += 5;
    EXPECT_EQ(snap.rows()->at(0).value, 1);
    now += 1;
    EXPECT_EQ(snap.rows()->at(0).value, 2);
    snap.drop();
    EXPECT_EQ(snap.rows()->at(0).value, 3);
}

TEST(Snapshot, FailedLoadIsEmptyAndRetried) {
    time_t now = 0;
    bool ok = false;
    Snapshot<Counted> snap(15, [&]() -> std::optional<std::vector<Counted>> {
        if (!ok) return std::nullopt;
        return std::vector<Counted>{{7}};
    }, [&] { return now; });
    EXPECT_TRUE(snap.rows()->empty());
    ok = true;
    ASSERT_EQ(snap.rows()->size(), 1u);
    EXPECT_EQ(snap.loads(), 2u);
}

}  // namespace
}  // namespace mibtable
