// Page templates: a page file holds what is particular to it; parent
// templates hold the frame. A chain is loaded over the search directories
// and merged, head and body, into one page text before rendering.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct template_record {
    char* file;                        // as configured; after a search, the path found
    char* text;                        // the file's text; after a merge, the merged page
    struct template_record* parent;    // the template this one goes into
    struct template_record* client;    // the template merged into this one
} template_record;

typedef struct template_directive {
    int start;      // offset of "<?TEMPLATE"
    int end;        // offset after the closing "?>"
    char* name;     // the kind asked for
    char* value;    // the value after "<kind>:", or NULL
} template_directive;

kx_err* template_init(template_record** record);
kx_err* template_load_paths(HDF* searchpath, template_record* record);
kx_err* template_load(template_record* record);
kx_err* template_insert_merge(template_record* parent, template_record* client, int start, int end);
int _template_directive(const char* text, const char* kind, template_directive* directive);
// Frees a record and every parent above it, with their texts.
void template_destroy_chain(template_record* record);
void template_directive_clear(template_directive* directive);

#ifdef __cplusplus
}
#endif
