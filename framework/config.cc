#include "framework/config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/hdf_reader.h"
#include "framework/neo.h"

namespace {

constexpr const char* kUnit = "controller";

HDF* g_config = nullptr;
HDF* g_searchpath = nullptr;
bool g_searchpath_known = false;
HDF* g_searchpath_child = nullptr;

struct SearchDirs {
    bool built = false;
    std::vector<std::string> dirs;
    std::vector<const char*> slots;   // dirs' texts and the NULL end mark
};
SearchDirs g_search_dirs;

// The "*.hdf" files of a directory, in the order the directory lists them,
// each read at most once per process: the features, the action entries and
// localization all take them from here.
struct HdfFile {
    std::string name;
    kx::HdfPtr data;
    bool read = false;
    bool failed = false;
    std::string text;          // the file's bytes, once taken
    bool text_taken = false;
    bool text_failed = false;
    unsigned char type = DT_UNKNOWN;   // as the directory listing gave it
};
struct DirFiles {
    bool listed = false;
    std::vector<HdfFile> files;
};
std::map<std::string, DirFiles> g_dir_files;

// "*.hdf" as fnmatch takes it (a leading dot included), without its cost
// on every entry of every directory listed.
bool hdf_file_name(const char* name) {
    size_t n = std::strlen(name);
    return n >= 4 && std::memcmp(name + n - 4, ".hdf", 4) == 0;
}

DirFiles& dir_files(const std::string& dir) {
    DirFiles& d = g_dir_files[dir];
    if (d.listed) return d;
    d.listed = true;
    if (DIR* handle = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* entry = readdir(handle)) {
            if (hdf_file_name(entry->d_name)) {
                HdfFile& file = d.files.emplace_back();
                file.name = entry->d_name;
                file.type = entry->d_type;
            }
        }
        closedir(handle);
    }
    return d;
}

std::string file_path(const std::string& dir, const HdfFile& file) {
    return dir.empty() ? file.name : dir + "/" + file.name;
}

// The file's bytes, read once; false when it cannot be read.
bool file_text(const std::string& dir, HdfFile& file) {
    if (!file.text_taken) {
        file.text_taken = true;
        int fd = open(file_path(dir, file).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // A file the listing gave as plain needs no second look.
        if (fd < 0 || (file.type != DT_REG && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))) {
            file.text_failed = true;
        } else {
            // A read that does not fill the buffer has reached the end, with
            // no second read to say so; the text takes the bytes read.
            char buffer[8192];
            for (;;) {
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    file.text_failed = true;
                    break;
                }
                file.text.append(buffer, static_cast<size_t>(n));
                if (static_cast<size_t>(n) < sizeof buffer) break;
            }
        }
        if (fd >= 0) close(fd);
    }
    return !file.text_failed;
}

// The file's data, read now if it has not been; null when it cannot be read.
// A file without includes is parsed from the bytes already taken.
HDF* file_data(const std::string& dir, HdfFile& file) {
    if (!file.read) {
        file.read = true;
        file.data = kx::new_hdf();
        NEOERR* neo = nullptr;
        if (file.text_taken && !file.text_failed && file.text.find("#include") == std::string::npos &&
            file.text.find('\0') == std::string::npos) {
            neo = kx::read_hdf_text(file.data.get(), file.text.c_str());
        } else {
            neo = kx::read_hdf_file(file.data.get(), file_path(dir, file).c_str());
        }
        if (neo) {
            nerr_ignore(&neo);
            file.failed = true;
            file.data.reset();
        }
        std::string().swap(file.text);   // the data stand for it now
    }
    return file.data.get();
}

// Whether the file can hold data named by all the words: a node is named in
// the text, so a file whose bytes lack a word (and that includes nothing)
// cannot, and need not be parsed for it.
bool may_hold(const std::string& dir, HdfFile& file, std::initializer_list<std::string_view> words) {
    if (words.size() == 0 || file.read) return true;
    if (!file_text(dir, file)) return true;   // reading it fails and says so
    if (file.text.find("#include") != std::string::npos) return true;
    for (std::string_view word : words) {
        if (file.text.find(word) == std::string::npos) return false;
    }
    return true;
}

