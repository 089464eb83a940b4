#include "mibs/common/qerl_model.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "mibs/common/select_reply.h"
#include "qerlquery.h"

namespace mibtable {
namespace {

struct PvDelete {
    void operator()(query_pv* pv) const { qerlquery_destroy_pv(pv); }
};
using PvPtr = std::unique_ptr<query_pv, PvDelete>;

std::vector<ModelNode> nodes_of(const query_pv* row) {
    std::vector<ModelNode> out;
    for (const query_pv* n = row; n; n = n->next_prop) {
        ModelNode node;
        if (n->name) node.name = n->name;
        if (n->value) node.value = std::string(n->value);
        out.push_back(std::move(node));
    }
    return out;
}

const char* c_str_or_null(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// A where list for the library: one node per condition along next_prop.
bool where_list(const std::vector<Where>& where, PvPtr* out) {
    query_pv* last = nullptr;
    for (const Where& w : where) {
        query_pv* node = qerlquery_new_pv(w.property.c_str(), w.value.c_str(), last);
        if (!node) return false;
        if (!*out) out->reset(node);
        last = node;
    }
    return true;
}

// Letters, digits, "-" and "_", starting with a letter: the model's names.
bool model_name(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return std::isalnum(c) || c == '-' || c == '_';
    });
}

bool append_text(std::string* doc, const std::string& text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
        switch (ch) {
        case '&': *doc += "&amp;"; break;
        case '<': *doc += "&lt;"; break;
        case '>': *doc += "&gt;"; break;
        case '"': *doc += "&quot;"; break;
        case '\'': *doc += "&apos;"; break;
        default: *doc += ch;
        }
    }
    return true;
}

bool append_statement(std::string* doc, const Statement& s) {
    static const char* const ops[] = {"update", "insert", "delete"};
    const char* op = ops[static_cast<int>(s.op)];
    if (!model_name(s.class_name)) return false;
    *doc += std::string("<") + op + "><" + s.class_name;
    if (s.instance) {
        *doc += " name=\"";
        if (!append_text(doc, *s.instance)) return false;
        *doc += '"';
    }
    *doc += '>';
    for (const auto& [name, value] : s.values) {
        if (!model_name(name)) return false;
        *doc += "<" + name + ">";
        if (!append_text(doc, value)) return false;
        *doc += "</" + name + ">";
    }
    for (const std::string& name : s.removes) {
        if (s.op != Statement::Op::update || !model_name(name)) return false;
        *doc += "<" + name + " remove=\"yes\"/>";
    }
    *doc += "</" + s.class_name + "></" + op + ">";
    if (s.where.empty()) return true;
    std::string condition;
    for (const Where& w : s.where) {
        if (!model_name(w.property)) return false;
        std::string eq = "<eq><property>" + w.property + "</property><value>";
        if (!append_text(&eq, w.value)) return false;
        eq += "</value></eq>";
        condition = condition.empty() ? eq : "<and>" + condition + eq + "</and>";
    }
    *doc += "<where>" + condition + "</where>";
    return true;
}

// The statement that saves the running configuration once the others are
// committed.
const Statement& save_statement() {
    static const Statement save{Statement::Op::update, "config", std::nullopt, {{"startup", "running"}}, {}, {}};
    return save;
}

struct TextFree {
    void operator()(char* text) const { std::free(text); }
};

using Clock = std::chrono::steady_clock;

// The modules' time-out for one model read, unless the environment sets
// one: the agent answers every subtree from one thread.
constexpr const char* kShortTimeout = "2";
// A write that got no answer after this long found the daemon silent; a
// missing daemon fails at once.
constexpr std::chrono::milliseconds kSlowFailure{1000};

