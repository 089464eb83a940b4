#include "admin/snmp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "admin/instances.h"
#include "admin/request_names.h"
#include "framework/kxhdf.h"
#include "framework/qerl_statement.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/snmp";
constexpr size_t kFieldLimit = 1023;

enum class Check { any, name, security_level, view_type, auth_type, priv_type, pass_phrase };

struct Field {
    const char* property;   // nullptr: the row's name
    Check check;
};

// One SNMPv3 list: its class, input, separator, fields and built-in rows.
struct V3List {
    const char* handler;
    const char* cls;
    const char* input;
    const char* separator;
    std::vector<Field> fields;
    std::set<std::string> built_in;
    bool named;   // instances named by the first field; else one unnamed insert per row
};

const V3List kTargets{"v3targ", "snmp-target", "target-data-list", "----",
                      {{"host", Check::any}, {"port", Check::any}, {"user-name", Check::name}}, {}, false};
const V3List kGroups{"v3groups", "snmp-group", "group-data-list", "--",
                     {{nullptr, Check::name}, {"secur-level", Check::security_level}, {"write-view", Check::name},
                      {"read-view", Check::name}},
                     {"RWPriv", "RWAuth", "RO"}, true};
const V3List kViews{"v3views", "snmp-view", "view-data-list", "----",
                    {{nullptr, Check::name}, {"type", Check::view_type}, {"oid", Check::any}, {"mask", Check::any}},
                    {"view-all", "view-none"}, true};
const V3List kUsers{"v3users", "snmp-user", "user-data-list", "--",
                    {{nullptr, Check::name}, {"group", Check::name}, {"auth-type", Check::auth_type},
                     {"auth-pass", Check::pass_phrase}, {"priv-type", Check::priv_type}, {"priv-pass", Check::pass_phrase}},
                    {}, true};

bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed) {
        if (value == a) return true;
    }
    return false;
}

// Why a field is refused, or nullptr. Texts never quote a value (user rows
// carry passwords).
const char* field_problem(const std::string& value, Check check) {
    if (value.empty()) return nullptr;
    switch (check) {
    case Check::any: return nullptr;
    case Check::name: return admin::request_name_ok(value.c_str()) ? nullptr : "not a plain name";
    case Check::security_level:
        return one_of(value, {"noAuthNoPriv", "authNoPriv", "authPriv"}) ? nullptr : "unknown security level";
    case Check::view_type: return one_of(value, {"included", "excluded"}) ? nullptr : "unknown view type";
    case Check::auth_type: return one_of(value, {"none", "MD5", "SHA"}) ? nullptr : "unknown authentication type";
    case Check::priv_type: return one_of(value, {"none", "DES", "AES"}) ? nullptr : "unknown privacy type";
    case Check::pass_phrase: return value.size() >= 8 ? nullptr : "password shorter than 8 characters";
    }
    return nullptr;
}

// The row's fields; a row with more pieces than fields, or a field longer
// than its limit, is refused whole.
kx_err* split_row(const V3List& list, const std::string& row, size_t number, std::vector<std::string>* fields) {
    fields->assign(list.fields.size(), std::string());
    const std::string separator = list.separator;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        size_t end = row.find(separator, start);
        if (i >= list.fields.size()) {
            return kx_err_raise(list.handler, kUnit, __LINE__, "%s, row %zu has more than %zu fields", list.handler, number,
                                list.fields.size());
        }
        std::string piece = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.size() > kFieldLimit) {
            return kx_err_raise(list.handler, kUnit, __LINE__, "%s, row %zu: field %zu longer than %zu characters",
                                list.handler, number, i + 1, kFieldLimit);
        }
        (*fields)[i] = std::move(piece);
        if (end == std::string::npos) break;
        start = end + separator.size();
    }
    for (size_t i = 0; i < list.fields.size(); ++i) {
        if (const char* problem = field_problem((*fields)[i], list.fields[i].check)) {
            return kx_err_raise(list.handler, kUnit, __LINE__, "%s, row %zu, field %zu: %s", list.handler, number, i + 1,
                                problem);
        }
    }
    return nullptr;
}

