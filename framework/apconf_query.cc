/*
 * Reads and writes model objects by building QERL statements as XML text. Names go through
 * check_names and values through check_texts before they are put into a statement, and esc escapes
 * values and object names. Reads pass the statement to doc_for_query and take values or a count
 * from the result document; table reads hand its dataset to walk_rows. Writes all leave through
 * execute_write, which applies the write rule and drops answers read ahead. Strings returned
 * through a char pointer are allocated with strdup and belong to the caller.
 */
#include "framework/apconf_query.h"

#include <libxml/xpath.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/activator_query.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/qerl_eval.h"
#include "framework/qerl_statement.h"
#include "framework/request_origin.h"
#include "framework/secrets.h"

namespace {

constexpr const char* kUnit = "apconf_query";
// The single read of a named object is built in a text of this size; a
// longer statement is refused, never cut.
constexpr size_t kValueStatementMax = 255;
constexpr size_t kHdfNameMax = 127;

#define APCONF_RAISE(function, ...) kx_err_raise(function, kUnit, __LINE__, __VA_ARGS__)

// Class and property names become element names: only model names that
// XML takes as such do.
kx_err* check_names(const char* function, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!name || !kx_element_name_ok(name)) {
            return APCONF_RAISE(function, "%s is not a model name; nothing was sent", name ? name : "(null)");
        }
    }
    return nullptr;
}

// Null texts pass, because esc later writes them as empty text. The check stands before the
// statement is sent, so a refused value has changed nothing in the model.
kx_err* check_texts(const char* function, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        if (text && !kx_value_ok(text)) return APCONF_RAISE(function, "a value holds a control character; nothing was sent");
    }
    return nullptr;
}

std::string esc(const char* text) { return _xml_escape_value(text ? text : ""); }

char* copy(const std::string& text) { return strdup(text.c_str()); }

// Writes run at once, so they follow the request's write rule as the write
// transaction does.
kx_err* execute_write(const char* function, const std::string& statement) {
    if (const std::optional<std::string>& refusal = kx::write_refusal()) return APCONF_RAISE(function, "%s", refusal->c_str());
    // Answers read before the write may no longer be true after it. They are dropped before the
    // statement runs, so a failing write clears them too; a refused one does not get here.
    kx::forget_read_ahead();
    kx_err* err = _query_execute(statement);
    // A write the model took stands in the running configuration: it is saved with the request's.
    if (!err) kx::note_immediate_write();
    return err;
}

// value is set on success alone; on an error the caller's pointer is untouched, which is why
// apconf_object_value_ifpresent sets it itself.
kx_err* query_single_value(const std::string& statement, const char* type, const char* property, char** value) {
    kx::XmlDoc document;
    if (kx_err* err = doc_for_query(statement, &document)) return err;
    // The property element itself: an empty element is an empty value.
    std::string xpath = std::string("//dataset/") + type + "/" + property;
    std::string text;
    if (kx_err* err = debug_get_xpath_text(document.get(), xpath.c_str(), &text)) return err;
    *value = copy(text);
    return nullptr;
}

kx_err* counter_of(const std::string& statement, int* count) {
    kx::XmlDoc document;
    if (kx_err* err = doc_for_query(statement, &document)) return err;
    return _result_counter(document.get(), count);
}

// The field elements of an object: empty ones, or with their values; a
// secret whose value is the mask is left out (the stored value stays).
kx_err* field_elements(const char* function, const apconf_object* object, bool with_values, std::string* out) {
    out->clear();
    if (object->field_count > 0 && !object->field_names) return APCONF_RAISE(function, "object has no field names");
    if (with_values && object->field_count > 0 && !object->field_values) {
        return APCONF_RAISE(function, "object has no field values");
    }
    for (int i = 0; i < object->field_count; ++i) {
        const char* name = object->field_names[i];
        if (kx_err* err = check_names(function, {name})) return err;
        if (!with_values) {
            *out += std::string("<") + name + "/>";
            continue;
        }
        const char* value = object->field_values[i];
        if (kx_err* err = check_texts(function, {value})) return err;
        // Skipping the whole element keeps the field out of the statement; an empty element would
        // stand for an empty value, not for an unchanged one.
        if (kx::is_unchanged_secret(name, value)) continue;
        *out += std::string("<") + name + ">" + esc(value) + "</" + name + ">";
    }
    return nullptr;
}

