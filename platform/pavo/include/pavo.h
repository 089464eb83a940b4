/*
 * Host interface of the device-model daemon `pavo` for its plug-ins.
 *
 * A plug-in is a shared object that exports `pavo_plugin_init`. The daemon
 * loads it at start-up, calls `pavo_plugin_init` once, and from then on calls
 * the plug-in only through the functions the plug-in registered here:
 * property validators, providers' commit and refresh functions, committers'
 * per-class functions, refreshers' per-instance and per-property functions,
 * and service exit callbacks. Everything runs on the daemon's one thread.
 *
 * Conventions:
 * - Texts the daemon hands out are borrowed: valid until the instance or
 *   object they belong to changes or goes away. Texts handed in are copied.
 * - Setters and registrations return 0 on success, non-zero on failure.
 * - Objects passed to pavo_classes_add / pavo_providers_add belong to the
 *   daemon from then on; properties belong to their class once added.
 * - Validators return non-zero for an acceptable value.
 */
#ifndef PAVO_H
#define PAVO_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pavo_plugin pavo_plugin_t;
typedef struct pavo_class pavo_class_t;
typedef struct pavo_property pavo_property_t;
typedef struct pavo_instance pavo_instance_t;
typedef struct pavo_instances pavo_instances_t;   /* a configuration: a set of instances */
typedef struct pavo_iterator pavo_iterator_t;
typedef struct pavo_provider pavo_provider_t;
typedef struct pavo_committer pavo_committer_t;
typedef struct pavo_refresher pavo_refresher_t;
typedef struct pavo_commit_info pavo_commit_info_t;
typedef struct pavo_refresh_info pavo_refresh_info_t;
typedef struct pavo_changes pavo_changes_t;
typedef struct pavo_actions pavo_actions_t;
typedef struct pavo_input_set pavo_input_set_t;

/* ------------------------------------------------------------------ */
/* Plug-in entry                                                       */
/* ------------------------------------------------------------------ */

/* Exported by every plug-in; returns 0 when the plug-in set itself up. */
int pavo_plugin_init(void);

/* Registers the plug-in being loaded; call first from pavo_plugin_init.
 * Returns NULL when the interface version is not served ("1.0" is). */
pavo_plugin_t *pavo_plugin_new(const char *version);

/* ------------------------------------------------------------------ */
/* Classes and properties                                              */
/* ------------------------------------------------------------------ */

enum {
    PAVO_CLASS_SINGLETON = 1, /* one instance, no name */
    PAVO_CLASS_LIST = 2,      /* unnamed instances (e.g. lists rebuilt by refresh) */
    PAVO_CLASS_NAMED = 3,     /* instances with unique names */
    PAVO_CLASS_GROUPED = 4    /* members of groups; each member carries its group's name */
};

typedef int (*pavo_is_valid_fn)(const char *value);

pavo_class_t *pavo_class_new(const char *name);
/* 1 stored in the startup configuration (default), 0 not stored. */
int pavo_class_set_persistence(pavo_class_t *cls, int persistent);
/* One of PAVO_CLASS_*; the default is PAVO_CLASS_NAMED. */
int pavo_class_set_type(pavo_class_t *cls, int type);
/* Makes the class a subclass: lookups, reads, writes and iteration of the
 * superclass ("interface") reach its instances, and it inherits the
 * superclass's properties (its own come after them). */
int pavo_class_set_superclass(pavo_class_t *cls, const char *superclass);
/* A new, unregistered class named `name` with the same kind, persistence,
 * superclass and (copied) properties as `cls`. */
pavo_class_t *pavo_class_clone(pavo_class_t *cls, const char *name);
/* Adds a property; properties keep the order in which they are added. The
 * class owns the property from then on. */
int pavo_class_add_property(pavo_class_t *cls, pavo_property_t *property);
const char *pavo_class_get_name(const pavo_class_t *cls);

/* Registers a class; non-zero when a class of that name exists already. */
int pavo_classes_add(pavo_class_t *cls);
pavo_class_t *pavo_classes_get(const char *name);

/* A new property: writable, stored, not required on insert, no validator. */
pavo_property_t *pavo_property_new(const char *name);
int pavo_property_set_writable(pavo_property_t *property, int writable);
int pavo_property_set_persistence(pavo_property_t *property, int persistent);
int pavo_property_set_required_on_insert(pavo_property_t *property, int required);
/* The validator sees the value text; during its call pavo_config_get_running
 * gives the running configuration. */
