// A module for the engine's tests inside snmpd: two tables of the same
// index shape and like-numbered columns, one of them creating rows, and a
// scalar, all on a model in memory. The model is read from the file named
// by $ENGINE_TEST_MODEL at load and written back to it after every write,
// so that a test sees what its requests did.
//
// Objects under 1.3.6.1.4.1.30518.2.99:
//   .1 alphaTable (class "alpha"), .2 betaTable (class "beta"), index the
//   instance's "number"; columns 2 "label" (text), 3 "level" (0..100), 4
//   "state" (read-only). betaTable creates a row for a new number: the
//   values a SET gives it are inserted as one instance at COMMIT.
//   .3.0 gammaMode (the "gamma" singleton's "mode", 1..12); its COMMIT
//   hook counts in "commits", and refuses a mode of 11.
// A committed SET saves the model: each save counts in the "config"
// instance's "saves" ("alone": those not made with a write), and what the
// last one saved is written as "saved" lines; a line "savefail" makes every
// save fail.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "mibs/common/fake_model.h"
#include "mibs/common/scalar.h"
#include "mibs/common/snapshot.h"
#include "mibs/common/table.h"
#include "mibs/common/textconv.h"

namespace {

using mibtable::Check;
using mibtable::Column;
using mibtable::FakeModel;
using mibtable::Value;

// The model file: "<class>\t<instance>\t<property>\t<value>" lines, and
// "refuse\t<class.property[=value]>" lines.
class FileModel : public FakeModel {
public:
    explicit FileModel(std::string path) : path_(std::move(path)) {
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
            if (f.size() == 2 && f[0] == "refuse") refused.insert(f[1]);
            if (f.size() == 1 && f[0] == "savefail") save_fails = true;
            if (f.size() == 5 && f[0] == "saved") put_saved(f[1], f[2], f[3], f[4]);
            if (f.size() == 4) put(f[0], f[1], f[2], f[3]);
            if (f.size() == 3) put(f[0], f[1], f[2], "");
        }
    }
    bool write(const std::vector<mibtable::Statement>& statements) override {
        bool ok = FakeModel::write(statements);
        persist();
        return ok;
    }
    bool save() override {
        bool ok = FakeModel::save();
        persist();
        return ok;
    }

private:
    void put_saved(const std::string& cls, const std::string& name, const std::string& prop, const std::string& value) {
        for (Instance& i : saved_classes[cls]) {
            if (i.name == name) {
                i.props.emplace_back(prop, value);
                return;
            }
        }
        saved_classes[cls].push_back({name, {{prop, value}}});
    }
    void persist() {
        put("config", "config", "saves", std::to_string(saves_with_writes + saves_alone));
        put("config", "config", "alone", std::to_string(saves_alone));
        std::ofstream out(path_ + ".tmp");
        if (save_fails) out << "savefail\n";
        for (const std::string& r : refused) out << "refuse\t" << r << "\n";
        for (const auto& [cls, instances] : classes) {
            for (const Instance& i : instances) {
                for (const auto& [p, v] : i.props) out << cls << "\t" << i.name << "\t" << p << "\t" << v << "\n";
            }
        }
        for (const auto& [cls, instances] : saved_classes) {
            for (const Instance& i : instances) {
                for (const auto& [p, v] : i.props)
                    out << "saved\t" << cls << "\t" << i.name << "\t" << p << "\t" << v << "\n";
            }
        }
        out.close();
        std::rename((path_ + ".tmp").c_str(), path_.c_str());
    }

    std::string path_;
};

struct Row {
    std::vector<Value> index;
    std::string instance;
    mibtable::ModelRow data;
    // A row a SET creates: the values it is given, inserted at COMMIT.
    std::vector<std::pair<std::string, std::string>> pending;
};

FileModel* model;
std::vector<std::unique_ptr<mibtable::Table<Row>>>* tables;
mibtable::Scalar* gamma_mode;

std::optional<std::vector<Row>> load(const std::string& cls) {
    auto grid = model->grid(cls, {}, std::nullopt, 1);
    if (!grid) return std::nullopt;
    std::vector<Row> rows;
    for (auto& data : *grid) {
        auto number = data.find("number");
        if (!number) continue;
        rows.push_back(Row{{Value::integer(mibtable::atoi_like(*number))}, *data.name(), data, {}});
    }
    return rows;
}