// Shared by insert and update, which differ in the command element alone. The name goes into an
// attribute, the fields become child elements; a null name is written as an empty one. If all
// fields are masked secrets, the statement is still sent, without fields.
kx_err* write_object(const char* function, const char* command, apconf_object* object) {
    if (!object) return APCONF_RAISE(function, "no object");
    if (kx_err* err = check_names(function, {object->type})) return err;
    if (kx_err* err = check_texts(function, {object->name})) return err;
    std::string fields;
    if (kx_err* err = field_elements(function, object, true, &fields)) return err;
    std::string statement = std::string("<") + command + "><" + object->type + " name=\"" + esc(object->name) + "\">" +
                            fields + "</" + object->type + "></" + command + ">";
    return execute_write(function, statement);
}

// Selects the given fields of a type's objects and writes them as rows. Despite the name, property
// and value say what to leave out: objects whose property equals value are excluded, and a null
// property means no filter.
kx_err* table_values_match(apconf_table* table, const char* property, const char* value, HDF* hdf) {
    const char* function = property ? "apconf_table_populate_exclude" : "apconf_table_populate";
    if (!table) return APCONF_RAISE(function, "no table");
    if (table->field_count <= 0) return APCONF_RAISE(function, "requested to produce a table with numfields = 0");
    if (!hdf) return APCONF_RAISE(function, "no hdf for the table rows");
    apconf_object fields{table->type, nullptr, table->field_count, table->field_names, nullptr};
    if (kx_err* err = check_names(function, {table->type})) return err;
    std::string elements;
    if (kx_err* err = field_elements(function, &fields, false, &elements)) return err;
    std::string statement = std::string("<select><") + table->type + ">" + elements + "</" + table->type + "></select>";
    if (property) {
        if (kx_err* err = check_names(function, {property})) return err;
        if (kx_err* err = check_texts(function, {value})) return err;
        // The condition follows the closed select element as a sibling, so the statement has two
        // top elements, not one nested in the other.
        statement += std::string("<where><not><eq><property>") + property + "</property><value>" + esc(value) +
                     "</value></eq></not></where>";
    }
    kx::XmlDoc document;
    if (kx_err* err = doc_for_query(statement, &document)) return err;
    // An error reported in the result is raised before the counter is read, so a failed query is
    // not taken for an empty table.
    if (kx_err* err = debug_qerl_check_error(document.get())) return err;
    int counter = 0;
    if (kx_err* err = _result_counter(document.get(), &counter)) return err;
    // Set before the early return: a table without rows is a success with row_count 0, and hdf is
    // left as it was.
    table->row_count = 0;
    if (counter == 0) return nullptr;
    xmlNodePtr dataset = nullptr;
    for (xmlNodePtr c = xmlDocGetRootElement(document.get())->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "dataset") == 0) dataset = c;
    }
    if (!dataset) return APCONF_RAISE(function, "result of %s holds no dataset", table->type);
    // The field names go along so that every row gets all of them. With a type t and fields a-b
    // and c, the first row is dataset.t.0.a_b and dataset.t.0.c, and a cell missing in the result
    // is empty.
    std::vector<std::string> cells(table->field_names, table->field_names + table->field_count);
    return kx::walk_rows(dataset, hdf, kx::EmptyElement::empty_value, &table->row_count, &cells);
}

}  // namespace

