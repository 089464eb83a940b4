#include "framework/kxhdf.h"

#include <cstdlib>
#include <cstring>

namespace {

std::optional<std::string_view> view_of(const char* text) {
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

// A node with copies of the texts. The value shares the name's block, which
// ClearSilver frees with the node (alloc_value stays 0 for it): a list of
// thousands of values takes one block a node less.
HDF* new_node(const char* name, std::optional<std::string_view> value, HDF* top) {
    HDF* node = static_cast<HDF*>(std::calloc(1, sizeof(HDF)));
    if (!node) return nullptr;
    size_t name_size = name ? std::strlen(name) : 0;
    size_t value_size = value ? strnlen(value->data(), value->size()) : 0;
    if (name) {
        char* block = static_cast<char*>(std::malloc(name_size + 1 + (value ? value_size + 1 : 0)));
        if (!block) {
            std::free(node);
            return nullptr;
        }
        std::memcpy(block, name, name_size + 1);
        node->name = block;
        if (value) node->value = block + name_size + 1;
    } else if (value) {
        node->value = static_cast<char*>(std::malloc(value_size + 1));
        if (!node->value) {
            std::free(node);
            return nullptr;
        }
        node->alloc_value = 1;
    }
    if (value) {
        std::memcpy(node->value, value->data(), value_size);
        node->value[value_size] = '\0';
    }
    node->name_len = static_cast<int>(name_size);
    node->top = top;
    return node;
}

// The root that ordinary nodes under parent keep as their top.
HDF* tree_top(HDF* parent) { return parent->link ? parent : parent->top; }

// Links read from their parent; every other node from the root.
void retop(HDF* node, HDF* parent) {
    node->top = node->link ? parent : tree_top(parent);
    for (HDF* c = node->child; c; c = c->next) retop(c, node);
}

// ClearSilver keeps a one-entry lookup cache per node, the last child and,
// past ten children, a hash of the children by name; all must follow every
// change of the child list. The hash finds the first child of each name, as
// a walk of the list does.
void forget_lookups(HDF* parent) {
    parent->last_hp = nullptr;
    parent->last_hs = nullptr;
}

void rebuild_hash(HDF* parent) {
    if (!parent->hash) return;
    NE_HASH_FUNC hash = parent->hash->hash_func;
    NE_COMP_FUNC compare = parent->hash->comp_func;
    ne_hash_destroy(&parent->hash);
    NEOERR* err = ne_hash_init(&parent->hash, hash, compare);
    for (HDF* c = parent->child; c && !err; c = c->next) {
        if (!ne_hash_lookup(parent->hash, c)) err = ne_hash_insert(parent->hash, c, c);
    }
    if (err) {
        // Without a hash ClearSilver walks the list, which is always right.
        nerr_ignore(&err);
        ne_hash_destroy(&parent->hash);
    }
}

// node was just appended as parent's last child: the hash gains it unless
// an earlier child has its name.
void child_appended(HDF* parent, HDF* node) {
    forget_lookups(parent);
    parent->last_child = node;
    if (!parent->hash || ne_hash_lookup(parent->hash, node)) return;
    if (NEOERR* err = ne_hash_insert(parent->hash, node, node)) {
        nerr_ignore(&err);
        ne_hash_destroy(&parent->hash);
    }
}

// Where a child appended to parent goes: after the last child ClearSilver
// keeps (it appends there itself), else at the end of a walk.
HDF** end_of_children(HDF* parent) {
    HDF* last = parent->last_child;
    if (parent->child && last && !last->next) return &last->next;
    HDF** place = &parent->child;
    while (*place) place = &(*place)->next;
    return place;
}

bool named(const HDF* node, const char* name) { return node->name && std::strcmp(node->name, name) == 0; }

void replace_in_place(HDF* parent, HDF* old, HDF* node) {
    kxhdf_attach(parent, node, old);
    kxhdf_detach(parent, old);
    kxhdf_release(old);
}

}  // namespace

extern "C" {

HDF* kxhdf_append_child(HDF* parent, const char* name, const char* value) {
    return kx::append_child(parent, name, view_of(value));
}

HDF* kxhdf_append_link(HDF* parent, const char* name, const char* target) {
    if (!parent || !name || !target) return nullptr;
    HDF* node = new_node(name, view_of(target), parent);
    if (!node) return nullptr;
    node->link = 1;
    kxhdf_attach(parent, node, nullptr);
    return node;
}

HDF* kxhdf_set_link(HDF* parent, const char* name, const char* target) {
    if (!parent || !name || !target) return nullptr;
    HDF* old = kxhdf_find_child(parent, name);
    if (!old) return kxhdf_append_link(parent, name, target);
    HDF* node = new_node(name, view_of(target), parent);
    if (!node) return nullptr;
    node->link = 1;
    replace_in_place(parent, old, node);
    return node;
}

int kxhdf_is_link(const HDF* node) { return node && node->link ? 1 : 0; }

const char* kxhdf_raw_value(const HDF* node) { return node ? node->value : nullptr; }

HDF* kxhdf_raw_child(const HDF* node) { return node ? node->child : nullptr; }

HDF* kxhdf_find_child(HDF* parent, const char* name) {
    if (!parent || !name) return nullptr;
    for (HDF* c = parent->child; c; c = c->next) {
        if (named(c, name)) return c;
    }
    return nullptr;
}

void kxhdf_detach(HDF* parent, HDF* node) {
    if (!parent || !node) return;
    HDF* previous = nullptr;
    HDF** place = &parent->child;
    while (*place && *place != node) {
        previous = *place;
        place = &(*place)->next;
    }
    if (!*place) return;
    *place = node->next;
    node->next = nullptr;
    forget_lookups(parent);
    if (!*place) parent->last_child = previous;
    rebuild_hash(parent);
}

void kxhdf_attach(HDF* parent, HDF* node, HDF* before) {
    if (!parent || !node) return;
    if (!before) {
        HDF** place = end_of_children(parent);
        node->next = nullptr;
        *place = node;
        retop(node, parent);
        child_appended(parent, node);
        return;
    }
    HDF** place = &parent->child;
    while (*place && *place != before) place = &(*place)->next;
    node->next = *place;
    *place = node;
    retop(node, parent);
    forget_lookups(parent);
    if (!node->next) parent->last_child = node;
    rebuild_hash(parent);
}

void kxhdf_move_children(HDF* destination, HDF* source) {
    if (!destination || !source || !source->child) return;
    HDF* first = source->child;
    source->child = nullptr;
    source->last_child = nullptr;
    forget_lookups(source);
    if (source->hash) ne_hash_destroy(&source->hash);
    *end_of_children(destination) = first;
    for (HDF* c = first; c; c = c->next) {
        retop(c, destination);
        child_appended(destination, c);
    }
}

void kxhdf_release(HDF* node) {
    if (!node) return;
    // hdf_destroy frees only a root, with its children (and its siblings:
    // a detached node has none).
    node->next = nullptr;
    node->top = node;
    hdf_destroy(&node);
}

kx_err* kxhdf_copy_child(HDF* destination, HDF* source) {
    if (!destination || !source) {
        return kx_err_raise("kxhdf_copy_child", "kxhdf", __LINE__, "cannot copy when either destination or source is null.");
    }
    while (HDF* node = source->child) {
        kxhdf_detach(source, node);
        HDF* old = node->name ? kxhdf_find_child(destination, node->name) : nullptr;
        if (!old) {
            kxhdf_attach(destination, node, nullptr);
        } else if (old->link && !node->value) {
            kxhdf_release(node);
        } else {
            replace_in_place(destination, old, node);
        }
    }
    return nullptr;
}

HDF* kxhdf_copy_tree(HDF* parent, const HDF* node) {
    if (!parent || !node) return nullptr;
    if (!node->name) {
        // A root: its children.
        for (const HDF* c = node->child; c; c = c->next) kxhdf_copy_tree(parent, c);
        return parent;
    }
    HDF* copy = node->link ? kxhdf_append_link(parent, node->name, node->value)
                           : kxhdf_append_child(parent, node->name, node->value);
    if (!copy) return nullptr;
    for (const HDF* c = node->child; c; c = c->next) kxhdf_copy_tree(copy, c);
    return copy;
}

}  // extern "C"

namespace kx {

HDF* append_child(HDF* parent, const char* name, std::optional<std::string_view> value) {
    if (!parent || !name) return nullptr;
    HDF* node = new_node(name, value, tree_top(parent));
    if (node) kxhdf_attach(parent, node, nullptr);
    return node;
}

}  // namespace kx
