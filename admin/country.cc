// The second basic settings form: the country, which the radios follow,
// and the management address. The country is checked before anything is
// written; the country, the second radio's status, rates and channel
// policy then change together in the request's one transaction, in order.
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "admin/console.h"
#include "admin/passwords.h"
#include "admin/radio.h"
#include "device/device.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/basic_settings";

// Countries whose regulatory domains leave no use for the second radio.
constexpr const char* kNoSecondRadio[] = {"ae", "al", "br", "by", "cr", "dz", "ec", "hn", "il",
                                          "kw", "kz", "lb", "ma", "mk", "my", "pk", "qa", "ro",
                                          "ru", "sa", "sv", "sy", "th", "ua", "vn", "ye", "zw"};

bool radio2_is_up(handler_context* context) {
    char* status = nullptr;
    kx_err* err = ui_get_data_value(context, "device.radio[wlan1].status", &status);
    bool up = !err && status && std::strcmp(status, "up") == 0;
    kx_err_free(err);
    std::free(status);
    return up;
}

std::string current_country(handler_context* context) {
    char* value = nullptr;
    kx_err* err = ui_get_data_value(context, "device.system.country", &value);
    std::string country = !err && value ? value : "";
    kx_err_free(err);
    std::free(value);
    return country;
}

// Whether the second radio keeps a fixed channel of the 5 GHz band.
bool fixed_5ghz_channel(handler_context* context) {
    char* value = nullptr;
    kx_err* err = ui_get_data_value(context, "device.radio[wlan1].static-channel", &value);
    bool five = !err && value && std::atoi(value) >= 36;
    kx_err_free(err);
    std::free(value);
    return five;
}

kx_err* change_country(handler_context* context, const std::string& country, bool radio2_up) {
    if (!admin::country_known(country)) return KX_RAISE(kUnit, "Unknown country code: %s", country.c_str());
    console_write("Found new_country_code\n");
    if (kx_err* err = ui_execute_path_value(context, "update.device.system.country-code-is-configured", "on")) return err;
    if (radio2_up) {
        if (kx_err* err = ui_execute_path_value(context, "update.device.radio[wlan1].status", "down")) return err;
        if (kx_err* err = radio_set_default_rates(context, "wlan1", "a")) return err;
        if (kx_err* err = ui_execute_path_value(context, "update.device.radio[wlan1].channel-policy", "best")) return err;
        console_write("radio wlan1 status down\n");
    }
    // A country without 5 GHz use allows no 5 GHz channel, and the model
    // refuses a fixed one it does not allow: the second radio's fixed
    // channel (unused while it picks its own) becomes channel 1, which
    // every country has.
    if (admin::country_without_second_radio(country) && fixed_5ghz_channel(context)) {
        if (kx_err* err = ui_execute_path_value(context, "update.device.radio[wlan1].static-channel", "1")) return err;
    }
    if (kx_err* err = ui_execute_path_value(context, "update.device.system.country", country.c_str())) return err;
    if (admin::country_without_second_radio(country) || !radio2_up) return nullptr;
    if (kx_err* err = ui_execute_path_value(context, "update.device.radio[wlan1].status", "up")) return err;
    console_write("radio wlan1 status up\n");
    return nullptr;
}

kx_err* change_address(handler_context* context, const char* address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address, &parsed) != 1) return KX_RAISE(kUnit, "Invalid management address.");
    bool around_dhcp = ui_get_input_value(context, "dhcp-server-status") != nullptr;
    if (around_dhcp) {
        if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "dhcp-server", "status", "down"})) return err;
    }
    if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "management", "static-ip", address})) return err;
    if (!around_dhcp) return nullptr;
    if (kx_err* err = admin::run_tool_checked({"/tovabin/get", "management"})) return err;
    return admin::run_tool_checked({"/tovabin/set", "dhcp-server", "status", "up"});
}

}  // namespace

namespace admin {

bool country_known(const std::string& code) {
    if (code.size() != 2 || !std::islower(static_cast<unsigned char>(code[0])) ||
        !std::islower(static_cast<unsigned char>(code[1]))) {
        return false;
    }
    std::string upper = {static_cast<char>(std::toupper(code[0])), static_cast<char>(std::toupper(code[1]))};
    std::ifstream in(device::path("/etc/reg_domains.conf"));
    std::string line;
    bool in_countries = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') in_countries = line == "[country codes]";
        else if (in_countries && line.compare(0, 3, upper + " ") == 0) return true;
    }
    return false;
}

bool country_without_second_radio(const std::string& code) {
    return std::any_of(std::begin(kNoSecondRadio), std::end(kNoSecondRadio), [&](const char* c) { return code == c; });
}

}  // namespace admin

extern "C" kx_err* _basic_settings_handler(handler_context* context) {
    const char* wanted = ui_get_input_value(context, "countrycode");
    const char* address = ui_get_input_value(context, "static-ip-update");
    if (wanted || address) {
        if (kx_err* err = ui_require_write_request(context)) return err;
    }
    bool radio2_up = radio2_is_up(context);
    console_write("basic_settings_handler running\n");
    std::string country = current_country(context);
    if (!country.empty()) {
        console_write("Found current_country_code\n");
        if (wanted && country != wanted) {
            if (kx_err* err = change_country(context, wanted, radio2_up)) return err;
        }
    }
    return address ? change_address(context, address) : nullptr;
}