extern "C" {

kx_err* apconf_object_value(const char* type, const char* name, const char* property, char** value) {
    if (!name) return apconf_general_value(type, property, value);
    if (kx_err* err = check_names("apconf_object_value", {type, property})) return err;
    if (kx_err* err = check_texts("apconf_object_value", {name})) return err;
    std::string statement = std::string("<select><") + type + " name=\"" + esc(name) + "\"><" + property + "/></" + type +
                            "></select>";
    // The limit counts the escaped name and the markup. The fixed text takes 33 characters and the
    // type appears twice, so a type of 9 and a property of 6 characters leave 255 - 33 - 18 - 6 =
    // 198 for the name.
    if (statement.size() > kValueStatementMax) {
        return APCONF_RAISE("apconf_object_value", "statement longer than %zu characters refused for %s[%.32s].%s",
                            kValueStatementMax, type, name, property);
    }
    return query_single_value(statement, type, property, value);
}

kx_err* apconf_general_value(const char* type, const char* property, char** value) {
    if (kx_err* err = check_names("apconf_general_value", {type, property})) return err;
    std::string statement = std::string("<select><") + type + "><" + property + "/></" + type + "></select>";
    return query_single_value(statement, type, property, value);
}

// Turns every error into an empty string, not just an absent object: a refused name or a failed
// query looks the same to the caller. The return is success in each case, so an empty value cannot
// be told from a failure.
kx_err* apconf_object_value_ifpresent(const char* type, const char* name, const char* property, char** value) {
    kx_err* err = apconf_object_value(type, name, property, value);
    if (err) {
        kx_err_free(err);
        *value = strdup("");
    }
    return nullptr;
}

kx_err* apconf_general_value_ifpresent(const char* type, const char* property, char** value) {
    return apconf_object_value_ifpresent(type, nullptr, property, value);
}

kx_err* apconf_object_update_value(const char* type, const char* name, const char* property, const char* value) {
    if (kx_err* err = check_names("apconf_object_update_value", {type, property})) return err;
    if (kx_err* err = check_texts("apconf_object_update_value", {name, value})) return err;
    // A secret that still holds the mask ends as success with nothing sent. This comes before
    // execute_write, so it succeeds even while writes are refused.
    if (kx::is_unchanged_secret(property, value)) return nullptr;
    std::string statement = std::string("<update><") + type + " name=\"" + esc(name) + "\"><" + property + ">" + esc(value) +
                            "</" + property + "></" + type + "></update>";
    return execute_write("apconf_object_update_value", statement);
}

// The same steps as apconf_object_update_value, with no name attribute in the statement. command
// goes in as an element name without a check of its own; the two callers below pass the literals
// update and insert.
static kx_err* general_write(const char* function, const char* command, const char* type, const char* property,
                             const char* value) {
    if (kx_err* err = check_names(function, {type, property})) return err;
    if (kx_err* err = check_texts(function, {value})) return err;
    if (kx::is_unchanged_secret(property, value)) return nullptr;
    std::string statement = std::string("<") + command + "><" + type + "><" + property + ">" + esc(value) + "</" + property +
                            "></" + type + "></" + command + ">";
    return execute_write(function, statement);
}

kx_err* apconf_general_update_value(const char* type, const char* property, const char* value) {
    return general_write("apconf_general_update_value", "update", type, property, value);
}

kx_err* apconf_general_insert_value(const char* type, const char* property, const char* value) {
    return general_write("apconf_general_insert_value", "insert", type, property, value);
}

kx_err* apconf_insert_object(apconf_object* object) { return write_object("apconf_insert_object", "insert", object); }

kx_err* apconf_update_object(apconf_object* object) { return write_object("apconf_update_object", "update", object); }

kx_err* apconf_delete_object(apconf_object* object) {
    const char* function = "apconf_delete_object";
    if (!object || !object->type) return APCONF_RAISE(function, "cannot delete an object where the type is not specified");
    if (!object->name) return APCONF_RAISE(function, "cannot delete an object where the name is not specified");
    // The delete statement has no place for fields, so they are refused instead of ignored;
    // otherwise a caller could believe the fields narrowed the selection.
    if (object->field_count > 0) {
        return APCONF_RAISE(function, "delete object does not handle specified field names - objects to be deleted can "
                                      "only be selected by name");
    }
    if (kx_err* err = check_names(function, {object->type})) return err;
    if (kx_err* err = check_texts(function, {object->name})) return err;
    return execute_write(function, std::string("<delete><") + object->type + " name=\"" + esc(object->name) + "\"/></delete>");
}

kx_err* apconf_retrieve_object(apconf_object* object) {
    const char* function = "apconf_retrieve_object";
    if (!object) return APCONF_RAISE(function, "no object");
    if (object->field_count <= 0) {
        return APCONF_RAISE(function, "cannot retrieve object type=%s, name=%s without field names",
                            object->type ? object->type : "(null)", object->name ? object->name : "(null)");
    }
    if (kx_err* err = check_names(function, {object->type})) return err;
    if (kx_err* err = check_texts(function, {object->name})) return err;
    std::string fields;
    if (kx_err* err = field_elements(function, object, false, &fields)) return err;
    std::string statement = std::string("<select><") + object->type + " name=\"" + esc(object->name) + "\">" + fields +
                            "</" + object->type + "></select>";
    kx::XmlDoc document;
    if (kx_err* err = doc_for_query(statement, &document)) return err;
    if (kx_err* err = debug_qerl_check_error(document.get())) return err;
    int counter = 0;
    if (kx_err* err = _result_counter(document.get(), &counter)) return err;
    // None and several are both errors. With two matches, a field lookup by path could not tell
    // which object a value belongs to.
    if (counter != 1) {
        return APCONF_RAISE(function, "result of query for object type=%s, name=%s returned %d objects, where exactly one was "
                                      "expected", object->type, object->name ? object->name : "(null)", counter);
    }
    // Each value is taken by its field's name, so the values stay parallel
    // to the names whatever order the result lists the properties in.
    auto* values = static_cast<char**>(std::calloc(static_cast<size_t>(object->field_count), sizeof(char*)));
    for (int i = 0; i < object->field_count; ++i) {
        std::string xpath = std::string("/qerl_result/dataset/") + object->type + "/" + object->field_names[i];
        std::string text;
        // A missing field fails the whole read. Values copied so far are freed first: if the third
        // of four is missing, i is 2 and entries 0 and 1 are released. The object itself has not
        // been touched yet.
        if (kx_err* err = debug_get_xpath_text(document.get(), xpath.c_str(), &text)) {
            for (int j = 0; j < i; ++j) std::free(values[j]);
            std::free(values);
            return kx_err_reraise(err, function, kUnit, __LINE__, "object type=%s, name=%s has no field %s", object->type,
                                  object->name ? object->name : "(null)", object->field_names[i]);
        }
        values[i] = copy(text);
    }
    // Handed over last, once all fields have been found. The array and its strings then belong to
    // whoever owns the object.
    object->field_values = values;
    return nullptr;
}

// Not a yes or no: count gets the number of matches and 0 is a success, so the caller tests count
// as well as the error.
kx_err* apconf_object_exists(apconf_object* object, int* count) {
    if (!object) return APCONF_RAISE("apconf_object_exists", "no object");
    if (kx_err* err = check_names("apconf_object_exists", {object->type})) return err;
    if (kx_err* err = check_texts("apconf_object_exists", {object->name})) return err;
    return counter_of(std::string("<select><") + object->type + " name=\"" + esc(object->name) + "\"/></select>", count);
}

kx_err* apconf_object_count(const char* type, int* count) {
    if (kx_err* err = check_names("apconf_object_count", {type})) return err;
    return counter_of(std::string("<select><") + type + "/></select>", count);
}

kx_err* apconf_table_populate(apconf_table* table, HDF* hdf) { return table_values_match(table, nullptr, nullptr, hdf); }

kx_err* apconf_table_populate_exclude(apconf_table* table, const char* property, const char* value, HDF* hdf) {
    // In the shared function a null property means no filter, so letting it through would return
    // the full table.
    if (!property) return APCONF_RAISE("apconf_table_populate_exclude", "no property to exclude by");
    return table_values_match(table, property, value, hdf);
}

kx_err* concatenate_field_names(apconf_object* object, char** text) {
    std::string out;
    if (kx_err* err = field_elements("concatenate_field_names", object, false, &out)) return err;
    *text = copy(out);
    return nullptr;
}

kx_err* concatenate_field_values(apconf_object* object, char** text) {
    std::string out;
    if (kx_err* err = field_elements("concatenate_field_values", object, true, &out)) return err;
    *text = copy(out);
    return nullptr;
}

// Writes the fields one at a time under prefix, without undoing: after an error the fields before
// the failing one stay in hdf.
kx_err* copy_object_to_hdf(HDF* hdf, const char* prefix, apconf_object* object) {
    const char* function = "copy_object_to_hdf";
    if (!hdf || !object) return APCONF_RAISE(function, "no hdf or object");
    for (int i = 0; i < object->field_count; ++i) {
        const char* field = object->field_names[i];
        if (kx_err* err = check_names(function, {field})) return err;
        std::string name = std::string(prefix ? prefix : "") + "." + field;
        // The limit covers prefix, dot and field together: a prefix of 20 characters leaves 106
        // for the field.
        if (name.size() > kHdfNameMax) {
            return APCONF_RAISE(function, "hdf name longer than %zu characters refused: %.64s...", kHdfNameMax, name.c_str());
        }
        // Applies to the prefix as well as the field, and matches the names walk_rows writes for
        // table cells.
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        const char* value = object->field_values ? object->field_values[i] : nullptr;
        NEOERR* neo = hdf_set_value(hdf, name.c_str(), value);
        if (neo) {
            // Read before nerr_ignore, which frees the error the text comes from.
            std::string description = kx::neo_description(neo);
            nerr_ignore(&neo);
            return APCONF_RAISE(function, "error setting value in hdf tree.  Message is %s, objectpath: %s, value %s",
                                description.c_str(), name.c_str(), value ? value : "(null)");
        }
    }
    return nullptr;
}

}  // extern "C"
