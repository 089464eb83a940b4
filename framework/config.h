// The configuration data set of webadmin ("admin-config.hdf"), the search
// directories below `application.searchpath`, item lists read from
// configuration nodes, and two helpers on HDF nodes.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Number of slots of the search directory list; the list always keeps a
// NULL end mark after its last entry, so it has one slot more.
#define KX_SEARCH_DIRS_MAX 256
// An item list holds at most this many items.
#define KX_ITEMS_MAX 31

kx_err* load_config(const char* path);
HDF* _get_config(void);
void _set_config(HDF* config);
kx_err* _config_init(void);
void _config_destroy(void);
HDF* _get_searchpath(void);
HDF* _get_globals(void);
// NULL-terminated list of at most KX_SEARCH_DIRS_MAX directories.
const char* const* _get_search_dirs(void);

typedef kx_err* (*search_dir_visitor)(void* context, HDF* directory_data);
kx_err* _visit_search_dirs(void* context, search_dir_visitor visitor);

kx_err* kxhdf_sort(HDF* node, int renumber, int (*compare)(HDF*, HDF*));
// Finds name along the directories of a search path node; the path found is
// left in full (255 bytes).
kx_err* kxhdf_search_path(HDF* searchpath, const char* name, char* full);

kx_err* controller_persist_default_locale(const char* language, const char* country, const char* variant);

#ifdef __cplusplus
}

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct Item {
    std::string value;
    std::optional<std::string> name;   // none for a word of the node's own value
};

// Reads node.<key> as an item list: its value's words, then its children's
// values (named by the children). Fills at most KX_ITEMS_MAX items; a further
// item is an error, and the items read stay.
kx_err* load_items(HDF* node, const char* key, std::vector<Item>* items);
std::vector<std::string> item_values(const std::vector<Item>& items);

// Forgets the configuration, the search path position and directory list.
void config_reset();
// As _visit_search_dirs, but the visitor sees each file's data on its own,
// and only files whose text holds every one of the words (or includes other
// files): a visitor after one node names it, and files that cannot define
// it are not parsed for it.
kx_err* visit_search_dir_files(void* context, search_dir_visitor visitor,
                               std::initializer_list<std::string_view> words = {});
// The data of the "*.hdf" file name of the directory dir ("" the working
// directory), each directory listed and each file read once per process;
// null when the directory lists no such file or it cannot be read. The
// caller leaves the data as it is.
HDF* directory_hdf_file(const std::string& dir, const std::string& name);
// Merges source's nodes, values and children, into destination, as reading
// source's file into destination would.
void merge_hdf(HDF* destination, HDF* source);

}  // namespace kx
#endif