// "Update": the list's rows go, its built-in rows stay.
kx_err* delete_rows(handler_context* context, const V3List& list) {
    if (list.built_in.empty()) return ui_execute_path_valuef(context, "delete.device.%s", nullptr, list.cls);
    std::vector<std::string> names;
    if (kx_err* err = admin::instance_names(context, list.cls, &names)) return err;
    for (const std::string& name : names) {
        if (list.built_in.count(name) || !kx_path_instance_ok(name.c_str())) continue;
        if (kx_err* err = ui_execute_path_valuef(context, "delete.device.%s[%s]", nullptr, list.cls, name.c_str())) return err;
    }
    return nullptr;
}

kx_err* write_row(handler_context* context, const V3List& list, const std::vector<std::string>& fields) {
    if (!list.named) {
        kx::HdfPtr object = kx::new_hdf();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].empty()) continue;
            if (NEOERR* neo = hdf_set_value(object.get(), list.fields[i].property, fields[i].c_str())) {
                nerr_ignore(&neo);
                return kx_err_raise(list.handler, kUnit, __LINE__, "%s, cannot build the row", list.handler);
            }
        }
        return ui_execute_path_objectf(context, "insert.device.%s", object.get(), list.cls);
    }
    const char* command = "insert";
    for (size_t i = 1; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        if (kx_err* err = ui_execute_path_valuef(context, "%s.device.%s[%s].%s", fields[i].c_str(), command, list.cls,
                                                 fields[0].c_str(), list.fields[i].property)) {
            return err;
        }
        command = "update";
    }
    return nullptr;
}

constexpr const char kMask[] = "@unchanged@";

// The list's rows as the model holds them, as the page shows them: field by
// field, built-in rows left out.
kx_err* stored_rows(handler_context* context, const V3List& list, std::vector<std::vector<std::string>>* rows) {
    std::vector<std::string> properties;
    for (const Field& f : list.fields) properties.emplace_back(f.property ? f.property : "name");
    std::vector<std::vector<std::string>> all;
    if (kx_err* err = admin::class_rows(context, list.cls, properties, &all)) return err;
    for (std::vector<std::string>& row : all) {
        if (list.named && list.built_in.count(row[0])) continue;
        rows->push_back(std::move(row));
    }
    return nullptr;
}

// A password posted as the mask keeps the one stored for the row's name;
// a row without one stored is refused.
kx_err* keep_masked(const V3List& list, const std::vector<std::vector<std::string>>& stored, size_t number,
                    std::vector<std::string>* fields) {
    for (size_t i = 0; i < fields->size(); ++i) {
        if ((*fields)[i] != kMask || list.fields[i].check != Check::pass_phrase) continue;
        const std::vector<std::string>* same_name = nullptr;
        for (const auto& row : stored) same_name = row[0] == (*fields)[0] ? &row : same_name;
        if (!same_name || (*same_name)[i].empty()) {
            return kx_err_raise(list.handler, kUnit, __LINE__, "%s, row %zu, field %zu: no password stored to keep",
                                list.handler, number, i + 1);
        }
        (*fields)[i] = (*same_name)[i];
    }
    return nullptr;
}

