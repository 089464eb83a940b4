#include "framework/model_services.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/data_service.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/qerl_eval.h"
#include "framework/qerl_statement.h"
#include "framework/result_reader.h"
#include "framework/xhdf.h"
#include "qerlquery.h"

namespace {

constexpr const char* kUnit = "apconf_query";
// The result code of a commit whose writes stand though the device could not
// carry out all of them (a file not written, the configuration not saved).
constexpr int kCommittedWithFailure = 7;

// The request's pending writes, every one in the order it was added.
std::optional<std::vector<std::string>> g_transaction;
// Commits made by this process, so a savepoint knows whether its
// statements are still in the buffer.
unsigned long g_commits = 0;
// The configuration document, kept once a read found something in it.
std::optional<std::string> g_config_text;

constexpr const char* kSaveStatement = "<update><config><startup>running</startup></config></update>";

// The save of the running configuration that a sync sent without waiting
// for its answer, while a kx::SaveDeferral lived: the query library's
// handle to receive it by (-1: none under way).
bool g_defer_save = false;
int g_save = -1;

// Writes made at once since the running configuration was last saved.
bool g_immediate_unsaved = false;

bool start_save() {
    if (!g_defer_save || g_save >= 0 || kx::model_silent()) return false;
    g_save = qerlquery_qerl_send(qerl_request(kSaveStatement).c_str());
    return g_save >= 0;   // not sent: the save is made at once, and fails as it does
}

kx_err* save_failed(kx_err* err) {
    return kx_err_reraise(err, "_handle_commands", kUnit, __LINE__,
                          "the changes were applied but saving the running configuration failed");
}

// Dots that separate parts of an object path; those of a condition's value
// do not.
int path_parts_dots(const char* path) { return static_cast<int>(kx::split_outside_conditions(path).size()) - 1; }

bool single_object(const char* path) {
    return path_parts_dots(path) == 0 && std::strchr(path, '[') && std::strchr(path, ']');
}

// The instance node alone, as a root of its own: what the read of one
// named object hands back; for a named group every member, in order (they
// share the name). None when the result holds no instance.
kx::HdfPtr instance_of(kx::HdfPtr result) {
    HDF* list = result ? kxhdf_raw_child(result.get()) : nullptr;
    if (!kxhdf_raw_child(list)) return nullptr;
    kx::HdfPtr out = kx::new_hdf();
    kxhdf_move_children(out.get(), list);
    return out;
}

// Converts what the object path selects in a result document below its
// root element ("qerl_result.dataset" or "config").
kx_err* convert(xmlDocPtr document, const std::string& prefix, const char* path, kx::HdfPtr* out) {
    char* xpath = nullptr;
    if (kx_err* err = xhdf_translate_query((prefix + "." + path).c_str(), &xpath)) return err;
    HDF* converted = nullptr;
    xhdf_execute_query(document, xpath, &converted);
    std::free(xpath);
    kx::HdfPtr result(converted);
    *out = single_object(path) ? instance_of(std::move(result)) : std::move(result);
    return nullptr;
}

void hand_back(kx::HdfPtr result, HDF** hdf) {
    if (hdf) *hdf = result.release();
}

// What a successful result of the plain form gives for the path, read
// without libxml2's tree (result_reader.h); false when the reader leaves
// the path to XPath.
bool convert_plainly(const kx::ResultReader& reader, const char* path, HDF** hdf) {
    std::optional<std::vector<const kx::ResultNode*>> selected = reader.select(path);
    if (!selected) return false;
    kx::HdfPtr result(kx::convert_result(*selected));
    if (single_object(path)) result = instance_of(std::move(result));
    hand_back(std::move(result), hdf);
    return true;
}

// The reader keeps its storage for the next read; its nodes are read only
// here, while the text lives.
bool read_plainly(std::string_view text, const char* path, HDF** hdf) {
    static kx::ResultReader reader;
    return reader.read(text) && reader.succeeded() && convert_plainly(reader, path, hdf);
}

// The common result of the reads made ahead, and the selects it answers:
// read by the result reader when it is of the plain form, else (or for a
// path the reader leaves to XPath) parsed by libxml2 once.
struct ReadAheadResult {
    kx::ResultText text;
    kx::ResultReader reader;
    bool plain = false;
    kx::XmlDoc document;
    std::set<std::string> statements;
};
std::optional<ReadAheadResult> g_read_ahead;

kx_err* _select_to_hdf(const std::string& statement, const char* path, HDF** hdf) {
    kx::XmlDoc own;
    xmlDocPtr document = nullptr;
    if (g_read_ahead && g_read_ahead->statements.count(statement)) {
        ReadAheadResult& ahead = *g_read_ahead;
        if (ahead.plain && convert_plainly(ahead.reader, path, hdf)) return nullptr;
        if (!ahead.document) {
            if (kx_err* err = result_document(ahead.text.view(), &ahead.document)) return err;
        }
        document = ahead.document.get();
    } else {
        kx::ResultText text;
        if (kx_err* err = qerl_query_text(statement, &text)) return err;
        if (read_plainly(text.view(), path, hdf)) return nullptr;
        if (kx_err* err = result_document(text.view(), &own)) return err;
        if (kx_err* err = debug_qerl_check_error(own.get())) return err;
        document = own.get();
    }
    kx::HdfPtr result;
    if (kx_err* err = convert(document, "qerl_result.dataset", path, &result)) return err;
    hand_back(std::move(result), hdf);
    return nullptr;
}

// What a select reads: its class, and the instance when it names one
// without a condition.
struct SelectTarget {
    std::string cls;
    std::optional<std::string> instance;
};

SelectTarget select_target(const std::string& object_path) {
    std::string first = kx::split_outside_conditions(object_path).front();
    SelectTarget t;
    size_t open = first.find_first_of("[(");
    t.cls = first.substr(0, open);
    if (open != std::string::npos && first[open] == '[' && first.find('(') == std::string::npos) {
        size_t close = first.find(']', open);
        if (close == first.size() - 1) t.instance = first.substr(open + 1, close - open - 1);
    }
    return t;
}

kx_err* _ap_service_select(const char* command, const char* path, HDF** hdf) {
    int allowed = command ? 2 : 1;
    if (path && path_parts_dots(path) > allowed) {
        return kx_err_raise("_ap_service_select", kUnit, __LINE__, "too many path parts: %s.", path);
    }
    std::string statement;
    if (kx_err* err = _path_to_query("select", path, nullptr, &statement)) return err;
    return _select_to_hdf(statement, path, hdf);
}

kx_err* _handle_commands(const char* command, const char* path, HDF** hdf) {
    if (!command) return kx_err_raise("_handle_commands", kUnit, __LINE__, "command cannot be null for %s", path ? path : "(null)");
    if (std::strcmp(command, "send") == 0) {
        if (!path || std::strcmp(path, "sync") != 0) return nullptr;
        // A save still under way is answered first: saves keep their order.
        kx_err* earlier = kx::finish_save();
        bool committed = false;
        kx_err* failed = kx_err_append(earlier, _write_transaction_commit(&committed));
        if (!committed) return failed;
        // The commit stands (even when the device could not carry all of it
        // out); a failed save is still the request's error.
        g_immediate_unsaved = false;
        if (start_save()) return failed;
        if (kx_err* err = apconf_save_running_config()) failed = kx_err_append(failed, save_failed(err));
        return failed;
    }
    std::optional<std::string> statement;
    if (kx_err* err = _command_to_query(command, path, hdf ? *hdf : nullptr, &statement)) return err;
    if (statement) return _write_transaction_add(*statement);
    return nullptr;
}

}  // namespace

