#include "mibs/ap/saved_texts.h"

#include <algorithm>
#include <sstream>

namespace apmib {
namespace {

using mibtable::Statement;
using mibtable::Where;

using Text = std::optional<std::string>;

// A place and its text as one line of tab-separated fields: class,
// instance ("-" for none, "+name" otherwise), property, conditions as
// "property=value" joined by ",", then "=" and the text, or "!" when the
// instance had no value. The model's texts carry no control octets, so
// neither tabs nor line feeds occur in them.
std::string encode(const Place& p, const Text& text) {
    std::string where;
    for (const Where& w : p.where) where += (where.empty() ? "" : ",") + w.property + "=" + w.value;
    return p.cls + "\t" + (p.instance ? "+" + *p.instance : "-") + "\t" + p.property + "\t" + where + "\t" +
           (text ? "=" + *text : "!") + "\n";
}

std::optional<std::pair<Place, Text>> decode(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) f.push_back(part);
    if (line.size() && line.back() == '\t') f.emplace_back();
    if (f.size() != 5 || f[1].empty() || f[4].empty()) return std::nullopt;
    Place p{f[0], f[1] == "-" ? std::nullopt : std::optional<std::string>(f[1].substr(1)), f[2], {}};
    std::istringstream conditions(f[3]);
    for (std::string c; std::getline(conditions, c, ',');) {
        auto eq = c.find('=');
        if (eq != std::string::npos) p.where.push_back(Where{c.substr(0, eq), c.substr(eq + 1)});
    }
    return std::make_pair(p, f[4] == "!" ? Text() : Text(f[4].substr(1)));
}

}  // namespace

std::optional<std::string> read_text(mibtable::Model& model, const Place& p) {
    if (p.where.empty()) return model.text(p.cls, p.instance, p.property);
    auto nodes = model.get_where(p.cls, p.instance, p.property, p.where);
    if (nodes.empty() || nodes.front().name != p.property) return std::nullopt;
    return nodes.front().value.value_or("");
}

namespace {

bool same_conditions(const std::vector<Where>& a, const std::vector<Where>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].property != b[i].property || a[i].value != b[i].value) return false;
    }
    return true;
}

bool same_target(const Statement& s, const Place& p) {
    return s.class_name == p.cls && s.instance == p.instance && same_conditions(s.where, p.where);
}

}  // namespace

// The places' texts read as one grid per class and condition, which tells
// an absent value (kept, so UNDO takes it away again) from a failed read.
std::optional<mibtable::Value> save_texts(mibtable::Model& model, const std::vector<Place>& places) {
    std::string out;
    std::vector<bool> done(places.size(), false);
    for (size_t first = 0; first < places.size(); ++first) {
        if (done[first]) continue;
        const Place& group = places[first];
        std::vector<size_t> members;
        std::vector<std::string> properties;
        for (size_t i = first; i < places.size(); ++i) {
            if (done[i] || places[i].cls != group.cls || !same_conditions(places[i].where, group.where)) continue;
            members.push_back(i);
            done[i] = true;
            if (std::find(properties.begin(), properties.end(), places[i].property) == properties.end())
                properties.push_back(places[i].property);
        }
        // Conditions narrow reads to one (a VAP by its radio).
        if (group.where.size() > 1) return std::nullopt;
        std::optional<Where> where;
        if (!group.where.empty()) where = group.where.front();
        auto rows = model.grid(group.cls, properties, where, 1);
        if (!rows) return std::nullopt;
        for (size_t i : members) {
            const Place& p = places[i];
            const mibtable::ModelRow* row = nullptr;
            for (const mibtable::ModelRow& r : *rows) {
                if (!p.instance || r.name() == p.instance) {
                    row = &r;
                    break;
                }
            }
            if (!row) continue;  // no such instance: nothing to write back
            out += encode(p, row->text(p.property));
        }
    }
    if (out.empty()) return std::nullopt;
    return mibtable::Value::octet_string(out);
}

namespace {

// Statements for the places: one update per instance, in the order the
// instances first appear; an absent text takes the value away.
bool write_texts(mibtable::Model& model, const std::vector<std::pair<Place, Text>>& values) {
    std::vector<Statement> statements;
    for (const auto& [place, text] : values) {
        auto it = statements.begin();
        while (it != statements.end() && !same_target(*it, place)) ++it;
        if (it == statements.end()) {
            statements.push_back(Statement{Statement::Op::update, place.cls, place.instance, {}, place.where});
            it = statements.end() - 1;
        }
        if (text) it->values.emplace_back(place.property, *text);
        else it->removes.push_back(place.property);
    }
    return !statements.empty() && model.write(statements);
}

}  // namespace

bool write_values(mibtable::Model& model, const std::vector<std::pair<Place, std::string>>& values) {
    std::vector<std::pair<Place, Text>> texts(values.begin(), values.end());
    return write_texts(model, texts);
}

bool restore_texts(mibtable::Model& model, const mibtable::Value& saved) {
    std::vector<std::pair<Place, Text>> values;
    std::istringstream in(saved.octets);
    for (std::string line; std::getline(in, line);) {
        auto entry = decode(line);
        if (!entry) return false;
        values.push_back(std::move(*entry));
    }
    return write_texts(model, values);
}

}  // namespace apmib