kx_err* v3_list(handler_context* context, const V3List& list) {
    HDF* input = nullptr;
    if (kx_err* err = ui_get_input_object(context, list.input, &input)) return err;
    // The rows: the children's non-empty values (a named list also takes a
    // single value of the input itself).
    std::vector<std::string> rows;
    if (input) {
        if (hdf_obj_child(input)) {
            for (HDF* c = hdf_obj_child(input); c; c = hdf_obj_next(c)) {
                if (hdf_obj_value(c) && *hdf_obj_value(c)) rows.emplace_back(hdf_obj_value(c));
            }
        } else if (list.named && hdf_obj_value(input) && *hdf_obj_value(input)) {
            rows.emplace_back(hdf_obj_value(input));
        }
    }
    std::vector<std::vector<std::string>> stored;
    if (kx_err* err = stored_rows(context, list, &stored)) return err;
    const bool update = ui_get_input_value(context, "Update") != nullptr;
    // Every row is checked before anything is written.
    std::vector<std::vector<std::string>> checked;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        if (kx_err* err = split_row(list, rows[i], i + 1, &fields)) return err;
        if (kx_err* err = keep_masked(list, stored, i + 1, &fields)) return err;
        bool writes = false;
        for (size_t f = list.named ? 1 : 0; f < fields.size(); ++f) writes = writes || !fields[f].empty();
        // Built-in rows are never written.
        if (!writes || (list.named && list.built_in.count(fields[0]))) continue;
        if (list.named) {
            if (kx_err* err = admin::check_request_name(fields[0].c_str(), list.handler)) return err;
        }
        // Added to the list, a name it has already is a mistake: the row is
        // changed in the list instead.
        if (list.named && !update) {
            for (const auto& row : stored) {
                if (row[0] != fields[0]) continue;
                return kx_err_raise(list.handler, kUnit, __LINE__,
                                    "%s, row %zu: %s is in the list already; change it there", list.handler, i + 1,
                                    fields[0].c_str());
            }
        }
        checked.push_back(std::move(fields));
    }
    // The list posted as it stands (the page's list form as shown) is not
    // written again.
    if (update) {
        std::vector<std::vector<std::string>> wanted = checked, have = stored;
        std::sort(wanted.begin(), wanted.end());
        std::sort(have.begin(), have.end());
        if (wanted == have) return nullptr;
        if (kx_err* err = delete_rows(context, list)) return err;
    }
    for (const std::vector<std::string>& fields : checked) {
        if (kx_err* err = write_row(context, list, fields)) return err;
    }
    return nullptr;
}

// A trap receiver: an IPv4 address or a host name.
bool host_ok(const char* host) {
    size_t n = std::strlen(host);
    if (n == 0 || n > 253 || host[0] == '-' || host[0] == '.') return false;
    for (const char* p = host; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '.') return false;
    }
    return true;
}

}  // namespace

extern "C" {

kx_err* v3targ(handler_context* context) { return v3_list(context, kTargets); }
kx_err* v3groups(handler_context* context) { return v3_list(context, kGroups); }
kx_err* v3views(handler_context* context) { return v3_list(context, kViews); }
kx_err* v3users(handler_context* context) { return v3_list(context, kUsers); }

kx_err* snmp_handler(handler_context* context) {
    HDF* traphost = nullptr;
    if (kx_err* err = ui_get_input_object(context, "traphost", &traphost)) return err;
    if (!traphost) return nullptr;
    const char* host = hdf_get_value(traphost, "host", nullptr);
    // No host: the stored receivers stay; a bad one is refused before they go.
    if (!host || !*host) return nullptr;
    if (!host_ok(host)) return KX_RAISE(kUnit, "snmp_handler, invalid trap host: %s", host);
    // The page never shows a stored community: the mask, or an empty
    // field, keeps the one stored.
    std::vector<std::string> hosts, communities;
    if (kx_err* err = admin::group_values(context, "traphost", nullptr, "host", &hosts)) return err;
    if (kx_err* err = admin::group_values(context, "traphost", nullptr, "community", &communities)) return err;
    const char* community = hdf_get_value(traphost, "community", nullptr);
    if (!community || !*community || std::strcmp(community, "@unchanged@") == 0) {
        community = communities.empty() ? nullptr : communities.front().c_str();
    }
    // The one receiver as stored: nothing to write.
    if (hosts.size() == 1 && hosts[0] == host && communities.size() <= 1 &&
        (communities.empty() ? "" : communities[0]) == (community ? community : "")) {
        return nullptr;
    }
    if (kx_err* err = ui_execute_path_value(context, "delete.device.traphost", nullptr)) return err;
    kx::HdfPtr object = kx::new_hdf();
    NEOERR* neo = hdf_set_value(object.get(), "host", host);
    if (!neo && community && *community) neo = hdf_set_value(object.get(), "community", community);
    if (neo) {
        nerr_ignore(&neo);
        return KX_RAISE(kUnit, "snmp_handler, cannot build the trap host");
    }
    return ui_execute_path_object(context, "insert.device.traphost", object.get());
}

kx_err* cluster_neighborhood_handler(handler_context* context) {
    if (const char* detail = ui_get_input_value(context, "detail")) {
        kx_err_free(ui_set_template_value(context, "cluster.wireless_neighborhood_detail.ip", detail));
    }
    return nullptr;
}

}  // extern "C"