kx_err* _write_transaction_add(const std::string& statement) {
    // What was read ahead no longer holds for the reads after this write.
    kx::forget_read_ahead();
    if (!g_transaction) g_transaction.emplace();
    g_transaction->push_back(statement);
    return nullptr;
}

kx_err* _write_transaction_commit(bool* committed) {
    // Nothing buffered: nothing refused either.
    if (committed) *committed = !g_transaction;
    if (!g_transaction) return nullptr;
    std::string document = "<write-transaction>";
    for (const std::string& s : *g_transaction) document += s;
    document += "</write-transaction>";
    kx::XmlDoc result;
    if (kx_err* err = doc_for_query(document, &result)) return err;
    int rc = 0;
    if (kx_err* err = _result_rc(result.get(), &rc)) return err;
    // rc 7: committed, but the device could not carry out all of it; the
    // writes stand, so they leave the buffer, and the failure is reported.
    if (rc == 0 || rc == kCommittedWithFailure) {
        g_transaction.reset();
        ++g_commits;
        if (committed) *committed = true;
    }
    return debug_qerl_check_error(result.get());
}

namespace kx {

WriteSavepoint write_transaction_savepoint() { return {g_commits, g_transaction ? g_transaction->size() : 0}; }

void write_transaction_rollback(const WriteSavepoint& savepoint) {
    if (!g_transaction) return;
    // After a commit every statement in the buffer came later.
    size_t keep = savepoint.commits == g_commits ? savepoint.statements : 0;
    if (keep < g_transaction->size()) g_transaction->resize(keep);
    if (g_transaction->empty()) g_transaction.reset();
}

const std::vector<std::string>& write_transaction() {
    static const std::vector<std::string> none;
    return g_transaction ? *g_transaction : none;
}

SaveDeferral::SaveDeferral() { g_defer_save = true; }
SaveDeferral::~SaveDeferral() { g_defer_save = false; }

kx_err* finish_save() {
    if (g_save < 0) return nullptr;
    char* result = nullptr;
    int length = 0;
    int rc = kx::model_receive(g_save, &result, &length);
    g_save = -1;
    std::string text;
    kx_err* err = rc == 1 && kx::model_silent() ? kx::model_silent_error("finish_save", kSaveStatement)
                                                : qerl_answer(kSaveStatement, rc, result, length, &text);
    if (!err) err = query_checked(text);
    if (!err) return nullptr;
    // As the sync's own error would read.
    return data_path_error(save_failed(err), "send.device.sync");
}

void note_immediate_write() { g_immediate_unsaved = true; }

void forget_read_ahead() { g_read_ahead.reset(); }

std::optional<std::map<std::string, std::string>> read_ahead_properties(const std::string& cls,
                                                                        const std::string& name) {
    if (!g_read_ahead || !g_read_ahead->plain) return std::nullopt;
    std::string statement;
    if (kx_err* err = _path_to_query("select", cls.c_str(), nullptr, &statement)) {
        kx_err_free(err);
        return std::nullopt;
    }
    if (!g_read_ahead->statements.count(statement)) return std::nullopt;
    std::optional<std::vector<const ResultNode*>> selected = g_read_ahead->reader.select(cls + "[" + name + "]");
    if (!selected) return std::nullopt;
    std::map<std::string, std::string> values;
    if (selected->empty()) return values;
    for (const ResultNode* p = selected->front()->children; p; p = p->next) {
        // A property of one text; an empty or nested one is left out.
        const ResultNode* text = p->children;
        if (p->name.empty() || !text || !text->name.empty() || text->children || text->next) continue;
        values.emplace(std::string(p->name), std::string(text->text));
    }
    return values;
}

bool immediate_writes_unsaved() { return g_immediate_unsaved; }

kx_err* save_immediate_writes() {
    if (!g_immediate_unsaved) return nullptr;
    g_immediate_unsaved = false;
    kx_err* earlier = finish_save();
    if (kx_err* err = apconf_save_running_config()) return kx_err_append(earlier, save_failed(err));
    return earlier;
}

void model_services_reset() {
    g_immediate_unsaved = false;
    kx_err_free(finish_save());   // while silent, not waited for
    model_silence_reset();
    g_transaction.reset();
    g_commits = 0;
    g_config_text.reset();
    g_read_ahead.reset();
}

ReadAhead::ReadAhead(const std::vector<std::string>& data_paths) {
    const std::string prefix = "device.";
    if (g_read_ahead || !data_has_service("device")) return;
    // Per class, the selects and what each reads.
    std::map<std::string, std::vector<std::pair<std::string, SelectTarget>>> by_class;
    std::vector<std::pair<std::string, std::string>> in_order;   // class, statement
    for (const std::string& path : data_paths) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string object_path = path.substr(prefix.size());
        if (object_path.empty() || path_parts_dots(object_path.c_str()) > 1) continue;
        std::string statement;
        if (kx_err* err = _path_to_query("select", object_path.c_str(), nullptr, &statement)) {
            kx_err_free(err);   // the read itself reports it
            continue;
        }
        SelectTarget target = select_target(object_path);
        in_order.emplace_back(target.cls, statement);
        by_class[target.cls].emplace_back(std::move(statement), std::move(target));
    }
    // A class read by several selects can share the result only when each
    // names its own instance: the path's XPath then picks just its part.
    std::set<std::string> shared;
    for (const auto& [cls, selects] : by_class) {
        std::set<std::string> names;
        bool apart = true;
        for (const auto& [statement, target] : selects) {
            apart = apart && (selects.size() == 1 || (target.instance && names.insert(*target.instance).second));
        }
        if (apart) shared.insert(cls);
    }
    std::vector<std::string> statements;
    for (const auto& [cls, statement] : in_order) {
        if (shared.count(cls)) statements.push_back(statement);
    }
    if (statements.size() < 2) return;
    std::string document;
    for (const std::string& statement : statements) document += statement;
    // Made in place: the reader's nodes point into the text.
    ReadAheadResult& ahead = g_read_ahead.emplace();
    kx_err* err = qerl_query_text(document, &ahead.text);
    if (!err) ahead.plain = ahead.reader.read(ahead.text.view()) && ahead.reader.succeeded();
    if (!err && !ahead.plain) {
        err = result_document(ahead.text.view(), &ahead.document);
        if (!err) err = debug_qerl_check_error(ahead.document.get());
    }
    if (err) {
        kx_err_free(err);
        g_read_ahead.reset();
        return;
    }
    ahead.statements.insert(statements.begin(), statements.end());
    owner_ = true;
}

