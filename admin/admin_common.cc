/*
 * Holds the password, hardware address, SSID and text helpers that several pages share. The
 * password change runs through them in a fixed order: the current password is compared with the
 * stored hash, the new one with its confirmation, then its characters are checked, and only then
 * is it written. Refusals are reported through flags and page values, while a returned error means
 * that an operation failed. Texts handed out through char pointers are heap copies for the caller
 * to free.
 */
#include "admin/admin_common.h"

#include <crypt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "admin/ap.h"
#include "device/device.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/admin_common";
// The blank at the front is one of the refused characters. The whole string is also quoted in the
// message to the user.
constexpr const char kIllegalPasswordCharacters[] = " \"$<>'&*";
constexpr const char kMask[] = "@unchanged@";

// Lets callers treat an absent input and an empty one alike.
const char* or_empty(const char* text) { return text ? text : ""; }

}  // namespace

namespace admin {

bool password_matches(const char* password, const char* stored_hash) {
    if (!password || !stored_hash || !*stored_hash) return false;
    // Zeroed because crypt expects a fresh work area; the hash it returns lies inside this object,
    // so it must outlive h.
    crypt_data data{};
    // The stored hash is passed as the setting, so method and salt come from it and the right
    // password yields the same string again.
    const char* h = crypt_rn(password, stored_hash, &data, sizeof data);
    // crypt reports failure by null or by a text starting with '*'. Without the second test, a
    // stored failure text could equal the returned one and count as a match.
    return h && *h != '*' && std::strcmp(h, stored_hash) == 0;
}

kx_err* current_password_ok(handler_context* context, bool* ok) {
    *ok = false;
    const char* current = or_empty(ui_get_input_value(context, "currentpassword"));
    // No password given means not ok, without an error and without reading the stored hash.
    if (!*current) return nullptr;
    char* stored = nullptr;
    if (kx_err* err = ui_get_data_value(context, "device.system.encrypted-password", &stored)) return err;
    *ok = password_matches(current, stored);
    std::free(stored);
    return nullptr;
}

}  // namespace admin

extern "C" {

kx_err* password_valid(const char* password, int* valid, char** message) {
    *valid = 0;
    if (!password || !*password) {
        // The old text is freed before a new one is stored, so *message must be null or a heap
        // text on entry, never uninitialized.
        std::free(*message);
        *message = strdup("Passwords cannot be empty.");
        return nullptr;
    }
    // Finds the first refused character in the password: for "a$b c" the message names '$', not
    // the blank.
    if (const char* bad = std::strpbrk(password, kIllegalPasswordCharacters)) {
        std::string text = std::string("The character '") + *bad +
                           "' is not allowed in passwords.  Please do not include any of the characters within the "
                           "parenthesis: (" + kIllegalPasswordCharacters + ").";
        std::free(*message);
        *message = strdup(text.c_str());
        return nullptr;
    }
    *valid = 1;
    return nullptr;
}

kx_err* get_mac_address(const char* interface, char** mac) {
    *mac = nullptr;
    // A null interface is treated like one without an address and ends in the error below.
    auto text = interface ? device::interface_mac(interface) : std::nullopt;
    unsigned char bytes[6] = {};
    char tail = 0;
    // Exactly six conversions must succeed. The final %c catches trailing text: with anything
    // after the sixth byte the count is 7 and the address is refused, and with a byte missing it
    // is below 6.
    if (!text || std::sscanf(text->c_str(), "%2hhx:%2hhx:%2hhx:%2hhx:%2hhx:%2hhx%c", &bytes[0], &bytes[1], &bytes[2],
                             &bytes[3], &bytes[4], &bytes[5], &tail) != 6) {
        return KX_RAISE(kUnit, "error determining hardware address - error %s\r\n", or_empty(interface));
    }
    char formatted[32];
    // Rebuilt from the bytes so that the form is uniform: a last part "A" comes out as "0a".
    std::snprintf(formatted, sizeof formatted, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    *mac = strdup(formatted);
    return nullptr;
}

kx_err* get_own_mac_address(char** mac) { return get_mac_address("eth0", mac); }

kx_err* update_ssid(handler_context* context) {
    const char* ssid = ui_get_input_value(context, "ssid");
    // Here an absent input is an error, so a caller must only run this when an SSID was posted.
    if (!ssid) return KX_RAISE(kUnit, "no value found trying to update SSID");
    char* stripped = nullptr;
    if (NEOERR* neo = html_strip_alloc(ssid, static_cast<int>(std::strlen(ssid)), &stripped)) {
        std::string text = kx::neo_description(neo);
        nerr_ignore(&neo);
        return KX_RAISE(kUnit, "cannot remove markup from the SSID: %s", text.c_str());
    }
    int radios = 0;
    kx_err* err = ap_get_num_radios(&radios);
    // An error from counting the radios or from a write ends the loop through its condition, so
    // stripped is freed in one place. Radios are numbered from 0: two radios give wlan0 and wlan1.
    for (int i = 0; i < radios && !err; ++i) {
        err = ui_execute_path_valuef(context, "update.device.interface[wlan%d].ssid", stripped, i);
    }
    std::free(stripped);
    return err;
}

kx_err* update_admin_password(handler_context* context, int* accepted, int* confirmed) {
    *accepted = 1;
    *confirmed = 1;
    // An empty current password means no change was asked for. Both flags stay 1, so they say that
    // nothing was refused, not that a new password was stored.
    if (!*or_empty(ui_get_input_value(context, "currentpassword"))) return nullptr;
    bool matches = false;
    if (kx_err* err = admin::current_password_ok(context, &matches)) return err;
    // A wrong current password ends the check before the new one is looked at, so only this error
    // is shown.
    if (!matches) {
        *accepted = 0;
        return ui_set_template_int_value(context, "error.password.current", 1);
    }
    const char* wanted = ui_get_input_value(context, "adminpassword");
    const char* confirm = or_empty(ui_get_input_value(context, "adminpasswordconfirm"));
    // The page shows the mask in both fields; only the mask itself, sent
    // back untouched, keeps the password.
    if (!wanted || (std::strcmp(wanted, kMask) == 0 && std::strcmp(confirm, kMask) == 0)) return nullptr;
    // A missing confirmation was turned into "", so it differs from any new password that is not
    // empty.
    if (std::strcmp(wanted, confirm) != 0) {
        *confirmed = 0;
        return ui_set_template_int_value(context, "error.password.notconfirmed", 1);
    }
    int valid = 0;
    char* message = nullptr;
    // The returned error can be ignored because password_valid reports only through valid and
    // message.
    password_valid(wanted, &valid, &message);
    if (!valid) {
        *accepted = 0;
        kx_err* err = ui_set_template_value(context, "error.password.illegal", message);
        std::free(message);
        return err;
    }
    // The new password is written as typed to "password"; the comparison above reads
    // "encrypted-password".
    return ui_execute_path_value(context, "update.device.system.password", wanted);
}

// Blanks, tabs and newlines separate words: "  a \t b\n" becomes "a b". A null text gives an empty
// string, not null.
char* format_input(const char* text) {
    std::string out;
    const char* p = or_empty(text);
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
        // False after trailing white space, where no word follows; this keeps a blank from being
        // added at the end.
        if (p > start) {
            if (!out.empty()) out += ' ';
            out.append(start, p);
        }
    }
    return strdup(out.c_str());
}

}  // extern "C"