// Next directory text of application.searchpath: the node's own value, then
// each child's value ("" for one without a value); NULL at the end.
const char* _next_searchpath_dir(bool first) {
    HDF* node = _get_searchpath();
    if (!node) return nullptr;
    if (first) {
        g_searchpath_child = hdf_obj_child(node);
        const char* v = hdf_obj_value(node);
        return v ? v : "";
    }
    HDF* child = g_searchpath_child;
    if (!child) return nullptr;
    g_searchpath_child = hdf_obj_next(child);
    const char* v = hdf_obj_value(child);
    return v ? v : "";
}

enum class Walk { more, stop };

// Adds a directory and all directories below it, depth first; stops when
// the list is full or the tree cannot be read.
Walk add_tree(std::vector<std::string>& dirs, const std::string& path, bool known_dir = false) {
    if (dirs.size() >= KX_SEARCH_DIRS_MAX) return Walk::stop;
    struct stat st;
    if (!known_dir) {
        if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? Walk::more : Walk::stop;
        if (!S_ISDIR(st.st_mode)) return Walk::stop;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return Walk::stop;
    dirs.push_back(path);
    // The one listing of the directory also gives its "*.hdf" files.
    DirFiles& files = g_dir_files[path];
    bool record = !files.listed;
    files.listed = true;
    Walk result = Walk::more;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (record && hdf_file_name(name)) {
            HdfFile& file = files.files.emplace_back();
            file.name = name;
            file.type = entry->d_type;
        }
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
        std::string child = path + "/" + name;
        if (child.size() > 4095) continue;
        if (stat(child.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            result = Walk::stop;
            break;
        }
        if (!S_ISDIR(st.st_mode)) continue;
        if (add_tree(dirs, child, true) == Walk::stop) {
            result = Walk::stop;
            break;
        }
    }
    closedir(dir);
    return result;
}

bool has_control_characters(const char* text) {
    for (const char* p = text; p && *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return true;
    }
    return false;
}

// Writes the data set next to path and renames it over path, so a reader
// never sees a half-written configuration.
kx_err* write_atomically(HDF* hdf, const std::string& path) {
    char* text = nullptr;
    NEOERR* neo = hdf_write_string(hdf, &text);
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while writing configuration");
    std::string dir = ".";
    std::string base = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
    std::string temp = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::free(text);
        return KX_RAISE(kUnit, "error while writing configuration: cannot create %s: %s", name.data(), std::strerror(errno));
    }
    struct stat st;
    mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    size_t length = std::strlen(text);
    size_t done = 0;
    bool ok = true;
    while (done < length) {
        ssize_t n = write(fd, text + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    std::free(text);
    int saved = errno;
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (!ok) saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(name.data(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(name.data());
        return KX_RAISE(kUnit, "error while writing configuration: %s: %s", path.c_str(), std::strerror(saved));
    }
    return nullptr;
}

}  // namespace

extern "C" {

kx_err* _config_init(void) {
    if (g_config) return nullptr;
    NEOERR* err = hdf_init(&g_config);
    if (err) return KX_NEO_RAISE(err, kUnit, "initialization of configuration object failed");
    return nullptr;
}

void _config_destroy(void) {
    if (g_config) hdf_destroy(&g_config);
    g_config = nullptr;
}

HDF* _get_config(void) { return g_config; }

void _set_config(HDF* config) { g_config = config; }

kx_err* load_config(const char* path) {
    _config_destroy();
    // What was found in an earlier configuration is looked up anew.
    g_searchpath = nullptr;
    g_searchpath_known = false;
    g_search_dirs = SearchDirs{};
    g_dir_files.clear();
    if (kx_err* err = _config_init()) return err;
    NEOERR* neo = kx::read_hdf_file(g_config, path);
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while loading configuration");
    neo = hdf_set_value(g_config, "app_config", path);
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while loading configuration");
    return nullptr;
}

HDF* _get_searchpath(void) {
    if (!g_searchpath_known && g_config) {
        g_searchpath = hdf_get_obj(g_config, "application.searchpath");
        g_searchpath_known = true;
    }
    return g_searchpath;
}

HDF* _get_globals(void) { return g_config ? hdf_get_obj(g_config, "globals") : nullptr; }

const char* const* _get_search_dirs(void) {
    SearchDirs& s = g_search_dirs;
    if (!s.built) {
        s.built = true;
        for (const char* dir = _next_searchpath_dir(true); dir; dir = _next_searchpath_dir(false)) {
            if (!*dir) continue;
            if (s.dirs.size() >= KX_SEARCH_DIRS_MAX) break;
            add_tree(s.dirs, dir);
        }
        for (const std::string& d : s.dirs) s.slots.push_back(d.c_str());
        s.slots.push_back(nullptr);
    }
    return s.slots.data();
}

namespace {

// Visits every "*.hdf" file of the search directories in turn. Within a
// directory the files go into one growing data set, unless each is to be
// seen on its own (then the visitor sees the file's data and must leave it
// as it is).
kx_err* visit_files(void* context, search_dir_visitor visitor, bool each_on_its_own,
                    std::initializer_list<std::string_view> words = {}) {
    for (const char* const* dir = _get_search_dirs(); *dir; ++dir) {
        DirFiles& files = dir_files(*dir);
        kx::HdfPtr growing = !each_on_its_own && !files.files.empty() ? kx::new_hdf() : nullptr;
        for (HdfFile& file : files.files) {
            if (!may_hold(*dir, file, words)) continue;
            HDF* data = file_data(*dir, file);
            if (!data) {
                std::string path = std::string(*dir) + "/" + file.name;
                return kx_err_raise("_visit_search_dirs", kUnit, __LINE__,
                                    "_visit_search_dirs, error occurred while reading file: %s", path.c_str());
            }
            if (growing) {
                kx::merge_hdf(growing.get(), data);
                data = growing.get();
            }
            if (kx_err* result = visitor(context, data)) return result;
        }
    }
    return nullptr;
}

}  // namespace

kx_err* _visit_search_dirs(void* context, search_dir_visitor visitor) { return visit_files(context, visitor, false); }

}  // extern "C"

kx_err* kx::visit_search_dir_files(void* context, search_dir_visitor visitor,
                                   std::initializer_list<std::string_view> words) {
    return visit_files(context, visitor, true, words);
}

void kx::merge_hdf(HDF* destination, HDF* source) {
    for (HDF* top = hdf_obj_child(source); top; top = hdf_obj_next(top)) {
        // hdf_copy takes a node's children; its own value is set here.
        NEOERR* neo = hdf_copy(destination, hdf_obj_name(top), top);
        if (!neo && hdf_obj_value(top)) neo = hdf_set_value(destination, hdf_obj_name(top), hdf_obj_value(top));
        nerr_ignore(&neo);
    }
}

HDF* kx::directory_hdf_file(const std::string& dir, const std::string& name) {
    for (HdfFile& file : dir_files(dir).files) {
        if (file.name == name) return file_data(dir, file);
    }
    return nullptr;
}

extern "C" {

kx_err* kxhdf_sort(HDF* node, int renumber, int (*compare)(HDF*, HDF*)) {
    if (!node || !node->child) return nullptr;
    std::vector<HDF*> list = kx::children(node);
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            if (compare(list[i], list[i + 1]) > 0) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
    }
    for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
    node->child = list.front();
    node->last_child = list.back();
    if (renumber) {
        for (size_t i = 0; i < list.size(); ++i) {
            std::string name = std::to_string(i);
            // A value the node does not own may lie in its name's block
            // (nodes the application appends keep both in one): it takes a
            // copy of its own before that block goes.
            if (list[i]->value && !list[i]->alloc_value) {
                list[i]->value = strdup(list[i]->value);
                list[i]->alloc_value = 1;
            }
            std::free(list[i]->name);
            list[i]->name = strdup(name.c_str());
            list[i]->name_len = static_cast<int>(name.size());
        }
        // The name index of the node was keyed by the old names.
        if (node->hash) ne_hash_destroy(&node->hash);
        node->last_hp = nullptr;
        node->last_hs = nullptr;
    }
    return nullptr;
}

kx_err* kxhdf_search_path(HDF* searchpath, const char* name, char* full) {
    std::vector<std::string> candidates;
    if (searchpath) {
        if (const char* v = hdf_obj_value(searchpath)) candidates.push_back(std::string(v) + "/" + name);
        for (HDF* c = hdf_obj_child(searchpath); c; c = hdf_obj_next(c)) {
            if (const char* v = hdf_obj_value(c)) candidates.push_back(std::string(v) + "/" + name);
        }
    }
    candidates.push_back(name);
    for (const std::string& candidate : candidates) {
        // A candidate that does not fit the result would be cut into
        // another path; it is passed over.
        if (candidate.size() > 254) continue;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0) {
            std::memcpy(full, candidate.c_str(), candidate.size() + 1);
            return nullptr;
        }
        if (errno != ENOENT && errno != ENOTDIR) return KX_RAISE("hdf", "Stat of %s failed", candidate.c_str());
    }
    return KX_RAISE("hdf", "Path %s not found", name);
}

kx_err* controller_persist_default_locale(const char* language, const char* country, const char* variant) {
    const char* path = g_config ? hdf_get_value(g_config, "app_config", nullptr) : nullptr;
    if (!path) return KX_RAISE(kUnit, "controller_persist_default_locale, app_config undefined.");
    // A value is one line of the file; a line break would add keys of its own.
    for (const char* v : {language, country, variant}) {
        if (has_control_characters(v)) return KX_RAISE(kUnit, "controller_persist_default_locale, invalid locale value.");
    }
    kx::HdfPtr file = kx::new_hdf();
    NEOERR* neo = hdf_read_file(file.get(), path);
    if (neo) return KX_NEO_RAISE(neo, kUnit, "error while loading configuration");
    const std::pair<const char*, const char*> values[] = {
        {"locale.language", language}, {"locale.country", country}, {"locale.variant", variant}};
    for (const auto& [key, value] : values) {
        if (!value) continue;
        neo = hdf_set_value(file.get(), key, value);
        if (neo) return KX_NEO_RAISE(neo, kUnit, "error while writing configuration");
    }
    return write_atomically(file.get(), path);
}

}  // extern "C"

