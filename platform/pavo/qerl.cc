/*
 * Turns a request document into its answer text. The request becomes a list of statements, through
 * a small direct reader for plain selects and through libxml2 otherwise, and an evaluation runs
 * them in order. The first statement that writes makes a working copy of the running
 * configuration, which later statements, reads included, then see; finish() commits it after the
 * last one. A refusal is thrown from wherever it is found, drops the working copy if it comes
 * before the commit, and becomes an error document. A save can outlast the evaluation: its number
 * then goes back in the answer, and answer_after_save() settles the final text.
 */
#include "platform/pavo/qerl.h"

#include "platform/pavo/daemon.h"
#include "platform/pavo/store.h"
#include "platform/pavo/wire/wire.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <vector>

namespace pavo {

namespace {

// A refusal of the request: its code and the reason, naming the statement.
struct Refusal {
    int rc;
    std::string message;
};

// Unwinds from any depth of reading or evaluating; evaluate() and evaluate_request_deferred()
// catch it and turn it into an error document.
[[noreturn]] void refuse(int rc, std::string message) { throw Refusal{rc, std::move(message)}; }

// A request that writes, met in an evaluation of reads only.
struct Writes {};

enum class Command { select, update, insert, remove };

const char* command_name(Command c) {
    switch (c) {
    case Command::select: return "select";
    case Command::update: return "update";
    case Command::insert: return "insert";
    case Command::remove: return "delete";
    }
    return "?";
}

// A tree: eq leaves use the property and value, the other operators use the operands.
// read_condition() sees to it that negate has exactly one operand and the other two at least two,
// which holds() relies on when it takes the first.
struct Condition {
    enum class Op { eq, negate, all, any } op = Op::eq;
    std::string property;
    std::string value;
    std::vector<Condition> operands;

    bool holds(const Instance& i) const {
        switch (op) {
        case Op::eq: {
            // An unset property equals nothing, not even an empty value. A negated test of mtu
            // against 1500 therefore selects an instance with mtu 9000 and also one that has no
            // mtu at all.
            const std::string* v = i.value(property);
            return v && *v == value;
        }
        case Op::negate: return !operands[0].holds(i);
        case Op::all:
            for (const Condition& c : operands) {
                if (!c.holds(i)) return false;
            }
            return true;
        case Op::any:
            for (const Condition& c : operands) {
                if (c.holds(i)) return true;
            }
            return false;
        }
        return false;
    }

    // Collects the names in the leaves for check_where(). Without that check an unknown name would
    // look like an unset property in holds() and quietly select the wrong instances.
    void properties(std::vector<std::string>* out) const {
        if (op == Op::eq) out->push_back(property);
        for (const Condition& c : operands) c.properties(out);
    }
};

// One class element of a statement.
struct Target {
    std::string class_name;
    // Null after reading; Evaluation::run() looks it up.
    const Class* cls = nullptr;
    std::optional<std::string> name;
    bool refresh_now = false;
    // For a select the values are empty and just the names count; an empty list then asks for all
    // properties of the object.
    std::vector<std::pair<std::string, std::string>> values;  // property elements, in order
    std::vector<std::string> removed;  // an update's <property remove="yes"/>: values taken away
};

struct Statement {
    // Counts from 1 through the whole request, across write transactions, and is what error texts
    // refer to.
    int number = 0;
    Command command = Command::select;
    std::vector<Target> targets;
    std::optional<Condition> where;
};

// A name from the request as it may appear in an error text.
std::string shown(const std::string& name) {
    // Text that is too long or not an element name is replaced, so that arbitrary request content
    // does not end up in messages.
    return name.size() <= kMaxName && wire::is_element_name(name) ? name : std::string("(malformed)");
}

// Names the statement without its values, for instance "statement 2 (update interface[wlan0])".
std::string describe(const Statement& s, const Target& t) {
    std::string d = "statement " + std::to_string(s.number) + " (" + command_name(s.command) + " " +
                    shown(t.class_name);
    if (t.name) d += "[" + (is_instance_name(*t.name) ? *t.name : std::string("(malformed)")) + "]";
    return d + ")";
}

// ---- reading the document ----

const char* name_of(xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

bool is_blank_text(xmlNode* n) {
    // A CDATA section of nothing but blanks counts as blank too.
    if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE) return false;
    for (const xmlChar* c = n->content; c && *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    }
    return true;
}

// The element children of a node; anything else but blank text and comments
// makes the node malformed.
std::vector<xmlNode*> elements(xmlNode* parent, const char* what) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
        else if (c->type == XML_COMMENT_NODE || is_blank_text(c)) continue;
        else refuse(kMalformed, std::string("unexpected content in ") + what);
    }
    return out;
}