// The library's time-out as it reads it (QERLQUERY_TIMEOUT seconds, 60
// when unset).
Clock::duration read_timeout() {
    const char* env = std::getenv("QERLQUERY_TIMEOUT");
    double seconds = env && *env ? std::strtod(env, nullptr) : 0;
    if (!(seconds > 0)) seconds = 60;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

namespace {

std::optional<std::string> transaction_document(const std::vector<Statement>& statements, const char* root) {
    std::string doc = std::string("<?xml version=\"1.0\"?>") + root + "<write-transaction>";
    for (const Statement& s : statements) {
        if (!append_statement(&doc, s)) return std::nullopt;
    }
    return doc + "</write-transaction></qerl>";
}

}  // namespace

std::optional<std::string> transaction_document(const std::vector<Statement>& statements) {
    return transaction_document(statements, "<qerl>");
}

std::optional<std::vector<ModelRow>> QerlModel::grid_call(const std::string& class_name,
                                                     const std::vector<std::string>& properties,
                                                     const std::optional<Where>& where, int flag) {
    PvPtr wanted;
    query_pv* last = nullptr;
    for (const std::string& p : properties) {
        query_pv* node = qerlquery_new_pv(p.c_str(), nullptr, last);
        if (!node) return std::nullopt;
        if (!wanted) wanted.reset(node);
        last = node;
    }
    PvPtr where_node;
    if (where) {
        where_node.reset(qerlquery_new_pv_solo(where->property.c_str(), where->value.c_str()));
        if (!where_node) return std::nullopt;
    }
    DEBUGMSGTL((token_.c_str(), "grid %s\n", class_name.c_str()));
    PvPtr grid(qerlquery_get_grid(class_name.c_str(), nullptr, wanted.get(), where_node.get(), flag));
    if (!grid) return std::nullopt;
    std::vector<ModelRow> rows;
    for (const query_pv* row = grid.get(); row; row = row->next_row) rows.push_back(ModelRow{nodes_of(row)});
    return rows;
}

std::vector<ModelNode> QerlModel::get_call(const std::string& class_name, const std::optional<std::string>& instance,
                                      const std::string& property) {
    DEBUGMSGTL((token_.c_str(), "get %s %s %s\n", class_name.c_str(), instance ? instance->c_str() : "-",
                property.c_str()));
    PvPtr result(qerlquery_get_pv(class_name.c_str(), c_str_or_null(instance), property.c_str()));
    return nodes_of(result.get());
}

bool QerlModel::set_call(const std::string& class_name, const std::optional<std::string>& instance,
                    const std::string& property, const std::string& value) {
    return write_call({Statement{Statement::Op::update, class_name, instance, {{property, value}}, {}, {}}});
}

}  // namespace mibtable

