// radiobssmib's descriptors, loads and writes against a model in memory;
// the agent side runs inside snmpd (radiobssmib_model_test.cc).
#include <gtest/gtest.h>

#include "mibs/common/column.h"
#include "mibs/common/fake_model.h"
#include "mibs/radiobss/radiobss_module.h"

namespace radiobss {
namespace {

using mibtable::FakeModel;

Value integer(int64_t v) { return Value::integer(v); }
// Takes a std::string so that zero octets can be part of the value; a caller with such octets must
// build the string with an explicit length.
Value octets(std::string s) { return Value::octet_string(std::move(s)); }

// Runs the descriptors against the in-memory model. Reads go through load_rows and column_value,
// writes through the columns that make_tables binds, so the checks and the model's answers are
// tested together. Model and row numbers are new for each test.
class RadioBss : public ::testing::Test {
protected:
    // Gives two radios and one BSS on each. Only a few properties are put, so the tests can also
    // meet properties an instance does not have.
    void SetUp() override {
        for (const char* radio : {"wlan0", "wlan1"}) {
            model.put("radio", radio, "status", "up");
            model.put("radio", radio, "beacon-interval", "100");
        }
        // The order of these two puts matters: the rows come in the order the instances were put,
        // so wlan0bssvap0 gets number 1 and wlan1bssvap0 number 2.
        model.put("bss", "wlan0bssvap0", "radio", "wlan0");
        model.put("bss", "wlan1bssvap0", "radio", "wlan1");
    }

    // Turns a load that gave nothing into an empty list, so a test that must tell the two apart
    // calls load_rows itself.
    std::vector<Row> rows(const TableDef& table) {
        // The entry is created on the first load and reused on later ones; a new RowNumbers per
        // load would start again at 1 and hide a change of numbers.
        auto loaded = load_rows(table, model, numbers[&table]);
        return loaded ? *loaded : std::vector<Row>{};
    }
    // Loads afresh on each call and returns a copy, which keeps the property texts of that moment
    // even when the model changes later.
    Row row(const TableDef& table, const std::string& instance) {
        for (Row& r : rows(table)) {
            if (r.instance == instance) return r;
        }
        // Records a failure but does not stop the test; the caller goes on with an empty row.
        ADD_FAILURE() << "no row " << instance;
        return {};
    }
    // The value of a column for a row with just this property text.
    std::optional<Value> value(const TableDef& table, unsigned column, std::optional<std::string> text) {
        // The result is not tested for null, so the column must exist in the table.
        const ColumnDef* col = find_column(table, column);
        Row r;
        r.data.nodes = {{"name", "x"}};
        // An absent text leaves the property out of the row, while an empty text adds it with no
        // content; several forms answer these two differently.
        if (text) r.data.nodes.push_back({col->property, *text});
        return column_value(*col, r);
    }
    // RESERVE2 and ACTION of one column on a row: the first non-zero status.
    int set(const TableDef& table, unsigned column, const std::string& instance, const Value& v) {
        // Uses the bound column rather than the descriptor, so the whole path of a SET is tested,
        // including what the binding adds.
        mibtable::Column<Row> col = bind(table, column);
        Row r = row(table, instance);
        std::optional<Value> saved;
        // A status from the prepare step ends the call before anything is written, so a refused
        // check never reaches the model.
        int status = mibtable::column_prepare(col, r, v, &saved);
        return status ? status : mibtable::column_write(col, r, v);
    }
    // Returns the column by value because the tables built here are destroyed when the function
    // returns.
    mibtable::Column<Row> bind(const TableDef& table, unsigned column) {
        auto tables = make_tables(model);
        for (auto& t : tables) {
            // The table must be matched first, since both tables use the same column numbers: 7 is
            // a text in the radio table and a number in the BSS table.
            if (t->spec().name != table.name) continue;
            for (auto& c : t->spec().columns) {
                if (c.number == column) return c;
            }
        }
        ADD_FAILURE() << "no column " << column;
        return {};
    }