namespace kx {

kx_err* load_items(HDF* node, const char* key, std::vector<Item>* items) {
    items->clear();
    HDF* list = node ? hdf_get_obj(node, key) : nullptr;
    if (!list) return nullptr;
    auto add = [&](Item item) -> kx_err* {
        if (items->size() >= KX_ITEMS_MAX) {
            return kx_err_raise("_load_items", "controller", __LINE__, "items max %d was reached for %s",
                                KX_ITEMS_MAX + 1, key);
        }
        items->push_back(std::move(item));
        return nullptr;
    };
    if (const char* v = hdf_obj_value(list)) {
        for (std::string& word : split_words(v)) {
            if (kx_err* err = add({std::move(word), std::nullopt})) return err;
        }
    }
    for (HDF* c = hdf_obj_child(list); c; c = hdf_obj_next(c)) {
        const char* v = hdf_obj_value(c);
        if (!v) continue;
        if (kx_err* err = add({v, std::string(hdf_obj_name(c))})) return err;
    }
    return nullptr;
}

std::vector<std::string> item_values(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& i : items) out.push_back(i.value);
    return out;
}

void config_reset() {
    _config_destroy();
    g_searchpath = nullptr;
    g_searchpath_known = false;
    g_searchpath_child = nullptr;
    g_search_dirs = SearchDirs{};
    g_dir_files.clear();
}

}  // namespace kx