// Joins the pieces that comments and CDATA sections split a value into: "ab", a comment and "cd"
// read as "abcd". An entity reference that the parser left as a node of its own is refused as
// unexpected content.
std::string text_of(xmlNode* element, const std::string& what) {
    std::string text;
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(c->content);
        else if (c->type == XML_ELEMENT_NODE)
            refuse(kMalformed, what + ": element <" + shown(name_of(c)) + "> inside a value");
        else if (c->type != XML_COMMENT_NODE)
            refuse(kMalformed, what + ": unexpected content");
    }
    return text;
}

// Tells a missing attribute (no value) from an empty one (an empty string). xmlGetProp returns an
// allocated copy, which is freed here once it is in the string.
std::optional<std::string> attribute(xmlNode* e, const char* name) {
    xmlChar* v = xmlGetProp(e, reinterpret_cast<const xmlChar*>(name));
    if (!v) return std::nullopt;
    std::string s = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return s;
}

// Reads one operator and calls itself for the operands, so the recursion goes as deep as the
// clause is nested.
Condition read_condition(xmlNode* e) {
    std::string op = name_of(e);
    Condition c;
    std::vector<xmlNode*> children = elements(e, "where");
    if (op == "eq") {
        if (children.size() != 2 || std::strcmp(name_of(children[0]), "property") != 0 ||
            std::strcmp(name_of(children[1]), "value") != 0)
            refuse(kMalformed, "malformed where clause: <eq> needs <property> and <value>");
        c.property = text_of(children[0], "where");
        c.value = text_of(children[1], "where");
        // Only the form of the name can be checked here; whether the class has such a property is
        // up to check_where(), once the class is known.
        if (!wire::is_element_name(c.property))
            refuse(kMalformed, "malformed where clause: bad property name");
        return c;
    }
    if (op == "not") {
        if (children.size() != 1) refuse(kMalformed, "malformed where clause: <not> needs one operand");
        c.op = Condition::Op::negate;
    } else if (op == "and" || op == "or") {
        // Two is the minimum; more operands are accepted and combined alike.
        if (children.size() < 2) refuse(kMalformed, "malformed where clause: <" + op + "> needs two operands");
        c.op = op == "and" ? Condition::Op::all : Condition::Op::any;
    } else {
        refuse(kMalformed, "malformed where clause: unknown operator <" + shown(op) + ">");
    }
    for (xmlNode* child : children) c.operands.push_back(read_condition(child));
    return c;
}

Target read_target(xmlNode* e, Command command) {
    Target t;
    t.class_name = name_of(e);
    t.name = attribute(e, "name");
    // Any value other than "now" has the same effect as leaving the attribute out.
    if (auto r = attribute(e, "refresh")) t.refresh_now = *r == "now";
    for (xmlNode* p : elements(e, "a class element")) {
        std::string property = name_of(p);
        std::string value = text_of(p, shown(t.class_name) + " property " + shown(property));
        // select() looks at the names alone, so a value given here would be ignored without a
        // word; conditions belong in the where clause.
        if (command == Command::select && !value.empty())
            refuse(kMalformed, "a select names properties without values");
        // The attribute's presence is what counts: remove="no" is refused, not read as an ordinary
        // write. An empty element without the attribute stays a write of the empty string, which
        // differs from having no value.
        if (std::optional<std::string> remove = attribute(p, "remove")) {
            if (command != Command::update || *remove != "yes" || !value.empty())
                refuse(kMalformed, "only an update removes a value, with an empty <" + shown(property) + " remove=\"yes\"/>");
            t.removed.push_back(std::move(property));
            continue;
        }
        t.values.emplace_back(std::move(property), std::move(value));
    }
    return t;
}

Statement read_statement(xmlNode* e, int number) {
    Statement s;
    s.number = number;
    std::string name = name_of(e);
    if (name == "select") s.command = Command::select;
    else if (name == "update") s.command = Command::update;
    else if (name == "insert") s.command = Command::insert;
    else if (name == "delete") s.command = Command::remove;
    else refuse(kMalformed, "unknown statement <" + shown(name) + ">");
    for (xmlNode* t : elements(e, "a statement")) s.targets.push_back(read_target(t, s.command));
    if (s.targets.empty()) refuse(kMalformed, "statement " + std::to_string(number) + " names no class");
    return s;
}

// Statements of a <qerl> or <write-transaction> element, each with the
// <where> that follows it.
void read_statements(xmlNode* parent, std::vector<Statement>* out, bool in_transaction) {
    for (xmlNode* e : elements(parent, in_transaction ? "the write transaction" : "the request")) {
        std::string name = name_of(e);
        if (name == "where") {
            // The clause belongs to the last statement read, so a second one in a row has nothing
            // to attach to.
            if (out->empty() || out->back().where)
                refuse(kMalformed, "<where> without a statement before it");
            std::vector<xmlNode*> condition = elements(e, "where");
            if (condition.size() != 1) refuse(kMalformed, "malformed where clause: one condition expected");
            out->back().where = read_condition(condition[0]);
        } else if (name == "write-transaction") {
            if (in_transaction) refuse(kMalformed, "nested write transaction");
            read_statements(e, out, true);
        } else {
            out->push_back(read_statement(e, static_cast<int>(out->size()) + 1));
        }
    }
}

