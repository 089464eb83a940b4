#include "mibs/ap/saved_texts.h"

#include <sstream>

namespace apmib {
namespace {

using mibtable::Statement;
using mibtable::Where;

// A place and a text as one line of tab-separated fields: class, instance
// ("-" for none, "+name" otherwise), property, conditions as
// "property=value" joined by ",", text. The model's texts carry no control
// octets, so neither tabs nor line feeds occur in them.
std::string encode(const Place& p, const std::string& text) {
    std::string where;
    for (const Where& w : p.where) where += (where.empty() ? "" : ",") + w.property + "=" + w.value;
    return p.cls + "\t" + (p.instance ? "+" + *p.instance : "-") + "\t" + p.property + "\t" + where + "\t" + text +
           "\n";
}

std::optional<std::pair<Place, std::string>> decode(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) f.push_back(part);
    if (line.size() && line.back() == '\t') f.emplace_back();
    if (f.size() != 5 || f[1].empty()) return std::nullopt;
    Place p{f[0], f[1] == "-" ? std::nullopt : std::optional<std::string>(f[1].substr(1)), f[2], {}};
    std::istringstream conditions(f[3]);
    for (std::string c; std::getline(conditions, c, ',');) {
        auto eq = c.find('=');
        if (eq != std::string::npos) p.where.push_back(Where{c.substr(0, eq), c.substr(eq + 1)});
    }
    return std::make_pair(p, f[4]);
}

}  // namespace

std::optional<std::string> read_text(mibtable::Model& model, const Place& p) {
    if (p.where.empty()) return model.text(p.cls, p.instance, p.property);
    auto nodes = model.get_where(p.cls, p.instance, p.property, p.where);
    if (nodes.empty() || nodes.front().name != p.property) return std::nullopt;
    return nodes.front().value.value_or("");
}

namespace {

bool same_target(const Statement& s, const Place& p) {
    if (s.class_name != p.cls || s.instance != p.instance || s.where.size() != p.where.size()) return false;
    for (size_t i = 0; i < p.where.size(); ++i) {
        if (s.where[i].property != p.where[i].property || s.where[i].value != p.where[i].value) return false;
    }
    return true;
}

}  // namespace

std::optional<mibtable::Value> save_texts(mibtable::Model& model, const std::vector<Place>& places) {
    std::string out;
    for (const Place& p : places) {
        if (auto text = read_text(model, p)) out += encode(p, *text);
    }
    if (out.empty()) return std::nullopt;
    return mibtable::Value::octet_string(out);
}

bool write_values(mibtable::Model& model, const std::vector<std::pair<Place, std::string>>& values) {
    std::vector<Statement> statements;
    for (const auto& [place, text] : values) {
        auto it = statements.begin();
        while (it != statements.end() && !same_target(*it, place)) ++it;
        if (it == statements.end()) {
            statements.push_back(Statement{Statement::Op::update, place.cls, place.instance, {}, place.where});
            it = statements.end() - 1;
        }
        it->values.emplace_back(place.property, text);
    }
    return !statements.empty() && model.write(statements);
}

bool restore_texts(mibtable::Model& model, const mibtable::Value& saved) {
    std::vector<std::pair<Place, std::string>> values;
    std::istringstream in(saved.octets);
    for (std::string line; std::getline(in, line);) {
        auto entry = decode(line);
        if (!entry) return false;
        values.push_back(std::move(*entry));
    }
    return write_values(model, values);
}

}  // namespace apmib
