#include "admin/compat/compat_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "admin/ap.h"
#include "admin/compat/compat_rows.h"
#include "framework/controller.h"
#include "framework/kxhdf.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

// The value of a read through the device service, as get_property gives it.
char* read_value(const std::string& path) {
    char* value = nullptr;
    if (kx_err* err = ui_get_data_value(nullptr, path.c_str(), &value)) {
        char* text = kx_err_asstring(err);
        kx_err_free(err);
        std::free(value);
        return text;
    }
    return value;
}

// HDF names of the result carry "_" for each "-" after the first character.
std::string hdf_name(std::string name) {
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] == '-') name[i] = '_';
    }
    return name;
}

std::string node_value(HDF* node) {
    const char* value = kxhdf_raw_value(node);
    return value ? value : "";
}

compat::Instance instance_of(HDF* node) {
    compat::Instance instance;
    instance.name = hdf_obj_name(node) ? hdf_obj_name(node) : "";
    for (HDF* p = kxhdf_raw_child(node); p; p = hdf_obj_next(p)) {
        const char* name = hdf_obj_name(p);
        if (!name) continue;
        // A named instance's name comes last, from the element's attribute.
        if (std::strcmp(name, "name") == 0) instance.name = node_value(p);
        instance.properties.emplace_back(name, node_value(p));
    }
    return instance;
}

// The BSSes the form shows and writes: the unit's own (its AP keys for
// both radios' default, guest and virtual networks), not every BSS each
// radio could carry.
std::vector<std::string> unit_bsses() {
    std::vector<std::string> names;
    for (const char* key : {"R1B1", "R1B2", "R1VWN1", "R1VWN2", "R2B1", "R2B2", "R2VWN1", "R2VWN2"}) {
        const char* name = ap_get_value(key);
        if (name && *name && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    return names;
}

// A read of (part of) a class: its data path, and the instance it names.
struct ClassRead {
    std::string path;
    std::optional<std::string> instance;
};

// What the form reads of a class: the class whole, except the BSSes, read
// by name.
std::vector<ClassRead> class_reads(const std::string& class_name) {
    if (class_name != "bss") return {{"device." + class_name, std::nullopt}};
    std::vector<ClassRead> reads;
    for (const std::string& name : unit_bsses()) reads.push_back({"device.bss[" + name + "]", name});
    return reads;
}

compat::ClassData read_class(const std::string& class_name) {
    compat::ClassData data;
    for (const ClassRead& read : class_reads(class_name)) {
        HDF* result = nullptr;
        if (kx_err* err = ui_get_data_object(nullptr, read.path.c_str(), &result)) {
            char* text = kx_err_asstring(err);
            kx_err_free(err);
            data.failed = true;
            data.error = text ? text : "";
            std::free(text);
            if (result) hdf_destroy(&result);
            data.instances.clear();
            return data;
        }
        kx::HdfPtr owned(result);
        if (read.instance) {
            // A named instance comes as its own node.
            if (HDF* node = result ? kxhdf_find_child(result, hdf_name(*read.instance).c_str()) : nullptr) {
                data.instances.push_back(instance_of(node));
                data.instances.back().name = *read.instance;
            }
            continue;
        }
        HDF* list = result ? kxhdf_find_child(result, (hdf_name(class_name) + "_s").c_str()) : nullptr;
        for (HDF* node = list ? kxhdf_raw_child(list) : nullptr; node; node = hdf_obj_next(node)) {
            data.instances.push_back(instance_of(node));
        }
    }
    return data;
}

// The classes the form's fields and tables read.
std::vector<std::string> form_classes() {
    std::vector<std::string> classes{"interface", "detected-ap"};
    for (int i = 0; i < compat::kRowCount; ++i) {
        const char* c = compat::kRows[i].class_name;
        if (c && *c && std::find(classes.begin(), classes.end(), c) == classes.end()) classes.emplace_back(c);
    }
    return classes;
}

struct Snapshots {
    std::map<std::string, compat::ClassData> classes;
    kx::WriteSavepoint taken{0, 0};
    int reads = 0;
};

Snapshots& snapshots() {
    static Snapshots s;
    return s;
}

}  // namespace

extern "C" {

char* get_property(const char* class_name, const char* instance, const char* property) {
    return get_property_where(class_name, instance, property, nullptr, nullptr);
}

char* get_property_where(const char* class_name, const char* instance, const char* property,
                         const char* where_field, const char* where_value) {
    const std::string cls = class_name ? class_name : "";
    const std::string prop = property ? property : "";
    if (where_field && !where_value) {
        std::string text = std::string("where field ") + where_field + " provided without corresponding value";
        return strdup(text.c_str());
    }
    std::string path = "device." + cls;
    if (instance) path += "[" + std::string(instance) + "]";
    if (where_field) path += "(" + std::string(where_field) + "=" + where_value + ")";
    return read_value(path + "." + prop);
}

}  // extern "C"

namespace compat {

const std::string* Instance::find(const std::string& property) const {
    // Stored as HDF names: "_" for each "-" after the first character.
    auto same = [&property](const std::string& stored) {
        if (stored.size() != property.size()) return false;
        for (size_t i = 0; i < stored.size(); ++i) {
            const char c = i > 0 && property[i] == '-' ? '_' : property[i];
            if (stored[i] != c) return false;
        }
        return true;
    };
    for (const auto& [p, value] : properties) {
        if (same(p)) return &value;
    }
    return nullptr;
}

const ClassData& snapshot(const std::string& class_name) {
    Snapshots& s = snapshots();
    kx::WriteSavepoint now = kx::write_transaction_savepoint();
    if (now.commits != s.taken.commits || now.statements != s.taken.statements) {
        s.classes.clear();
        s.taken = now;
    }
    auto found = s.classes.find(class_name);
    if (found != s.classes.end()) return found->second;
    if (s.classes.empty()) {
        // The first class the page asks for brings every class the form
        // shows, in one model request: each class converts its part of the
        // common answer.
        std::vector<std::string> classes = form_classes();
        if (std::find(classes.begin(), classes.end(), class_name) == classes.end()) classes.push_back(class_name);
        std::vector<std::string> paths;
        for (const std::string& c : classes) {
            for (ClassRead& read : class_reads(c)) paths.push_back(std::move(read.path));
        }
        // The common answer is the largest thing the page makes: it goes
        // once its classes are converted, rather than with the process.
        const bool ends = kx::process_ends_with_request();
        kx::set_process_ends_with_request(false);
        {
            kx::ReadAhead ahead(paths);
            for (const std::string& c : classes) {
                ++s.reads;
                s.classes.emplace(c, read_class(c));
            }
        }
        kx::set_process_ends_with_request(ends);
        return s.classes.find(class_name)->second;
    }
    ++s.reads;
    return s.classes.emplace(class_name, read_class(class_name)).first->second;
}

Read snapshot_read(const std::string& class_name, const std::optional<std::string>& instance,
                   const std::string& property, const char* where_field, const char* where_value) {
    const ClassData& data = snapshot(class_name);
    if (data.failed) return {Read::kError, data.error};
    for (const Instance& i : data.instances) {
        if (instance && i.name != *instance) continue;
        if (where_field) {
            const std::string* w = i.find(where_field);
            if (!w || !where_value || *w != where_value) continue;
        }
        if (const std::string* value = i.find(property)) return {Read::kValue, *value};
    }
    return {};
}

void forget_snapshots() {
    snapshots().classes.clear();
    snapshots().taken = kx::write_transaction_savepoint();
}

int snapshot_class_reads() { return snapshots().reads; }

}  // namespace compat
