/*
 * Handles two forms that can change the administrator password, and the restore of the factory
 * one. The basic settings form leaves the password to update_admin_password and goes on to the
 * SSID only when that call reports the change both accepted and confirmed. The password page
 * checks the current password first and writes through the model path
 * update.device.system.password. There a refused entry is not an error: its reason goes into the
 * template value update_password.
 */
#include "admin/passwords.h"

#include <cstdlib>
#include <cstring>

#include "admin/admin_common.h"
#include "admin/settings.h"
#include "framework/ui.h"

namespace {

// Both new-password fields posted with this text mean the password was left alone.
constexpr const char kMask[] = "@unchanged@";
constexpr const char kWrongCurrent[] = "Failed to set the new password as current password is incorrect.";
constexpr const char kNotConfirmed[] = "The new password and its repetition differ; the password was not changed.";

const char* or_empty(const char* text) { return text ? text : ""; }

kx_err* update_settings(handler_context* context) {
    // A refused password change refuses the whole form: its SSID is not
    // written either.
    int accepted = 0;
    int confirmed = 0;
    if (kx_err* err = update_admin_password(context, &accepted, &confirmed)) return err;
    if (!accepted || !confirmed) return nullptr;
    if (kx_err* err = update_ssid(context)) return err;
    char* initialized = nullptr;
    if (kx_err* err = ui_get_data_value(context, "device.system.password-initialized", &initialized)) return err;
    // A '1' anywhere in the value counts as initialized, so "0" or an empty text leads to the
    // notice below, while "1" or a null value does not.
    bool factory_password = initialized && !std::strchr(initialized, '1');
    std::free(initialized);
    if (!factory_password) return nullptr;
    if (kx_err* err = ui_set_template_int_value(context, "error.password.unchanged", 1)) {
        // The raise formats err's message into the new error, so err may be freed only afterwards.
        kx_err* raised = KX_RAISE("src/basic_settings", "failed to set error.password.unchanged: %s", err->message);
        kx_err_free(err);
        return raised;
    }
    return nullptr;
}

}  // namespace

extern "C" {

kx_err* basic_settings_handler(handler_context* context) {
    if (!ui_get_input_value(context, "updatesettings")) return nullptr;
    return update_settings(context);
}

kx_err* _password_handler(handler_context* context) {
    if (ui_get_input_value(context, "changepassword")) {
        if (kx_err* err = ui_set_template_value(context, "update_password", "Processing.......")) return err;
    }
    const char* restore = ui_get_input_value(context, "passwdinitialized");
    // Only the exact value "up" restores the factory password; an absent or different value is
    // handled as an ordinary change.
    if (!restore || std::strcmp(restore, "up") != 0) return qo_update_admin_password(context);
    // Restoring the factory password is a change of the password like any
    // other: only who knows the current one may make it.
    bool ok = false;
    if (kx_err* err = admin::current_password_ok(context, &ok)) return err;
    if (!ok) return ui_set_template_value(context, "update_password", kWrongCurrent);
    if (kx_err* err = ui_execute_path_value(context, "update.device.system.password", admin_factory_admin_password())) {
        return err;
    }
    return ui_set_template_value(context, "update_password", "The default password has been restored.");
}

kx_err* qo_update_admin_password(handler_context* context) {
    // An absent or empty current password means no change was asked for, so nothing is checked or
    // reported.
    if (!*or_empty(ui_get_input_value(context, "currentpassword"))) return nullptr;
    bool ok = false;
    if (kx_err* err = admin::current_password_ok(context, &ok)) return err;
    if (!ok) return ui_set_template_value(context, "update_password", kWrongCurrent);
    const char* wanted = ui_get_input_value(context, "adminpassword");
    const char* confirm = or_empty(ui_get_input_value(context, "adminpasswordconfirm"));
    // The mask in just one field falls through to the comparison below and is refused as a
    // mismatch.
    if (!wanted || (std::strcmp(wanted, kMask) == 0 && std::strcmp(confirm, kMask) == 0)) return nullptr;
    // A typo in the new password would lock the administrator out.
    if (std::strcmp(wanted, confirm) != 0) return ui_set_template_value(context, "update_password", kNotConfirmed);
    int valid = 0;
    char* message = nullptr;
    password_valid(wanted, &valid, &message);
    if (!valid) {
        // The message is freed only after this call has used it, and is freed even if the call
        // fails.
        kx_err* err = ui_set_template_value(context, "update_password", message);
        std::free(message);
        return err;
    }
    if (kx_err* err = ui_execute_path_value(context, "update.device.system.password", wanted)) return err;
    return ui_set_template_value(context, "update_password", "The changes have been updated.");
}

}  // extern "C"
