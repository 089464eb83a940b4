// The object and table API for handler plug-ins: single properties, whole
// objects, existence, counts and table reads of the device model, each one
// QERL statement built from a fixed pattern and evaluated at once, outside
// the request's write transaction. Class and property names must be model
// names (letters, digits, "-", "_"); instance names and values are
// XML-escaped. Errors name the source "apconf_query".
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// One object: parallel arrays of field names and values, owned by the
// caller. apconf_retrieve_object replaces field_values with a new array of
// new texts (the caller frees both; the old array is not freed).
typedef struct apconf_object {
    char* type;
    char* name;
    int field_count;
    char** field_names;
    char** field_values;
} apconf_object;

// A table read: the class, the fields read, and the rows written.
typedef struct apconf_table {
    char* type;
    char** field_names;
    int field_count;
    int row_count;
} apconf_table;

kx_err* apconf_object_value(const char* type, const char* name, const char* property, char** value);
kx_err* apconf_general_value(const char* type, const char* property, char** value);
kx_err* apconf_object_value_ifpresent(const char* type, const char* name, const char* property, char** value);
kx_err* apconf_general_value_ifpresent(const char* type, const char* property, char** value);
kx_err* apconf_object_update_value(const char* type, const char* name, const char* property, const char* value);
kx_err* apconf_general_update_value(const char* type, const char* property, const char* value);
kx_err* apconf_general_insert_value(const char* type, const char* property, const char* value);
kx_err* apconf_insert_object(apconf_object* object);
kx_err* apconf_update_object(apconf_object* object);
kx_err* apconf_delete_object(apconf_object* object);
kx_err* apconf_retrieve_object(apconf_object* object);
kx_err* apconf_object_exists(apconf_object* object, int* count);
kx_err* apconf_object_count(const char* type, int* count);
kx_err* apconf_table_populate(apconf_table* table, HDF* hdf);
kx_err* apconf_table_populate_exclude(apconf_table* table, const char* property, const char* value, HDF* hdf);
kx_err* concatenate_field_names(apconf_object* object, char** text);
kx_err* concatenate_field_values(apconf_object* object, char** text);
kx_err* copy_object_to_hdf(HDF* hdf, const char* prefix, apconf_object* object);

#ifdef __cplusplus
}
#endif
