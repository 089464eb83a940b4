// Work on the HDF structure where ClearSilver's public calls fall short:
// repeated siblings of one name (several values of one property, several
// objects of one class), link nodes that are read relative to their parent
// (an instance list `<x>_s` and the link `<x>` to its first instance), and
// moving nodes between data sets without losing either.
//
// ClearSilver resolves a link from the node's `top` pointer. Ordinary nodes
// keep `top` at the root of their data set; a link made here keeps it at its
// parent, its base. Every call here keeps that invariant when it moves or
// copies nodes, so a link always reads relative to where it stands.
// Reading through a link works with every ClearSilver call; setting a value
// with a dotted name that passes through a relative link does not reach the
// linked node (ClearSilver resolves that from the top): write through the
// `<x>_s` path instead.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Appends a new child named `name` with a copy of `value` (may be NULL) as
// the last child of parent, beside any child of the same name. NULL when
// parent or name is missing.
HDF* kxhdf_append_child(HDF* parent, const char* name, const char* value);
// Appends a link named `name` to `target` (a dotted path read from parent).
HDF* kxhdf_append_link(HDF* parent, const char* name, const char* target);
// Makes parent's first child named `name` a link to `target` in its place
// (its own subtree released), or appends the link when there is none.
HDF* kxhdf_set_link(HDF* parent, const char* name, const char* target);

int kxhdf_is_link(const HDF* node);
// The node's own value: for a link its target path, not the target's value.
const char* kxhdf_raw_value(const HDF* node);
// The node's first child, without following a link.
HDF* kxhdf_raw_child(const HDF* node);
// Parent's first child of that name, without following links.
HDF* kxhdf_find_child(HDF* parent, const char* name);

// Takes node out of parent's children; the caller then owns it and either
// attaches it elsewhere or releases it.
void kxhdf_detach(HDF* parent, HDF* node);
// Inserts a detached node under parent before `before` (a child of parent;
// NULL: at the end).
void kxhdf_attach(HDF* parent, HDF* node, HDF* before);
// Frees a detached node and its subtree.
void kxhdf_release(HDF* node);

// Moves every child of source to the end of destination's children, in
// order, repeated names and all. Source is left empty.
void kxhdf_move_children(HDF* destination, HDF* source);
// Moves every child of source under destination, in order. A child whose
// name destination already has replaces that node in its place, except that
// a link stays when the incoming node has no value (the incoming node is
// then dropped); any other child is appended. Source is left empty.
kx_err* kxhdf_copy_child(HDF* destination, HDF* source);
// Appends to parent a deep copy of node (links and repeated names kept);
// for an unnamed node (a root) copies of its children. Returns the copy.
HDF* kxhdf_copy_tree(HDF* parent, const HDF* node);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <optional>
#include <string_view>

namespace kx {
// kxhdf_append_child with a value that need not end in NUL (none: no value).
HDF* append_child(HDF* parent, const char* name, std::optional<std::string_view> value);
}  // namespace kx
#endif
