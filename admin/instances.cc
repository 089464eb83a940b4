/*
 * Readers of a class's rows share one path: each_row fetches the class as an HDF tree, walks its
 * list node and hands each row to the caller's visitor. The visitor copies what it needs into the
 * caller's vector, because the tree is freed when each_row returns. Results are appended, so a
 * vector that already holds entries keeps them.
 */
#include "admin/instances.h"

#include <algorithm>
#include <cstring>

#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace admin {

std::string node_name(std::string name) {
    // The loop starts at 1, so a leading "-" is kept.
    for (size_t i = 1; i < name.size(); ++i) name[i] = name[i] == '-' ? '_' : name[i];
    return name;
}

namespace {

// Each row that a read of the path gives, with its node.
template <typename Visit>
kx_err* each_row(handler_context* context, const std::string& path, const char* cls, Visit visit) {
    HDF* result = nullptr;
    kx_err* err = ui_get_data_object(context, path.c_str(), &result);
    // Ownership is taken before the error is tested, so a tree returned along with an error is
    // freed too.
    kx::HdfPtr owned(result);
    if (err) return err;
    // For "bridge-port" the list node is "bridge_port_s". A result without that node means no
    // rows, not an error.
    HDF* list = result ? kxhdf_find_child(result, (node_name(cls) + "_s").c_str()) : nullptr;
    for (HDF* i = list ? hdf_obj_child(list) : nullptr; i; i = hdf_obj_next(i)) visit(i);
    return nullptr;
}

}  // namespace

kx_err* instance_names(handler_context* context, const char* cls, std::vector<std::string>* names) {
    // A row without a "name" value is known by its node's name.
    return each_row(context, std::string("device.") + cls, cls,
                    [&](HDF* i) { names->push_back(hdf_get_value(i, "name", hdf_obj_name(i))); });
}

kx_err* group_values(handler_context* context, const char* cls, const char* group, const char* property,
                     std::vector<std::string>* values) {
    // A read of one group gives its first row only: the class's rows are
    // read and picked by name.
    const std::string key = node_name(property);
    return each_row(context, std::string("device.") + cls, cls, [&](HDF* i) {
        if (group && std::strcmp(hdf_get_value(i, "name", hdf_obj_name(i)), group) != 0) return;
        // Rows lacking the property are skipped, so there can be fewer values than rows.
        if (const char* value = hdf_get_value(i, key.c_str(), nullptr)) values->push_back(value);
    });
}

kx_err* class_rows(handler_context* context, const char* cls, const std::vector<std::string>& properties,
                   std::vector<std::vector<std::string>>* rows) {
    return each_row(context, std::string("device.") + cls, cls, [&](HDF* i) {
        std::vector<std::string> row;
        for (const std::string& property : properties) {
            // An absent property still adds an empty string, so column i of a row belongs to
            // properties[i].
            row.emplace_back(property == "name" ? hdf_get_value(i, "name", hdf_obj_name(i))
                                                : hdf_get_value(i, node_name(property).c_str(), ""));
        }
        rows->push_back(std::move(row));
    });
}

// Both lists are taken by value because sorting reorders them. Duplicates count: {a, a, b} and {a,
// b} differ.
bool same_members(std::vector<std::string> stored, std::vector<std::string> wanted) {
    std::sort(stored.begin(), stored.end());
    std::sort(wanted.begin(), wanted.end());
    return stored == wanted;
}

}  // namespace admin
