// apmib's ten tables as rows of column descriptors on the shared engine.
// Rows come from one grid of the table's class, kept 30 s; a row whose
// index cannot be made (an interface the device does not know, a MAC
// text that is no MAC) is left out rather than ending the walk. Values
// that live outside the row are read from the model at each request. A
// SET writes in ACTION, every property of one value in one transaction,
// keeps the model's texts for UNDO, and makes the table reload at its
// next pass.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "device/device.h"
#include "mibs/ap/apmib.h"
#include "mibs/ap/saved_texts.h"
#include "mibs/common/textconv.h"

namespace apmib {
namespace {

using mibtable::Column;
using mibtable::ModelRow;
using mibtable::Snapshot;
using mibtable::Where;
using Values = std::vector<std::pair<Place, std::string>>;
using Get = std::function<std::optional<Value>(const Row&)>;

constexpr time_t kMaxAge = 30;

// What the columns of one table share.
struct Ctx {
    // A reference, so the copies of Ctx that the setters and savers capture all work on one model.
    // The model must outlive the tables built on it.
    Model& model;
    // Raises the highest channel a SET accepts from 14 to 165.
    bool dual_radio;
    std::function<void()> stale;  // the model changed under the snapshot
};

// Absent and empty text both give no instance. Other text goes through atoi_like with no check of
// its digits here, so use this for properties the device writes as plain numbers.
std::optional<Value> number_value(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return Value::integer(mibtable::atoi_like(*text));
}

// An unsigned decimal counter; beyond 2^32 - 1 it stays there.
std::optional<Value> counter_value(const std::optional<std::string>& text) {
    // A sign, a space or a decimal point also means no instance, so a damaged text never shows up
    // as a small counter.
    if (!text || text->empty() || !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The 64-bit sum cannot overflow, because n is capped after each digit: the largest step is
    // 4294967295 * 10 + 9. For "5000000000" n is 500000000 after nine digits, the tenth makes
    // 5000000000, and the cap leaves 4294967295.
    uint64_t n = 0;
    for (char c : *text) n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(c - '0'), 0xffffffffULL);
    return Value::unsigned32(n);
}

// Unlike number_value, an empty text is a value here: the column answers with a string of no
// octets, and only a missing property gives no instance.
std::optional<Value> text_value(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Value::octet_string(*text);
}

// Returns the octets of a MAC text. The row loaders call it for index parts and the columns for
// values, so a row's index and its MAC column are made by the same conversion.
std::optional<Value> mac_value(const std::optional<std::string>& text) {
    auto octets = text ? mibtable::strict_mac_text_to_octets(*text) : std::nullopt;
    if (!octets) return std::nullopt;
    return Value::octet_string(*octets);
}

// `on` 1, any other text 2.
std::optional<Value> word_value(const std::optional<std::string>& text, const char* on) {
    // A missing property is kept apart from the false value 2, so a column does not claim that a
    // feature is off when the model says nothing about it.
    if (!text) return std::nullopt;
    return Value::integer(*text == on ? 1 : 2);
}

// The number of a word in a list; nothing for another word.
std::optional<Value> word_number(const std::optional<std::string>& text,
                                 std::initializer_list<std::pair<const char*, int>> words) {
    for (const auto& [word, number] : words) {
        // An absent text compares unequal to every word, so it falls through to the empty result
        // without a test of its own.
        if (text == word) return Value::integer(number);
    }
    return std::nullopt;
}

bool equal_icase(const std::optional<std::string>& text, std::string_view word) {
    // The sizes are compared first because std::equal takes its length from the first range alone
    // and would read past the end of a shorter word.
    return text && text->size() == word.size() &&
           std::equal(text->begin(), text->end(), word.begin(), [](char a, char b) {
               // The casts are needed because tolower is undefined for negative values, which a
               // plain char above 127 can be.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The interface index the device gives a name. A name keeps the last
// index it had while its interface is away (a radio's interfaces are made
// anew when hostapd restarts), so a reload then does not lose the row.
std::optional<Value> ifindex_value(const std::string& name) {
    // One map serves all tables and lasts as long as the process. Names are never taken out here;
    // a later successful lookup overwrites the old index.
    static std::map<std::string, unsigned> known;
    auto index = device::interface_index(name);
    if (index) {
        known[name] = *index;
    } else if (auto it = known.find(name); it != known.end()) {
        index = it->second;
    }
    // A name that has never had an index since the process began still gives nothing, and the
    // loaders then leave its row out.
    if (!index) return std::nullopt;
    return Value::integer(*index);
}

// The base of every column in these tables. It leaves check, set, save and restore as Column makes
// them; writable and row_status start from its result and fill those in.
Column<Row> read_only(unsigned number, const char* name, u_char type, Get get) {
    Column<Row> c;
    c.number = number;
    c.name = name;
    c.type = type;
    c.get = std::move(get);
    return c;
}

// A settable column: the places a SET may touch (kept for UNDO) and the
// values it writes for a value that passed the check (nothing: the setter
// refuses it with badValue).
using Touches = std::function<std::vector<Place>(const Row&)>;
using Writes = std::function<std::optional<Values>(const Row&, const Value&)>;

// Ties the three steps of a SET together. `touches` has to name every place that `writes` can
// change for the same row, since save keeps just those texts and UNDO can put back nothing else.
// The closures copy ctx, so they stay valid after the builder that was given it has returned.
Column<Row> writable(unsigned number, const char* name, u_char type, Get get, Check check, Touches touches,
                     Writes writes, const Ctx& ctx) {
    Column<Row> c = read_only(number, name, type, std::move(get));
    c.check = std::move(check);
    c.set = [writes, ctx](Row& row, const Value& v) {
        // The values are worked out before the model is touched, so a refused value leaves nothing
        // to take back.
        auto values = writes(row, v);
        if (!values) return SNMP_ERR_BADVALUE;
        // An empty list is a success with no transaction, and the snapshot stays as it is because
        // nothing changed.
        if (values->empty()) return SNMP_ERR_NOERROR;
        if (!write_values(ctx.model, *values)) return SNMP_ERR_COMMITFAILED;
        // Reached after a successful write. Columns that answer from the row's own data would
        // otherwise show the old text until the snapshot ages out.
        ctx.stale();
        return SNMP_ERR_NOERROR;
    };
    c.save = [touches, ctx](const Row& row) { return save_texts(ctx.model, touches(row)); };
    c.restore = [ctx](Row&, const Value& saved) {
        // `saved` is what save returned for this column. The snapshot is marked stale here as
        // well, since a pass between ACTION and UNDO may have loaded the texts that are now
        // withdrawn.
        if (!restore_texts(ctx.model, saved)) return SNMP_ERR_UNDOFAILED;
        ctx.stale();
        return SNMP_ERR_NOERROR;
    };
    return c;
}

// One property of one place: the value's text by `convert`.
Column<Row> one_place(unsigned number, const char* name, u_char type, Get get, Check check,
                      std::function<Place(const Row&)> place,
                      std::function<std::optional<std::string>(const Value&)> convert, const Ctx& ctx) {
    // The same `place` function gives both the place to save and the place to write, so the two
    // cannot drift apart. A convert that returns nothing becomes badValue in the setter.
    return writable(
        number, name, type, std::move(get), std::move(check), [place](const Row& row) { return std::vector{place(row)}; },
        [place, convert](const Row& row, const Value& v) -> std::optional<Values> {
            auto text = convert(v);
            if (!text) return std::nullopt;
            return Values{{place(row), *text}};
        },
        ctx);
}

// Writes the number in plain decimal with no range test of its own; the column's check has to set
// the limits.
std::optional<std::string> decimal(const Value& v) { return std::to_string(v.number); }
std::optional<std::string> octets(const Value& v) { return v.octets; }
std::function<std::optional<std::string>(const Value&)> truth(const char* on, const char* off) {
    // Any number but 1 writes the `off` word, so it belongs with a check that admits just the two
    // truth values. The pointers are captured rather than the text, so pass string literals.
    return [on, off](const Value& v) { return std::string(v.number == 1 ? on : off); };
}

const Check truth_check = Check::truth_value();
// `fail` chooses the SNMP error for a refused value. It is wrongValue unless a column asks for
// another, as txpower and antenna do with inconsistentValue.
Check range(int64_t low, int64_t high, int fail = SNMP_ERR_WRONGVALUE) {
    Check c = Check::range(ASN_INTEGER, low, high);
    c.fail = fail;
    return c;
}

// createAndGo makes a row, destroy removes one, active keeps one;
// createAndWait and notInService are not supported.
Check row_status_check() {
    Check c = Check::row_status();
    // In RowStatus 1 is active, 4 is createAndGo and 6 is destroy.
    c.values = {1, 4, 6};
    c.fail = SNMP_ERR_WRONGVALUE;
    return c;
}

// A row-status column: ACTION inserts the row's instance for createAndGo
// on a new row and removes it for destroy on an existing one; UNDO takes
// back what ACTION did.
Column<Row> row_status(unsigned number, const char* name, std::function<bool(const Row&)> insert,
                       std::function<bool(const Row&)> remove, const Ctx& ctx) {
    Column<Row> c = read_only(number, name, ASN_INTEGER, [](const Row& row) -> std::optional<Value> {
        // A row made for a SET does not exist in the model yet, so it shows no status; a loaded
        // row reads as active.
        if (row.created) return std::nullopt;
        return Value::integer(1);
    });
    c.check = row_status_check();
    c.set = [insert, remove, ctx](Row& row, const Value& v) {
        bool creates = v.number == 4 && row.created, destroys = v.number == 6 && !row.created;
        // Three requests end here as successes without a write: active on any row, createAndGo on
        // a row that exists, and destroy on a row that does not. `acted` is left alone, which
        // tells UNDO there is nothing to reverse.
        if (!creates && !destroys) return SNMP_ERR_NOERROR;
        bool ok = creates ? insert(row) : remove(row);
        // A failed insert or removal that stands in the model is taken back too.
        row.acted = ok || ctx.model.writer().last_failure() == Model::Failure::stood;
        // Tests `acted` and not `ok`, because a failed change that still stands in the model makes
        // the snapshot just as outdated as a successful one.
        if (row.acted) ctx.stale();
        return ok ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
    };
    // Keeps whether the row existed before the SET: 0 for a new row, 1 for an existing one.
    // Restore reads it to choose the opposite of what ACTION did.
    c.save = [](const Row& row) { return Value::integer(row.created ? 0 : 1); };
    c.restore = [insert, remove, ctx](Row& row, const Value& saved) {
        // Without this test, undoing an active on an existing row, saved as 1, would insert that
        // row a second time.
        if (!row.acted) return SNMP_ERR_NOERROR;
        bool ok = saved.number == 0 ? remove(row) : insert(row);
        // The flag stays set when the reversal fails, because the row's change is then still in
        // the model.
        row.acted = !ok;
        ctx.stale();
        return ok ? SNMP_ERR_NOERROR : SNMP_ERR_UNDOFAILED;
    };
    return c;
}

// ---------------------------------------------------------------------------
// Rows

using Loader = std::function<std::optional<std::vector<Row>>(Model&)>;

// Rows of the radios, indexed by the radio's interface index.
Loader radio_rows(std::vector<std::string> properties) {
    // Makes the loader for tables with one row per radio. The property list is captured by value
    // because the loader is called again at each reload, long after this call has ended.
    return [properties](Model& model) -> std::optional<std::vector<Row>> {
        auto grid = model.grid("radio", properties, std::nullopt, 1);
        // A failed read returns nothing, which is different from an empty vector: the first means
        // the rows are unknown, the second that there are none. All the loaders here keep this
        // distinction.
        if (!grid) return std::nullopt;
        std::vector<Row> rows;
        for (ModelRow& data : *grid) {
            auto name = data.name();
            auto index = name ? ifindex_value(*name) : std::nullopt;
            if (!index) continue;
            // A radio is its own `radio`, so name and radio are the same text and the place
            // helpers can use either.
            rows.push_back(Row{{*index}, *name, *name, std::move(data)});
        }
        return rows;
    };
}

// The number of a VAP ("vap0" is 1, "vap7" 8); nothing for other names.
std::optional<int> vap_number(const std::string& name) {
    // The length test limits names to one digit, so "vap10" is refused and not read as "vap1".
    if (name.size() != 4 || name.compare(0, 3, "vap") != 0 || !std::isdigit(static_cast<unsigned char>(name[3])))
        return std::nullopt;
    // Names count from 0 but the index counts from 1.
    return name[3] - '0' + 1;
}

// Rows are indexed by the radio's interface index and then the VAP number, so "vap2" on wlan0 has
// the index of wlan0 followed by 3. `properties` must include "radio": without it no row can form
// its index and the table comes out empty.
Loader vap_rows(std::vector<std::string> properties) {
    return [properties](Model& model) -> std::optional<std::vector<Row>> {
        auto grid = model.grid("vap", properties, std::nullopt, 1);
        if (!grid) return std::nullopt;
        std::vector<Row> rows;
        for (ModelRow& data : *grid) {
            auto name = data.name();
            auto radio = data.find("radio");
            auto number = name ? vap_number(*name) : std::nullopt;
            auto index = radio ? ifindex_value(*radio) : std::nullopt;
            if (!number || !index) continue;
            // The radio is kept next to the VAP's name because the name alone does not say which
            // radio's VAP is meant; vap_place and the interface and BSS names all need both.
            rows.push_back(Row{{*index, Value::integer(*number)}, *name, *radio, std::move(data)});
        }
        return rows;
    };
}

// Rows of a list of APs, indexed by the AP's MAC address.
Loader ap_rows(std::string cls) {
    // One loader serves the detected, unknown and known AP lists, which differ here in the model
    // class alone.
    return [cls](Model& model) -> std::optional<std::vector<Row>> {
        auto grid = model.grid(cls,
                               {"mac", "ssid", "privacy", "band", "channel", "rate", "beacon-interval", "beacons",
                                "last-beacon"},
                               std::nullopt, 0);
        if (!grid) return std::nullopt;
        std::vector<Row> rows;
        for (ModelRow& data : *grid) {
            auto mac = mac_value(data.find("mac"));
            if (!mac) continue;
            // The initializers in braces are evaluated from left to right, so the name is read
            // before `data` is moved into the row. Changing this to a call with parentheses would
            // lose that guarantee.
            rows.push_back(Row{{*mac}, data.name().value_or(""), "", std::move(data)});
        }
        return rows;
    };
}

// The index is the interface on which the station is associated, followed by the station's MAC, so
// one station seen on two interfaces has two rows.
std::optional<std::vector<Row>> station_rows(Model& model) {
    auto grid = model.grid("association", {"interface", "station", "ipAddress", "authenticated", "associated"},
                           std::nullopt, 0);
    if (!grid) return std::nullopt;
    std::vector<Row> rows;
    for (ModelRow& data : *grid) {
        auto interface = data.find("interface");
        auto index = interface ? ifindex_value(*interface) : std::nullopt;
        auto mac = mac_value(data.find("station"));
        if (!index || !mac) continue;
        rows.push_back(Row{{*index, *mac}, data.name().value_or(""), *interface, std::move(data)});
    }
    return rows;
}

// The local access list of each radio.
const std::pair<const char*, const char*> access_lists[] = {{"acceptList0", "wlan0"}, {"acceptList1", "wlan1"}};

std::optional<std::vector<Row>> access_list_rows(Model& model) {
    auto grid = model.grid("mac-acl", {"mac"}, std::nullopt, 1);
    if (!grid) return std::nullopt;
    std::vector<Row> rows;
    for (ModelRow& data : *grid) {
        auto list = data.name();
        for (const auto& [name, radio] : access_lists) {
            // The grid holds the entries of all MAC lists. Those of a list that belongs to no
            // radio match neither name and produce no row.
            if (list != name) continue;
            auto index = ifindex_value(radio);
            auto mac = mac_value(data.find("mac"));
            // `data` is moved inside a loop over the lists, which is sound because the break below
            // leaves that loop straight after a match. The row takes the list's name, under which
            // entries are later inserted and removed.
            if (index && mac) rows.push_back(Row{{*index, *mac}, name, radio, std::move(data)});
            break;
        }
    }
    return rows;
}

// ---------------------------------------------------------------------------
// wlanSettingTable

std::string bss0(const Row& row) { return row.radio + "bssvap0"; }

// Most columns answer from the row's snapshot data, while datarate, dtiminterval and
// accessControlMode read the model at the request. The closures capture `m`, a reference to the
// model itself, and so stay valid after this function returns; capturing ctx by reference would
// not, since it belongs to the caller.
std::vector<Column<Row>> radio_setting_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    auto radio = [](const char* property) {
        return [property](const Row& row) { return Place{"radio", row.radio, property, {}}; };
    };
    // The DTIM period is a BSS property, and the table stands for a whole radio, so the BSS of
    // vap0 speaks for it in both reading and writing.
    auto dtim = [](const Row& row) { return Place{"bss", bss0(row), "dtim-period", {}}; };
    // The access-list mode is set on every BSS of the radio, each keeping its own for UNDO.
    auto every_bss = [](const Row& row) {
        std::vector<Place> out;
        // For wlan0 this gives "wlan0bssvap0" to "wlan0bssvap7".
        for (int n = 0; n < 8; ++n) out.push_back(Place{"bss", row.radio + "bssvap" + std::to_string(n), "mac-acl-mode", {}});
        return out;
    };
    // Static channel: the channel and the static policy, together.
    auto channel = [](const Row& row) {
        // The order matters: the writer takes the channel from position 0 and the policy from
        // position 1.
        return std::vector{Place{"radio", row.radio, "static-channel", {}}, Place{"radio", row.radio, "channel-policy", {}}};
    };
    // Transmit power in percent, indexed by the column's value 0 to 4. Static storage lets the
    // converter use it without a capture.
    static const int tx_levels[] = {100, 50, 25, 13, 4};
    return {
        read_only(1, "operatemode", ASN_INTEGER,
                  [](const Row& r) { return word_number(r.data.find("mode"), {{"a", 0}, {"b", 2}, {"g", 3}}); }),
        one_place(2, "radioEnable", ASN_INTEGER, [](const Row& r) { return word_value(r.data.find("status"), "up"); },
                  truth_check, radio("status"), truth("up", "down"), ctx),
        writable(3, "channel", ASN_INTEGER, [](const Row& r) { return number_value(r.data.find("static-channel")); },
                 range(1, ctx.dual_radio ? 165 : 14), channel,
                 [channel](const Row& row, const Value& v) -> std::optional<Values> {
                     auto places = channel(row);
                     // A SET of 36 writes static-channel "36" and channel-policy "static". The
                     // channel number alone would leave an automatic policy in force.
                     return Values{{places[0], std::to_string(v.number)}, {places[1], "static"}};
                 },
                 ctx),
        writable(
            4, "datarate", ASN_INTEGER,
            [&m](const Row& r) -> std::optional<Value> {
                // The column shows the highest rate the radio supports: entries of 6000, 24000 and
                // 54000 give 54000.
                auto rates = m.get("supported-rate", r.radio, "rate");
                std::optional<int64_t> best;
                for (const auto& node : rates) {
                    // Nodes of other names and empty ones are passed over, so they cannot count as
                    // a rate of 0.
                    if (node.name != "rate" || !node.value || node.value->empty()) continue;
                    best = std::max<int64_t>(best.value_or(INT32_MIN), mibtable::atoi_like(*node.value));
                }
                // With no usable rate node there is no instance, where a plain maximum started at
                // 0 would have reported a false 0.
                if (!best) return std::nullopt;
                return Value::integer(*best);
            },
            Check::one_of({0, 1000, 2000, 5500, 6000, 9000, 11000, 12000, 18000, 24000, 36000, 48000, 54000}),
            [](const Row&) { return std::vector<Place>{}; },
            [](const Row&, const Value&) -> std::optional<Values> { return Values{}; }, ctx),
        one_place(5, "wmmSupport", ASN_INTEGER, [](const Row& r) { return word_value(r.data.find("wme"), "on"); },
                  truth_check, radio("wme"), truth("on", "off"), ctx),
        one_place(6, "beaconinterval", ASN_INTEGER, [](const Row& r) { return number_value(r.data.find("beacon-interval")); },
                  range(20, 1000), radio("beacon-interval"), decimal, ctx),
        one_place(7, "rtsthreshold", ASN_INTEGER, [](const Row& r) { return number_value(r.data.find("rts-threshold")); },
                  range(0, 2346), radio("rts-threshold"), decimal, ctx),
        one_place(8, "fraglength", ASN_INTEGER,
                  [](const Row& r) { return number_value(r.data.find("fragmentation-threshold")); }, range(256, 2346),
                  radio("fragmentation-threshold"), decimal, ctx),
        one_place(9, "dtiminterval", ASN_INTEGER, [&m, dtim](const Row& r) { return number_value(read_text(m, dtim(r))); },
                  range(1, 255), dtim, decimal, ctx),
        read_only(10, "preambletype", ASN_INTEGER, [](const Row&) { return Value::integer(1); }),
        one_place(
            11, "txpower", ASN_INTEGER,
            [](const Row& r) -> std::optional<Value> {
                auto text = r.data.find("tx-power");
                auto p = text ? mibtable::parse_int32_saturating(*text) : std::nullopt;
                // A text that is no number, or a power outside 0 to 100, gives no instance and is
                // not forced into the nearest level.
                if (!p || *p < 0 || *p > 100) return std::nullopt;
                // The limits lie between neighbouring entries of tx_levels, so each written level
                // reads back as itself: 100 gives 0, 50 gives 1, 25 gives 2, 13 gives 3 and 4
                // gives 4. Other percentages fall to a nearby level, as 60 does to 1. A change to
                // tx_levels needs a matching change here.
                return Value::integer(*p >= 76 ? 0 : *p >= 38 ? 1 : *p >= 19 ? 2 : *p >= 8 ? 3 : 4);
            },
            range(0, 4, SNMP_ERR_INCONSISTENTVALUE), radio("tx-power"),
            [](const Value& v) -> std::optional<std::string> {
                // Protects the array access below on its own, whatever check the column is given.
                if (v.number < 0 || v.number > 4) return std::nullopt;
                return std::to_string(tx_levels[v.number]);
            },
            ctx),
        one_place(12, "superG", ASN_INTEGER, [](const Row& r) { return word_value(r.data.find("super-ag"), "yes"); },
                  truth_check, radio("super-ag"), truth("yes", "no"), ctx),
        writable(
            13, "accessControlMode", ASN_INTEGER,
            [&m](const Row& r) {
                // Reads the BSS of vap0 for the whole radio, which agrees with what a SET leaves
                // behind because that writes the same mode to all eight. Any mode other than the
                // two words has no instance.
                return word_number(read_text(m, Place{"bss", bss0(r), "mac-acl-mode", {}}),
                                   {{"deny-list", 0}, {"accept-list", 2}});
            },
            Check::one_of({0, 2}), every_bss,
            [every_bss](const Row& row, const Value& v) -> std::optional<Values> {
                Values out;
                // Each place is moved out of the temporary vector; the check has already limited
                // the value to 0 or 2.
                for (Place& p : every_bss(row)) out.emplace_back(std::move(p), v.number == 2 ? "accept-list" : "deny-list");
                return out;
            },
            ctx),
        one_place(
            14, "antenna", ASN_INTEGER,
            [](const Row& r) {
                // These numbers are the positions of the words in the converter's `names` array,
                // and the two lists have to keep the same order.
                return word_number(r.data.find("antenna"), {{"auto", 0}, {"primary", 1}, {"secondary", 2}});
            },
            range(0, 2, SNMP_ERR_INCONSISTENTVALUE), radio("antenna"),
            [](const Value& v) -> std::optional<std::string> {
                static const char* const names[] = {"auto", "primary", "secondary"};
                if (v.number < 0 || v.number > 2) return std::nullopt;
                return std::string(names[v.number]);
            },
            ctx),
    };
}

// ---------------------------------------------------------------------------
// vapSettingTable and vapWepAndGlobalSettingTable

// A VAP's service set: the radio's own for vap0, else radio and VAP.
std::string vap_interface(const Row& row) { return row.name == "vap0" ? row.radio : row.radio + row.name; }
// The BSS name has no special case for vap0: on wlan0 it is "wlan0bssvap0", the same name bss0
// makes, while the service set of that VAP is plain "wlan0".
std::string vap_bss(const Row& row) { return row.radio + "bss" + row.name; }
// The Where clause picks the VAP of this row's radio, since the VAP's name by itself can fit one
// on either radio.
Place vap_place(const Row& row, const char* property) {
    return Place{"vap", row.name, property, {Where{"radio", row.radio}}};
}
Place if_place(const Row& row, const char* property) { return Place{"interface", vap_interface(row), property, {}}; }
Place bss_place(const Row& row, const char* property) { return Place{"bss", vap_bss(row), property, {}}; }

// Security settings by code: the service set's "security" and, for WPA,
// the BSS's ciphers (nothing: any).
struct Security {
    // The column's value. Codes for both ciphers are the sum of the single ones: 4 + 8 = 12, 16 +
    // 32 = 48, and 2 + 4 = 6 in the encryption list.
    int code;
    const char* security;
    // Null in either cipher field means that the cipher is not compared when reading and not
    // written by a SET.
    const char* tkip;
    const char* ccmp;
};
const Security authentication_types[] = {
    {0, "plain-text", nullptr, nullptr}, {1, "static-wep", nullptr, nullptr}, {2, "dot1x", nullptr, nullptr},
    {4, "wpa-enterprise", "on", "off"},  {8, "wpa-enterprise", "off", "on"},  {12, "wpa-enterprise", "on", "on"},
    {16, "wpa-personal", "on", "off"},   {32, "wpa-personal", "off", "on"},   {48, "wpa-personal", "on", "on"},
};
const Security encryptions[] = {
    {0, "plain-text", nullptr, nullptr},
    {1, "static-wep", nullptr, nullptr},
    {2, "wpa-enterprise", "on", "off"},
    {4, "wpa-enterprise", "off", "on"},
    {6, "wpa-enterprise", "on", "on"},
};

// Builds authenticationtype or encryption from its list of codes, so reading, checking and writing
// all follow one list. The closures keep a reference to `codes`, which therefore has to have
// static storage as both lists do. `encryption` adds the handling of the WEP key length.
template <size_t N>
Column<Row> security_column(unsigned number, const char* name, const Security (&codes)[N], bool encryption,
                            const Ctx& ctx) {
    Model& m = ctx.model;
    auto touches = [](const Row& row) {
        // Names all four places whatever the new value is, because save is given the row and not
        // the value. UNDO can then put back any combination that the writer chose.
        return std::vector{if_place(row, "security"), if_place(row, "wep-key-length"), bss_place(row, "wpa-cipher-tkip"),
                           bss_place(row, "wpa-cipher-ccmp")};
    };
    Get get = [&m, &codes, encryption](const Row& row) -> std::optional<Value> {
        auto security = read_text(m, if_place(row, "security"));
        auto tkip = read_text(m, bss_place(row, "wpa-cipher-tkip"));
        auto ccmp = read_text(m, bss_place(row, "wpa-cipher-ccmp"));
        for (const Security& s : codes) {
            // The first entry that agrees in security and in each cipher it names is the answer.
            // "wpa-personal" with TKIP off and CCMP on passes over 16, since its TKIP is "on", and
            // gives 32. WPA with both ciphers off matches no entry and has no instance.
            if (security != s.security || (s.tkip && tkip != s.tkip) || (s.ccmp && ccmp != s.ccmp)) continue;
            if (encryption && s.code == 1) {
                auto length = read_text(m, if_place(row, "wep-key-length"));
                // The encryption column reports static WEP just for these three key lengths; with
                // another length or none the instance is missing.
                if (length != "40" && length != "104" && length != "128") return std::nullopt;
            }
            return Value::integer(s.code);
        }
        return std::nullopt;
    };
    // The accepted values are filled in from the same list the writer searches, so a new entry in
    // the list becomes settable without a change here.
    Check check = Check::any(ASN_INTEGER);
    check.kind = Check::Kind::one_of;
    check.fail = SNMP_ERR_INCONSISTENTVALUE;
    for (const Security& s : codes) check.values.push_back(s.code);
    Writes writes = [&codes, encryption](const Row& row, const Value& v) -> std::optional<Values> {
        for (const Security& s : codes) {
            if (s.code != v.number) continue;
            // For authenticationtype 12 this starts with security "wpa-enterprise", and the lines
            // below add "on" for both ciphers. For 0 it is the whole write, and the ciphers keep
            // their old texts.
            Values out{{if_place(row, "security"), s.security}};
            // Sets a length that the getter accepts, so encryption reads back as 1 after this SET.
            // Choosing static WEP through authenticationtype leaves the length as it was.
            if (encryption && s.code == 1) out.emplace_back(if_place(row, "wep-key-length"), "128");
            if (s.tkip) out.emplace_back(bss_place(row, "wpa-cipher-tkip"), s.tkip);
            if (s.ccmp) out.emplace_back(bss_place(row, "wpa-cipher-ccmp"), s.ccmp);
            return out;
        }
        // The check refuses codes outside the list, so this is a second barrier, and it turns into
        // badValue.
        return std::nullopt;
    };
    return writable(number, name, ASN_INTEGER, get, check, touches, writes, ctx);
}

// These columns read the model live; the snapshot supplies little more than the row's names and
// index. The settings are spread over the VAP, its service set, its BSS and the radio.
// wlanseparator is a property of the radio, so setting it through one VAP changes it for all VAPs
// of that radio.
std::vector<Column<Row>> vap_setting_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    // Turns a place helper and a property name into the function of a row that one_place wants.
    // text_at below is its reading twin; a column should pass the same helper and property to
    // both, or it would show one setting and change another.
    auto at = [](Place (*where)(const Row&, const char*), const char* property) {
        return [where, property](const Row& row) { return where(row, property); };
    };
    auto text_at = [&m](Place (*where)(const Row&, const char*), const char* property) {
        return [&m, where, property](const Row& row) { return read_text(m, where(row, property)); };
    };
    // Built ahead of the list because `secret` has to be set on the finished column before it is
    // copied in. Its number 7 still has to match its position among the others.
    Column<Row> psk = one_place(7, "presharekey", ASN_OCTET_STR, [t = text_at(if_place, "wpa-personal-key")](const Row& r) { return text_value(t(r)); },
                                Check::text(0, 63), at(if_place, "wpa-personal-key"), octets, ctx);
    psk.secret = true;
    std::vector<Column<Row>> out = {
        read_only(1, "vapIndex", ASN_INTEGER, [](const Row& r) { return r.index[1]; }),
        one_place(2, "vapEnable", ASN_INTEGER,
                  [t = text_at(vap_place, "status")](const Row& r) { return word_value(t(r), "up"); },
                  Check::truth_value(), at(vap_place, "status"), truth("up", "down"), ctx),
        one_place(3, "ssid", ASN_OCTET_STR,
                  [t = text_at(if_place, "ssid")](const Row& r) { return text_value(t(r)); }, Check::text(0, 32),
                  at(if_place, "ssid"), octets, ctx),
        one_place(4, "hidenetworkname", ASN_INTEGER,
                  [t = text_at(bss_place, "ignore-broadcast-ssid")](const Row& r) { return word_value(t(r), "on"); },
                  Check::truth_value(), at(bss_place, "ignore-broadcast-ssid"), truth("on", "off"), ctx),
        one_place(5, "vlanID", ASN_INTEGER,
                  [t = text_at(vap_place, "vlan-id")](const Row& r) { return number_value(t(r)); }, range(1, 4094),
                  at(vap_place, "vlan-id"), decimal, ctx),
        one_place(6, "securityProfileName", ASN_OCTET_STR,
                  [t = text_at(vap_place, "profile")](const Row& r) { return text_value(t(r)); }, Check::text(1, 32),
                  at(vap_place, "profile"), octets, ctx),
        psk,
        security_column(8, "authenticationtype", authentication_types, false, ctx),
        security_column(9, "encryption", encryptions, true, ctx),
        one_place(10, "keyno", ASN_INTEGER,
                  [t = text_at(if_place, "wep-default-key")](const Row& r) { return number_value(t(r)); },
                  range(1, 4), at(if_place, "wep-default-key"), decimal, ctx),
        one_place(11, "wlanseparator", ASN_INTEGER,
                  [&m](const Row& r) { return word_value(read_text(m, Place{"radio", r.radio, "station-isolation", {}}), "on"); },
                  Check::truth_value(),
                  [](const Row& r) { return Place{"radio", r.radio, "station-isolation", {}}; }, truth("on", "off"), ctx),
    };
    return out;
}

// Holds the WEP keys of a VAP's service set, the type of those keys, and columns for WPA timing.
// Column numbers run without a gap from 1 to 10.
std::vector<Column<Row>> vap_wep_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    std::vector<Column<Row>> out;
    out.push_back(writable(
        1, "wepKeyType", ASN_INTEGER,
        [&m](const Row& r) -> std::optional<Value> {
            // The key type is a length, and it is reported just for keys not entered as ASCII; an
            // absent flag counts as unknown and gives no instance as well.
            if (read_text(m, if_place(r, "wep-key-ascii")) != "no") return std::nullopt;
            return number_value(read_text(m, if_place(r, "wep-key-length")));
        },
        Check::one_of({40, 104, 128}),
        [](const Row& r) { return std::vector{if_place(r, "wep-key-ascii"), if_place(r, "wep-key-length")}; },
        [](const Row& r, const Value& v) -> std::optional<Values> {
            // The flag and the length go together in one write: 104 stores "no" and "104", which
            // is what the getter needs to read 104 back.
            return Values{{if_place(r, "wep-key-ascii"), "no"}, {if_place(r, "wep-key-length"), std::to_string(v.number)}};
        },
        ctx));
    static const char* const keys[] = {"wep-key-1", "wep-key-2", "wep-key-3", "wep-key-4"};
    static const char* const names[] = {"key1", "key2", "key3", "key4"};
    for (unsigned k = 0; k < 4; ++k) {
        // A copy of the pointer for the closures to capture. Capturing `k` by reference would
        // leave them all with a dead loop variable.
        const char* key = keys[k];
        Column<Row> c = one_place(
            2 + k, names[k], ASN_OCTET_STR, [&m, key](const Row& r) { return text_value(read_text(m, if_place(r, key))); },
            Check::text(0, 40), [key](const Row& r) { return if_place(r, key); }, octets, ctx);
        // The mark is set for all four keys, as it is for the pre-shared key and the pass phrase.
        c.secret = true;
        out.push_back(std::move(c));
    }
    // The pass phrase has no property of its own to write; the WPA re-key
    // settings have none at all.
    Column<Row> phrase = read_only(6, "wepPassPhrase", ASN_OCTET_STR, [](const Row&) { return std::nullopt; });
    // Marked although it never has a value, so it is already treated as a secret should a getter
    // be added.
    phrase.secret = true;
    out.push_back(std::move(phrase));
    static const char* const wpa[] = {"wpaReauthTime", "wpaGroupKeyUpdateCondition", "wpaGroupKeyUpdateIntervalSecond",
                                      "wpaGroupKeyUpdateIntervalPacket"};
    for (unsigned k = 0; k < 4; ++k)
        out.push_back(read_only(7 + k, wpa[k], ASN_INTEGER, [](const Row&) { return std::nullopt; }));
    return out;
}

// ---------------------------------------------------------------------------
// wlanWdsTable and wlanAccessControlLocalTable

std::string wds_link(const Row& row, unsigned link) { return row.radio + "wds" + std::to_string(link); }

// Each radio has four WDS links, numbered 0 to 3, whose interfaces are named after the radio, as
// "wlan0wds2" is. A link counts as set up when its interface has a remote MAC.
std::vector<Column<Row>> wds_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    std::vector<Column<Row>> out;
    out.push_back(read_only(1, "apmode", ASN_INTEGER, [&m](const Row& r) {
        for (unsigned link = 0; link < 4; ++link) {
            // One link with a remote MAC is enough to report mode 6; with none of the four the
            // mode is 0. The loop stops at the first hit.
            if (m.value("interface", wds_link(r, link), "remote-mac")) return Value::integer(6);
        }
        return Value::integer(0);
    }));
    // Columns 2 to 10 name the four links three ways.
    static const char* const names[] = {"ptpremotemacaddress",  "pxpremotemacaddress1", "pxpremotemacaddress2",
                                        "pxpremotemacaddress3", "pxpremotemacaddress4", "repremotemacaddress1",
                                        "repremotemacaddress2", "repremotemacaddress3", "repremotemacaddress4"};
    // Gives the link for each of columns 2 to 10. Column 5 has i = 3, so it is
    // pxpremotemacaddress3 on link 2. Link 0 is reached through columns 2, 3 and 7, so a SET of
    // one of them shows in the other two.
    static const unsigned links[] = {0, 0, 1, 2, 3, 0, 1, 2, 3};
    for (unsigned i = 0; i < 9; ++i) {
        unsigned link = links[i];
        // The link is captured by value, so each column keeps its own after the loop goes on.
        auto place = [link](const Row& r) { return Place{"interface", wds_link(r, link), "remote-mac", {}}; };
        // Six octets exactly, so the converter below always has a whole MAC address to write.
        Check six = Check::lengths({6});
        out.push_back(one_place(
            2 + i, names[i], ASN_OCTET_STR, [&m, place](const Row& r) { return mac_value(read_text(m, place(r))); }, six,
            place, [](const Value& v) -> std::optional<std::string> { return mibtable::octets_to_mac_text(v.octets); },
            ctx));
    }
    out.push_back(read_only(11, "localMacAddress", ASN_OCTET_STR,
                            [&m](const Row& r) { return mac_value(m.value("radio", r.radio, "mac")); }));
    return out;
}

// The entry's MAC is taken from the row's data in both directions. That works for loaded rows and
// for rows made by create_access_list_row, which fills in the same "mac" node.
std::vector<Column<Row>> access_list_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    return {
        read_only(1, "aclMAC", ASN_OCTET_STR, [](const Row& r) { return mac_value(r.data.find("mac")); }),
        row_status(
            2, "aclMacStatus",
            [&m](const Row& r) { return m.insert("mac-acl", r.name, {{"mac", r.data.find("mac").value_or("")}}); },
            [&m](const Row& r) {
                // All entries of one list share the list's name, so the Where clause on the MAC is
                // what limits the removal to this one entry.
                return m.remove("mac-acl", r.name, {Where{"mac", r.data.find("mac").value_or("")}});
            },
            ctx),
    };
}