// ---- reading a plain select without libxml2 ----

// The documents the query library sends for reads: the declaration, then
// <qerl> with select statements of class elements (a name and a refresh
// attribute at most) that list empty property elements, nothing else.
// PlainSelects::read() takes exactly those, as read_statements() would, and
// declines anything else (entities, comments, blanks, other attributes,
// characters outside printable ASCII, a where clause, another statement),
// which is then parsed by libxml2 and read by read_statements().
class PlainSelects {
public:
    // Keeps a view, so the request text must outlive the reader; the statements it produces own
    // their strings.
    explicit PlainSelects(std::string_view text) : text_(text) {}

    // When this returns false, out may already hold the first few statements, and the caller has
    // to clear it before reading again.
    bool read(std::vector<Statement>* out) {
        if (!take("<?xml version=\"1.0\"?><qerl>")) return false;
        while (take("<select>")) {
            Statement s;
            s.number = static_cast<int>(out->size()) + 1;
            while (!take("</select>")) {
                if (!target(&s)) return false;
            }
            // An empty select is declined, not refused here, so that read_statement() words the
            // refusal.
            if (s.targets.empty()) return false;
            out->push_back(std::move(s));
        }
        if (out->empty() || !take("</qerl>")) return false;
        // Blanks after the root element are the one place where blanks between markup are
        // accepted.
        for (; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
        }
        return true;
    }

private:
    static constexpr size_t kLongestName = 1024;

    // Moves on only after a full match, so callers can try one alternative after another at the
    // same place. Near the end substr() gives a shorter piece, which simply does not match.
    bool take(std::string_view what) {
        if (text_.substr(at_, what.size()) != what) return false;
        at_ += what.size();
        return true;
    }

