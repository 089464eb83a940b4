// Text tables (pavo_util_*): rows of text read by a plug-in's reader, or
// gathered from files by a directory walk, whose columns refresh properties.
#include "device/device.h"
#include "platform/pavo/daemon.h"

#include <cstring>
#include <fstream>
#include <glob.h>
#include <string>
#include <unordered_map>
#include <vector>

using pavo::daemon;

namespace {

// What the host keeps of a table in its `cache` field: the rows of the
// refresh that read it last.
struct TableRows {
    // Only meaningful once `loaded` is set, which tells a table never read from one read in
    // generation 0.
    std::uint64_t generation = 0;
    bool loaded = false;
    // Stays -1 for a table without a "*name" column; such a table never gets rows.
    int name_column = -1;
    std::unordered_map<std::string, std::vector<std::string>> rows;  // by instance name
};

// Upper limit for the text of one table, terminator included: 262144 bytes.
constexpr size_t kTableBuffer = 256 * 1024;

// One tab anywhere switches the line to tab mode, where empty fields count: "ath0<tab><tab>9" has
// three fields, the middle one empty. Without a tab, runs of spaces act as one separator and "ath0
// 9" has two. Directory walks rely on tab mode to keep a missing value in its column.
std::vector<std::string> split_row(const std::string& line) {
    std::vector<std::string> fields;
    if (line.find('\t') != std::string::npos) {
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
    } else {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t end = line.find(' ', i);
            if (i < line.size()) fields.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return fields;
}

TableRows* rows_of(pavo_util_txt_table* table) {
    if (!table->cache) {
        // Freed with the daemon: tables live as long as their plug-in.
        static std::vector<std::unique_ptr<TableRows>> all;
        // The vector holds pointers, not the rows themselves, so the address stored in `cache`
        // stays valid when the vector grows.
        all.push_back(std::make_unique<TableRows>());
        table->cache = all.back().get();
    }
    return static_cast<TableRows*>(table->cache);
}

// Returns the position of the column, which is also the index of its field in a stored row, or -1
// if the table lacks it.
int column_of(const pavo_util_txt_table* table, const char* property) {
    for (int i = 0; table->columns && table->columns[i]; ++i) {
        if (std::strcmp(table->columns[i], property) == 0) return i;
    }
    return -1;
}

// Reads the table once per refresh generation.
void load(pavo_util_txt_table* table) {
    TableRows* rows = rows_of(table);
    std::uint64_t generation = daemon().refresh_generation;
    if (rows->loaded && rows->generation == generation) return;
    rows->rows.clear();
    // Marked as loaded before the reader runs, so a failing reader is not called again in the same
    // generation. As the rows are already cleared, its properties then have no value instead of an
    // old one.
    rows->loaded = true;
    rows->generation = generation;
    // Must be set before any row is stored, since pavo_util_put2object takes the instance name
    // from this position.
    rows->name_column = column_of(table, "*name");
    if (!table->reader || rows->name_column < 0) return;
    std::string buffer(kTableBuffer, '\0');
    if (table->reader(table->argument, buffer.data(), buffer.size()) < 0) return;
    // The reader leaves a C string in the buffer, so everything from the first null byte on is cut
    // off.
    buffer.resize(strnlen(buffer.data(), buffer.size()));
    size_t start = 0;
    while (start < buffer.size()) {
        size_t end = buffer.find('\n', start);
        std::string line = buffer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? buffer.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields = split_row(line);
        // Empty lines and lines of spaces only give no fields and are skipped.
        if (fields.empty()) continue;
        // These pointers borrow from `fields` and end with this pass of the loop, so a store
        // function has to copy what it keeps.
        std::vector<const char*> pointers;
        for (const std::string& f : fields) pointers.push_back(f.c_str());
        pointers.push_back(nullptr);
        pavo_util_store_fn store = table->store ? table->store : pavo_util_put2object;
        store(table, pointers.data(), static_cast<int>(fields.size()));
    }
}

}  // namespace

// State for one file of a directory walk: values[k] belongs to keys[k], so both must have the same
// length.
struct pavo_util_walk {
    const char* const* keys = nullptr;
    std::vector<std::string> values;
};

extern "C" {

int pavo_util_put2object(pavo_util_txt_table* table, const char* const* fields, int count) {
    if (!table || !fields) return 1;
    TableRows* rows = rows_of(table);
    // A row too short to reach the name column is refused.
    if (rows->name_column < 0 || rows->name_column >= count) return 1;
    std::vector<std::string> row(fields, fields + count);
    // A later row with the same name replaces the earlier one. The key is read from `row` before
    // the assignment empties it.
    rows->rows[row[static_cast<size_t>(rows->name_column)]] = std::move(row);
    return 0;
}

int pavo_util_txt_tables_add_properties(pavo_util_txt_table** tables, pavo_class_t* cls) {
    if (!tables || !cls) return 1;
    int rc = 0;
    for (pavo_util_txt_table** t = tables; *t; ++t) {
        for (const char* const* c = (*t)->columns; c && *c; ++c) {
            // Skipped positions and the name column are no properties. The refresh registration
            // below makes the same test, so both cover the same columns.
            if (**c == '\0' || std::strcmp(*c, "*name") == 0) continue;
            pavo_property_t* p = pavo_property_new(*c);
            pavo_property_set_writable(p, 0);
            pavo_property_set_persistence(p, 0);
            // A failure does not stop the loop; the remaining columns are still added and the
            // result is non-zero.
            rc |= pavo_class_add_property(cls, p);
        }
    }
    return rc;
}

int pavo_util_txt_tables_add_refresh(pavo_util_txt_table** tables, pavo_refresher_t* refresher,
                                     pavo_refresh_property_fn value_fn) {
    if (!tables || !refresher || !value_fn) return 1;
    for (pavo_util_txt_table** t = tables; *t; ++t) {
        for (const char* const* c = (*t)->columns; c && *c; ++c) {
            if (**c == '\0' || std::strcmp(*c, "*name") == 0) continue;
            pavo_refresher_set_property_fn(refresher, *c, value_fn);
        }
    }
    return 0;
}

// Loads a table only when one of its columns is asked for, and at most once per refresh
// generation. The returned pointer refers to the cached row and ends when the table is read again.
const char* pavo_util_txt_tables_get_val(pavo_instance_t* instance, pavo_util_txt_table** tables,
                                         const char* property) {
    if (!instance || !instance->name || !tables || !property) return nullptr;
    for (pavo_util_txt_table** t = tables; *t; ++t) {
        int column = column_of(*t, property);
        if (column < 0) continue;
        load(*t);
        TableRows* rows = rows_of(*t);
        auto it = rows->rows.find(*instance->name);
        // The first table with the column decides: if it has no row for the instance, or the row
        // is too short, later tables are not tried.
        if (it == rows->rows.end() || static_cast<size_t>(column) >= it->second.size()) return nullptr;
        const std::string& field = it->second[static_cast<size_t>(column)];
        return field.empty() ? nullptr : field.c_str();
    }
    return nullptr;
}

int pavo_util_dir_walk(const char* pattern, char* buffer, size_t size, const char* prefix,
                       pavo_util_line_fn line_fn, const char* const* keys) {
    if (!pattern || !buffer || size == 0) return -1;
    std::string out = prefix ? prefix : "";
    // Length to cut from matched paths. For the root "/" it must be empty, or the leading slash
    // would be lost.
    const std::string root = device::root() == "/" ? std::string() : device::root();
    // The parts of the glob with wildcards name the row.
    std::vector<std::string> glob_parts;
    for (size_t i = 1; i <= std::strlen(pattern);) {
        size_t slash = std::string_view(pattern).find('/', i);
        glob_parts.emplace_back(std::string(pattern).substr(i, slash == std::string::npos ? std::string::npos : slash - i));
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    glob_t matches{};
    int files = 0;
    if (glob(device::path(pattern).c_str(), 0, nullptr, &matches) == 0) {
        for (size_t m = 0; m < matches.gl_pathc; ++m) {
            std::string path = matches.gl_pathv[m];
            std::ifstream in(path);
            // A file that cannot be opened gives no row and is not counted.
            if (!in) continue;
            pavo_util_walk walk;
            walk.keys = keys;
            // One empty value per key up front, so a key the file lacks leaves an empty field and
            // the columns after it do not shift.
            for (const char* const* k = keys; k && *k; ++k) walk.values.emplace_back();
            std::string line;
            while (std::getline(in, line)) {
                if (line_fn) line_fn(&walk, line.c_str());
            }
            std::string device_path = path.substr(root.size());
            std::vector<std::string> row;
            size_t part = 0;
            // Steps through path and glob together. This works because a wildcard never matches a
            // slash, so both have the same number of parts.
            for (size_t i = 1; i <= device_path.size() && part < glob_parts.size(); ++part) {
                size_t slash = device_path.find('/', i);
                std::string piece = device_path.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
                if (glob_parts[part].find_first_of("*?[") != std::string::npos) row.push_back(piece);
                if (slash == std::string::npos) break;
                i = slash + 1;
            }
            row.insert(row.end(), walk.values.begin(), walk.values.end());
            for (size_t i = 0; i < row.size(); ++i) {
                out += row[i];
                out += i + 1 < row.size() ? '\t' : '\n';
            }
            ++files;
        }
    }
    globfree(&matches);
    // Text that does not fit is refused as a whole and the buffer stays untouched; 9 characters
    // need a size of at least 10.
    if (out.size() + 1 > size) return -1;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return files;
}

void pavo_util_add_line_from_proc(pavo_util_walk* walk, const char* line) {
    if (!walk || !line || !walk->keys) return;
    std::string_view l(line);
    for (size_t k = 0; walk->keys[k]; ++k) {
        std::string_view key(walk->keys[k]);
        if (l.size() <= key.size() || l.substr(0, key.size()) != key) continue;
        char separator = l[key.size()];
        // The separator check keeps a key from matching a longer name: "TxCount" takes "TxCount:
        // 5" but not "TxCountErr: 5".
        if (separator != '=' && separator != ':' && separator != ' ' && separator != '\t') continue;
        std::string_view value = l.substr(key.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        // If a key occurs on several lines, the last one wins.
        walk->values[k] = std::string(value);
    }
}

}  // extern "C"
