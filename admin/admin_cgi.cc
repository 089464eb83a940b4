/*
 * Starts the administration program: loads its configuration, registers init handlers, data
 * services and named action handlers with the framework, then lets the framework process the
 * request. Two tables map action names to functions, and register_all feeds both to the framework.
 * The handlers defined here run later, when the framework calls them. They merge extra feature
 * files into the page and choose its look and locale, ignoring a look or locale that is not known.
 */
#include "admin/admin_cgi.h"

#include <cctype>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "admin/access.h"
#include "admin/ap.h"
#include "admin/compat/compat_inputs.h"
#include "admin/compat/compat_macros.h"
#include "admin/device_tools.h"
#include "admin/maintenance.h"
#include "admin/passwords.h"
#include "admin/radio.h"
#include "admin/security.h"
#include "admin/snmp.h"
#include "admin/vwn.h"
#include "framework/config.h"
#include "framework/hdf_reader.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

// Unit name given with the errors that neo_error raises.
constexpr const char* kUnit = "src/admin_cgi";

// One row of the tables below: the action name the framework is given and the function that serves
// it.
struct NamedHandler {
    const char* name;
    action_handler_fn handler;
};

// The application's pages, registered by ap_handlers_register in this order.
const std::vector<NamedHandler>& application_handlers() {
    // Built on the first call and kept for the life of the program, so returning a reference is
    // sound.
    static const std::vector<NamedHandler> handlers = {
        {"set_locale", set_locale_handler},
        {"set_look", set_look_handler},
        {"basic_settings", basic_settings_handler},
        {"radio", radio_handler},
        {"security_settings", security_settings_handler},
        {"vwn", vwn_handler},
        {"wds", wds_handler},
        {"radio_interface_update", radio_interface_update_handler},
        {"upgrade_handler", upgrade_handler},
        {"config_restore", config_upload_handler},
        {"reset_reboot", reset_reboot_handler},
        {"apc_compat", apc_compat_handler},
    };
    return handlers;
}

// Handlers that start-up registers by name after the application's pages.
const std::vector<NamedHandler>& setup_handlers() {
    // The names are plain strings that often differ from the function's name, as "changepassword"
    // does for _password_handler. Renaming a function is harmless, but changing a string breaks
    // whatever asks for that action.
    static const std::vector<NamedHandler> handlers = {
        {"mac_filtering", mac_filtering_handler},
        {"managed_ap", managed_ap_handler},
        {"dot1x_supplicant", dot1x_supplicant_handler},
        {"v3users", v3users},
        {"v3groups", v3groups},
        {"v3views", v3views},
        {"v3targ", v3targ},
        {"acl_mac", _acl_mac_handler},
        {"mac_del", _mac_del_handler},
        {"allow_list", _allow_list_handler},
        {"snmp", snmp_handler},
        {"remote_status", remote_status_handler},
        {"acl_status", acl_status_handler},
        {"acl_control1", _acl_control1_handler},
        {"acl_control", _acl_control_handler},
        {"changepassword", _password_handler},
        {"rebootCountdown", _rebootCountdown},
        {"status_msg", _status_msg},
        {"profile_number", _profile_number},
        {"myradiohandler", _my_radio_handler},
        {"print_time", _print_time},
        {"rogue_ap", _rogueap_handler},
        {"activity_log", _activitylog_handler},
        {"ntp_handler", _ntp_handler},
        {"basic_settings_handler", _basic_settings_handler},
        {"apc_compat", apc_compat_handler},
    };
    return handlers;
}

// Registers in table order and stops at the first refusal; the entries before it stay registered.
kx_err* register_all(const std::vector<NamedHandler>& handlers) {
    for (const NamedHandler& h : handlers) {
        if (kx_err* err = ui_register_action_handler(h.name, h.handler)) return err;
    }
    return nullptr;
}

// A request input, else the cookie of that purpose (both borrowed).
const char* input_or_cookie(handler_context* context, const char* input, const char* cookie) {
    // A posted input wins over the cookie whatever its value. The cookie is asked for only when
    // the input is absent.
    if (const char* value = ui_get_input_value(context, input)) return value;
    char* value = nullptr;
    // A cookie that cannot be read counts as no cookie, and the result is then null.
    kx_err_free(ui_get_cookie(context, cookie, &value));
    return value;
}

// The casts are needed because isalpha is undefined for negative char values. Case is neither
// checked nor changed, so "EN" passes and stays "EN".
bool two_letters(const std::string& code) {
    return code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
           std::isalpha(static_cast<unsigned char>(code[1]));
}

// The configured language, or one the page texts are written in.
bool known_language(handler_context* context, const std::string& language) {
    // This test comes first because the language becomes part of a file name below: two letters
    // cannot contain a slash or a dot, so the path stays within resources.
    if (!two_letters(language)) return false;
    const char* configured = hdf_get_value(context->page, "locale.language", nullptr);
    // The language already set in the page is accepted without looking for a file.
    if (configured && language == configured) return true;
    struct stat info {};
    // For "de" this looks for resources/messages_de.hdf, relative to the working directory.
    // Existence is enough; the file is not read here.
    return stat(("resources/messages_" + language + ".hdf").c_str(), &info) == 0;
}

