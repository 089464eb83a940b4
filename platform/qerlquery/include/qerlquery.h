/*
 * libqerlquery.so.0: the device-model query library.
 *
 * Evaluates QERL documents against the device configuration model kept by
 * the daemon `pavo`, over its Unix socket under the device root, and offers
 * property-value calls built on them. Every call is one request and one
 * reply; a missing daemon fails at once, a stuck one after the time-out
 * (QERLQUERY_TIMEOUT seconds in the environment, default 60).
 *
 * Memory: the library keeps no reference to the caller's nodes or texts
 * after a call. Every node and text it returns belongs to the caller: nodes
 * are freed with qerlquery_destroy_pv, result texts with free().
 */
#ifndef QERLQUERY_H
#define QERLQUERY_H

#ifdef __cplusplus
extern "C" {
#endif

/* A property-value node. A list is nodes chained by next_prop; a grid is
 * rows chained by next_row, each row a list whose first node is named
 * "name" and holds the instance name (NULL for unnamed instances). A where
 * node {property, value} restricts a call to the instances whose property
 * has that value (further nodes along next_prop narrow it further). Texts
 * are malloc'd and freed with free(). */
typedef struct query_pv {
    char *name;
    char *value;                 /* may be NULL */
    struct query_pv *next_row;
    struct query_pv *next_prop;
} query_pv;

/* Evaluates a QERL document ("<?xml version=\"1.0\"?><qerl>...</qerl>" or
 * "<?xml version=\"1.0\"?><get_conf/>"). On success returns 0 and hands back
 * the result document (malloc'd, NUL-terminated; free() it) and its length.
 * Returns 1 when no result could be obtained (no daemon, time-out, broken
 * reply); *result is then NULL and *length 0. A result whose rc is not 0 is
 * still a success of this call. */
int qerlquery_qerl_eval(const char *request, char **result, int *length);

/* qerlquery_qerl_eval in two halves, for a caller with other work to do
 * while the daemon answers (its other requests included): the document
 * goes on a connection of its own. qerlquery_qerl_send returns once it is
 * sent, with a handle for qerlquery_qerl_receive, or -1 when the daemon
 * cannot be reached. qerlquery_qerl_receive waits for the result and hands
 * it back as qerlquery_qerl_eval does; it releases the handle in every
 * case, and each handle is received once. */
int qerlquery_qerl_send(const char *request);
int qerlquery_qerl_receive(int handle, char **result, int *length);

/* The instances of a class as a grid, or NULL (none, or failure).
 * instance: NULL for all, else only that instance (or group).
 * properties: list of wanted names (values ignored), NULL for all.
 * flag: 0 for the lists the model rebuilds from the radios when read
 * ("detected-ap", "unknown-ap", "known-ap", "association"): they are rebuilt
 * for this read; 1 for every other class: status values may come from a
 * refresh made up to a second earlier. */
query_pv *qerlquery_get_grid(const char *class_name, const char *instance,
                             const query_pv *properties, const query_pv *where, int flag);

/* The property of a named instance, or of the singleton (instance NULL), or
 * of the first instance of the class: a list whose first node carries the
 * property's name and value; for a group one node per member, in order.
 * NULL when there is no such instance or value. */
query_pv *qerlquery_get_pv(const char *class_name, const char *instance, const char *property);
query_pv *qerlquery_get_pv_q(const char *class_name, const char *instance, const char *property,
                             const query_pv *where);

/* Writes the name/value nodes of the list (a NULL value writes an empty
 * text) to the instance (NULL: the singleton, or every instance of the
 * class) restricted by where. 0 written, 1 not written (refused, nothing
 * selected, or failure). */
int qerlquery_set_pv(const char *class_name, const char *instance, const query_pv *list,
                     const query_pv *where);

/* Creates an instance (for a grouped class: a member of the group
 * `instance`) with the list's values. 0 when created, 1 otherwise. */
int qerlquery_insert_pv(const char *class_name, const char *instance, const query_pv *list);

/* Removes the instance (NULL: every instance of the class) restricted by
 * where. 0 when at least one instance was removed, 1 otherwise. */
int qerlquery_delete_pv(const char *class_name, const char *instance, const query_pv *where);

/* A new node with copies of the texts, made the next property of
 * `previous` when one is given (a node already there is chained after it).
 * NULL when out of memory. */
query_pv *qerlquery_new_pv(const char *name, const char *value, query_pv *previous);
query_pv *qerlquery_new_pv_solo(const char *name, const char *value);

/* Frees the node and everything after it along next_prop and next_row,
 * texts included. Accepts NULL. */
void qerlquery_destroy_pv(query_pv *node);
/* Frees one node and its texts, nothing chained to it. */
void qerlquery_destroy_one_pv(query_pv *node);

#ifdef __cplusplus
}
#endif

#endif /* QERLQUERY_H */
