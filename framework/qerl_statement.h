// QERL statements from data paths: the object path behind the service id
// (class, instance, sub-objects and property, with an optional condition)
// and an optional HDF of properties become one statement such as
// <update><radio name="wlan0"><channel>6</channel></radio></update>, followed
// by a <where> clause when a condition applies.
//
// Class, property and sub-object names come from request input names, so
// only model names (letters, digits, "-" and "_") are accepted as element
// names; instance names and values are XML-escaped, and values with control
// characters other than tab are refused. A condition that does not parse
// whole is refused: a shortened where clause would change the wrong objects.
#pragma once

#include <ClearSilver.h>

#include <optional>
#include <string>
#include <string_view>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the text may stand as an instance name inside a data path: not
// empty, no ".", "[", "]", "(", ")" and no control character. Handlers check
// instance names taken from the request with it before they format them
// into a path.
int kx_path_instance_ok(const char* name);

#ifdef __cplusplus
}
#endif

// Letters, digits, "-" and "_", at least one.
bool kx_model_name_ok(std::string_view name);
// A model name that XML takes as an element name: it begins with a letter
// or "_" ("1radio", "-x" would make the whole document no XML).
bool kx_element_name_ok(std::string_view name);
// No control character other than tab.
bool kx_value_ok(std::string_view value);

std::string _xml_escape_value(std::string_view text);

// The statement for a command ("select", "update", ...) and an object path;
// inner (may be absent) is property XML placed inside the innermost element.
kx_err* _path_to_query(const std::string& command, const char* path, const std::string* inner,
                       std::string* statement);
// The write form: the properties for the path found in hdf (may be NULL).
// Without an HDF and without a path nothing is built (statement stays empty).
kx_err* _command_to_query(const char* command, const char* path, HDF* hdf, std::optional<std::string>* statement);
// Appends the XML of node, its following siblings and their subtrees.
kx_err* _hdf_to_query(HDF* node, std::string* out, const std::string& list_name);
// The XML of a condition such as "type=vlan and role=guest".
kx_err* _where_to_xml(const std::string& condition, std::string* xml);