int pavo_property_set_is_valid_fn(pavo_property_t *property, pavo_is_valid_fn fn);

/* Extensions of this daemon (not used by dot11prov): */

/* A secret (key, password, community): its value never appears in the
 * daemon's log or error texts. Names that contain "key", "pass", "secret"
 * or "community" are treated as secrets without this call. */
int pavo_property_set_secret(pavo_property_t *property, int secret);
/* Another name for an existing property of the class (one value, two names). */
int pavo_class_add_property_alias(pavo_class_t *cls, const char *alias, const char *property);
/* Names an instance inserted without a name into a named or grouped class:
 * fn gets the configuration being written and the new instance with the
 * inserted values, and returns the name (copied at once) or NULL to refuse. */
typedef const char *(*pavo_default_name_fn)(pavo_instances_t *configuration,
                                            pavo_instance_t *instance);
int pavo_class_set_default_name_fn(pavo_class_t *cls, pavo_default_name_fn fn);
/* Replaces the storing of a written value: fn stores what it wants on the
 * instance (with pavo_instance_set_value) and returns 0, or non-zero to
 * refuse the write. */
typedef int (*pavo_write_fn)(pavo_instance_t *instance, const char *property,
                             const char *value);
int pavo_property_set_write_fn(pavo_property_t *property, pavo_write_fn fn);

/* ------------------------------------------------------------------ */
/* Value checks: non-zero when `value` (of `length` bytes) has the form   */
/* ------------------------------------------------------------------ */

int pavo_input_is_up_down(const char *value, size_t length);   /* "up" | "down" */
int pavo_input_is_on_off(const char *value, size_t length);    /* "on" | "off" */
int pavo_input_is_yes_no(const char *value, size_t length);    /* "yes" | "no" */
int pavo_input_is_int(const char *value, size_t length);       /* [+-]digits, fits an int */
int pavo_input_is_int_in_range(const char *value, size_t length, int low, int high);
int pavo_input_is_double_in_range(const char *value, size_t length, double low, double high);
int pavo_input_is_even(const char *value, size_t length);      /* an even integer */
int pavo_input_is_percent(const char *value, size_t length);   /* integer 0..100 */
int pavo_input_is_mac(const char *value, size_t length);       /* xx:xx:xx:xx:xx:xx, hex */
int pavo_input_is_ip(const char *value, size_t length);        /* dotted IPv4 */
int pavo_input_is_ip_or_domain_name(const char *value, size_t length);
/* "a", "b", "g", "turbo-a", "dynamic-turbo-a", "turbo-g", "dynamic-turbo-g" */
int pavo_input_is_mode(const char *value, size_t length);
/* 0..32 octets without control characters */
int pavo_input_is_ssid(const char *value, size_t length);
/* 8..63 printable ASCII characters, or 64 hexadecimal digits */
int pavo_input_is_wpa_psk_key(const char *value, size_t length);
/* "40", "104" or "128" */
int pavo_input_is_wep_key_length(const char *value, size_t length);
/* exactly one of the texts of a NULL-ended list */
int pavo_input_is_string_in_array(const char *value, size_t length, const char *const *array);
/* every character is in the set */
int pavo_input_is_string_in_set(const char *value, size_t length, const pavo_input_set_t *set);
/* The characters low..high (codes); with `invert` non-zero every other one. */
pavo_input_set_t *pavo_input_get_set_from_range(int low, int high, int invert);
void pavo_input_free_set(pavo_input_set_t *set);

/* ------------------------------------------------------------------ */
/* Providers, committers, refreshers                                   */
/* ------------------------------------------------------------------ */

typedef void (*pavo_commit_fn)(pavo_commit_info_t *info, void *data);
typedef void (*pavo_refresh_fn)(pavo_refresh_info_t *info, void *data);

/* Providers are called in the order in which they were added, across
 * plug-ins in loading order. */
pavo_provider_t *pavo_provider_new(const char *name);
int pavo_provider_set_commit_fn(pavo_provider_t *provider, pavo_commit_fn fn, void *data);
int pavo_provider_set_refresh_fn(pavo_provider_t *provider, pavo_refresh_fn fn, void *data);
int pavo_providers_add(pavo_provider_t *provider);

/* Commit and refresh functions that run a committer or refresher given as
 * `data`: pavo_provider_set_commit_fn(p, pavo_committer_fn, committer). */
void pavo_committer_fn(pavo_commit_info_t *info, void *committer);
void pavo_refresher_fn(pavo_refresh_info_t *info, void *refresher);

