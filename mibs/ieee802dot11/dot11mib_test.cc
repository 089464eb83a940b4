// dot11mib's descriptors, loader and writer against a model of the test's
// own; the agent side is tested inside snmpd (dot11mib_snmpd_test.cc).
#include <gtest/gtest.h>

#include <functional>

#include <map>
#include <set>

#include "mibs/ieee802dot11/dot11_module.h"
#include "mibs/ieee802dot11/dot11_rows.h"
#include "mibs/ieee802dot11/dot11_write.h"
#include "testsupport/testsupport.h"

namespace dot11 {
namespace {

using mibtable::Check;
using mibtable::ModelNode;
using mibtable::ModelRow;
using mibtable::run_check;
using testsupport::write_file;

// Instances by class, each a name and its properties in order.
class FakeModel : public mibtable::Model {
public:
    // Properties are a vector of pairs and not a map, so grid hands them out in the order in which
    // they were first put.
    struct Instance {
        std::string name;
        std::vector<std::pair<std::string, std::string>> props;
    };
    // A class that is not a key here makes grid return nullopt, while a key with an empty vector
    // gives an empty list. Tests use both states, so clearing a class is not the same as erasing
    // it.
    std::map<std::string, std::vector<Instance>> classes;
    std::set<std::string> refused;               // "class.property" the model refuses
    std::vector<std::string> writes;             // "class instance property=value"
    // Counts grid, get and set calls, including those that find nothing or are refused. Calls to
    // put do not count, so a test can prepare the model without spoiling its figures.
    int requests = 0;

    // Sets one property and creates the instance or the property where needed. A second put for
    // the same name and property overwrites the first, so a class with several instances of one
    // name, such as supported-rate, has to be filled through classes directly. An empty value is
    // kept as an empty text and does not remove the property.
    void put(const std::string& cls, const std::string& name, const std::string& prop, const std::string& value) {
        for (Instance& i : classes[cls]) {
            if (i.name != name) continue;
            for (auto& [p, v] : i.props) {
                if (p == prop) {
                    v = value;
                    return;
                }
            }
            i.props.emplace_back(prop, value);
            return;
        }
        classes[cls].push_back({name, {{prop, value}}});
    }

    // Answers with whole instances: the list of wanted properties is ignored, and each row starts
    // with a "name" node followed by every property. With a filter, an instance is returned only
    // if it has the property with exactly that value, so one without the property is left out.
    std::optional<std::vector<ModelRow>> grid(const std::string& cls, const std::vector<std::string>&,
                                              const std::optional<mibtable::Where>& where, int) override {
        // Counted before the class is looked up, so asking for an unknown class costs a request
        // too.
        ++requests;
        auto it = classes.find(cls);
        if (it == classes.end()) return std::nullopt;
        std::vector<ModelRow> rows;
        for (const Instance& i : it->second) {
            ModelRow row{{{"name", i.name}}};
            bool match = !where;
            for (const auto& [p, v] : i.props) {
                row.nodes.push_back({p, v});
                if (where && p == where->property && v == where->value) match = true;
            }
            if (match) rows.push_back(std::move(row));
        }
        return rows;
    }

    // Without an instance name the first instance of the class answers, which is how a singleton
    // such as "dot11" can be read. The search ends at the first instance that fits, so a property
    // it does not have gives an empty list even if a later instance has it.
    std::vector<ModelNode> get(const std::string& cls, const std::optional<std::string>& instance,
                               const std::string& prop) override {
        ++requests;
        for (const Instance& i : classes[cls]) {
            if (instance && i.name != *instance) continue;
            for (const auto& [p, v] : i.props) {
                if (p == prop) return {{p, v}};
            }
            return {};
        }
        return {};
    }

    bool set(const std::string& cls, const std::optional<std::string>& instance, const std::string& prop,
             const std::string& value) override {
        ++requests;
        // Refusal comes before the recording, so a refused set leaves both writes and classes as
        // they were and a test can take an empty writes list as proof that nothing changed.
        if (refused.count(cls + "." + prop)) return false;
        writes.push_back(cls + " " + instance.value_or("-") + " " + prop + "=" + value);
        // Stored as well as recorded, so a later read sees the new value. A set without an
        // instance is recorded as "-" but stored under the empty name, the one the tests use for
        // singletons.
        put(cls, instance.value_or(""), prop, value);
        return true;
    }
};

class Dot11Test : public ::testing::Test {
protected:
    // Builds the chain that the loaders and the writer follow: interface to bss to radio. The two
    // radios get different beacon intervals, 100 and 200, so a value shows which radio it came
    // from. The interface wlan0vap2 shares the bss of wlan0 and yet gets no row in the tables,
    // because of its long name.
    void SetUp() override {
        add_interface("wlan0", 5);
        add_interface("wlan1", 9);
        add_interface("wlan0vap2", 11);
        service_set("wlan0", "wlan0bssvap0");
        service_set("wlan1", "wlan1bssvap0");
        service_set("wlan0vap2", "wlan0bssvap0");
        model.put("bss", "wlan0bssvap0", "radio", "wlan0");
        model.put("bss", "wlan1bssvap0", "radio", "wlan1");
        model.put("radio", "wlan0", "beacon-interval", "100");
        model.put("radio", "wlan1", "beacon-interval", "200");
    }

