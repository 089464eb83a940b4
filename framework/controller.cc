/*
 * Answers one CGI request: it parses the input, runs the posted writes and the handlers, reads the
 * data paths into the page data set, merges the page template and writes the page. controller_init
 * must have loaded the configuration first, and framework_reset takes the process back to before
 * that. The steps share one controller_request, whose page collects data and listed errors alike.
 * An error that is listed lets the request go on, while one returned from _process_request ends it
 * with an error page. A poll request takes a short way out before any action is loaded.
 */
#include "framework/controller.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "framework/action.h"
#include "framework/config.h"
#include "framework/data_paths.h"
#include "framework/data_service.h"
#include "framework/features.h"
#include "framework/handlers.h"
#include "framework/hdf_reader.h"
#include "framework/kxcgi.h"
#include "framework/localize.h"
#include "framework/model_services.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/poll.h"
#include "framework/qerl_eval.h"
#include "framework/request_origin.h"
#include "framework/secrets.h"
#include "framework/template.h"

namespace {

constexpr const char* kUnit = "controller";

// Leaves err to the caller, which still returns or frees it; only the text made from it is freed
// here. Without a status no Status line is written. Both the message and the error text are
// escaped, since they may carry request data.
void _write_error_page(const std::string& message, kx_err* err, const char* status = nullptr) {
    char* text = kx_err_asstring(err);
    std::string page = (status ? std::string("Status: ") + status + "\r\n" : std::string()) +
                       "content-type: text/html\n\n<html><body class='error'><pre>" + kx::html_escape(message) +
                       "<br><br>" + kx::html_escape(text ? text : "") + "</pre></body></html>";
    std::free(text);
    kxcgi_write(page.c_str());
}

// A page whose model requests met a daemon that did not answer is not
// rendered from what little it read: the error page says so.
void write_model_silent_page() {
    kx_err* err = KX_RAISE(kUnit, "%s in time; the request's other model requests were not sent, and a change it "
                                  "sent may or may not have been made", kx::kModelSilent);
    _write_error_page("The device model did not answer", err, "503 Service Unavailable");
    kx_err_free(err);
}

// A null action_id stands for a request that ended without an action chain, and the page then says
// "null action".
void write_no_content_page(const std::string* action_id) {
    std::string what = action_id ? "action " + kx::html_escape(*action_id) : "null action";
    std::string page = "content-type: text/html\n\n<html><body class='error'><pre><br>Content failed to be generated for " +
                       what + "</pre></body></html>";
    kxcgi_write(page.c_str());
}

// A short text answer with its status, for requests that get no page.
void write_plain_answer(const std::string& status, const std::string& text) {
    // The nosniff header keeps a browser from guessing another type, such as HTML, for the plain
    // text.
    kxcgi_write(("Status: " + status + "\r\nContent-Type: text/plain\r\nX-Content-Type-Options: nosniff\r\n\r\n" + text + "\n").c_str());
}

// The page data set as a dump in which no secret shows.
bool page_dump(HDF* page, std::string* out) { return kx::masked_dump(page, kx::kDumpPretty, out); }

// Prefers the dump already stored in KX.debug, which controller_process_request sets when
// display_data_model is "true". Otherwise it makes a masked dump now, and if that fails too the
// page shows the errors alone.
void write_rendering_failed_page(HDF* page, kx_err* err) {
    const char* errors = hdf_get_value(page, "KX.err", nullptr);
    const char* debug = hdf_get_value(page, "KX.debug", nullptr);
    std::string message;
    std::string dump;
    if (debug) {
        message = std::string("Rendering failed.\n\nerrors...\n\n") + (errors ? errors : "") + "\n\ndump...\n\n" + debug;
    } else if (page_dump(page, &dump)) {
        message = std::string("Rendering failed.\n\nerrors...\n\n") + (errors ? errors : "") + "\n\ndump...\n\n" + dump;
    } else {
        message = std::string("Rendering failed.\n\nerrors...\n\n") + (errors ? errors : "none") + "\n";
    }
    _write_error_page(message, err);
}

// Reads the files listed under kx_load into the page. An entry named "client_data" puts a file's
// node a at client_data.a, while an entry with an empty name puts it at the top of the page as a.
// A file that can't be read is listed as an error and the next entry is still tried.
kx_err* _load_client_data(controller_request* request) {
    if (!request || !request->page) return KX_RAISE(kUnit, "_load_client_data, request object not initialized.");
    HDF* config = _get_config();
    HDF* list = config ? hdf_get_obj(config, "kx_load") : nullptr;
    for (HDF* entry = list ? hdf_obj_child(list) : nullptr; entry; entry = hdf_obj_next(entry)) {
        const char* name = hdf_get_value(entry, "name", nullptr);
        const char* file = hdf_get_value(entry, "file", nullptr);
        if (!name || !file) continue;
        kx::HdfPtr data = kx::new_hdf();
        NEOERR* neo = kx::read_hdf_file(data.get(), file);
        if (neo) {
            kx::list_errors(request->page, KX_NEO_RAISE(neo, kUnit, "error while loading data"));
            continue;
        }
        HDF* next = nullptr;
        for (HDF* c = hdf_obj_child(data.get()); c; c = next) {
            // Taken before c is touched, because a detached node no longer leads to its siblings
            // in the file's data.
            next = hdf_obj_next(c);
            // A node the page lacks moves over whole; one it has takes the
            // file's nodes and values over its own.
            if (!*name && hdf_obj_name(c) && !kxhdf_find_child(request->page, hdf_obj_name(c))) {
                kxhdf_detach(data.get(), c);
                kxhdf_attach(request->page, c, nullptr);
                continue;
            }
            std::string dest = *name ? std::string(name) + "." + hdf_obj_name(c) : std::string(hdf_obj_name(c));
            neo = hdf_copy(request->page, dest.c_str(), c);
            // The copy brings over what lies below c, so c's own value is set in a step of its
            // own.
            if (!neo && hdf_obj_value(c)) neo = hdf_set_value(request->page, dest.c_str(), hdf_obj_value(c));
            if (neo) kx::list_errors(request->page, KX_NEO_RAISE(neo, kUnit, "error while loading data"));
        }
    }
    return nullptr;
}

// Copies the configured locale keys to the same names in the page. A key missing from the
// configuration is skipped, so whatever the page holds under that name stays.
kx_err* _load_locale(controller_request* request) {
    HDF* config = _get_config();
    HDF* locale = config ? hdf_get_obj(config, "locale") : nullptr;
    if (!locale) return nullptr;
    for (const char* key : {"language", "country", "variant"}) {
        const char* value = hdf_get_value(locale, key, nullptr);
        if (!value) continue;
        NEOERR* neo = hdf_set_value(request->page, (std::string("locale.") + key).c_str(), value);
        if (neo) return KX_NEO_RAISE(neo, kUnit, "error while loading locale");
    }
    return nullptr;
}

// Runs the posted "delete", "insert" and "update" groups, in that order,
// through their data services.
kx_err* _exec_query_commands(controller_request* request) {
    kx_err* errors = nullptr;
    for (const char* group : {"delete", "insert", "update"}) {
        HDF* node = hdf_get_obj(request->page, (std::string("Query.") + group).c_str());
        if (!node) continue;
        bool runs = false;
        for (HDF* c = hdf_obj_child(node); c && !runs; c = hdf_obj_next(c)) {
            // A group runs only if some child has children of its own and a data service goes by
            // its name. Query.update.device.x=1 qualifies when there is a service for "device"; a
            // plain field such as Query.update=1 does not.
            runs = hdf_obj_child(c) && data_has_service(hdf_obj_name(c));
        }
        if (!runs) continue;
        // Asked only for a group that would have run, so a request without writes lists no
        // refusal. The loop goes on, so that each refused group gets its own error.
        if (const std::optional<std::string>& refusal = kx::write_refusal()) {
            errors = kx_err_append(errors, KX_RAISE(kUnit, "%s: the %s group was not run", refusal->c_str(), group));
            continue;
        }
        // The data service is given a copy, which leaves the posted nodes in the page out of its
        // reach.
        kx::HdfPtr copy = kx::new_hdf();
        NEOERR* neo = hdf_copy(copy.get(), group, node);
        if (neo) {
            errors = kx_err_append(errors, KX_NEO_RAISE(neo, kUnit, "error while copying write group"));
            continue;
        }
        errors = kx_err_append(errors, data_service_commands(hdf_get_obj(copy.get(), group)));
        // Set whatever the commands returned, so that _process_request also syncs after a group
        // that ended in an error.
        request->data_changed = 1;
    }
    return errors;
}

// Returns null when no record can be made; the error itself is dropped, and the caller then leaves
// that parent out.
template_record* new_template(const std::string& file) {
    template_record* record = nullptr;
    kx_err_free(template_init(&record));
    if (record) record->file = strdup(file.c_str());
    return record;
}

// The page template and its parents into the target record.
kx_err* _resolve_templates(controller_request* request, template_record* target) {
    // The last action with a selected template wins. With none selected, the last action that has
    // targets gives its first one: for A with a1, a2 and B with b1 the page is b1. With neither,
    // target stays as it is and no template is loaded.
    const name_path_pair* page = nullptr;
    for (action* a = request->actions; a; a = a->next) {
        if (a->selected) page = &*a->selected;
    }
    if (!page) {
        for (action* a = request->actions; a; a = a->next) {
            if (!a->targets.empty()) page = &a->targets.front();
        }
    }
    if (!page) return nullptr;
    target->file = strdup(page->value.c_str());
    template_record* last = target;
    // Each new record becomes the parent of the one added before it, so page p with parents x and
    // y gives p, then x, then y. If a record can't be made, last stays put and the next path joins
    // there.
    auto chain = [&last](const std::string& path) {
        template_record* parent = new_template(path);
        if (!parent) return;
        last->parent = parent;
        last = parent;
    };
    // A "." as the first entry of the first action's list shuts out the global parents; at a later
    // position it would be taken as a path. Otherwise the global parents follow the action's own,
    // outermost in the chain.
    bool globals = true;
    action* first = request->actions;
    for (size_t i = 0; first && i < first->parent_templates.size(); ++i) {
        if (i == 0 && first->parent_templates[0].value == ".") {
            globals = false;
            continue;
        }
        chain(first->parent_templates[i].value);
    }
    if (!globals) return nullptr;
    std::vector<kx::Item> items;
    if (kx_err* err = kx::load_items(_get_globals(), "parent_templates", &items)) return err;
    for (const kx::Item& item : items) chain(item.value);
    return nullptr;
}

// The order matters: loaded data and locale are in place before handlers run, and writes are made
// and synced before the data paths are read, so the page shows the new state. A returned error
// means no page template was prepared.
kx_err* _process_request(controller_request* request, std::string* first_id) {
    HDF* page = request->page;
    kxcgi_set_encoding(request->cgi, "UTF-8");
    kx::list_errors(page, _load_client_data(request));
    kx::list_errors(page, _load_locale(request));
    kx::list_errors(page, _load_features(request));

    action* first = nullptr;
    if (kx_err* err = action_alloc(&first)) return err;
    // Linked before its input is loaded, so that finish can free the action even when loading
    // fails.
    request->actions = first;
    if (kx_err* err = _action_load_input(request, first)) return err;
    *first_id = first->id;

    kx::list_errors(page, _exec_query_commands(request));
    kx::list_errors(page, _action_execute_handlers(request, first));
    // A handler that ended the request needs no data paths or template. Its immediate writes are
    // saved by controller_process_request instead.
    if (request->handled) return nullptr;
    kx::list_errors(page, _globals_execute_handlers(request));
    // controller_exec_data_paths clears data_changed after a sync of its own, so a handler that
    // called it causes a second sync here only if something was written since.
    if (request->data_changed || kx::immediate_writes_unsaved()) {
        // The save after the commit is written while the page's data is read.
        kx::SaveDeferral deferral;
        kx::list_errors(page, data_send_sync());
    }
    // The globals go first, and both calls share the record of executed paths: a path named in the
    // globals and in the action is read once.
    kx::list_errors(page, _globals_exec_data_paths(request));
    kx::list_errors(page, _action_exec_data_paths(request, first));
    NEOERR* neo = hdf_set_value(page, "current_action", first->id.c_str());
    nerr_ignore(&neo);

    template_record* target = nullptr;
    if (kx_err* err = template_init(&target)) return err;
    kx_err* err = _resolve_templates(request, target);
    if (err) {
        template_destroy_chain(target);
        return err;
    }
    if (target->file) kx::list_errors(page, template_load_paths(_get_searchpath(), target));
    // Copied because the text goes away with the template chain on the next line. Without a text
    // page_text stays null, which later leads to the no-content page.
    if (target->text) request->page_text = strdup(target->text);
    template_destroy_chain(target);
    return nullptr;
}

bool g_process_ends_with_request = false;

// Must come last, after the post handlers, since it takes apart what they and the error pages
// read.
void finish(controller_request* request) {
    // Uploads keep their names for a handler to move them; what is left
    // goes even when the process ends with the request.
    kxcgi_remove_uploads(request->cgi);
    if (g_process_ends_with_request) return;
    std::free(request->page_text);
    request->page_text = nullptr;
    action_free_chain(request->actions);
    request->actions = nullptr;
    kxcgi_destroy(request->cgi);
    request->cgi = nullptr;
}

}  // namespace