/* new: the instance after the commit; old: the instance before it, or NULL
 * when it was created in this commit (and the class has no create fn). */
typedef void (*pavo_instance_change_fn)(pavo_instance_t *new_instance,
                                        pavo_instance_t *old_instance,
                                        pavo_commit_info_t *info);
typedef void (*pavo_instance_fn)(pavo_instance_t *instance, pavo_commit_info_t *info);
typedef void (*pavo_group_change_fn)(pavo_instances_t *configuration, const char *class_name,
                                     const char *group, pavo_commit_info_t *info);
typedef void (*pavo_property_change_fn)(pavo_instance_t *instance, const char *property,
                                        const char *value);

/* A committer runs, in the order its functions were set:
 * - instance change fn: once per instance of the class (exactly that class)
 *   that the commit created, changed in value, or that an earlier provider
 *   marked with pavo_changes_instance_updated. A created instance goes to
 *   the create fn instead when one is set. `flags` is reserved (0).
 * - create / delete fn: once per created / deleted instance. A deleted
 *   instance carries its last values and status 0.
 * - group change fn: once per group of a grouped class with a created,
 *   changed, deleted or marked member; the configuration is the one after
 *   the commit.
 * - property change fn: once per write of that property in the commit, in
 *   the order of the writes, also when the value written equals the old one. */
pavo_committer_t *pavo_committer_new(void);
int pavo_committer_set_instance_change_fn(pavo_committer_t *committer, const char *class_name,
                                          pavo_instance_change_fn fn, int flags);
int pavo_committer_set_instance_create_fn(pavo_committer_t *committer, const char *class_name,
                                          pavo_instance_fn fn);
int pavo_committer_set_instance_delete_fn(pavo_committer_t *committer, const char *class_name,
                                          pavo_instance_fn fn);
int pavo_committer_set_group_change_fn(pavo_committer_t *committer, const char *class_name,
                                       pavo_group_change_fn fn);
int pavo_committer_set_property_change_fn(pavo_committer_t *committer, const char *class_name,
                                          const char *property, pavo_property_change_fn fn);

/* The instance fn sets values with pavo_instance_set_value. A property fn
 * returns the value text (or NULL: no value); the daemon copies it before it
 * calls the next function, so a static buffer will do. */
typedef void (*pavo_refresh_instance_fn)(pavo_instance_t *instance);
typedef const char *(*pavo_refresh_property_fn)(pavo_instance_t *instance, const char *property,
                                                pavo_refresh_info_t *info);

/* A refresher of class C runs when a read asks for C (or for its superclass,
 * or a subclass of C is asked for): for each instance of C that the read
 * selects, the instance fn, then the property fn of each property the read
 * asks for. */
pavo_refresher_t *pavo_refresher_new(const char *class_name);
int pavo_refresher_set_instance_fn(pavo_refresher_t *refresher, pavo_refresh_instance_fn fn);
int pavo_refresher_set_property_fn(pavo_refresher_t *refresher, const char *property,
                                   pavo_refresh_property_fn fn);

/* Non-zero when the read asks for the class, its superclass or a subclass. */
int pavo_refresh_info_contains_class(pavo_refresh_info_t *info, const char *class_name);
/* The running configuration; refresh functions may delete and add instances
 * of lists rebuilt by refresh. */
pavo_instances_t *pavo_refresh_info_get_instances(pavo_refresh_info_t *info);

/* ------------------------------------------------------------------ */
/* Commit information                                                  */
/* ------------------------------------------------------------------ */

/* After: the configuration being committed (also pavo_config_get_running
 * while the commit runs). Before: the configuration before it; empty (not
 * NULL) in the start-up commit. */
pavo_instances_t *pavo_commit_info_get_after(pavo_commit_info_t *info);
pavo_instances_t *pavo_commit_info_get_before(pavo_commit_info_t *info);
pavo_changes_t *pavo_commit_info_get_changes(pavo_commit_info_t *info);
pavo_actions_t *pavo_commit_info_get_actions(pavo_commit_info_t *info);
/* Reports that the commit could not be carried out on the device (a file
 * not written, say): the writes stand, and the request that committed them
 * is answered rc 7 with the text. Non-zero when info or text is missing. */
int pavo_commit_info_add_failure(pavo_commit_info_t *info, const char *text);

/* Non-zero when an instance of the class (or a subclass) was created,
 * deleted, changed in value or marked in this commit. */