    // Makes an interface known to the kernel side only, through an ifindex file below DEVICE_ROOT
    // that ends in a newline as in sysfs. It gets a row only when service_set adds it to the model
    // too.
    void add_interface(const std::string& name, int index) {
        write_file(dir.path() + "/sys/class/net/" + name + "/ifindex", std::to_string(index) + "\n");
    }
    void service_set(const std::string& name, const std::string& bss) {
        model.put("interface", name, "type", "service-set");
        model.put("interface", name, "bss", bss);
    }

    // Loads straight from the model on each call, so changes made just before are seen. A failed
    // load and a load without rows both come back as an empty vector; a test that must tell them
    // apart calls load_interface_rows itself. The table name must exist, since the result of
    // find_table is dereferenced unchecked.
    std::vector<Row> rows(const std::string& table) {
        auto loaded = load_interface_rows(*find_table(table), model);
        return loaded ? *loaded : std::vector<Row>{};
    }
    // The value of a column on the row of an ifIndex (and second index).
    std::optional<Value> value(const std::string& table, unsigned column, int ifindex = 5, int sub = 0) {
        for (const Row& r : rows(table)) {
            // A sub of 0 skips the second index, which also keeps index[1] untouched for tables
            // that have one index. In a table with two, the first row of the interface is then
            // taken, so cases for such tables name their sub.
            if (r.index[0].number != ifindex || (sub && r.index[1].number != sub)) continue;
            auto it = r.values.find(column);
            if (it == r.values.end()) return std::nullopt;
            return it->second;
        }
        return std::nullopt;
    }