namespace mibtable {

std::vector<ModelNode> QerlModel::get_where_call(const std::string& class_name, const std::optional<std::string>& instance,
                                            const std::string& property, const std::vector<Where>& where) {
    PvPtr conditions;
    if (!where_list(where, &conditions)) return {};
    DEBUGMSGTL((token_.c_str(), "get %s %s %s (where)\n", class_name.c_str(), instance ? instance->c_str() : "-",
                property.c_str()));
    PvPtr result(qerlquery_get_pv_q(class_name.c_str(), c_str_or_null(instance), property.c_str(), conditions.get()));
    return nodes_of(result.get());
}

namespace {

// The reply's number in <name>; -1 when it has none.
long result_number(std::string_view reply, std::string_view name) {
    std::string open = "<" + std::string(name) + ">";
    size_t at = reply.find(open);
    if (at == std::string_view::npos) return -1;
    at += open.size();
    size_t end = reply.find('<', at);
    std::string digits(reply.substr(at, end == std::string_view::npos ? 0 : end - at));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The daemon's answer for writes that stand though the device could not
// carry them out, or an action among them (the save) failed.
constexpr long kCommittedButFailed = 7;

// A write waits as long as a commit may wait for hostapd: an answer given
// up on early could tell a manager "failed" of a write that then lands.
constexpr const char* kWriteTimeout = "60";

// The query library's time-out set for the writes of one scope.
class WriteTimeout {
public:
    WriteTimeout() {
        if (const char* was = std::getenv("QERLQUERY_TIMEOUT")) was_ = was;
        setenv("QERLQUERY_TIMEOUT", kWriteTimeout, 1);
    }
    ~WriteTimeout() {
        if (was_) setenv("QERLQUERY_TIMEOUT", was_->c_str(), 1);
        else unsetenv("QERLQUERY_TIMEOUT");
    }

private:
    std::optional<std::string> was_;
};

}  // namespace

bool QerlModel::remove_value_call(const std::string& class_name, const std::optional<std::string>& instance,
                             const std::string& property) {
    return write_call({Statement{Statement::Op::update, class_name, instance, {}, {}, {property}}});
}

std::optional<std::vector<std::vector<ModelRow>>> QerlModel::select_call(const std::vector<Selector>& selectors) {
    std::string doc = "<?xml version=\"1.0\"?><qerl><select>";
    for (const Selector& s : selectors) {
        if (!model_name(s.class_name)) return std::nullopt;
        doc += "<" + s.class_name;
        if (s.instance) {
            doc += " name=\"";
            if (!append_text(&doc, *s.instance)) return std::nullopt;
            doc += '"';
        }
        doc += ">";
        for (const std::string& property : s.properties) {
            if (!model_name(property)) return std::nullopt;
            doc += "<" + property + "/>";
        }
        doc += "</" + s.class_name + ">";
    }
    doc += "</select></qerl>";
    DEBUGIF(token_.c_str()) {
        std::string classes;
        for (const Selector& s : selectors) classes += " " + s.class_name;
        DEBUGMSGTL((token_.c_str(), "select of %zu classes:%s\n", selectors.size(), classes.c_str()));
    }
    char* reply = nullptr;
    int length = 0;
    if (qerlquery_qerl_eval(doc.c_str(), &reply, &length) != 0) return std::nullopt;
    std::unique_ptr<char, TextFree> owned(reply);
    return select_rows(std::string_view(reply, static_cast<size_t>(length)), selectors);
}

// Every write is one document, so its answer tells a refusal (nothing
// changed) from writes that stand but failed, and a save can go with it.
bool QerlModel::write_call(const std::vector<Statement>& statements) {
    const bool saves = std::exchange(save_next_, false);
    last_failure_ = Failure::refused;
    silent_ = false;
    if (statements.empty() && !saves) return true;
    std::vector<Statement> all = statements;
    if (saves) all.push_back(save_statement());
    // The agent answers nothing else while it waits: with the save, the
    // daemon answers once the writes are committed and the save is queued
    // (a stop of the daemon still makes it).
    auto doc = transaction_document(all, saves ? "<qerl save=\"queued\">" : "<qerl>");
    if (!doc) return false;
    DEBUGMSGTL((token_.c_str(), "write %s %s, %zu statements%s\n", all.front().class_name.c_str(),
                all.front().instance.value_or("-").c_str(), statements.size(), saves ? " and the save" : ""));
    char* reply = nullptr;
    int length = 0;
    const Clock::time_point started = Clock::now();
    int status;
    {
        WriteTimeout wait_for_the_commit;
        status = qerlquery_qerl_eval(doc->c_str(), &reply, &length);
    }
    if (status != 0) {
        // No answer: the writes may have been committed.
        last_failure_ = Failure::stood;
        ++writes_made_;
        silent_ = Clock::now() - started >= kSlowFailure;
        return false;
    }
    std::unique_ptr<char, TextFree> owned(reply);
    std::string_view answer(reply, static_cast<size_t>(length));
    long rc = result_number(answer, "rc");
    if (rc == kCommittedButFailed) {
        last_failure_ = Failure::stood;
        ++writes_made_;
    }
    // Every statement must have reached an instance: a removal of nothing
    // is no write either.
    if (rc != 0 || result_number(answer, "counter") < static_cast<long>(all.size())) return false;
    last_failure_ = Failure::none;
    took_save_ = saves;
    ++writes_made_;
    return true;
}

}  // namespace mibtable

namespace mibtable {

QerlModel::QerlModel(std::string debug_token, std::chrono::seconds pause)
    : token_(std::move(debug_token)), pause_(pause) {
    setenv("QERLQUERY_TIMEOUT", kShortTimeout, 0);
}

template <class Result, class Call, class Silent>
Result QerlModel::guarded(Result paused_answer, Call call, Silent silent) {
    if (Clock::now() < paused_until_) {
        // Nothing is sent: a write changes nothing, and no save goes later.
        last_failure_ = Failure::refused;
        save_next_ = false;
        return paused_answer;
    }
    const Clock::time_point started = Clock::now();
    Result result = call();
    if (silent(result, Clock::now() - started)) {
        paused_until_ = Clock::now() + pause_;
        snmp_log(LOG_WARNING, "%s: the device-model daemon does not answer; no model requests for %lld s\n",
                 token_.c_str(), static_cast<long long>(pause_.count()));
    }
    return result;
}

namespace {

// A read that failed no sooner than the library's time-out found the daemon
// silent; one that failed sooner was answered (or found no daemon at all).
template <class Failed>
auto read_silence(Failed failed) {
    return [failed](const auto& result, Clock::duration took) {
        return failed(result) && took >= read_timeout() - std::chrono::milliseconds(100);
    };
}

}  // namespace

std::optional<std::vector<ModelRow>> QerlModel::grid(const std::string& class_name,
                                                     const std::vector<std::string>& properties,
                                                     const std::optional<Where>& where, int flag) {
    return guarded<std::optional<std::vector<ModelRow>>>(
        std::nullopt, [&] { return grid_call(class_name, properties, where, flag); },
        read_silence([](const auto& r) { return !r; }));
}

std::vector<ModelNode> QerlModel::get(const std::string& class_name, const std::optional<std::string>& instance,
                                      const std::string& property) {
    return guarded<std::vector<ModelNode>>(
        {}, [&] { return get_call(class_name, instance, property); },
        read_silence([](const auto& r) { return r.empty(); }));
}

std::vector<ModelNode> QerlModel::get_where(const std::string& class_name, const std::optional<std::string>& instance,
                                            const std::string& property, const std::vector<Where>& where) {
    return guarded<std::vector<ModelNode>>(
        {}, [&] { return get_where_call(class_name, instance, property, where); },
        read_silence([](const auto& r) { return r.empty(); }));
}

// Only a write that got no answer at all pauses the model: a slow commit
// that was answered (hostapd restarting) is the daemon at work.
bool QerlModel::set(const std::string& class_name, const std::optional<std::string>& instance,
                    const std::string& property, const std::string& value) {
    return guarded<bool>(false, [&] { return set_call(class_name, instance, property, value); },
                         [this](bool, Clock::duration) { return silent_; });
}

bool QerlModel::remove_value(const std::string& class_name, const std::optional<std::string>& instance,
                             const std::string& property) {
    return guarded<bool>(false, [&] { return remove_value_call(class_name, instance, property); },
                         [this](bool, Clock::duration) { return silent_; });
}

bool QerlModel::write(const std::vector<Statement>& statements) {
    return guarded<bool>(false, [&] { return write_call(statements); },
                         [this](bool, Clock::duration) { return silent_; });
}

std::optional<std::vector<std::vector<ModelRow>>> QerlModel::select(const std::vector<Selector>& selectors) {
    using Rows = std::optional<std::vector<std::vector<ModelRow>>>;
    return guarded<Rows>(std::nullopt, [&] { return select_call(selectors); }, read_silence([](const Rows& r) { return !r; }));
}

bool QerlModel::save() {
    save_with_next_write(true);
    return write({});
}

}  // namespace mibtable