int pavo_changes_contains_class(pavo_changes_t *changes, const char *class_name);
/* Non-zero when the commit changed the value of that property of the
 * instance (an instance of either configuration), or created the instance
 * with a value for it. */
int pavo_changes_contains_property(pavo_changes_t *changes, pavo_instance_t *instance,
                                   const char *property);
/* The before-instance of an instance of the after-configuration; NULL when
 * it is new in this commit. */
pavo_instance_t *pavo_changes_get_instance_before(pavo_changes_t *changes,
                                                 pavo_instance_t *instance);
/* Marks an instance of the after-configuration as changed: the providers
 * after the current one see it as changed. */
int pavo_changes_instance_updated(pavo_changes_t *changes, pavo_instance_t *instance);

/* Actions record what a commit did ("hostapd"/"started"). `data` of
 * `length` bytes is optional (NULL, 0) and, when given, compared too. */
int pavo_actions_add(pavo_actions_t *actions, const char *subject, const char *action,
                     const void *data, size_t length);
int pavo_actions_exists(pavo_actions_t *actions, const char *subject, const char *action,
                        const void *data, size_t length);
/* Asks for a new commit without configuration changes whose actions hold
 * this one; it runs after the current callback returns. Repeated requests of
 * one action are limited (a guard against restart loops). */
int pavo_query_action(const char *subject, const char *action, const void *data, size_t length);

/* ------------------------------------------------------------------ */
/* Configurations and instances                                        */
/* ------------------------------------------------------------------ */

pavo_instances_t *pavo_config_get_running(void);

/* Lookups and iterators of a class reach its subclasses' instances too.
 * Iteration follows insertion order. For a grouped class, get() gives the
 * first member of the group. */
pavo_instance_t *pavo_instances_get(pavo_instances_t *set, const char *class_name,
                                    const char *name);
pavo_instance_t *pavo_instances_get_singleton(pavo_instances_t *set, const char *class_name);
pavo_iterator_t *pavo_instances_new_class_iterator(pavo_instances_t *set, const char *class_name);
pavo_iterator_t *pavo_instances_new_group_iterator(pavo_instances_t *set, const char *class_name,
                                                   const char *group);
int pavo_instances_iterator_has_next(pavo_iterator_t *iterator);
pavo_instance_t *pavo_instances_iterator_next(pavo_iterator_t *iterator);
void pavo_instances_delete_iterator(pavo_iterator_t *iterator);
/* Removes every instance of the class (exactly that class) from the set. */
int pavo_instances_delete_class(pavo_instances_t *set, const char *class_name);
/* Adds an instance made by pavo_instance_new; the set owns it from then on. */
int pavo_instances_add(pavo_instances_t *set, pavo_instance_t *instance);

/* A new instance, not yet in any set; for a grouped class the name is the
 * group's name. */
pavo_instance_t *pavo_instance_new(pavo_class_t *cls, const char *name);
const char *pavo_instance_get_name(pavo_instance_t *instance);
const char *pavo_instance_get_class_name(pavo_instance_t *instance);
/* NULL when the property has no value. */
const char *pavo_instance_get_value(pavo_instance_t *instance, const char *property);
/* Copies the value; NULL removes it. Non-zero when the class has no such property. */
int pavo_instance_set_value(pavo_instance_t *instance, const char *property, const char *value);
/* Non-zero while the instance is in use in its configuration; 0 for an
 * instance that was deleted or not yet added. */
int pavo_instance_get_status(pavo_instance_t *instance);

/* ------------------------------------------------------------------ */
/* Services and commands (program paths are device paths)               */
/* ------------------------------------------------------------------ */

enum {
    PAVO_SERVICE_QUIET = 1,   /* the program's output is discarded */
    PAVO_SERVICE_VERBOSE = 2  /* the program's output goes to the debug stream */
};

typedef void (*pavo_service_exited_fn)(const char *name, int status);

/* Starts argv[0] (NULL-ended argv, no shell) as the service `name` in
 * `directory`. Non-zero when it cannot start or the service already runs. */
int pavo_service_execvod(const char *name, char *const argv[], int flag, const char *directory);
/* Called when the service ends on its own (not after pavo_service_stop),
 * with its exit status (128 + signal when a signal ended it). */
int pavo_service_set_exited_fn(const char *name, pavo_service_exited_fn fn);
int pavo_service_is_running(const char *name);
/* Sends `signal`, waits up to `wait_usec` microseconds for the end, then
 * kills. 0 when the service no longer runs (also when it did not run). */