    // Accepts an ASCII subset of XML names: a letter or underscore first, then also digits,
    // hyphens and dots. A colon ends the name, so prefixed names make the reader decline.
    std::optional<std::string_view> name() {
        size_t start = at_;
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
        auto digit = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; };
        if (at_ >= text_.size() || !letter(text_[at_])) return std::nullopt;
        while (at_ < text_.size() && (letter(text_[at_]) || digit(text_[at_]))) ++at_;
        if (at_ - start > kLongestName) return std::nullopt;
        return text_.substr(start, at_ - start);
    }

    // ="value" or ='value' of printable ASCII without markup or the quote.
    std::optional<std::string> value() {
        if (!take("=") || at_ >= text_.size()) return std::nullopt;
        char quote = text_[at_];
        if (quote != '"' && quote != '\'') return std::nullopt;
        size_t start = ++at_;
        for (; at_ < text_.size() && text_[at_] != quote; ++at_) {
            char c = text_[at_];
            // A byte above 0x7f is caught whether char is signed, where it is negative, or
            // unsigned. Tabs and line breaks must go to libxml2 as well, since XML turns them into
            // spaces in attribute values.
            if (c < 0x20 || c > 0x7e || c == '<' || c == '&') return std::nullopt;
        }
        if (at_ >= text_.size()) return std::nullopt;
        // The increment also steps over the closing quote. For ="wlan0" counted from the equals
        // sign, start is 2 and the quote is at 7: the length is 5 and reading goes on at 8.
        return std::string(text_.substr(start, at_++ - start));
    }

    // A class element and its empty property elements.
    bool target(Statement* s) {
        if (!take("<")) return false;
        std::optional<std::string_view> cls = name();
        if (!cls) return false;
        Target t;
        t.class_name = std::string(*cls);
        bool has_refresh = false;
        // Exactly one space is accepted before an attribute; with two, name() fails and the
        // document is declined.
        while (take(" ")) {
            std::optional<std::string_view> attribute = name();
            if (!attribute) return false;
            std::optional<std::string> v = value();
            if (!v) return false;
            // A repeated attribute falls through to the last branch. XML forbids it, and libxml2
            // is left to report that.
            if (*attribute == "name" && !t.name) {
                t.name = std::move(*v);
            } else if (*attribute == "refresh" && !has_refresh) {
                has_refresh = true;
                t.refresh_now = *v == "now";
            } else {
                return false;
            }
        }
        if (take("/>")) {
            s->targets.push_back(std::move(t));
            return true;
        }
        if (!take(">")) return false;
        while (!take("</")) {
            if (!take("<")) return false;
            std::optional<std::string_view> property = name();
            if (!property) return false;
            // Takes the self-closing form or an opening and closing pair with nothing between. A
            // partial match may already have moved the position, which does no harm because
            // returning false ends the reading.
            if (!take("/>") && !(take("></") && take(*property) && take(">"))) return false;
            t.values.emplace_back(std::string(*property), std::string());
        }
        // The bracket is matched separately, so a closing name that merely begins with the class
        // name does not pass.
        if (!take(*cls) || !take(">")) return false;
        s->targets.push_back(std::move(t));
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

// ---- evaluating ----

class Evaluation {
public:
    // save_queued: a save that ends the request is answered once it is in
    // the saver's hands, not once the file is written.
    Evaluation(bool reads_only, bool refresh, bool save_queued)
        : d_(daemon()), reads_only_(reads_only), refresh_(refresh), save_queued_(save_queued) {}

    // Statements run strictly in order, so one that follows a write sees its effect. The class,
    // the instance name and the where clause are checked for each target before its command runs,
    // and a refusal at any target abandons the request.
    void run(Statement& s) {
        for (Target& t : s.targets) {
            t.cls = d_.registry.get(t.class_name);
            if (!t.cls) refuse(kNoClass, describe(s, t) + ": no such class");
            if (t.name && !is_instance_name(*t.name))
                refuse(kBadInstance, describe(s, t) + ": malformed instance name");
            if (s.where) check_where(s, t);
            switch (s.command) {
            case Command::select: select(s, t); break;
            case Command::update: update(s, t); break;
            case Command::insert: insert(s, t); break;
            case Command::remove: remove(s, t); break;
            }
        }
    }

    // Commits what the statements wrote, then carries out the daemon's own
    // actions among the writes (saving, factory reset, reboot).
    void finish() {
        // No working copy means that no statement wrote, so there is nothing to commit or carry
        // out.
        if (!working_) return;
        std::vector<Write> writes = writes_;
        // Collected before the commit because the lookup needs the working copy, which commit()
        // takes away.
        std::vector<std::pair<std::string, std::string>> actions;
        for (const Write& w : writes) {
            const Instance* i = working_->by_id(w.id);
            // The instance was written and then deleted by a later statement of the same request;
            // its action is dropped with it.
            if (!i) continue;
            if ((i->cls->name == "config" && w.property == "startup") ||
                (i->cls->name == "system" && w.property == "reboot"))
                actions.emplace_back(w.property, w.value);
        }
        // Asked once after the last statement, so the states between two statements need not be
        // consistent. A refusal here leaves the running configuration uncommitted.
        std::string refusal = config_refusal(working_.get());
        if (!refusal.empty()) refuse(kBadValue, refusal);
        // The writes are committed whatever follows; what the providers could
        // not carry out and a failed action are still answered as failures,
        // so no caller takes a change the device does not run, or an unsaved
        // one, as done.
        // A request of the daemon's own actions alone (a save) changes
        // nothing for the providers: what they still fail to mend was
        // answered with the write that caused it (and is logged again),
        // and is not this request's failure.
        const bool actions_alone = actions.size() == writes.size();
        std::string failures;
        // Takes over the working copy, so working_ is null from here on.
        for (const std::string& failure : commit(std::move(working_), std::move(writes)))
            if (!actions_alone) failures += (failures.empty() ? "" : "; ") + failure;
        // Only a save that is the last action may be left to the saver. With a save followed by a
        // reboot, the save goes through daemon_action() and its result is known before the reboot
        // is recorded.
        for (size_t n = 0; n < actions.size(); ++n) {
            const auto& [property, value] = actions[n];
            // A save that ends the request may finish after this returns:
            // the answer waits for it (unless the request asked to be
            // answered once it is queued), the daemon does not.
            if (n + 1 == actions.size() && property == "startup" && value == "running") {
                // A caller answered before the save is told the writes
                // failed at once, and puts the model back: the file never
                // takes a change it was refused.
                if (save_queued_ && !failures.empty()) break;
                // A result of 0 leaves no save to wait for, and the request is then settled right
                // here.
                const std::uint64_t save = begin_save();
                if (save && !save_queued_) {
                    save_ = save;
                    failures_before_save_ = failures;
                }
                break;
            }
            std::string error;
            // A failed action does not stop the following ones; the reasons are joined with "; ".
            if (!daemon_action(property, value, &error)) failures += (failures.empty() ? "" : "; ") + error;
        }
        // With a save under way the failures are answered once it ended.
        if (!failures.empty() && !save_) refuse(kActionFailed, failures);
    }

    // The save finish left to the saving thread (0: none).
    std::uint64_t save() const { return save_; }
    const std::string& failures_before_save() const { return failures_before_save_; }

    // The counter adds up over the statements: objects read, updated, inserted and deleted. A
    // delete that matched nothing is a success with 0.
    std::string result() const {
        std::string out = "<qerl_result><rc>0</rc><counter>" + std::to_string(counter_) + "</counter>";
        if (dataset_.empty()) {
            out += "<dataset/>";
        } else {
            // A dataset of thousands of objects is copied once.
            out.reserve(out.size() + dataset_.size() + 40);
            out += "<dataset>";
            out += dataset_;
            out += "</dataset>";
        }
        out += "</qerl_result>";
        return out;
    }

private:
    // Reads switch to the working copy as soon as there is one.
    Config& view() { return working_ ? *working_ : *d_.running; }
    Config& writable() {
        // Thrown before a copy is made, so a reads-only evaluation stops at its first write
        // without having changed any instance itself.
        if (reads_only_) throw Writes{};
        // The copy shares its instances with the running configuration; each one must go through
        // own() before it is changed.
        if (!working_) working_ = std::make_unique<Config>(*d_.running);
        return *working_;
    }

    // Checked against each target's own class, because one clause serves all targets of the
    // statement.
    void check_where(const Statement& s, const Target& t) {
        if (s.command == Command::insert) refuse(kMalformed, describe(s, t) + ": an insert takes no where clause");
        std::vector<std::string> properties;
        s.where->properties(&properties);
        for (const std::string& p : properties) {
            if (t.cls->find(p) < 0) refuse(kBadProperty, describe(s, t) + ": where clause names unknown property " + shown(p));
        }
    }

    // Instances of the class (and its subclasses) with the name, or all,
    // that the where clause selects.
    std::vector<Instance*> chosen(Config& config, const Statement& s, const Target& t) {
        // A vector of its own, so callers may add or remove instances while they walk it.
        std::vector<Instance*> out;
        for (Instance* i : config.list(t.cls)) {
            if (t.name && (!i->name || *i->name != *t.name)) continue;
            if (s.where && !s.where->holds(*i)) continue;
            out.push_back(i);
        }
        return out;
    }

    void select(const Statement& s, const Target& t) {
        // refresh_for() hands the running configuration to the providers, not the working copy
        // that reads use after a write, so no refresh is started from then on.
        if (!working_ && refresh_) refresh_for(t);
        if (t.cls->type == PAVO_CLASS_SINGLETON && t.name) return;  // a singleton has no names
        std::vector<Instance*> objects = chosen(view(), s, t);
        // The named properties' indexes, found once for each class met.
        const Class* indexed = nullptr;
        std::vector<int> indexes;
        for (size_t k = 0; k < objects.size(); ++k) {
            // The first object's length is measured from here. At 200 bytes and 1000 objects, 200
            // * 999 * 9 / 8 = 224775 bytes more are reserved, an eighth above the plain estimate.
            size_t before = dataset_.size();
            // Selecting a superclass can return several classes, and the same name may have
            // another index in each. A name the object's class lacks gets -1, and append_object()
            // leaves it out instead of refusing the select.
            if (objects[k]->cls != indexed && !t.values.empty()) {
                indexed = objects[k]->cls;
                indexes.clear();
                for (const auto& [name, unused] : t.values) indexes.push_back(indexed->find(name));
            }
            append_object(t, *objects[k], indexes);
            ++counter_;
            // A list of thousands would grow the dataset many times over:
            // room for the rest, reckoned from the first object.
            if (k == 0 && objects.size() > 1)
                dataset_.reserve(dataset_.size() + (dataset_.size() - before) * (objects.size() - 1) * 9 / 8);
        }
    }

    void refresh_for(const Target& t) {
        pavo_refresh_info info;
        info.cls = t.cls;
        info.instance = t.name;
        for (const auto& [property, value] : t.values) info.properties.push_back(property);
        info.instances = d_.running.get();
        // Goes up even when the cache then spares the refresh.
        info.generation = ++d_.refresh_generation;
        // A forced refresh does not ask the cache at all; otherwise values still fresh within the
        // configured time are used as they are.
        if (!t.refresh_now && d_.refresh_cache.fresh(info, d_.settings.refresh_ttl)) return;
        pavo::refresh(&info);
    }

    // indexes: those of the target's named properties in the object's class.
    void append_object(const Target& t, const Instance& i, const std::vector<int>& indexes) {
        dataset_ += '<';
        // The element carries the class name of the request, so an instance of a subclass appears
        // under the superclass that was selected.
        dataset_ += t.class_name;
        if (i.name) {
            dataset_ += " name=\"";
            wire::append_escaped(&dataset_, *i.name, true);
            dataset_ += '"';
        }
        dataset_ += '>';
        auto property = [this, &i](const std::string& element, int index) {
            const std::string* v = i.value(index);
            // An unset property is left out, while an empty value still gives an element.
            if (!v) return;
            dataset_ += '<';
            dataset_ += element;
            dataset_ += '>';
            wire::append_escaped(&dataset_, *v);
            dataset_ += "</";
            dataset_ += element;
            dataset_ += '>';
        };
        if (t.values.empty()) {
            for (size_t p = 0; p < i.cls->props.size(); ++p)
                property(i.cls->props[p]->name, static_cast<int>(p));
        } else {
            // The element repeats the name as requested, so a property asked for by an alias comes
            // back under that alias.
            for (size_t p = 0; p < t.values.size(); ++p) property(t.values[p].first, indexes[p]);
        }
        dataset_ += "</";
        dataset_ += t.class_name;
        dataset_ += '>';
    }

    void update(const Statement& s, const Target& t) {
        Config& config = writable();
        std::vector<Instance*> targets;
        if (t.cls->type == PAVO_CLASS_SINGLETON) {
            if (t.name) refuse(kBadInstance, describe(s, t) + ": a singleton has no instance names");
            // Creates the singleton when it is missing, so an update works even before its first
            // insert. With a where clause that does not hold, the update is refused below.
            Instance* i = singleton(config, t.cls);
            if (!s.where || s.where->holds(*i)) targets.push_back(i);
        } else {
            targets = chosen(config, s, t);
        }
        // An update that selects nothing is an error, unlike a delete.
        if (targets.empty())
            refuse(kBadInstance, describe(s, t) + (t.name ? ": no such instance" : ": no instance selected"));
        for (Instance* i : targets) {
            // From here on the object behind i may belong to the running configuration alone;
            // changes must go to mine.
            Instance* mine = config.own(i);
            // Removals follow the writes, so a property that the same element both sets and
            // removes ends up without a value, whatever their order in the request.
            for (const auto& [property, value] : t.values) write(s, t, mine, property, value, false);
            for (const std::string& property : t.removed) remove_value(s, t, mine, property);
        }
        counter_ += static_cast<long>(targets.size());
    }

    void insert(const Statement& s, const Target& t) {
        Config& config = writable();
        const Class* cls = t.cls;
        if (cls->type == PAVO_CLASS_SINGLETON) {
            if (t.name) refuse(kBadInstance, describe(s, t) + ": a singleton has no instance names");
            // Inserting a singleton that exists writes into it. Unlike an update, it may also set
            // read-only properties that are required on insert.
            Instance* i = singleton(config, cls);
            for (const auto& [property, value] : t.values) write(s, t, i, property, value, true);
            ++counter_;
            return;
        }
        if (cls->type == PAVO_CLASS_LIST && t.name)
            refuse(kBadInstance, describe(s, t) + ": " + cls->name + " instances have no names");
        std::optional<std::string> name = t.name;
        std::vector<std::pair<std::string, std::string>> values = t.values;
        // An instance name may come as a <name> element (the class has no such property).
        if (!name && cls->type == PAVO_CLASS_NAMED && cls->find("name") < 0) {
            // Takes the first such element out of the values, because write() would refuse it as
            // an unknown property.
            for (auto it = values.begin(); it != values.end(); ++it) {
                if (it->first == "name") {
                    name = it->second;
                    values.erase(it);
                    break;
                }
            }
        }
        for (const auto& member : split_members(cls, values)) {
            auto instance = make_instance(cls, name);
            // Given now, not left to add(), because write() records the id with each value before
            // the instance joins the configuration.
            instance->id = new_instance_id();
            for (const auto* pv : member) write(s, t, instance.get(), pv->first, pv->second, true);
            for (const pavo_property* p : cls->props) {
                // Tested once the values are in place, so their order in the request does not
                // matter.
                if (p->required_on_insert && !instance->value(cls->find(p->name)))
                    refuse(kBadProperty, describe(s, t) + ": property " + p->name + " is required");
            }
            // Runs after the values are written, since default_name receives the instance with
            // them, and before add(), so that the search for a taken name does not find the new
            // instance itself.
            name_new_instance(s, t, config, instance.get());
            // Instances of a subclass of "interface" tell their kind in `type`.
            int type = cls->find("type");
            // Set directly, so it does not appear among the recorded writes; a type given in the
            // request is kept.
            if (cls->superclass && type >= 0 && !instance->value(type)) instance->set(type, cls->name);
            config.add(std::move(instance));
            ++counter_;
        }
    }

    // Repeated property elements start a new member of a group or list:
    // <basic-rate name="wlan0"><rate>1</rate><rate>2</rate></basic-rate> is two.
    static std::vector<std::vector<const std::pair<std::string, std::string>*>> split_members(
        const Class* cls, const std::vector<std::pair<std::string, std::string>>& values) {
        // Starts with one empty member, so an insert without property elements still makes one
        // instance.
        std::vector<std::vector<const std::pair<std::string, std::string>*>> members(1);
        bool splits = cls->type == PAVO_CLASS_GROUPED || cls->type == PAVO_CLASS_LIST;
        for (const auto& pv : values) {
            bool repeated = false;
            // Compares indexes, so a property and its alias count as a repeat. Only the current
            // member is looked at: rate 1, basic yes, rate 2 gives one member with the first two
            // and a second with rate 2. Unknown names compare equal to each other but are refused
            // by write() anyway.
            for (const auto* seen : members.back()) repeated = repeated || cls->find(seen->first) == cls->find(pv.first);
            if (splits && repeated) members.emplace_back();
            members.back().push_back(&pv);
        }
        return members;
    }

    void name_new_instance(const Statement& s, const Target& t, Config& config, Instance* instance) {
        const Class* cls = t.cls;
        if (cls->type != PAVO_CLASS_NAMED && cls->type != PAVO_CLASS_GROUPED) return;
        if (!instance->name && cls->default_name) {
            // The text is copied at once and not freed here; null means that no name could be
            // offered.
            const char* n = cls->default_name(&config, instance);
            if (n) instance->name = std::string(n);
        }
        if (!instance->name) refuse(kBadInstance, describe(s, t) + ": instance name missing");
        if (!is_instance_name(*instance->name))
            refuse(kBadInstance, describe(s, t) + ": malformed instance name");
        // Members of a group share one name, so only named classes are tested for duplicates.
        if (cls->type == PAVO_CLASS_NAMED) {
            // Names are unique across a class and its superclass's other subclasses.
            const Class* top = cls;
            while (top->superclass) top = top->superclass;
            if (config.find(top, *instance->name))
                refuse(kBadInstance, describe(s, t) + ": instance " + *instance->name + " exists");
        }
    }

    void remove(const Statement& s, const Target& t) {
        if (t.cls->type == PAVO_CLASS_SINGLETON)
            refuse(kBadInstance, describe(s, t) + ": a singleton cannot be deleted");
        Config& config = writable();
        // The walk goes over a separate list, and a removed instance stays allocated as retired,
        // so removing does not disturb it.
        for (Instance* i : chosen(config, s, t)) {
            config.remove(i);
            ++counter_;
        }
    }

    // The singleton as the configuration's own, made when missing.
    Instance* singleton(Config& config, const Class* cls) {
        if (Instance* i = config.singleton(cls)) return config.own(i);
        // add() gives it an id, which write() needs for its records.
        return config.add(make_instance(cls, std::nullopt));
    }

    // Takes a writable property's value away: the instance has none after.
    void remove_value(const Statement& s, const Target& t, Instance* i, const std::string& property) {
        int index = i->cls->find(property);
        if (index < 0)
            refuse(kBadProperty, describe(s, t) + ": " + i->cls->name + " has no property " + shown(property));
        const pavo_property* p = i->cls->props[static_cast<size_t>(index)];
        if (!p->writable) refuse(kBadProperty, describe(s, t) + ": property " + property + " is read-only");
        i->set(index, std::nullopt);
        // Recorded with an empty value, so this list alone does not tell a removal from a write of
        // the empty string; the instance does.
        writes_.push_back({i->id, p->name, ""});
    }

    void write(const Statement& s, const Target& t, Instance* i, const std::string& property,
               const std::string& value, bool inserting) {
        int index = i->cls->find(property);
        if (index < 0)
            refuse(kBadProperty, describe(s, t) + ": " + i->cls->name + " has no property " + shown(property));
        const pavo_property* p = i->cls->props[static_cast<size_t>(index)];
        // A read-only property can be set at one moment only: on insert, and then if the class
        // requires it there.
        if (!p->writable && !(inserting && p->required_on_insert))
            refuse(kBadProperty, describe(s, t) + ": property " + property + " is read-only");
        // working_ is set here, because callers reach this through writable(). During an insert
        // the new instance is not part of it yet.
        std::string refusal = value_refusal(*i->cls, *p, value, working_.get());
        if (!refusal.empty()) refuse(kBadValue, describe(s, t) + ": " + refusal);
        // With a write function, storing the value is left to that function: set() is not called,
        // and a non-zero result refuses the request.
        if (p->write_fn) {
            if (p->write_fn(i, p->name.c_str(), value.c_str()) != 0)
                refuse(kBadValue, describe(s, t) + ": " + i->cls->name + " refuses the value of " + property);
        } else {
            i->set(index, value);
        }
        // Uses the property's own name even if the request used an alias, which lets finish()
        // recognize the daemon's actions by name.
        writes_.push_back({i->id, p->name, value});
    }

    static bool daemon_action(const std::string& property, const std::string& value, std::string* error);

    Daemon& d_;
    const bool reads_only_;
    const bool refresh_;
    const bool save_queued_;
    // Null until the first write, and again once commit() has taken it.
    std::unique_ptr<Config> working_;
    std::vector<Write> writes_;
    long counter_ = 0;
    std::string dataset_;
    // Non-zero only when the answer has to wait for the save.
    std::uint64_t save_ = 0;
    std::string failures_before_save_;
};

bool Evaluation::daemon_action(const std::string& property, const std::string& value, std::string* error) {
    if (property == "startup" && value == "running") return save_running_config(error);
    if (property == "startup" && value == "default") return request_factory_reset(error);
    if (property == "reboot" && value == "yes") return record_reboot(error);
    // Other values are ordinary data, already committed with the rest, and call for no action.
    return true;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

bool is_instance_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::strchr("-_.:@+", c) != nullptr;
        // strchr also finds the terminator of its list, so a zero byte inside the name needs its
        // own test.
        if (!ok || c == '\0') return false;
    }
    return true;
}