    FakeModel model;
    // Keyed by the descriptor's address, with one counter per table, so both tables number their
    // rows from 1.
    std::map<const TableDef*, RowNumbers> numbers;
};

TEST_F(RadioBss, TablesColumnsAndWhatIsWritable) {
    const TableDef& radio = radio_table();
    const TableDef& bss = bss_table();
    EXPECT_EQ(radio.table_oid, (std::vector<oid>{1, 3, 6, 1, 4, 1, 30518, 2, 12, 1}));
    EXPECT_EQ(bss.table_oid, (std::vector<oid>{1, 3, 6, 1, 4, 1, 30518, 2, 12, 2}));
    // The presence of a check is what makes a column settable, so this list is the table's write
    // access.
    auto writable = [](const TableDef& t) {
        std::vector<unsigned> out;
        for (const ColumnDef& c : t.columns) {
            if (c.check) out.push_back(c.number);
        }
        return out;
    };
    ASSERT_EQ(radio.columns.size(), 32u);
    ASSERT_EQ(bss.columns.size(), 23u);
    // Numbers run without a gap from 2, so column n sits at index n - 2: column 33 is the last of
    // 32 entries, at index 31.
    for (unsigned n = 2; n <= 33; ++n) EXPECT_EQ(radio.columns[n - 2].number, n);
    for (unsigned n = 2; n <= 24; ++n) EXPECT_EQ(bss.columns[n - 2].number, n);
    std::vector<unsigned> radio_read_only{3, 4, 6, 9, 16, 29};
    std::vector<unsigned> radio_writable;
    // Builds the expected list as every number but the read-only ones, which leaves 32 - 6 = 26
    // columns.
    for (unsigned n = 2; n <= 33; ++n) {
        if (std::find(radio_read_only.begin(), radio_read_only.end(), n) == radio_read_only.end())
            radio_writable.push_back(n);
    }
    EXPECT_EQ(writable(radio), radio_writable);
    std::vector<unsigned> bss_writable;
    // Only the MAC in column 6 is read-only, which leaves 22 of the 23 columns.
    for (unsigned n = 2; n <= 24; ++n) {
        if (n != 6) bss_writable.push_back(n);
    }
    EXPECT_EQ(writable(bss), bss_writable);
    // One load asks for each property once: 32 for the radio, 22 for the BSS.
    EXPECT_EQ(table_properties(radio).size(), 32u);
    // One less than the 23 columns, because columns 13 and 14 both read radius-ip.
    EXPECT_EQ(table_properties(bss).size(), 22u);
}

TEST_F(RadioBss, RowNumbersStayWithTheirInstances) {
    for (const char* name : {"wlan0bssvap1", "wlan0bssvap2"}) model.put("bss", name, "radio", "wlan0");
    auto first = rows(bss_table());
    ASSERT_EQ(first.size(), 4u);
    // Order of first appearance, not of name: wlan1bssvap0 was put during set-up and so comes
    // before wlan0bssvap1.
    const char* order[] = {"wlan0bssvap0", "wlan1bssvap0", "wlan0bssvap1", "wlan0bssvap2"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].instance, order[i]);
        EXPECT_EQ(first[i].number, i + 1);
    }
    // The explicit length 4 is needed because the literal starts with zero octets; without it the
    // string would end at the first one and be empty.
    EXPECT_EQ(first[0].index, std::vector<Value>{octets(std::string("\0\0\0\1", 4))});
    // 258 is 1 * 256 + 2, so the last two octets are 1 and 2; this shows the octet order, which a
    // number below 256 cannot show in full.
    EXPECT_EQ(index_of(258), octets(std::string("\0\0\1\2", 4)));

    // wlan1bssvap0 goes, a new one comes: the others keep their numbers
    // and the new one takes a number never given before.
    model.remove("bss", "wlan1bssvap0");
    // The name must be a new one: a known name would get its old number back and would not show
    // that 2 stays reserved.
    model.put("bss", "wlan1bssvap3", "radio", "wlan1");
    auto second = rows(bss_table());
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const Row& r : second) got.emplace_back(r.instance, r.number);
    // The gap at 2 is expected: a freed number is not handed out again, so the new instance gets
    // 5, one above the highest given so far.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, uint32_t>>{
                       {"wlan0bssvap0", 1}, {"wlan0bssvap1", 3}, {"wlan0bssvap2", 4}, {"wlan1bssvap3", 5}}));
    // It comes back under its own number.
    model.put("bss", "wlan1bssvap0", "radio", "wlan1");
    // The number belongs to the name and not to the instance's lifetime, so deleting and creating
    // the BSS again gives 2 and not 6.
    EXPECT_EQ(row(bss_table(), "wlan1bssvap0").number, 2u);
    // The radio table numbers its own instances.
    EXPECT_EQ(row(radio_table(), "wlan1").number, 2u);
}