// Makes the row for a SET whose index is not in the table. It accepts an interface index followed
// by a MAC of six octets, the order in which access_list_rows builds its index, and nothing is
// written to the model until the status column acts.
std::optional<Row> create_access_list_row(Model&, const netsnmp_variable_list* indexes) {
    if (!indexes || indexes->type != ASN_INTEGER || !indexes->val.integer) return std::nullopt;
    const netsnmp_variable_list* mac = indexes->next_variable;
    // The length is settled here, before six bytes are copied from the index below.
    if (!mac || mac->type != ASN_OCTET_STR || mac->val_len != 6) return std::nullopt;
    auto interface = device::interface_name(static_cast<unsigned>(*indexes->val.integer));
    for (const auto& [list, radio] : access_lists) {
        // An interface that is not one of the two radios has no list to hold the entry, so the
        // search runs out and no row is made.
        if (interface != radio) continue;
        std::string octets(reinterpret_cast<const char*>(mac->val.string), 6);
        std::string text = mibtable::octets_to_mac_text(octets);
        Row row{{Value::integer(*indexes->val.integer), Value::octet_string(octets)}, list, radio, {}};
        // Gives the row the same nodes a loaded one has, because the insert and removal functions
        // look up "mac" in them.
        row.data.nodes = {{"name", list}, {"mac", text}};
        // Lets createAndGo insert the entry, and makes the status column show no instance until
        // then.
        row.created = true;
        return row;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// AP lists, wireless statistics and stations

// A "last-beacon" text ("Thu Dec 17 02:32:03 2026", local time) as seconds since the epoch.
std::optional<Value> beacon_time(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Cleared first, because strptime sets just the fields its format names and mktime reads
    // others too.
    struct tm tm {};
    const char* end = strptime(text->c_str(), "%a %b %d %H:%M:%S %Y", &tm);
    // A null result means the text did not fit the format, and a character left at `end` means
    // something follows the year; both give no instance.
    if (!end || *end) return std::nullopt;
    // Asks mktime to find out whether daylight saving applied on that date. The 0 left by the
    // clearing would state that it did not, and shift summer times by an hour.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return Value::integer(static_cast<int64_t>(t));
}

// The three AP tables share these nine columns and differ in the prefix of the names. Passing
// `known` adds the tenth, a row status, which makes that table's rows creatable and removable. The
// pointer is used during this call alone; the closures keep the model and a copy of the Ctx.
std::vector<Column<Row>> ap_columns(const char* prefix, const Ctx* known) {
    auto name = [prefix](const char* column) { return std::string(prefix) + column; };
    auto number = [](const char* property) {
        return [property](const Row& r) { return number_value(r.data.find(property)); };
    };
    std::vector<Column<Row>> out = {
        read_only(1, "", ASN_OCTET_STR, [](const Row& r) { return mac_value(r.data.find("mac")); }),
        read_only(2, "", ASN_OCTET_STR, [](const Row& r) { return text_value(r.data.text("ssid")); }),
        read_only(3, "", ASN_INTEGER, [](const Row& r) { return word_value(r.data.text("privacy"), "On"); }),
        read_only(4, "", ASN_OCTET_STR, [](const Row& r) { return text_value(r.data.text("band")); }),
        read_only(5, "", ASN_INTEGER, number("channel")),
        read_only(6, "", ASN_INTEGER, number("rate")),
        read_only(7, "", ASN_INTEGER, number("beacon-interval")),
        read_only(8, "", ASN_INTEGER, number("beacons")),
        read_only(9, "", ASN_INTEGER, [](const Row& r) { return beacon_time(r.data.find("last-beacon")); }),
    };
    // In the order of the columns above, which were made with empty names. The loop pairs them by
    // position, so with prefix "knownap" the first becomes "knownapmac"; a column added above
    // needs an entry here.
    static const char* const columns[] = {"mac", "ssid", "privacy", "band", "channel", "rate", "beaconInterval",
                                          "numBeacons", "lastBeacon"};
    for (size_t i = 0; i < out.size(); ++i) out[i].name = name(columns[i]);
    if (known) {
        Model& m = known->model;
        out.push_back(row_status(
            10, "knownapEntryStatus",
            [&m](const Row& r) { return m.insert("known-ap-config", r.data.find("mac").value_or(""), {}); },
            [&m](const Row& r) { return m.remove("known-ap-config", r.data.find("mac").value_or("")); }, *known));
    }
    return out;
}

// A SET's row for an AP the radios do not hear now: an AP the unit knows
// (a known-AP configuration, named by its MAC in either case) is a row that
// exists, so destroy removes it; any other AP is a new row.
std::optional<Row> create_known_ap_row(Model& model, const netsnmp_variable_list* indexes) {
    // The index is one string of exactly six octets. Other shapes are refused before the copy
    // below reads them.
    if (!indexes || indexes->type != ASN_OCTET_STR || indexes->val_len != 6) return std::nullopt;
    std::string octets(reinterpret_cast<const char*>(indexes->val.string), 6);
    std::string text = mibtable::octets_to_mac_text(octets);
    Row row{{Value::octet_string(octets)}, text, "", {}};
    row.data.nodes = {{"name", text}, {"mac", text}};
    row.created = true;
    // If the configurations cannot be read, the list is taken as empty and the row stays a new
    // one. No properties are asked for, since the name is enough.
    for (const ModelRow& known : model.grid("known-ap-config", {}, std::nullopt, 1).value_or(std::vector<ModelRow>{})) {
        auto name = known.name();
        if (!name || !equal_icase(name, text)) continue;
        // Replaces the text made from the index by the stored name, so a removal, and an insert in
        // UNDO, use the spelling the configuration already has.
        row.data.nodes = {{"name", *name}, {"mac", *name}};
        // With `created` false, the status column reads active, createAndGo becomes a success
        // without a write, and destroy calls remove.
        row.created = false;
        break;
    }
    return row;
}

// Each column is one counter of the radio's interface, read from the model at the request and not
// from the row.
std::vector<Column<Row>> statistics_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    static const char* const names[] = {"wlanrecvunicastpacket",   "wlantransunicastpacket", "wlanrecvbroadcastpacket",
                                        "wlantransbroadcastpacket", "wlanrecvmulticastpacket", "wlantransmulticastpacket",
                                        "wlanrecvpacket",           "wlantranspacket",         "wlanrecvbytes",
                                        "wlantransbytes"};
    // The driver counts no unicast, broadcast or sent multicast frames apart:
    // those columns have no instance.
    static const char* const properties[] = {nullptr,   nullptr,      nullptr,      nullptr,    "rx-multicast",
                                             nullptr,   "rx-packets", "tx-packets", "rx-bytes", "tx-bytes"};
    std::vector<Column<Row>> out;
    // Names and properties are paired by position and the column number is one more, so index 4
    // makes column 5, the received multicast frames from "rx-multicast".
    for (unsigned i = 0; i < 10; ++i) {
        const char* property = properties[i];
        out.push_back(read_only(i + 1, names[i], ASN_UNSIGNED, [&m, property](const Row& r) -> std::optional<Value> {
            if (!property) return std::nullopt;
            return counter_value(m.value("interface", r.radio, property));
        }));
    }
    return out;
}

std::vector<Column<Row>> station_columns(const Ctx& ctx) {
    Model& m = ctx.model;
    // The row's data supplies the station's own columns; the wireless mode is read live from the
    // radio. That column numbers mode "a" as 1, while operatemode in the radio table numbers it 0,
    // so the two word lists are not interchangeable.
    return {
        read_only(1, "macaddress", ASN_OCTET_STR, [](const Row& r) { return mac_value(r.data.find("station")); }),
        read_only(2, "clientIpaddr", ASN_IPADDRESS, [](const Row& r) { return ipv4_value(r.data.find("ipAddress")); }),
        read_only(3, "clientWirelessMode", ASN_INTEGER,
                  [&m](const Row& r) {
                      return word_number(m.value("radio", r.radio, "mode"), {{"a", 1}, {"b", 2}, {"g", 3}});
                  }),
        read_only(4, "stationstatus", ASN_INTEGER,
                  [](const Row& r) {
                      int status = equal_icase(r.data.find("authenticated"), "yes") ? 2 : 0;
                      // Association outranks authentication: a station with both gives 4, one that
                      // is just authenticated gives 2, and neither gives 0. Missing properties
                      // count as not being "yes".
                      if (equal_icase(r.data.find("associated"), "yes")) status = 4;
                      return Value::integer(status);
                  }),
    };
}

// ---------------------------------------------------------------------------

struct TableDef {
    const char* name;
    // The part of the table's OID that follows the module's prefix. walk_runs also sorts by it.
    std::vector<oid> suffix;
    // One type for each index part, in the order in which the loader fills the row's index.
    std::vector<u_char> index_types;
    Loader load;
    // Called once for each table made, with a Ctx that lives no longer than that step, so the
    // columns must not keep a reference to it.
    std::function<std::vector<Column<Row>>(const Ctx&)> columns;
    // What the columns read of the model beside the rows, every instance
    // at once (the columns, and their selector).
    std::vector<std::pair<std::vector<unsigned>, mibtable::Selector>> reads = {};
    // Left empty for tables in which a SET cannot add a row.
    std::function<std::optional<Row>(Model&, const netsnmp_variable_list*)> create = {};
};

// The entries need not be in walk order, since walk_runs sorts them. A table's position here is
// its identity in Run::table, so request_documents and make_tables both rely on each call
// returning the same order. A column that gains a live read needs its number entered in `reads`.
std::vector<TableDef> table_defs() {
    const u_char I = ASN_INTEGER, S = ASN_OCTET_STR;
    return {
        {"vapSettingTable", {3, 2}, {I, I}, vap_rows({"radio", "status", "vlan-id", "description", "profile"}),
         vap_setting_columns,
         {{{2, 5, 6}, {"vap", std::nullopt, {"status", "vlan-id", "profile", "radio"}}},
          {{3}, {"interface", std::nullopt, {"ssid"}}},
          {{4}, {"bss", std::nullopt, {"ignore-broadcast-ssid"}}},
          {{8, 9}, {"interface", std::nullopt, {"security", "wep-key-length"}}},
          {{8, 9}, {"bss", std::nullopt, {"wpa-cipher-tkip", "wpa-cipher-ccmp"}}},
          {{10}, {"interface", std::nullopt, {"wep-default-key"}}},
          {{11}, {"radio", std::nullopt, {"station-isolation"}}}}},
        {"wlanSettingTable", {2}, {I},
         radio_rows({"mode", "status", "static-channel", "frequency", "wme", "beacon-interval", "rts-threshold",
                     "fragmentation-threshold", "tx-power", "super-ag", "antenna"}),
         radio_setting_columns,
         {{{4}, {"supported-rate", std::nullopt, {"rate"}}},
          {{9}, {"bss", std::nullopt, {"dtim-period"}}},
          {{13}, {"bss", std::nullopt, {"mac-acl-mode"}}}}},
        // Every counter of the radios in one document.
        {"wirelessStatTable", {5, 2}, {I}, radio_rows({"status"}), statistics_columns,
         {{{5, 7, 8, 9, 10}, {"interface", std::nullopt, {"rx-multicast", "rx-packets", "tx-packets", "rx-bytes", "tx-bytes"}}}}},
        {"stationListTable", {6}, {I, S}, station_rows, station_columns, {{{3}, {"radio", std::nullopt, {"mode"}}}}},
        {"vapWepAndGlobalSettingTable", {3, 1}, {I, I}, vap_rows({"radio"}), vap_wep_columns,
         {{{1}, {"interface", std::nullopt, {"wep-key-ascii", "wep-key-length"}}}}},
        {"wlanWdsTable", {7}, {I}, radio_rows({"status"}), wds_columns,
         {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {"interface", std::nullopt, {"remote-mac"}}},
          {{11}, {"radio", std::nullopt, {"mac"}}}}},
        {"detectedApTable", {14}, {S}, ap_rows("detected-ap"), [](const Ctx&) { return ap_columns("ap", nullptr); }},
        {"unknownApTable", {16}, {S}, ap_rows("unknown-ap"), [](const Ctx&) { return ap_columns("unknownap", nullptr); }},
        {"knownApTable", {15}, {S}, ap_rows("known-ap"), [](const Ctx& ctx) { return ap_columns("knownap", &ctx); },
         {}, create_known_ap_row},
        {"wlanAccessControlLocalTable", {17}, {I, S}, access_list_rows, access_list_columns, {}, create_access_list_row},
    };
}