Column<Row> text_column(unsigned number, const std::string& cls, const std::string& property,
                        std::optional<Check> check) {
    Column<Row> col;
    col.number = number;
    col.name = property;
    col.type = check && check->type == ASN_INTEGER ? ASN_INTEGER : ASN_OCTET_STR;
    const bool integer = col.type == ASN_INTEGER;
    col.get = [property, integer](const Row& row) -> std::optional<Value> {
        auto text = row.data.text(property);
        if (!text) return std::nullopt;
        return integer ? Value::integer(mibtable::atoi_like(*text)) : Value::octet_string(*text);
    };
    col.check = check;
    if (!check) return col;
    auto text_of = [integer](const Value& v) { return integer ? std::to_string(v.number) : v.octets; };
    col.set = [cls, property, text_of](Row& row, const Value& v) {
        if (row.instance.empty()) {
            row.pending.emplace_back(property, text_of(v));
            return SNMP_ERR_NOERROR;
        }
        return model->set(cls, row.instance, property, text_of(v)) ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
    };
    col.save = [cls, property](const Row& row) -> std::optional<Value> {
        if (row.instance.empty()) return std::nullopt;
        auto text = model->text(cls, row.instance, property);
        if (!text) return std::nullopt;
        return Value::octet_string(*text);
    };
    col.restore = [cls, property](Row& row, const Value& saved) {
        return model->set(cls, row.instance, property, saved.octets) ? SNMP_ERR_NOERROR : SNMP_ERR_UNDOFAILED;
    };
    return col;
}

std::unique_ptr<mibtable::Table<Row>> make_table(const std::string& name, oid arc, const std::string& cls,
                                                 bool creates) {
    mibtable::TableSpec<Row> spec;
    spec.name = name;
    spec.table_oid = {1, 3, 6, 1, 4, 1, 30518, 2, 99, arc};
    spec.index_types = {ASN_INTEGER};
    spec.min_column = 2;
    spec.max_column = 4;
    spec.columns = {text_column(2, cls, "label", Check::text(0, 32)),
                    text_column(3, cls, "level", Check::range(ASN_INTEGER, 0, 100)),
                    text_column(4, cls, "state", std::nullopt)};
    // Every pass reads the model, so a test sees its writes at once.
    auto snapshot = std::make_shared<mibtable::Snapshot<Row>>(-1, [cls] { return load(cls); });
    spec.rows = [snapshot](mibtable::PassKind kind) { return snapshot->pass(kind); };
    spec.saves = model;
    if (creates) {
        spec.create = [](const netsnmp_variable_list* indexes) -> std::optional<Row> {
            if (!indexes || indexes->type != ASN_INTEGER || *indexes->val.integer <= 0) return std::nullopt;
            return Row{{Value::integer(*indexes->val.integer)}, "", {}, {}};
        };
        spec.commit_row = [cls](Row& row, bool new_row) {
            if (!new_row) return SNMP_ERR_NOERROR;
            auto values = row.pending;
            values.emplace_back("number", std::to_string(row.index[0].number));
            return model->insert(cls, cls + std::to_string(row.index[0].number), values) ? SNMP_ERR_NOERROR
                                                                                           : SNMP_ERR_COMMITFAILED;
        };
    }
    return std::make_unique<mibtable::Table<Row>>(std::move(spec));
}

std::unique_ptr<mibtable::Scalar> make_scalar() {
    mibtable::ScalarSpec spec;
    spec.name = "gammaMode";
    spec.scalar_oid = {1, 3, 6, 1, 4, 1, 30518, 2, 99, 3};
    spec.column.type = ASN_INTEGER;
    spec.column.get = [](const mibtable::NoRow&) -> std::optional<Value> {
        auto text = model->text("gamma", std::nullopt, "mode");
        if (!text) return std::nullopt;
        return Value::integer(mibtable::atoi_like(*text));
    };
    spec.column.check = Check::one_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    spec.column.set = [](mibtable::NoRow&, const Value& v) {
        return model->set("gamma", std::nullopt, "mode", std::to_string(v.number)) ? SNMP_ERR_NOERROR
                                                                                   : SNMP_ERR_COMMITFAILED;
    };
    spec.column.save = [](const mibtable::NoRow&) -> std::optional<Value> {
        auto text = model->text("gamma", std::nullopt, "mode");
        if (!text) return std::nullopt;
        return Value::octet_string(*text);
    };
    spec.column.restore = [](mibtable::NoRow&, const Value& saved) {
        return model->set("gamma", std::nullopt, "mode", saved.octets) ? SNMP_ERR_NOERROR : SNMP_ERR_UNDOFAILED;
    };
    spec.commit = [] {
        if (model->text("gamma", std::nullopt, "mode") == "11") return SNMP_ERR_COMMITFAILED;
        int commits = mibtable::atoi_like(model->text("gamma", std::nullopt, "commits").value_or("0"));
        model->set("gamma", std::nullopt, "commits", std::to_string(commits + 1));
        return SNMP_ERR_NOERROR;
    };
    spec.saves = model;
    return std::make_unique<mibtable::Scalar>(std::move(spec));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void init_enginetest(void) {
    if (tables) return;
    const char* path = std::getenv("ENGINE_TEST_MODEL");
    model = new FileModel(path ? path : "/nonexistent");
    tables = new std::vector<std::unique_ptr<mibtable::Table<Row>>>;
    tables->push_back(make_table("alphaTable", 1, "alpha", false));
    tables->push_back(make_table("betaTable", 2, "beta", true));
    for (auto& t : *tables) t->register_with_agent();
    gamma_mode = make_scalar().release();
    gamma_mode->register_with_agent();
}