std::string error_result(int rc, const std::string& message) {
    std::string out = "<qerl_result><rc>" + std::to_string(rc) + "</rc><error>";
    // If the message cannot be escaped, a fixed word is added in its place.
    if (!wire::append_escaped(&out, message)) out += "error";
    out += "</error><counter>0</counter><dataset/></qerl_result>";
    return out;
}

namespace {

Answer answered(std::string text) {
    Answer a;
    a.text = std::move(text);
    return a;
}

}  // namespace

namespace {

// Evaluates the statements read from a request.
Answer evaluate(std::vector<Statement>& statements, bool reads_only, bool refresh, bool save_queued) {
    try {
        if (daemon().settings.debug >= 3) {
            // What was asked, by names only: values may be secrets.
            std::string asked;
            for (const Statement& s : statements) {
                for (const Target& t : s.targets) asked += (asked.empty() ? "" : "; ") + describe(s, t);
            }
            log(3, "request: %s\n", asked.c_str());
        }
        Evaluation evaluation(reads_only, refresh, save_queued);
        // All statements run before anything is committed, so a refusal in the last one also
        // undoes the first.
        for (Statement& s : statements) evaluation.run(s);
        evaluation.finish();
        Answer answer;
        answer.save = evaluation.save();
        answer.failures_before_save = evaluation.failures_before_save();
        // Failures here mean that a save is still under way. The error text is prepared now and
        // stands if the save succeeds; if it fails too, answer_after_save() builds a longer one.
        if (answer.failures_before_save.empty()) {
            answer.text = evaluation.result();
        } else {
            log(2, "request refused: %s\n", answer.failures_before_save.c_str());
            answer.text = error_result(kActionFailed, answer.failures_before_save);
        }
        return answer;
    } catch (const Refusal& r) {
        log(2, "request refused: %s\n", r.message.c_str());
        return answered(error_result(r.rc, r.message));
    } catch (const Writes&) {
        Answer answer;
        // No error text is made: the caller just learns that the request needs to write.
        answer.writes = true;
        return answer;
    }
}

}  // namespace