extern "C" {

// The zero passed to setenv keeps a time-out already set in the environment. The configuration has
// to be loaded before the last step, as the search directories come from it.
kx_err* controller_init(const char* config_path) {
    // A page waits for the model one short time-out at most (qerl_eval.h).
    setenv("QERLQUERY_TIMEOUT", kx::kWebadminModelTimeout, 0);
    if (kx_err* err = load_config(config_path)) return err;
    data_init();
    return localize_set_search_path(const_cast<const char**>(_get_search_dirs()));
}

void controller_destroy(void) {}

// Adds an entry for _load_client_data to read at request time. The entry's number is the count of
// those present: after kx_load.0 and kx_load.1 comes kx_load.2. A null name becomes "client_data",
// unlike an empty one, which means the top of the page.
kx_err* controller_model_addf(const char* name, const char* file) {
    if (kx_err* err = _config_init()) return err;
    HDF* config = _get_config();
    HDF* list = hdf_get_obj(config, "kx_load");
    if (!list) {
        NEOERR* neo = hdf_set_value(config, "kx_load", "");
        nerr_ignore(&neo);
        list = hdf_get_obj(config, "kx_load");
    }
    int n = static_cast<int>(kx::children(list).size());
    std::string base = "kx_load." + std::to_string(n);
    NEOERR* neo = hdf_set_value(config, (base + ".name").c_str(), name ? name : "client_data");
    nerr_ignore(&neo);
    neo = hdf_set_value(config, (base + ".file").c_str(), file ? file : "");
    nerr_ignore(&neo);
    return nullptr;
}

// Stored under its name, so a second call with the same name replaces the path. _resolve_templates
// reads these entries back as the global parents.
kx_err* controller_config_set_global_parent_template(const char* name, const char* path) {
    if (kx_err* err = _config_init()) return err;
    NEOERR* neo = hdf_set_value(_get_config(), (std::string("globals.parent_templates.") + name).c_str(), path);
    nerr_ignore(&neo);
    return nullptr;
}

// Writes the answer and returns the error that ended the request, or null; the caller owns it.
// Once parsing has begun, every way out passes through finish.
kx_err* controller_process_request(void) {
    controller_request request{};
    if (kx_err* err = kxcgi_init(&request.cgi, &request.page)) {
        _write_error_page("A CGI initialization error occured", err);
        return err;
    }
    if (kx_err* err = kxcgi_parse(request.cgi)) {
        _write_error_page("A CGI parse error occured", err);
        finish(&request);
        return err;
    }
    // Decided before any handler, poll or posted group runs, so that _exec_query_commands finds
    // the decision made.
    kx::decide_write_gate();
    _run_init_handlers(_ui_new(&request));

    char* poll = nullptr;
    kx_err_free(kxcgi_get_query_value(request.cgi, "poll", &poll));
    if (poll) {
        std::string value = poll;
        // Cut at the last "@", so a name may hold one itself: "a@b@7" polls "a@b", and the part
        // after the cut is not used.
        size_t at = value.rfind('@');
        if (at == std::string::npos) {
            kx_err* err = KX_RAISE(kUnit, "malformed poll value: %s", value.c_str());
            finish(&request);
            return err;
        }
        kx_err* err = nullptr;
        if (std::optional<std::string> refusal = kx::poll_refusal()) {
            err = KX_RAISE(kUnit, "%s", refusal->c_str());
            // The client gets a short text and a status, while the detailed error goes back to the
            // caller. A poll renders no page and runs no post handlers.
            write_plain_answer("403 Forbidden", *refusal);
        } else if ((err = handle_js_request(&request, value.substr(0, at).c_str()))) {
            if (kx::model_silent()) write_plain_answer("503 Service Unavailable", kx::kModelSilent);
            else write_plain_answer("400 Bad Request", "poll failed");
        }
        finish(&request);
        return err;
    }

    std::string first_id;
    kx_err* result = _process_request(&request, &first_id);
    HDF* config = _get_config();
    // Dumped before rendering, and also when _process_request failed, so that the template or the
    // rendering error page can show the data.
    if (config && std::strcmp(hdf_get_value(config, "display_data_model", ""), "true") == 0) {
        std::string dump;
        if (page_dump(request.page, &dump)) {
            NEOERR* neo = hdf_set_value(request.page, "KX.debug", dump.c_str());
            nerr_ignore(&neo);
        }
    }

    // Silence of the model outranks any other error, which it has probably caused. A handled
    // request is left out because its handler has already ended it.
    if (kx::model_silent() && !request.handled) {
        write_model_silent_page();
    } else if (result) {
        // One response: the error page with the error that ended the request.
        _write_error_page("Content failed to be generated", result);
    } else if (request.handled) {
        // Returns from here, so the post handlers do not run for a handled request; a failed save
        // becomes its result.
        kx_err* unsaved = kx::save_immediate_writes();
        finish(&request);
        return unsaved;
    } else if (request.page_text && *request.page_text) {
        // The page renders while the save of its writes may still be under
        // way; a failed save is listed and the page rendered again.
        // Template functions may read the model too: a page that met its
        // silence while rendering is withheld for the error page.
        std::string with_texts;
        if (kx::put_in_texts(request.page_text, request.page, &with_texts)) {
            // Only the page with its texts is rendered from here on.
            std::free(request.page_text);
            request.page_text = nullptr;
        }
        // A null page_text means the texts were put in and with_texts holds the page; otherwise
        // the merged template is rendered unchanged.
        const char* text = request.page_text ? request.page_text : with_texts.c_str();
        result = kx::render_page(request.cgi, text, kx::finish_save, kx::model_silent);
        if (result && kx::model_silent()) write_model_silent_page();
        else if (result) write_rendering_failed_page(request.page, result);
    } else {
        write_no_content_page(request.actions ? &first_id : nullptr);
    }
    // A save of a page that ended otherwise is still waited for.
    kx_err_free(kx::finish_save());

    // Runs after the answer is written, for error pages as well, with the page data set still
    // alive.
    _run_post_handlers(_ui_new(&request));
    // Writes made at once after the sync, or in a request without one.
    kx_err* unsaved = kx::save_immediate_writes();
    // Only one error can be returned: the one that ended the request comes first, and a failed
    // save is then freed rather than reported.
    if (!result) result = unsaved;
    else kx_err_free(unsaved);
    finish(&request);
    return result;
}

}  // extern "C"

namespace kx {

// Takes effect when finish runs, so it has to be set before the request is processed.
void set_process_ends_with_request(bool ends) { g_process_ends_with_request = ends; }
bool process_ends_with_request() { return g_process_ends_with_request; }

// Also puts the exit flag back to false, so a test that wants it must set it again after each
// reset.
void framework_reset() {
    g_process_ends_with_request = false;
    config_reset();
    handlers_reset();
    data_reset();
    action_reset();
    data_paths_reset();
    kxcgi_reset();
    localize_reset();
    model_services_reset();
    request_origin_reset();
}

}  // namespace kx
