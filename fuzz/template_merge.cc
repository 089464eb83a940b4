// Page templates as the framework loads them over its search path: a page,
// its parent and the parent's parent, each merged head into head and body
// into body at the parent's client place. (Rendering is ClearSilver's own
// parser, over the unit's files; it is not fuzzed here.)
//
// Input: page NUL parent NUL top.
#include <cstring>

#include "framework/config.h"
#include "framework/controller.h"
#include "framework/template.h"
#include "fuzz/support.h"

namespace {

std::string g_dir;

template_record* record(const std::string& file, template_record* parent) {
    template_record* r = nullptr;
    kx_err_free(template_init(&r));
    r->file = strdup(file.c_str());
    r->parent = parent;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fuzz::device_root() + "/templates";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto p = fuzz::parts(data, size, 3);
    // The top of the chain names no parent of its own: templates come from
    // the unit's files, and a file the input names is not the point here.
    template_directive d{};
    bool names_parent = _template_directive(p[2].c_str(), "parent", &d) >= 0;
    template_directive_clear(&d);
    if (names_parent) return 0;
    fuzz::write_file(g_dir + "/page.cs", p[0]);
    fuzz::write_file(g_dir + "/parent.cs", p[1]);
    fuzz::write_file(g_dir + "/top.cs", p[2]);

    kx::framework_reset();
    HDF* searchpath = nullptr;
    hdf_init(&searchpath);
    NEOERR* err = hdf_set_value(searchpath, "dir", g_dir.c_str());
    nerr_ignore(&err);
    template_record* page = record("page.cs", record("parent.cs", record("top.cs", nullptr)));
    kx_err* loaded = template_load_paths(searchpath, page);
    kx_err_free(loaded);
    template_destroy_chain(page);
    hdf_destroy(&searchpath);
    kx::framework_reset();
    return 0;
}