    testsupport::TempDir dir;
    // Must stay below dir, because its initializer uses dir.path() and members are built in order
    // of declaration. On the way out the variable is restored before the directory goes.
    testsupport::ScopedEnv root{"DEVICE_ROOT", dir.path()};
    FakeModel model;
};

Value integer(int64_t v) { return Value::integer(v); }
Value octets(std::string s) { return Value::octet_string(std::move(s)); }

TEST(Dot11Tables, SeventeenTablesInRegistrationOrder) {
    const auto& all = tables();
    ASSERT_EQ(all.size(), 17u);
    EXPECT_STREQ(all.front().name, "dot11WEPKeyMappingsTable");
    EXPECT_STREQ(all.back().name, "dot11RegDomainsSupportedTable");
    size_t checks = 0;
    for (const TableDef& t : all) {
        for (const ColumnDef& c : t.columns) {
            EXPECT_GE(c.number, t.min_column) << c.name;
            EXPECT_LE(c.number, t.max_column) << c.name;
            // Adds 1 for a column with a check and 0 for one without. In the MAC group
            // dot11OperationTable brings six, dot11GroupAddressesTable two and dot11CountersTable
            // none, so giving a column a check, or taking one away, changes the total expected
            // below.
            checks += c.check.has_value();
        }
    }
    EXPECT_EQ(checks, 39u);
}

// The value checks of a SET, column by column.
TEST(Dot11Tables, ValueChecks) {
    const Value u0 = Value::unsigned32(0), u9 = Value::unsigned32(9), u10 = Value::unsigned32(10),
                umax = Value::unsigned32(4294967295u), u512 = Value::unsigned32(512);
    // Many cases stand in pairs on both sides of a limit: an SSID of 32 octets passes and one of
    // 33 is a wrong value. The type is judged apart from the value: column 6 takes 512 as
    // Unsigned32 but answers WRONGTYPE for the Integer 512. A number outside an enumeration gives
    // INCONSISTENTVALUE, as 3 does for column 8, while one outside a range gives WRONGVALUE.
    struct Case {
        const char* table;
        unsigned column;
        Value value;
        int want;
    } cases[] = {
        {"dot11StationConfigTable", 9, octets(std::string(32, 's')), SNMP_ERR_NOERROR},
        {"dot11StationConfigTable", 9, octets(std::string(33, 's')), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 9, octets(""), SNMP_ERR_NOERROR},
        {"dot11StationConfigTable", 9, octets("two\nlines"), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 9, integer(1), SNMP_ERR_WRONGTYPE},
        {"dot11StationConfigTable", 11, octets(""), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 11, octets(std::string(127, 'r')), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 11, octets(std::string(126, 'r')), SNMP_ERR_NOERROR},
        {"dot11StationConfigTable", 6, u512, SNMP_ERR_NOERROR},
        {"dot11StationConfigTable", 6, u0, SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 6, umax, SNMP_ERR_NOERROR},
        {"dot11StationConfigTable", 6, integer(512), SNMP_ERR_WRONGTYPE},
        {"dot11StationConfigTable", 2, integer(2000), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 8, integer(3), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11StationConfigTable", 10, integer(3), SNMP_ERR_NOERROR},
        {"dot11StationConfigTable", 1, octets("12345"), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 1, octets("1234567"), SNMP_ERR_WRONGVALUE},
        {"dot11StationConfigTable", 13, integer(256), SNMP_ERR_WRONGVALUE},
        {"dot11PrivacyTable", 3, u9, SNMP_ERR_WRONGVALUE},
        {"dot11PrivacyTable", 3, u10, SNMP_ERR_NOERROR},
        {"dot11PrivacyTable", 2, integer(0), SNMP_ERR_NOERROR},
        {"dot11PrivacyTable", 2, integer(3), SNMP_ERR_NOERROR},
        {"dot11PrivacyTable", 2, integer(-1), SNMP_ERR_WRONGVALUE},
        {"dot11PrivacyTable", 2, integer(4), SNMP_ERR_WRONGVALUE},
        {"dot11PrivacyTable", 1, integer(0), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11PrivacyTable", 1, integer(3), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11PrivacyTable", 4, integer(2), SNMP_ERR_NOERROR},
        {"dot11PhyDSSSTable", 3, integer(4), SNMP_ERR_NOERROR},
        {"dot11PhyDSSSTable", 3, integer(3), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11PhyDSSSTable", 1, integer(14), SNMP_ERR_NOERROR},
        {"dot11PhyDSSSTable", 1, integer(15), SNMP_ERR_WRONGVALUE},
        {"dot11PhyDSSSTable", 1, integer(0), SNMP_ERR_WRONGVALUE},
        {"dot11PhyDSSSTable", 4, integer(-62), SNMP_ERR_NOERROR},
        {"dot11PhyDSSSTable", 4, octets("x"), SNMP_ERR_WRONGTYPE},
        {"dot11PhyOperationTable", 2, integer(-5), SNMP_ERR_NOERROR},
        {"dot11PhyTxPowerTable", 10, integer(8), SNMP_ERR_NOERROR},
        {"dot11PhyTxPowerTable", 10, integer(9), SNMP_ERR_WRONGVALUE},
        {"dot11OperationTable", 2, integer(2347), SNMP_ERR_NOERROR},
        {"dot11OperationTable", 2, integer(2348), SNMP_ERR_WRONGVALUE},
        {"dot11OperationTable", 5, integer(255), SNMP_ERR_WRONGVALUE},
        {"dot11OperationTable", 5, integer(2346), SNMP_ERR_NOERROR},
        {"dot11OperationTable", 6, Value::unsigned32(1024), SNMP_ERR_NOERROR},
        {"dot11WEPDefaultKeysTable", 2, octets("12345"), SNMP_ERR_NOERROR},
        {"dot11WEPDefaultKeysTable", 2, octets("1234567890123"), SNMP_ERR_WRONGVALUE},
        {"dot11WEPKeyMappingsTable", 5, integer(0), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11WEPKeyMappingsTable", 5, integer(7), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11WEPKeyMappingsTable", 5, integer(1), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11WEPKeyMappingsTable", 5, integer(4), SNMP_ERR_NOERROR},
        {"dot11GroupAddressesTable", 2, octets("123456"), SNMP_ERR_NOERROR},
        {"dot11PhyERPTable", 6, integer(0), SNMP_ERR_INCONSISTENTVALUE},
        {"dot11AuthenticationAlgorithmsTable", 3, integer(2), SNMP_ERR_NOERROR},
    };
    for (const Case& c : cases) {
        const TableDef* t = find_table(c.table);
        ASSERT_TRUE(t) << c.table;
        const ColumnDef* col = find_column(*t, c.column);
        // Both the column and its check are needed before the dereference below, and a column
        // without a check is a mistake in the case list, so the test stops here.
        ASSERT_TRUE(col && col->check) << c.table << " " << c.column;
        // No current value is passed as the last argument. Under that condition a RowStatus column
        // takes 4, createAndGo, and refuses 1, active, which fits a row that does not exist yet.
        EXPECT_EQ(run_check(*col->check, c.value, std::nullopt), c.want) << col->name;
    }
}

TEST_F(Dot11Test, RowsAreTheServiceSetsTheKernelKnowsWithShortNames) {
    // This interface is complete, with an ifIndex and a service set of its own, so its name alone
    // keeps it out of the table.
    add_interface("wlan1vap1", 12);
    service_set("wlan1vap1", "wlan1bssvap1");
    service_set("wlan9", "wlan1bssvap0");  // no such interface
    auto loaded = rows("dot11PrivacyTable");
    // Of the five service sets in the model, wlan0vap2 and wlan1vap1 fall out by name and wlan9
    // for want of an ifIndex, which leaves wlan0 and wlan1.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].index[0].number, 5);
    EXPECT_EQ(loaded[1].index[0].number, 9);
    // Tables with a second index repeat each interface: two interfaces with two algorithms give 4
    // rows, and with four default keys they give 8.
    EXPECT_EQ(rows("dot11AuthenticationAlgorithmsTable").size(), 4u);
    EXPECT_EQ(rows("dot11WEPDefaultKeysTable").size(), 8u);

    // The class stays in the map, so grid answers with an empty list and not with nullopt. The
    // loader must still report that it has no result, and does not return an empty table.
    model.classes["interface"].clear();
    EXPECT_FALSE(load_interface_rows(*find_table("dot11PrivacyTable"), model));
}

TEST_F(Dot11Test, AWholeLoadAsksEachClassOnce) {
    // The fixture defines neither a supported-rate class nor the singletons, but FakeModel counts
    // a request before it searches, so those reads are part of the figure below.
    model.requests = 0;
    rows("dot11StationConfigTable");
    // interface, bss, radio, supported-rate grids and the two singletons.
    EXPECT_EQ(model.requests, 6);
}

// The loads of all tables share their reads: every table loaded at one
// moment costs each class one request and gives the rows a load of its
// own gives; a second later, or after a write, the model is asked anew.
TEST_F(Dot11Test, LoadsOfAllTablesReadEachClassOnce) {
    model.put("dot11", "", "country", "us");
    // With one rate in the model load_rate_rows has rows to return, so the comparison below covers
    // the rate table with real content and not just two failed loads.
    model.put("supported-rate", "wlan0", "rate", "54");
    time_t now = 100;
    // The clock is a lambda that holds now by reference, so the test moves time by changing the
    // variable and needs no sleep.
    SharedReads reads(model, [&now] { return now; });
    auto load_all = [&reads] {
        std::vector<std::optional<std::vector<Row>>> out;
        for (const TableDef& def : tables()) {
            // The optional is kept as it is, so that a failed load can be compared with a failed
            // load. The rate loader takes no TableDef and is given the table's name beside the
            // shared reads.
            out.push_back(def.rows == Rows::rates ? load_rate_rows(reads, def.name) : load_interface_rows(def, reads));
        }
        return out;
    };
    model.requests = 0;
    auto shared = load_all();
    EXPECT_LE(model.requests, 6);
    for (size_t t = 0; t < tables().size(); ++t) {
        const TableDef& def = tables()[t];
        // The reference result comes from the model itself, without shared reads, so a difference
        // below can only come from the sharing.
        auto alone = def.rows == Rows::rates ? load_rate_rows(model) : load_interface_rows(def, model);
        // Success is compared before any rows are touched. Where neither load has a result, the
        // next line moves on, since there is nothing to dereference.
        ASSERT_EQ(shared[t].has_value(), alone.has_value()) << def.name;
        if (!alone) continue;
        ASSERT_EQ(shared[t]->size(), alone->size()) << def.name;
        for (size_t r = 0; r < alone->size(); ++r) {
            EXPECT_EQ((*shared[t])[r].index, (*alone)[r].index) << def.name;
            EXPECT_EQ((*shared[t])[r].values, (*alone)[r].values) << def.name << " row " << r;
        }
    }
    // Each table loading again reads the model anew (the walk after this
    // one sees the model), and so does every table after a write, or once
    // the clock moved on by two seconds.
    struct Step {
        const char* what;
        std::function<void()> before;
    } steps[] = {
        {"a second load of every table", [] {}},
        {"after a write", [&reads] { reads.forget(); }},
        {"two seconds later", [&now] { now += 2; }},
    };
    // The steps work on the same reads and clock one after another. Each ends with every table
    // loaded, so the next one begins from a full set of shared reads.
    for (const Step& step : steps) {
        step.before();
        model.requests = 0;
        load_all();
        // Two bounds are needed: more than 0 shows that old reads were dropped, and at most 6
        // shows that the tables still share the new ones among themselves.
        EXPECT_GT(model.requests, 0) << step.what;
        EXPECT_LE(model.requests, 6) << step.what;
    }
    // Tables that have not loaded yet share what the others read a second
    // ago; two seconds ago is too old.
    SharedReads fresh(model, [&now] { return now; });
    model.requests = 0;
    load_interface_rows(*find_table("dot11StationConfigTable"), fresh);
    // Everything dot11PrivacyTable needs was already read by the first load. One second later its
    // load must leave this count unchanged; at two seconds the reads are too old and the load of
    // dot11OperationTable has to raise it.
    int first = model.requests;
    now += 1;
    load_interface_rows(*find_table("dot11PrivacyTable"), fresh);
    EXPECT_EQ(model.requests, first);
    now += 1;
    load_interface_rows(*find_table("dot11OperationTable"), fresh);
    EXPECT_GT(model.requests, first);
}

// Model texts and the values the columns answer for them.
TEST_F(Dot11Test, ColumnValuesFromModelTexts) {
    // Each case puts one text and reads one column of ifIndex 5. An unset property and an unusable
    // text can have different fallbacks: for column 6 of dot11StationConfigTable "abc" gives
    // 4294967295 but no text gives 1. Some values are shifted on the way: wep-default-key counts
    // from 1 in the model and from 0 in the MIB, so "4" reads as 3.
    struct Case {
        const char* cls;
        const char* instance;
        const char* property;
        const char* text;  // nullptr: the property is not set
        const char* table;
        unsigned column;
        Value want;
        // The second index, for tables that have one; cases that leave it at 0 get the first row
        // of the interface.
        int sub = 0;
    } cases[] = {
        {"interface", "wlan0", "mac", "00:0B:6b:aa:01:ff", "dot11StationConfigTable", 1,
         octets(std::string("\x00\x0b\x6b\xaa\x01\xff", 6))},
        {"interface", "wlan0", "mac", nullptr, "dot11StationConfigTable", 1, octets(std::string(6, '\0'))},
        {"interface", "wlan0", "security", "plain-text", "dot11StationConfigTable", 7, integer(2)},
        {"interface", "wlan0", "security", "wpa-personal", "dot11StationConfigTable", 7, integer(1)},
        {"interface", "wlan0", "security", nullptr, "dot11StationConfigTable", 7, integer(2)},
        {"interface", "wlan0", "dot11-cf-pollable", "1", "dot11StationConfigTable", 3, integer(1)},
        {"interface", "wlan0", "dot11-cf-pollable", "0", "dot11StationConfigTable", 3, integer(2)},
        {"interface", "wlan0", "ssid", nullptr, "dot11StationConfigTable", 9, octets("0")},
        {"interface", "wlan0", "ssid", "lobby", "dot11StationConfigTable", 9, octets("lobby")},
        {"interface", "wlan0", "dot11-authentication-response-time-out", "abc", "dot11StationConfigTable", 6,
         Value::unsigned32(4294967295u)},
        {"interface", "wlan0", "dot11-authentication-response-time-out", nullptr, "dot11StationConfigTable", 6,
         Value::unsigned32(1)},
        {"interface", "wlan0", "dot11-authentication-response-time-out", "3000000000", "dot11StationConfigTable",
         6, Value::unsigned32(3000000000u)},
        {"radio", "wlan0", "beacon-interval", "150", "dot11StationConfigTable", 12, integer(150)},
        {"bss", "wlan0bssvap0", "dtim-period", "3", "dot11StationConfigTable", 13, integer(3)},
        {"bss", "wlan0bssvap0", "dtim-period", nullptr, "dot11StationConfigTable", 13, integer(1)},
        {"dot11", "", "dot11d", "up", "dot11StationConfigTable", 22, integer(1)},
        {"dot11", "", "dot11d", "down", "dot11StationConfigTable", 22, integer(2)},
        {"dot11", "", "dot11d", "down", "dot11StationConfigTable", 21, integer(1)},
        {"dot11", "", "dot11d", nullptr, "dot11StationConfigTable", 21, integer(2)},
        {"dot11", "", "dot11d", nullptr, "dot11StationConfigTable", 22, integer(2)},
        {"system", "", "country", "US", "dot11StationConfigTable", 23, octets("US ")},
        {"system", "", "country", "us", "dot11StationConfigTable", 23, octets("US ")},
        {"system", "", "country", "USA", "dot11StationConfigTable", 23, octets("???")},
        {"system", "", "country", nullptr, "dot11StationConfigTable", 23, octets("???")},
        {"interface", "wlan0", "dot11-privacy-invoked", "1", "dot11PrivacyTable", 1, integer(1)},
        {"interface", "wlan0", "dot11-privacy-invoked", "x", "dot11PrivacyTable", 1, integer(2)},
        {"interface", "wlan0", "dot11-privacy-invoked", nullptr, "dot11PrivacyTable", 1, integer(2)},
        {"interface", "wlan0", "wep-default-key", "1", "dot11PrivacyTable", 2, integer(0)},
        {"interface", "wlan0", "wep-default-key", "4", "dot11PrivacyTable", 2, integer(3)},
        {"interface", "wlan0", "wep-key-mapping-length", nullptr, "dot11PrivacyTable", 3, Value::unsigned32(10)},
        {"interface", "wlan0", "wep-key-mapping-length", "10000", "dot11PrivacyTable", 3,
         Value::unsigned32(10000)},
        {"interface", "wlan0", "wep-key-2", "abcde", "dot11WEPDefaultKeysTable", 2, octets("abcde"), 2},
        {"bss", "wlan0bssvap0", "shared-key-authentication", "on", "dot11AuthenticationAlgorithmsTable", 3,
         integer(1), 2},
        {"bss", "wlan0bssvap0", "open-system-authentication", "off", "dot11AuthenticationAlgorithmsTable", 3,
         integer(2), 1},
        {"radio", "wlan0", "rts-threshold", "-4", "dot11OperationTable", 2, integer(0)},
        {"radio", "wlan0", "rts-threshold", nullptr, "dot11OperationTable", 2, integer(2347)},
        {"radio", "wlan0", "fragmentation-threshold", nullptr, "dot11OperationTable", 5, integer(2346)},
        {"radio", "wlan0", "manufacturer-id", "abc", "dot11OperationTable", 8, octets("abc")},
        {"radio", "wlan0", "manufacturer-id", nullptr, "dot11OperationTable", 8, octets(std::string(1, '\0'))},
        {"interface", "wlan0", "dot11-short-retry-limit", nullptr, "dot11OperationTable", 3, integer(7)},
        {"interface", "wlan0", "failed-count", "3000000000", "dot11CountersTable", 3,
         Value::counter32(3000000000u)},
        {"interface", "wlan0", "failed-count", "-1", "dot11CountersTable", 3, Value::counter32(0)},
        {"interface", "wlan0", "dot11-phy-type", "5", "dot11PhyOperationTable", 1, integer(5)},
        {"interface", "wlan0", "dot11-phy-type", "9", "dot11PhyOperationTable", 1, integer(1)},
        {"interface", "wlan0", "dot11-phy-type", nullptr, "dot11PhyOperationTable", 1, integer(1)},
        {"interface", "wlan0", "dot11-temp-type", "-1", "dot11PhyOperationTable", 3, integer(0)},
        {"interface", "wlan0", "tx-power", "-3", "dot11PhyTxPowerTable", 2, integer(100)},
        {"interface", "wlan0", "tx-power", "-3", "dot11PhyTxPowerTable", 9, integer(0)},
        {"interface", "wlan0", "tx-power", nullptr, "dot11PhyTxPowerTable", 5, integer(100)},
        {"interface", "wlan0", "tx-power", "17", "dot11PhyTxPowerTable", 9, integer(17)},
        {"radio", "wlan0", "channel", nullptr, "dot11PhyDSSSTable", 1, integer(6)},
        {"radio", "wlan0", "channel", "11", "dot11PhyDSSSTable", 1, integer(11)},
        {"radio", "wlan0", "manufacturer-oui", nullptr, "dot11ResourceInfoTable", 1, octets("XYZ")},
        {"radio", "wlan0", "manufacturer-name", nullptr, "dot11ResourceInfoTable", 2, octets(std::string(1, '\0'))},
        {"interface", "wlan0", "dot11-current-reg-domain", nullptr, "dot11RegDomainsSupportedTable", 2, integer(16)},
        {"interface", "wlan0", "dot11-current-reg-domain", "32", "dot11RegDomainsSupportedTable", 2, integer(32)},
        {"interface", "wlan0", "dot11-current-reg-domain", "3a", "dot11RegDomainsSupportedTable", 2, integer(0)},
    };
    for (const Case& c : cases) {
        if (c.text) model.put(c.cls, c.instance, c.property, c.text);
        auto got = value(c.table, c.column, 5, c.sub);
        ASSERT_TRUE(got) << c.table << " " << c.column;
        Value want = c.want;
        // The type expected is the one the column declares, so the case list needs to be right
        // only in number and octets, while the comparison still fails if a converter returns a
        // value of another type.
        want.type = find_column(*find_table(c.table), c.column)->type;
        EXPECT_EQ(*got, want) << c.table << " column " << c.column << " from " << c.property << "="
                              << (c.text ? c.text : "(none)");
        // Cases share one model, so the text must not reach the next one: a leftover
        // "wpa-personal" would turn the unset security case from 2 into 1. The property stays
        // behind as an empty text, so a nullptr case that follows one for the same property shows
        // that empty reads like unset.
        if (c.text) model.put(c.cls, c.instance, c.property, "");
    }
}

TEST_F(Dot11Test, OperationalRateSetFromTheRateGroup) {
    // The instances are pushed directly because all of them are named wlan0, and put would fold
    // them into a single one.
    for (const char* r : {"54", "48", "36", "24", "18", "12", "11", "9", "6", "5.5", "2", "1"})
        model.classes["supported-rate"].push_back({"wlan0", {{"rate", r}}});
    model.classes["supported-rate"].push_back({"wlan1", {{"rate", "5.5"}}});
    // Each octet is the rate doubled, in units of 500 kb/s: 54 gives 108, which is 0x6c, and 9
    // gives 18, which is 0x12. Twelve rates are in the model but eight octets come out, so 6, 5.5,
    // 2 and 1 are dropped.
    EXPECT_EQ(value("dot11StationConfigTable", 11, 5)->octets, std::string("\x6c\x60\x48\x30\x24\x18\x16\x12"));
    // Doubling keeps the half: 5.5 becomes 11, which is 0x0b.
    EXPECT_EQ(value("dot11StationConfigTable", 11, 9)->octets, std::string("\x0b"));

    auto rates = load_rate_rows(model);
    ASSERT_TRUE(rates);
    // Eight rows for wlan0, under the same limit as the octet string, and one for wlan1.
    ASSERT_EQ(rates->size(), 9u);
    std::vector<int64_t> got;
    for (const Row& r : *rates) got.push_back(r.values.at(2).number);
    EXPECT_EQ(got, (std::vector<int64_t>{108, 96, 72, 48, 36, 24, 22, 18, 11}));
    // The second index counts from 1 within an interface: the eighth row is 8 for wlan0, and the
    // ninth row starts again at 1 under ifIndex 9.
    EXPECT_EQ((*rates)[7].index[1].number, 8);
    EXPECT_EQ((*rates)[8].index[0].number, 9);
    EXPECT_EQ((*rates)[8].index[1].number, 1);
}

TEST_F(Dot11Test, NoRateGroupGivesOneZeroOctetAndNoRateRows) {
    // The length is given explicitly because a plain "\0" literal would make an empty string, and
    // the column is expected to hold one octet.
    EXPECT_EQ(value("dot11StationConfigTable", 11)->octets, std::string(1, '\0'));
    EXPECT_FALSE(load_rate_rows(model));
}

TEST_F(Dot11Test, EdThresholdFromTheDriverFile) {
    // The cases fix how the text is read. The key may be part of a longer word, as in
    // ccaThreshold, and may stand on a later line. It needs an equals sign, with or without spaces
    // around it. The number must come right after that and ends at the first character that does
    // not belong to it, so "-62 dBm" gives -62 and "dB-62" gives 0.
    struct Case {
        const char* content;
        int64_t want;
    } cases[] = {
        {"mode=1\nccaThreshold=-62 dBm\n", -62},
        {"caThreshold = 28\n", 28},
        {"caThreshold=dB-62\n", 0},
        {"caThreshold 28\n", 0},
        {"other=5\n", 0},
    };
    for (const Case& c : cases) {
        // The directory carries the name wlan1, so the value is read from the row of ifIndex 9.
        write_file(dir.path() + "/proc/net/mirv/wlan1.11/info", c.content);
        EXPECT_EQ(value("dot11PhyDSSSTable", 4, 9)->number, c.want) << c.content;
    }
    // Without the file the column still answers, with the same 0 as for a text that has no usable
    // number.
    std::remove((dir.path() + "/proc/net/mirv/wlan1.11/info").c_str());
    EXPECT_EQ(value("dot11PhyDSSSTable", 4, 9)->number, 0);
}

// What a SET writes, and where.
TEST_F(Dot11Test, WritesGoToTheRowsInstances) {
    // The write field is the exact record that FakeModel::set makes, "class instance
    // property=value", so a case checks the target as well as the text. From ifIndex 9 the writer
    // reaches interface wlan1, then bss wlan1bssvap0, then radio wlan1. Conversions run opposite
    // to those of a load: default key 0 is written as 1.
    struct Case {
        const char* table;
        unsigned column;
        Value value;
        int sub;
        const char* write;
    } cases[] = {
        {"dot11StationConfigTable", 9, octets("lobby"), 0, "interface wlan1 ssid=lobby"},
        {"dot11StationConfigTable", 1, octets(std::string("\x00\x0b\x6b\xaa\x01\xff", 6)), 0,
         "interface wlan1 mac=00:0b:6b:aa:01:ff"},
        {"dot11StationConfigTable", 12, integer(200), 0, "radio wlan1 beacon-interval=200"},
        {"dot11StationConfigTable", 13, integer(3), 0, "bss wlan1bssvap0 dtim-period=3"},
        {"dot11StationConfigTable", 6, Value::unsigned32(4000000000u), 0,
         "interface wlan1 dot11-authentication-response-time-out=4000000000"},
        {"dot11PrivacyTable", 2, integer(0), 0, "interface wlan1 wep-default-key=1"},
        {"dot11PrivacyTable", 2, integer(3), 0, "interface wlan1 wep-default-key=4"},
        {"dot11PrivacyTable", 1, integer(1), 0, "interface wlan1 dot11-privacy-invoked=1"},
        {"dot11AuthenticationAlgorithmsTable", 3, integer(1), 2, "bss wlan1bssvap0 shared-key-authentication=on"},
        {"dot11AuthenticationAlgorithmsTable", 3, integer(2), 1, "bss wlan1bssvap0 open-system-authentication=off"},
        {"dot11OperationTable", 2, integer(500), 0, "radio wlan1 rts-threshold=500"},
        {"dot11OperationTable", 4, integer(10), 0, "interface wlan1 dot11-long-retry-limit=10"},
        {"dot11PhyOperationTable", 2, integer(48), 0, "interface wlan1 dot11-current-reg-domain=48"},
        // Binary key octets are stored as hex digits unless the set uses ASCII keys.
        {"dot11WEPDefaultKeysTable", 2, octets(std::string("\n\0\x01\xab\"", 5)), 3,
         "interface wlan1 wep-key-3=0a0001ab22"},
    };
    for (const Case& c : cases) {
        const ColumnDef* col = find_column(*find_table(c.table), c.column);
        // The row holds its index and no values, so the writer has to find the instance from the
        // ifIndex alone. The second index, where there is one, picks the property: 3 leads to
        // wep-key-3.
        Row row{{integer(9)}, {}};
        if (c.sub) row.index.push_back(integer(c.sub));
        // Cleared for each case, so a size of 1 below means that this SET caused exactly one
        // write.
        model.writes.clear();
        ASSERT_EQ(write_column(*col, row, c.value, model), SNMP_ERR_NOERROR) << c.write;
        ASSERT_EQ(model.writes.size(), 1u) << c.write;
        EXPECT_EQ(model.writes[0], c.write);
        // After a successful write the row holds the SNMP value and not the model's text. For
        // default key 3 the row keeps 3 while the model holds "4".
        EXPECT_EQ(row.values.at(c.column).octets, c.value.octets);
        EXPECT_EQ(row.values.at(c.column).number, c.value.number);
    }
}

TEST_F(Dot11Test, AsciiWepKeysTakeOnlyPrintableOctets) {
    // This property switches the interface to ASCII keys, so the octets go to the model as they
    // are and not as hex digits. A space still counts as printable.
    model.put("interface", "wlan1", "wep-key-ascii", "yes");
    const ColumnDef* col = find_column(*find_table("dot11WEPDefaultKeysTable"), 2);
    Row row{{integer(9), integer(1)}, {}};
    EXPECT_EQ(write_column(*col, row, octets("ab cd"), model), SNMP_ERR_NOERROR);
    EXPECT_EQ(model.writes.back(), "interface wlan1 wep-key-1=ab cd");
    // Emptied so that the last check sees the second attempt alone. The newline must be caught
    // before the model is asked to store anything, not after a partial write.
    model.writes.clear();
    EXPECT_EQ(write_column(*col, row, octets("ab\ncd"), model), SNMP_ERR_COMMITFAILED);
    EXPECT_TRUE(model.writes.empty());
}

TEST_F(Dot11Test, WritesWithoutTheirInstanceOrRefusedFail) {
    const TableDef& sc = *find_table("dot11StationConfigTable");
    Row row{{integer(9)}, {{13, integer(1)}}};
    // Emptying the bss breaks two paths at once. Column 13 is held by the bss itself, and column
    // 12 by the radio, which is found through the bss, so neither has a target.
    model.put("interface", "wlan1", "bss", "");
    EXPECT_EQ(write_column(*find_column(sc, 13), row, integer(3), model), SNMP_ERR_COMMITFAILED);
    EXPECT_EQ(write_column(*find_column(sc, 12), row, integer(300), model), SNMP_ERR_COMMITFAILED);
    EXPECT_EQ(row.values.at(13).number, 1);  // the row copy keeps its value

    // Here the instance exists and the model says no. The caller gets the same COMMITFAILED as for
    // an instance that cannot be found.
    model.refused.insert("interface.ssid");
    EXPECT_EQ(write_column(*find_column(sc, 9), row, octets("x"), model), SNMP_ERR_COMMITFAILED);
    Row gone{{integer(77)}, {}};  // an ifIndex that names no interface
    EXPECT_EQ(write_column(*find_column(sc, 14), gone, Value::unsigned32(5), model), SNMP_ERR_COMMITFAILED);
    // None of the four attempts left a record: three had no instance to write to, and the refused
    // one returned before recording.
    EXPECT_TRUE(model.writes.empty());
}

TEST_F(Dot11Test, UndoCopyIsTheModelsCurrentTextWrittenBackAsItIs) {
    const ColumnDef* col = find_column(*find_table("dot11WEPDefaultKeysTable"), 2);
    model.put("interface", "wlan1", "wep-key-2", "0102030405");
    // The row's own value differs from the model's on purpose, so the saved copy shows which of
    // the two it was taken from.
    Row row{{integer(9), integer(2)}, {{2, octets("stale")}}};
    auto saved = save_column(*col, row, model);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->octets, "0102030405");
    ASSERT_EQ(write_column(*col, row, octets("abcde"), model), SNMP_ERR_NOERROR);
    // Restoring skips the conversion that a SET goes through. Sent through write_column, the ten
    // characters 0102030405 would be taken as octets and turned into hex digits once more, and the
    // old key would be lost.
    ASSERT_EQ(restore_column(*col, row, *saved, model), SNMP_ERR_NOERROR);
    EXPECT_EQ(model.writes.back(), "interface wlan1 wep-key-2=0102030405");
}

// RESERVE2 finds the row's instance with the undo copy; ACTION and UNDO
// of the same request write that instance without asking again, even when
// the interface's bss changed meanwhile.
TEST_F(Dot11Test, ARowsInstanceIsFoundOnceAndKeptForTheRequest) {
    const ColumnDef* col = find_column(*find_table("dot11StationConfigTable"), 12);  // dot11BeaconPeriod
    // The row says 100 and the model 200 for radio wlan1, so the saved "200" must have been read
    // from the model.
    Row row{{integer(9)}, {{12, integer(100)}}};
    auto saved = save_column(*col, row, model);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->octets, "200");
    // From here on a new lookup would lead to radio wlan0. Writes that still reach wlan1 show that
    // the instance found by save_column stayed with the row.
    model.put("interface", "wlan1", "bss", "wlan0bssvap0");
    model.requests = 0;
    ASSERT_EQ(write_column(*col, row, integer(300), model), SNMP_ERR_NOERROR);
    // The single request is the set itself; finding the radio again would have added reads of the
    // interface and the bss.
    EXPECT_EQ(model.requests, 1);
    ASSERT_EQ(restore_column(*col, row, *saved, model), SNMP_ERR_NOERROR);
    EXPECT_EQ(model.requests, 2);
    EXPECT_EQ(model.writes, (std::vector<std::string>{"radio wlan1 beacon-interval=300",
                                                      "radio wlan1 beacon-interval=200"}));
    // A row copy of another request finds the instance anew.
    Row fresh{{integer(9)}, {}};
    // This row has been through no save_column, so the writer follows the current bss,
    // wlan0bssvap0, and ends at radio wlan0.
    ASSERT_EQ(write_column(*col, fresh, integer(400), model), SNMP_ERR_NOERROR);
    EXPECT_EQ(model.writes.back(), "radio wlan0 beacon-interval=400");
}

}  // namespace
}  // namespace dot11