TEST_F(RadioBss, NoInstancesNoRows) {
    model.classes.erase("bss");
    // Calls load_rows directly, because the rows helper would turn the missing result into an
    // empty list and the test could not see the difference.
    EXPECT_EQ(load_rows(bss_table(), model, numbers[&bss_table()]), std::nullopt);
}

TEST_F(RadioBss, OneLoadPerTableAndAgeWhateverTheWalks) {
    time_t now = 100;
    // The clock reads now by reference, so the test moves time by changing the variable and does
    // not wait.
    auto tables = make_tables(model, [&] { return now; });
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->spec().name, "kxRadioTable");
    EXPECT_EQ(tables[1]->spec().name, "kxBssTable");
    // Reset after the tables are made, so the counts below cover the row requests alone.
    model.requests = 0;
    EXPECT_EQ(tables[0]->spec().rows(mibtable::PassKind::other).rows->size(), 2u);
    EXPECT_EQ(model.requests, 1);  // the radio grid only
    // Age 30 equals max_age and the snapshot is still used; the load happens only at 31, after the
    // next step.
    now += 30;
    tables[0]->spec().rows(mibtable::PassKind::other);
    EXPECT_EQ(model.requests, 1);
    now += 1;
    tables[0]->spec().rows(mibtable::PassKind::other);
    EXPECT_EQ(model.requests, 2);
    // A class without instances is an empty table, asked again only after the age.
    model.classes.erase("bss");
    // The load itself gives nothing, but the table shows this as a present, empty list of rows.
    EXPECT_TRUE(tables[1]->spec().rows(mibtable::PassKind::other).rows->empty());
    tables[1]->spec().rows(mibtable::PassKind::other);
    // One more than before although the table was asked twice: the empty result is kept like any
    // other snapshot, so a missing class does not cause a request on each walk.
    EXPECT_EQ(model.requests, 3);
    model.put("bss", "wlan0bssvap0", "radio", "wlan0");
    // 31 seconds take the empty snapshot past its age; until then the BSS just put would not be
    // seen.
    now += 31;
    EXPECT_EQ(tables[1]->spec().rows(mibtable::PassKind::other).rows->size(), 1u);
}

