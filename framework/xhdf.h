// XML results into HDF. A data path becomes the XPath that picks its part of
// a result document, and the picked elements become HDF: an element with
// text a value, an object an instance node under `<class>_s` (named by its
// `name` attribute, else numbered) with a link `<class>` beside it to the
// first instance. Names lose blanks at either end and take "_" for every
// "-" after the first character ("bridge-port" gives bridge_port_s).
//
// A converted list hangs under a parent node, which is the base its links
// are read from (kxhdf.h); results handed back are a new root holding the
// list.
#pragma once

#include <ClearSilver.h>
#include <libxml/tree.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// "qerl_result.dataset.radio[wlan0].channel" gives
// /qerl_result/dataset/radio[@name='wlan0']/channel; a condition becomes a
// string predicate that holds for every node (the query applies it).
kx_err* xhdf_translate_query(const char* path, char** xpath);
// Converts what the XPath selects (the root element for none or "") into a
// new root; NULL when nothing is selected (or nothing that converts).
void xhdf_execute_query(xmlDocPtr document, const char* xpath, HDF** hdf);
// Converts the element first and its following siblings, appending the
// nodes under parent.
void xhdf_to_hdf(xmlNodePtr first, HDF* parent);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <vector>

namespace kx {
struct ResultNode;
// Converts elements a ResultReader selected, as xhdf_execute_query converts
// what its XPath selects.
HDF* convert_result(const std::vector<const ResultNode*>& selected);
}  // namespace kx
#endif
