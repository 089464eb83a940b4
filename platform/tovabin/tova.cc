// The device's command-line tool, installed under /tovabin/ as one program
// per verb (get, set, add, remove; also callable as "tova <verb> ..."), a
// thin client of the query library:
//
//   get <class> [<instance>] [<property>]    prints values
//   set <class> [<instance>] <property> <value>
//   add <class> <instance> [<property> <value>]...
//   remove <class> <instance>|all
//
// With one name after the class, get and set take it as an instance when
// the class has one of that name, else as a property of the class (its
// singleton, or every instance). Exit status 0 on success, 1 when the model
// refused or had nothing, 2 on a usage error.
#include "qerlquery.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pv {
    query_pv* node;
    explicit Pv(query_pv* n) : node(n) {}
    ~Pv() { qerlquery_destroy_pv(node); }
    Pv(const Pv&) = delete;
    Pv& operator=(const Pv&) = delete;
};

int usage() {
    std::fprintf(stderr,
                 "usage: get <class> [<instance>] [<property>]\n"
                 "       set <class> [<instance>] <property> <value>\n"
                 "       add <class> <instance> [<property> <value>]...\n"
                 "       remove <class> <instance>|all\n");
    return 2;
}

bool has_instance(const char* cls, const char* name) {
    Pv grid(qerlquery_get_grid(cls, name, nullptr, nullptr, 1));
    return grid.node != nullptr;
}

// One property: its values, one a line. Whole objects: their properties as
// name=value lines under a [name] line, or just the values when every
// object has one property (so "get log-entry" prints the log).
int print_grid(const query_pv* grid, bool values_only) {
    if (!grid) return 1;
    bool single = values_only;
    if (!single) {
        single = true;
        for (const query_pv* row = grid; row; row = row->next_row)
            single = single && row->next_prop && !row->next_prop->next_prop;
    }
    for (const query_pv* row = grid; row; row = row->next_row) {
        if (!single && row != grid) std::printf("\n");
        if (!single && row->value) std::printf("[%s]\n", row->value);
        for (const query_pv* p = row->next_prop; p; p = p->next_prop) {
            if (single) std::printf("%s\n", p->value ? p->value : "");
            else std::printf("%s=%s\n", p->name, p->value ? p->value : "");
        }
    }
    return 0;
}

int get(const std::vector<const char*>& a) {
    if (a.empty() || a.size() > 3) return usage();
    const char* cls = a[0];
    const char* instance = nullptr;
    const char* property = nullptr;
    if (a.size() == 3) {
        instance = a[1];
        property = a[2];
    } else if (a.size() == 2) {
        (has_instance(cls, a[1]) ? instance : property) = a[1];
    }
    Pv wanted(property ? qerlquery_new_pv_solo(property, nullptr) : nullptr);
    Pv grid(qerlquery_get_grid(cls, instance, wanted.node, nullptr, 0));
    if (!grid.node || (property && !grid.node->next_prop)) {
        std::fprintf(stderr, "get: nothing found\n");
        return 1;
    }
    return print_grid(grid.node, property != nullptr);
}

int set(const std::vector<const char*>& a) {
    if (a.size() != 3 && a.size() != 4) return usage();
    const char* instance = a.size() == 4 ? a[1] : nullptr;
    Pv value(qerlquery_new_pv_solo(a[a.size() - 2], a[a.size() - 1]));
    if (qerlquery_set_pv(a[0], instance, value.node, nullptr) != 0) {
        std::fprintf(stderr, "set: not written (refused by the model, or no such instance)\n");
        return 1;
    }
    return 0;
}

int add(const std::vector<const char*>& a) {
    if (a.size() < 2 || a.size() % 2 != 0) return usage();
    Pv values(nullptr);
    query_pv* last = nullptr;
    for (size_t i = 2; i + 1 < a.size(); i += 2) {
        last = qerlquery_new_pv(a[i], a[i + 1], last);
        if (!values.node) values.node = last;
    }
    if (qerlquery_insert_pv(a[0], a[1], values.node) != 0) {
        std::fprintf(stderr, "add: not created (refused by the model, or it exists)\n");
        return 1;
    }
    return 0;
}

int remove(const std::vector<const char*>& a) {
    if (a.size() != 2) return usage();
    const char* instance = std::strcmp(a[1], "all") == 0 ? nullptr : a[1];
    if (qerlquery_delete_pv(a[0], instance, nullptr) != 0) {
        std::fprintf(stderr, "remove: nothing removed\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    std::string verb = slash ? slash + 1 : argv[0];
    int first = 1;
    if (verb != "get" && verb != "set" && verb != "add" && verb != "remove") {
        if (argc < 2) return usage();
        verb = argv[1];
        first = 2;
    }
    std::vector<const char*> args(argv + first, argv + argc);
    if (verb == "get") return get(args);
    if (verb == "set") return set(args);
    if (verb == "add") return add(args);
    if (verb == "remove") return remove(args);
    return usage();
}