// Each case builds a row with a single property text, or with none. Numbers show the finest
// differences: "abc" has no leading number and gives 0, the empty text gives no value, and
// 99999999999 is held at INT32_MAX. For the address type presence alone counts, so even an empty
// radius-ip answers 1.
TEST_F(RadioBss, ColumnValuesFromTheModelsTexts) {
    const TableDef& r = radio_table();
    const TableDef& b = bss_table();
    struct Case {
        const TableDef* table;
        unsigned column;
        std::optional<std::string> text;
        std::optional<Value> want;
    } cases[] = {
        // Link words: up 1, down 2, unknown 3; any other word has no value.
        {&r, 2, "up", integer(1)}, {&r, 2, "down", integer(2)}, {&r, 2, "unknown", integer(3)},
        {&r, 2, "Up", std::nullopt}, {&r, 2, "", std::nullopt}, {&r, 2, std::nullopt, std::nullopt},
        {&r, 18, "unknown", integer(3)}, {&b, 2, "down", integer(2)}, {&b, 2, "sleeping", std::nullopt},
        // Texts as stored, the empty one included.
        {&r, 3, "802.11g radio", octets("802.11g radio")}, {&r, 3, "", octets("")}, {&r, 3, std::nullopt, std::nullopt},
        {&b, 4, "wlan0", octets("wlan0")}, {&r, 14, "3", octets("3")},
        // Numbers: the leading decimal number; an absent or empty one has no value.
        {&r, 6, "8", integer(8)}, {&r, 19, "12abc", integer(12)}, {&r, 19, "abc", integer(0)},
        {&r, 19, "-5", integer(-5)}, {&r, 19, "99999999999", integer(INT32_MAX)},
        {&r, 19, "", std::nullopt}, {&r, 19, std::nullopt, std::nullopt}, {&b, 7, "2", integer(2)},
        // Switches: exact words only, never 0.
        {&r, 9, "on", integer(1)}, {&r, 9, "off", integer(2)}, {&r, 9, "On", std::nullopt},
        {&r, 9, std::nullopt, std::nullopt}, {&r, 22, "yes", integer(1)}, {&r, 22, "no", integer(2)},
        {&r, 22, "on", std::nullopt}, {&b, 24, "off", integer(2)}, {&b, 9, "", std::nullopt},
        // The static MAC: 6 octets, zero length for the empty text, none for other texts.
        {&r, 5, "00:0B:6b:aa:01:ff", octets(std::string("\x00\x0b\x6b\xaa\x01\xff", 6))},
        {&r, 5, "", octets("")}, {&r, 5, "00:0b:6b", std::nullopt}, {&r, 5, std::nullopt, std::nullopt},
        // The RADIUS address type follows "radius-ip" alone.
        {&b, 13, "10.0.0.1", integer(1)}, {&b, 13, "", integer(1)}, {&b, 13, std::nullopt, integer(0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value(*c.table, c.column, c.text), c.want)
            << c.table->name << " column " << c.column << " text " << c.text.value_or("(absent)");
    }
}

// Answering and saving must differ for a secret column: GET gives a zero-length string, while the
// copy for UNDO needs the real text. Were the blank answer saved instead, a failed SET would wipe
// the key.
TEST_F(RadioBss, TheRadiusKeyIsNeverAnswered) {
    model.put("bss", "wlan0bssvap0", "radius-key", "kobvar");
    auto col = bind(bss_table(), 15);
    EXPECT_TRUE(col.secret);
    EXPECT_EQ(mibtable::column_answer(col, row(bss_table(), "wlan0bssvap0")), octets(""));
    // The undo copy is the stored key.
    std::optional<Value> saved;
    // The new value is only checked here and not written; the call is made for the copy it leaves
    // in saved.
    ASSERT_EQ(mibtable::column_prepare(col, row(bss_table(), "wlan0bssvap0"), octets("new"), &saved), 0);
    EXPECT_EQ(saved, octets("kobvar"));
}

// Every writable column: values its check refuses (RESERVE2) and values
// at and beyond the bounds of its write (ACTION).
TEST_F(RadioBss, BoundsOfEveryCheckAndWrite) {
    const TableDef& r = radio_table();
    const TableDef& b = bss_table();
    // The status tells which step refused: wrongType is the ASN type, wrongValue a text's length
    // or characters, inconsistentValue a number outside a fixed list or an unknown radio, and
    // badValue the limits of the write.
    const int ok = SNMP_ERR_NOERROR, type = SNMP_ERR_WRONGTYPE, value = SNMP_ERR_WRONGVALUE,
              inconsistent = SNMP_ERR_INCONSISTENTVALUE, bad = SNMP_ERR_BADVALUE;
    struct Case {
        const TableDef* table;
        unsigned column;
        std::vector<std::pair<Value, int>> values;
    };
    auto ints = [](std::initializer_list<std::pair<int64_t, int>> list) {
        std::vector<std::pair<Value, int>> out;
        for (auto [v, s] : list) out.emplace_back(Value::integer(v), s);
        return out;
    };
    auto texts = [](std::initializer_list<std::pair<std::string, int>> list) {
        std::vector<std::pair<Value, int>> out;
        for (auto [v, s] : list) out.emplace_back(Value::octet_string(v), s);
        return out;
    };
    // Exactly at and one above the 255-octet limit.
    const std::string c255(255, 'x'), c256(256, 'x');
    const auto truth = ints({{0, inconsistent}, {1, ok}, {2, ok}, {3, inconsistent}, {-1, inconsistent}});
    // 3 and 4 fail in different steps: 3 passes the check and is refused by the write, 4 is
    // refused by the check.
    const auto link = ints({{0, inconsistent}, {1, ok}, {2, ok}, {3, bad}, {4, inconsistent}});
    const auto percent = ints({{-1, bad}, {0, ok}, {100, ok}, {101, bad}});
    const auto non_negative = ints({{INT32_MIN, bad}, {-1, bad}, {0, ok}, {INT32_MAX, ok}});
    const auto positive = ints({{-1, bad}, {0, bad}, {1, ok}, {INT32_MAX, ok}});
    // For columns without limits of their own: the whole 32-bit range gets through to the model,
    // and this in-memory model takes it.
    const auto any = ints({{INT32_MIN, ok}, {-1, ok}, {0, ok}, {INT32_MAX, ok}});
    // Besides the length, control characters are refused: a line break and the octet 0x7f both
    // answer wrongValue.
    const auto text255 = texts({{"", ok}, {c255, ok}, {c256, value}, {"a\nb", value}, {"a\x7f", value}});
    const auto any_text = texts({{"", ok}, {std::string(1000, 'k'), ok}, {"a\tb", value}});
    // Some values show the order of the tests. A mode of 256 octets fails the length check with
    // wrongValue, while 255 octets pass it and then answer badValue as an unknown word. A
    // fragmentation threshold of 257 lies inside 256 to 2346 but is odd. For tx-mitigation "x" is
    // taken and "-1" is not, because only a negative leading number is refused.
    const Case cases[] = {
        {&r, 2, link},
        {&r, 5, texts({{std::string(6, '\1'), ok}, {"", ok}, {std::string(5, '\1'), value},
                       {std::string(7, '\1'), value}})},
        {&r, 7, texts({{"static", ok}, {"best", ok}, {"Best", bad}, {"", bad}, {c256, value}})},
        {&r, 8, texts({{"a", ok}, {"b", ok}, {"g", ok}, {"G", bad}, {"ag", bad}, {c255, bad}, {c256, value}})},
        {&r, 10, truth},
        {&r, 11, ints({{29, bad}, {30, ok}, {120, ok}, {121, bad}})},
        {&r, 12, non_negative},
        {&r, 13, non_negative},
        {&r, 14, texts({{"5", ok}, {"-1", bad}, {"x", ok}, {"3\n", value}, {c256, value}})},
        {&r, 15, non_negative},
        {&r, 17, percent},
        {&r, 18, link},
        {&r, 19, ints({{19, bad}, {20, ok}, {2000, ok}, {2001, bad}, {-7, bad}})},
        {&r, 20, ints({{-1, bad}, {0, ok}, {2347, ok}, {2348, bad}})},
        {&r, 21, ints({{255, bad}, {256, ok}, {257, bad}, {1001, bad}, {2346, ok}, {2347, bad}})},
        {&r, 22, truth},
        {&r, 23, truth},
        {&r, 24, percent},
        {&r, 25, ints({{-1, bad}, {0, ok}, {256, ok}, {257, bad}, {2007, bad}})},
        {&r, 26, percent},
        {&r, 27, truth},
        {&r, 28, truth},
        {&r, 30, truth},
        {&r, 31, truth},
        {&r, 32, positive},
        {&r, 33, positive},
        {&b, 2, link},
        {&b, 3, text255},
        {&b, 4, texts({{"wlan1", ok}, {"wlan7", inconsistent}, {"", inconsistent}, {"wl\nan0", value}})},
        {&b, 5, text255},
        {&b, 7, any},
        {&b, 8, any},
        {&b, 9, truth},
        {&b, 10, text255},
        {&b, 11, text255},
        {&b, 12, truth},
        {&b, 13, ints({{0, ok}, {1, ok}, {2, ok}, {3, ok}, {4, ok}, {16, ok}, {5, inconsistent}, {15, inconsistent},
                       {17, inconsistent}, {-1, inconsistent}})},
        {&b, 14, text255},
        {&b, 15, any_text},
        {&b, 16, text255},
        {&b, 17, truth}, {&b, 18, truth}, {&b, 19, truth}, {&b, 20, truth},
        {&b, 21, truth}, {&b, 22, truth}, {&b, 23, truth}, {&b, 24, truth},
    };
    size_t columns = 0;
    for (const Case& c : cases) {
        ++columns;
        const ColumnDef* def = find_column(*c.table, c.column);
        // Stops the test here, since the lines below read through def and its check.
        ASSERT_TRUE(def && def->check) << c.table->name << " " << c.column;
        // The writes that succeed stay in the model for later cases, but none of them renames or
        // removes an instance, so these two rows are always found.
        const std::string instance = c.table == &r ? "wlan0" : "wlan0bssvap0";
        for (const auto& [v, want] : c.values) {
            EXPECT_EQ(set(*c.table, c.column, instance, v), want)
                << def->name << " " << (v.is_number() ? std::to_string(v.number) : '"' + v.octets + '"');
        }
        // The other ASN type is refused before anything else.
        Value other = def->check->type == ASN_INTEGER ? octets("1") : integer(1);
        // The value 1 would suit many columns in either type, so only the type can be the reason
        // for refusing it.
        EXPECT_EQ(set(*c.table, c.column, instance, other), type) << def->name;
        Value missing = def->check->type == ASN_INTEGER ? integer(1) : octets("");
        // The type is right and only the content is missing; this answers genErr, apart from the
        // statuses for a wrong value.
        missing.present = false;
        EXPECT_EQ(set(*c.table, c.column, instance, missing), SNMP_ERR_GENERR) << def->name;
    }
    // Ties the list to the number of writable columns, 32 - 6 and 23 - 1, so a column made
    // writable has to be added here too.
    EXPECT_EQ(columns, 26u + 22u);
    // Read-only columns answer notWritable.
    for (unsigned n : {3u, 4u, 6u, 9u, 16u, 29u}) EXPECT_EQ(set(r, n, "wlan0", integer(1)), SNMP_ERR_NOTWRITABLE) << n;
    // The value is a well-formed MAC text, so the refusal comes from the column and not from the
    // value.
    EXPECT_EQ(set(b, 6, "wlan0bssvap0", octets("00:01:02:03:04:05")), SNMP_ERR_NOTWRITABLE);
}

// Compares the text stored in the model, not the value read back through the column. Octets become
// a lower-case MAC with colons, switches become their words and numbers become decimal text. The
// "7x" is stored whole, though only its leading number is checked.
TEST_F(RadioBss, WritesReachTheRowsInstanceAsTheModelsTexts) {
    struct Case {
        const TableDef* table;
        unsigned column;
        const char* instance;
        Value value;
        const char* property;
        const char* text;
    } cases[] = {
        {&radio_table(), 2, "wlan1", integer(2), "status", "down"},
        {&radio_table(), 5, "wlan1", octets(std::string("\x00\x0B\x6B\xAA\x01\xFF", 6)), "static-mac",
         "00:0b:6b:aa:01:ff"},
        {&radio_table(), 5, "wlan0", octets(""), "static-mac", ""},
        {&radio_table(), 8, "wlan1", octets("a"), "mode", "a"},
        {&radio_table(), 14, "wlan1", octets("7x"), "tx-mitigation", "7x"},
        {&radio_table(), 18, "wlan1", integer(1), "tx-rx-status", "up"},
        {&radio_table(), 19, "wlan1", integer(2000), "beacon-interval", "2000"},
        {&radio_table(), 23, "wlan1", integer(1), "atheros-xr", "yes"},
        {&radio_table(), 30, "wlan1", integer(2), "wme", "off"},
        {&bss_table(), 3, "wlan1bssvap0", octets(""), "description", ""},
        {&bss_table(), 4, "wlan1bssvap0", octets("wlan0"), "radio", "wlan0"},
        {&bss_table(), 7, "wlan1bssvap0", integer(-1), "dtim-period", "-1"},
        {&bss_table(), 15, "wlan1bssvap0", octets("secret"), "radius-key", "secret"},
        {&bss_table(), 21, "wlan1bssvap0", integer(1), "wpa-cipher-ccmp", "on"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(*c.table, c.column, c.instance, c.value), SNMP_ERR_NOERROR) << c.property;
        EXPECT_EQ(model.stored(c.table->class_name, c.instance, c.property), c.text) << c.property;
    }
    // The address type writes nothing.
    const size_t writes = model.writes.size();
    // 2 is in the column's list of address types, so the SET succeeds although it changes nothing.
    EXPECT_EQ(set(bss_table(), 13, "wlan0bssvap0", integer(2)), SNMP_ERR_NOERROR);
    EXPECT_EQ(model.writes.size(), writes);
    // The shared property must stay absent: if the type were written to radius-ip, it would take
    // the place of the address.
    EXPECT_EQ(model.stored("bss", "wlan0bssvap0", "radius-ip"), std::nullopt);
}

TEST_F(RadioBss, AWriteTheModelRefusesFailsInEveryColumn) {
    // Entries have the form class.property, and a refusal holds for each instance of the class.
    model.refused = {"radio.tx-power", "radio.static-channel", "radio.description", "bss.dtim-period",
                     "bss.radius-key", "bss.wpa-allowed", "radio.status"};
    struct Case {
        const TableDef* table;
        unsigned column;
        Value value;
    } cases[] = {
        {&radio_table(), 17, integer(50)}, {&radio_table(), 15, integer(6)}, {&radio_table(), 2, integer(1)},
        {&bss_table(), 7, integer(3)},     {&bss_table(), 15, octets("k")},  {&bss_table(), 22, integer(1)},
    };
    for (const Case& c : cases) {
        const char* instance = c.table == &radio_table() ? "wlan0" : "wlan0bssvap0";
        // These values pass the check and the limits, so commitFailed can only come from the
        // model's refusal.
        EXPECT_EQ(set(*c.table, c.column, instance, c.value), SNMP_ERR_COMMITFAILED) << c.column;
    }
    // The model lists only writes it accepted, so an empty list shows that nothing was written on
    // the way to the refusal either.
    EXPECT_TRUE(model.writes.empty());
}

TEST_F(RadioBss, TheUndoCopyIsTheModelsTextAtCheckTime) {
    // The snapshot says 100; the model has moved on to 250 since.
    Row r = row(radio_table(), "wlan0");
    // Changes the model behind the row copied above, so that the old and the current text differ.
    model.put("radio", "wlan0", "beacon-interval", "250");
    auto col = bind(radio_table(), 19);
    std::optional<Value> saved;
    ASSERT_EQ(mibtable::column_prepare(col, r, integer(300), &saved), 0);
    // The copy is the model's text, an octet string even though the column is an INTEGER; this
    // lets UNDO put back a text that a number could not express.
    EXPECT_EQ(saved, octets("250"));
    ASSERT_EQ(mibtable::column_write(col, r, integer(300)), 0);
    EXPECT_EQ(model.stored("radio", "wlan0", "beacon-interval"), "300");
    // UNDO writes the text back as it was, the empty text too.
    EXPECT_EQ(mibtable::column_restore(col, r, *saved), 0);
    EXPECT_EQ(model.stored("radio", "wlan0", "beacon-interval"), "250");
    model.put("radio", "wlan0", "description", "");
    auto descr = bind(bss_table(), 3);
    model.put("bss", "wlan0bssvap0", "description", "");
    ASSERT_EQ(mibtable::column_prepare(descr, row(bss_table(), "wlan0bssvap0"), octets("x"), &saved), 0);
    // An empty text is saved as a present value of zero length, so UNDO writes it back instead of
    // removing the property.
    EXPECT_EQ(saved, octets(""));
    // A property the instance does not have is copied as absent, and UNDO
    // takes the written value away again.
    auto absent_col = bind(radio_table(), 17);
    // tx-power was not put for this radio during set-up, which makes it the absent case.
    ASSERT_EQ(mibtable::column_prepare(absent_col, r, integer(5), &saved), 0);
    ASSERT_TRUE(saved.has_value());
    // A saved value marked as not present means that the property was absent; no saved value at
    // all is kept for columns that write nothing or a model that could not be read.
    EXPECT_FALSE(saved->present);
    ASSERT_EQ(mibtable::column_write(absent_col, r, integer(5)), 0);
    EXPECT_EQ(mibtable::column_restore(absent_col, r, *saved), 0);
    // The undo must be a removal: writing an empty text would leave a property that the instance
    // did not have before.
    EXPECT_EQ(model.writes.back(), "remove radio wlan0 tx-power");
    EXPECT_EQ(model.stored("radio", "wlan0", "tx-power"), std::nullopt);
    // A refused write-back is undoFailed.
    model.refused.insert("radio.beacon-interval");
    // The same refusal that answers commitFailed during a write answers undoFailed here, so the
    // caller can tell that the old value was not restored.
    EXPECT_EQ(mibtable::column_restore(col, r, octets("250")), SNMP_ERR_UNDOFAILED);
}

}  // namespace
}  // namespace radiobss