// Every selector of a table's columns, in one document.
std::vector<mibtable::Selector> table_reads(const TableDef& def) {
    std::vector<mibtable::Selector> out;
    // The column numbers are ignored here; make_tables uses them to give each column its own
    // selectors.
    for (const auto& [columns, selector] : def.reads) mibtable::merge_reads(&out, {selector});
    return out;
}

// The module's objects in walk order, as the runs that read one document:
// a table (its index in table_defs), or the scalars between two tables.
struct Run {
    // -1 marks a run of scalars.
    int table = -1;
    std::vector<mibtable::Selector> reads;
};

// Puts tables and scalars into one list, sorts it by OID and joins neighbouring scalars. Both the
// request documents and the look-ahead of each table come from this result, so they agree on what
// follows what.
std::vector<Run> walk_runs(const std::vector<TableDef>& defs) {
    std::vector<std::pair<std::vector<oid>, Run>> objects;
    for (size_t t = 0; t < defs.size(); ++t) objects.push_back({defs[t].suffix, Run{static_cast<int>(t), table_reads(defs[t])}});
    for (auto& [suffix, selector] : scalar_reads()) objects.push_back({suffix, Run{-1, {selector}}});
    // Vectors compare part by part, the order of an SNMP walk: {2} comes before {3, 1}, then {3,
    // 2}, {5, 2} and {6}. Objects with equal suffixes keep the order in which they were added.
    std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Run> runs;
    for (auto& [suffix, object] : objects) {
        // Scalars join just the run right before them. A table always starts its own run, so
        // scalars on its two sides stay in separate documents.
        if (object.table < 0 && !runs.empty() && runs.back().table < 0) {
            mibtable::merge_reads(&runs.back().reads, object.reads);
        } else {
            runs.push_back(std::move(object));
        }
    }
    return runs;
}

}  // namespace