Answer evaluate_request_deferred(std::string_view request, bool reads_only, bool refresh) {
    // Comes first, before any copying and before the size is narrowed to int for the parser.
    if (request.size() > wire::kMaxRequest) return answered(error_result(kTooLarge, "request too large"));
    std::vector<Statement> statements;
    // The direct reader accepts no attributes on the root element, so a queued save cannot have
    // been asked for here.
    if (PlainSelects(request).read(&statements)) return evaluate(statements, reads_only, refresh, false);
    // Drops what the direct reader collected before it declined.
    statements.clear();
    // The parser may not reach the network and prints no messages of its own; the document is
    // freed on every way out of the function.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(
        request.data(), static_cast<int>(request.size()), "request.xml", nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return answered(error_result(kMalformed, "the request is not a well-formed XML document"));
    // No document type: it could declare entities that expand without bound.
    if (doc->intSubset || doc->extSubset)
        return answered(error_result(kMalformed, "document type declarations are not accepted"));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    std::string root_name = root ? name_of(root) : "";
    try {
        // Answered without any statement: the text of config_document() is returned as it is, with
        // no result element added here.
        if (root_name == "get_conf") return answered(config_document(*daemon().running, false));
        if (root_name != "qerl") refuse(kMalformed, "the request is not a QERL document");
        read_statements(root, &statements, false);
        if (statements.empty()) refuse(kMalformed, "the request holds no statement");
    } catch (const Refusal& r) {
        log(2, "request refused: %s\n", r.message.c_str());
        return answered(error_result(r.rc, r.message));
    }
    // Only the exact value "queued" counts; anything else waits for the save like a missing
    // attribute.
    return evaluate(statements, reads_only, refresh, attribute(root, "save").value_or("") == "queued");
}

std::string answer_after_save(const Answer& answer, const std::string& save_failure) {
    // The text prepared by evaluate() holds in this case, be it the result or the failures from
    // before the save.
    if (save_failure.empty()) return answer.text;
    std::string failures = answer.failures_before_save;
    failures += (failures.empty() ? "" : "; ") + save_failure;
    log(2, "request refused: %s\n", failures.c_str());
    return error_result(kActionFailed, failures);
}

// The blocking form: when a save was left to the saver it waits for its end, so the text returned
// already accounts for it.
std::string evaluate_request(std::string_view request) {
    Answer answer = evaluate_request_deferred(request);
    if (!answer.save) return answer.text;
    return answer_after_save(answer, save_finished(daemon().saver.wait(answer.save)));
}

}  // namespace pavo