// A look must be one the configuration lists: the look becomes a parent
// template, and no request may make any other file one.
bool configured_look(const std::string& look) {
    std::vector<kx::Item> looks;
    // If the list cannot be loaded the error is dropped. With no items to compare, no look is
    // accepted.
    kx_err_free(kx::load_items(_get_config(), "looks", &looks));
    for (const kx::Item& item : looks) {
        if (item.value == look) return true;
    }
    return false;
}

// Turns a library error into the program's own. It releases neo, so the caller must not use its
// pointer afterwards. The function name is passed in because __func__ here would name this helper;
// format needs exactly one %s for the description.
kx_err* neo_error(NEOERR* neo, const char* function, const char* format) {
    std::string text = kx::neo_description(neo);
    nerr_ignore(&neo);
    return kx_err_raise(function, kUnit, __LINE__, format, text.c_str());
}

}  // namespace

extern "C" {

// The order matters: the configuration is loaded first, and everything must be registered before
// ui_process_request, which does the work of the request. Any failing step ends start-up, and its
// error becomes the result of the run.
kx_err* admin_setup(void) {
    if (kx_err* err = ui_init("admin-config.hdf")) return err;
    if (kx_err* err = ui_register_init_handler(ap_init_handler)) return err;
    if (kx_err* err = ui_load_dataf("", "admin-features.hdf")) return err;
    if (kx_err* err = ui_register_init_handler(_load_extra_features)) return err;
    if (kx_err* err = data_register_service("config", apconfig_service)) return err;
    if (kx_err* err = data_register_service("device", ap_service)) return err;
    if (kx_err* err = ap_handlers_register()) return err;
    if (kx_err* err = register_all(setup_handlers())) return err;
    if (kx_err* err = compat_register_template_functions()) return err;
    return ui_process_request();
}

kx_err* ap_handlers_register(void) { return register_all(application_handlers()); }

// Extra features are optional: a missing directory or a failed listing leaves the page as it is
// and returns success. A file that is listed but cannot be read is an error.
kx_err* _load_extra_features(handler_context* context) {
    // ClearSilver keeps the list it began when a directory cannot be
    // opened, so a missing directory is found out first.
    struct stat info {};
    if (stat("feature-specs", &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    ULIST* files = nullptr;
    NEOERR* neo = ne_listdir_match("feature-specs", &files, "*.hdf");
    if (neo) {
        nerr_ignore(&neo);
        // The listing may have begun a list before it failed. ULIST_FREE releases the names as
        // well as the list.
        if (files) uListDestroy(&files, ULIST_FREE);
        return nullptr;
    }
    // One tree takes in all the files and is not emptied between them in this loop.
    kx::HdfPtr scratch = kx::new_hdf();
    kx_err* result = nullptr;
    for (int i = 0; i < uListLength(files) && !result; ++i) {
        char* name = nullptr;
        uListGet(files, i, reinterpret_cast<void**>(&name));
        // The name still belongs to the list, so it is copied into the path and not freed here.
        std::string path = std::string("feature-specs/") + name;
        if ((neo = kx::read_hdf_file(scratch.get(), path.c_str()))) {
            result = neo_error(neo, __func__, "error occurred while reading feature file: %s");
            // Leaves the loop rather than the function, so that the list is destroyed below on
            // this path too.
            break;
        }
        HDF* features = hdf_get_obj(scratch.get(), "Features");
        if (!features) continue;
        // Copies into the page's existing "Features" node, so nodes with other names stay.
        if ((neo = hdf_copy(context->page, "Features", features))) {
            result = neo_error(neo, __func__, "error occurred while copying extra features: %s");
        }
    }
    uListDestroy(&files, ULIST_FREE);
    return result;
}

kx_err* set_look_handler(handler_context* context) {
    const char* look = input_or_cookie(context, "look", "applook");
    // An absent or unlisted look is no error: the page keeps the frame it has.
    if (!look || !configured_look(look)) return nullptr;
    // The frame is set first, so "applook" is put into the page only for a look that was accepted
    // as parent template.
    if (kx_err* err = controller_config_set_global_parent_template("navigation", look)) return err;
    return ui_set_template_value(context, "applook", look);
}

kx_err* set_locale_handler(handler_context* context) {
    const char* locale = input_or_cookie(context, "locale", "locale");
    if (!locale) return nullptr;
    // The first word is the language and the second the country; further words are ignored.
    std::vector<std::string> words = kx::split_words(locale);
    // A locale the pages have no texts in keeps the configured one (every
    // text would be a resource error otherwise).
    if (words.empty() || !known_language(context, words[0])) return nullptr;
    // Errors are dropped here and below, so a locale that cannot be set does not fail the request.
    kx_err_free(ui_set_template_value(context, "locale.language", words[0].c_str()));
    // The country is checked for its form only: "de AT" sets both values, while "de Austria" sets
    // the language and leaves the country alone.
    if (words.size() > 1 && two_letters(words[1])) {
        kx_err_free(ui_set_template_value(context, "locale.country", words[1].c_str()));
    }
    return nullptr;
}

}  // extern "C"