// Returns one document for each run of scalars. Tables get none of their own here; their selectors
// appear as the continuation of the scalars before them.
std::vector<std::vector<mibtable::Selector>> request_documents() {
    const std::vector<Run> runs = walk_runs(table_defs());
    std::vector<std::vector<mibtable::Selector>> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].table >= 0) continue;
        // A GETBULK goes on from the scalars into the table after them.
        out.push_back(runs[i].reads);
        // The next run is always a table, because neighbouring scalars have been joined. At the
        // end of the walk there is nothing to add.
        if (i + 1 < runs.size()) mibtable::merge_reads(&out.back(), runs[i + 1].reads);
    }
    return out;
}

// Turns each definition into a Table with its own snapshot, its columns and its place in the walk.
// The loaders and columns refer to `model`, so it has to outlive the returned tables.
std::vector<std::unique_ptr<Table>> make_tables(Model& model, bool dual_radio, Clock clock) {
    std::vector<std::unique_ptr<Table>> out;
    const std::vector<oid> prefix = oid_prefix(dual_radio);
    std::vector<TableDef> defs = table_defs();
    const std::vector<Run> runs = walk_runs(defs);
    for (size_t t = 0; t < defs.size(); ++t) {
        TableDef& def = defs[t];
        // The position of this table in the walk, which generally differs from `t`. The search
        // always succeeds, since walk_runs makes exactly one run for each definition.
        const size_t run = static_cast<size_t>(
            std::find_if(runs.begin(), runs.end(), [t](const Run& r) { return r.table == static_cast<int>(t); }) -
            runs.begin());
        // Shared between the row source below, which owns it, and the setters, which merely tell
        // it about writes. Each table has its own, so a SET makes no other table reload.
        auto snapshot = std::make_shared<Snapshot<Row>>(
            kMaxAge, [load = def.load, &model] { return load(model); }, clock, Snapshot<Row>::Failure::waits);
        // The columns hold a weak pointer, so they do not keep the snapshot alive; once it is gone
        // the call does nothing.
        Ctx ctx{model, dual_radio, [weak = std::weak_ptr(snapshot)] {
                    if (auto s = weak.lock()) s->written();
                }};
        mibtable::TableSpec<Row> spec;
        spec.name = def.name;
        spec.table_oid = prefix;
        spec.table_oid.insert(spec.table_oid.end(), def.suffix.begin(), def.suffix.end());
        spec.index_types = def.index_types;
        spec.columns = def.columns(ctx);
        // Gives each column the selectors that list its number. Columns 8 and 9 of vapSettingTable
        // get two, one for the service set's security and one for the BSS's ciphers; a column
        // listed nowhere gets none.
        for (Column<Row>& c : spec.columns) {
            for (const auto& [columns, selector] : def.reads) {
                if (std::find(columns.begin(), columns.end(), c.number) != columns.end()) c.reads.push_back(selector);
            }
        }
        // What a walk reads after this table's last instance. The last run has no successor and
        // leaves this empty.
        if (run + 1 < runs.size()) spec.next_reads = runs[run + 1].reads;
        spec.min_column = 1;
        // Takes the last column as the highest, so the builders must return their columns in
        // ascending order of number.
        spec.max_column = spec.columns.back().number;
        spec.saves = &model;
        // This copy of the shared pointer keeps the snapshot alive for as long as the table holds
        // its row source.
        spec.rows = [snapshot](mibtable::PassKind kind) { return snapshot->pass(kind); };
        // Set just for the tables that define it; for the others the spec keeps its empty default.
        if (def.create) spec.create = [create = def.create, &model](const netsnmp_variable_list* indexes) {
            return create(model, indexes);
        };
        out.push_back(std::make_unique<Table>(std::move(spec)));
    }
    return out;
}

}  // namespace apmib