int pavo_service_stop(const char *name, int signal, long wait_usec);

/* Runs a program with the NULL-ended arguments to completion, without a
 * shell. Returns its exit status, or -1 when it cannot be run. */
int pavo_command_execl(const char *path, ...);

/* ------------------------------------------------------------------ */
/* Text tables                                                         */
/* ------------------------------------------------------------------ */

/* A text table is lines of rows; the columns of a row are separated by a
 * tab, or by runs of blanks in a line without a tab. */
typedef int (*pavo_util_reader_fn)(const char *argument, char *buffer, size_t size);
struct pavo_util_txt_table;
typedef int (*pavo_util_store_fn)(struct pavo_util_txt_table *table, const char *const *fields,
                                  int count);
typedef struct pavo_util_txt_table {
    void *cache;                  /* leave zero: the host keeps the rows here */
    pavo_util_reader_fn reader;   /* fills the buffer with the table text */
    const char *argument;         /* the reader's argument */
    pavo_util_store_fn store;     /* pavo_util_put2object */
    const char *class_name;       /* class whose instances the rows describe */
    const char *const *columns;   /* NULL-ended; "*name": the instance name, "": dropped */
} pavo_util_txt_table;

/* Row store of the host: keeps the row for pavo_util_txt_tables_get_val. */
int pavo_util_put2object(pavo_util_txt_table *table, const char *const *fields, int count);
/* The named columns become read-only, unstored properties of the class. */
int pavo_util_txt_tables_add_properties(pavo_util_txt_table **tables, pavo_class_t *cls);
/* The refresher refreshes those properties through value_fn. */
int pavo_util_txt_tables_add_refresh(pavo_util_txt_table **tables, pavo_refresher_t *refresher,
                                     pavo_refresh_property_fn value_fn);
/* The column of the row whose "*name" column is the instance's name; the
 * tables are read once per refresh. NULL when there is none or it is empty. */
const char *pavo_util_txt_tables_get_val(pavo_instance_t *instance, pavo_util_txt_table **tables,
                                         const char *property);

/* State of a directory walk, handed to the line function. */
typedef struct pavo_util_walk pavo_util_walk;
typedef void (*pavo_util_line_fn)(pavo_util_walk *walk, const char *line);
/* For every file that matches the glob (a device path): one row in the
 * buffer made of the path parts that the glob's wildcards matched, then the
 * value of each key of the NULL-ended key list (empty when the file has
 * none), tab-separated. The line fn sees every line of the file. Returns the number
 * of files, -1 when the buffer is too small. */
int pavo_util_dir_walk(const char *glob, char *buffer, size_t size, const char *prefix,
                       pavo_util_line_fn line_fn, const char *const *keys);
/* Line function for "/proc" files: "<key>=<value>", "<key>: <value>" or
 * "<key> <value>" lines give the keys' values. */
void pavo_util_add_line_from_proc(pavo_util_walk *walk, const char *line);

/* ------------------------------------------------------------------ */
/* Debug output                                                        */
/* ------------------------------------------------------------------ */

int pavo_debug_eprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int pavo_debug_1printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int pavo_debug_lprintf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* Unconditional. */
int pavo_debug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void pavo_debug_perror(const char *text);
int pavo_debug_get(void);
FILE *pavo_debug_get_stream(void);

/* Extension: a check of a whole configuration that a write would commit,
 * for rules that join several properties or instances. The daemon calls
 * every check after a write's statements were applied and before the
 * commit; a check returns NULL to accept, or a message (copied at once)
 * that refuses the whole write, which then changes nothing. During the call
 * pavo_config_get_running gives the configuration before the write: NULL
 * when the daemon checks a configuration file it loads (its startup
 * configuration, or one to restore), before which nothing was. */
typedef const char *(*pavo_config_check_fn)(pavo_instances_t *configuration);
int pavo_config_add_check_fn(pavo_config_check_fn fn);

/* Extension: the configuration a write is building, with its statements
 * applied so far, while a validator runs; NULL at any other time. A
 * validator whose rule depends on another property (a channel on the
 * country) reads it here, so one write can change both. */
pavo_instances_t *pavo_config_get_pending(void);

/* Extension: the factory default configuration the daemon knows (empty when
 * it has none); read only. */
pavo_instances_t *pavo_config_get_factory_default(void);

#ifdef __cplusplus
}
#endif

#endif /* PAVO_H */