ReadAhead::~ReadAhead() {
    if (owner_) g_read_ahead.reset();
}

}  // namespace kx

extern "C" {

kx_err* apconf_save_running_config(void) { return _query_execute(kSaveStatement); }

kx_err* ap_service(const char* command, const char* path, HDF** hdf) {
    if (!command || std::strncmp(command, "grpid:", 6) == 0) return _ap_service_select(command, path, hdf);
    return _handle_commands(command, path, hdf);
}

kx_err* apconf_content_config(char** text, int* length) {
    *text = nullptr;
    *length = 0;
    char* result = nullptr;
    int size = 0;
    if (kx::model_eval("<?xml version=\"1.0\"?><get_conf/>", &result, &size) == 1) {
        std::free(result);
        if (kx::model_silent()) return kx::model_silent_error("apconf_content_config", "<get_conf/>");
        return KX_RAISE(kUnit, "apconf_content_config error with get_conf");
    }
    if (!result || size <= 0) {
        std::free(result);
        return KX_RAISE(kUnit, "no content for config");
    }
    *text = result;
    *length = size;
    return nullptr;
}

kx_err* apconfig_service(const char* command, const char* path, HDF** hdf) {
    if (!path || !*path) return KX_RAISE(kUnit, "null or empty apconfig query");
    if (command) return nullptr;
    std::string text;
    if (g_config_text) {
        text = *g_config_text;
    } else {
        char* fetched = nullptr;
        int length = 0;
        if (kx_err* err = apconf_content_config(&fetched, &length)) return err;
        text.assign(fetched, static_cast<size_t>(length));
        std::free(fetched);
    }
    kx::XmlDoc document = kx::parse_xml(text.data(), static_cast<int>(text.size()));
    if (!document) return KX_RAISE(kUnit, "libxml did not parse qerl result for %s.", path);
    kx::HdfPtr result;
    if (kx_err* err = convert(document.get(), "config", path, &result)) return err;
    if (result) g_config_text = std::move(text);
    hand_back(std::move(result), hdf);
    return nullptr;
}

}  // extern "C"
