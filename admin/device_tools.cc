/*
 * Each handler picks its work from the inputs the request carries, passes the write check before a
 * tool changes anything, and then runs the tools one by one, returning at the first error. Saved
 * lists reach the browser in two steps: one request has a tool write a fixed file under /tmp and
 * selects the "redirect" template, and a request with "download" streams that file and marks the
 * request handled. Text from the request is validated before it becomes a tool argument, and goes
 * through printable when it is traced or quoted unvalidated. Helpers treat a missing input as
 * nothing to do, so a handler can call them in a row.
 */
#include "admin/device_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "admin/console.h"
#include "admin/request_names.h"
#include "device/device.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/device_tools";
constexpr const char* kLogFile = "/tmp/logs.txt";
// The export tool is told to write here and the rogue AP download reads from here, so both must
// keep using the same path.
constexpr const char* kExportFile = "/tmp/rogueap_knownlist_export.txt";
constexpr const char* kImportPrefix = "/tmp/rogueap_knownlist_import";

// Only the input's presence counts here; its value is not looked at.
bool present(handler_context* context, const char* input) { return ui_get_input_value(context, input) != nullptr; }

// Request text for a console line: control characters shown as "?", so no
// text can start a line of its own.
std::string printable(const char* text) {
    // A null pointer gives an empty text, so callers need not test for one.
    std::string out = text ? text : "";
    for (char& c : out) {
        // The cast keeps bytes from 0x80 up from comparing as negative where char is signed, which
        // would turn UTF-8 text into question marks. "a\nb" becomes "a?b".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

// Streams a file the tool wrote as the answer to the request, which ends
// there.
kx_err* send_file(handler_context* context, const char* device_file, const char* download_name) {
    // The device's /tmp is writable by others: only a regular file is sent,
    // never through a link, and a FIFO is not waited on.
    int fd = open(device::path(device_file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it concerns the very file that
    // is read below even if the name is replaced meanwhile.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    // Nothing has been sent yet, so a missing file can still be reported as an ordinary error.
    if (fd < 0) return KX_RAISE(kUnit, "There is no saved file to download: %s", device_file);
    std::string head = std::string("Content-Type: text/plain; charset=utf-8\r\nContent-Disposition: attachment; filename=\"") +
                       download_name + "\"\r\nX-Content-Type-Options: nosniff\r\n\r\n";
    // The headers go out first, with the empty line that ends them; a failed write here also skips
    // the loop below.
    NEOERR* neo = cgiwrap_write(head.data(), static_cast<int>(head.size()));
    char block[8192];
    ssize_t n;
    while (!neo && (n = read(fd, block, sizeof block)) > 0) neo = cgiwrap_write(block, static_cast<int>(n));
    close(fd);
    // Part of the answer may already be out, so a write error is dropped instead of being turned
    // into an error page.
    nerr_ignore(&neo);
    context->handled = 1;
    return nullptr;
}

kx_err* checked_mac(const char* mac) {
    if (admin::mac_address_ok(mac)) return nullptr;
    return KX_RAISE(kUnit, "Invalid MAC address: %s", printable(mac).c_str());
}

// The verb is the name of the tool: "add" runs /tovabin/add known-ap-config <mac>, and "remove"
// likewise. A request without the input changes nothing and is no error.
kx_err* change_known_ap(handler_context* context, const char* input, const char* verb) {
    const char* mac = ui_get_input_value(context, input);
    if (!mac) return nullptr;
    if (kx_err* err = checked_mac(mac)) return err;
    // The address has passed checked_mac by now, so it is traced as it is.
    console_write("Selected mac: %s\n", mac);
    if (kx_err* err = ui_set_template_value(context, "grantedMacMsg", mac)) return err;
    return admin::run_tool_checked({std::string("/tovabin/") + verb, "known-ap-config", mac});
}

kx_err* export_list(handler_context* context) {
    const char* value = ui_get_input_value(context, "apListExport");
    // Requests that ask for no export come through here too; they get a message for the template
    // and no error.
    if (!value) return ui_set_template_value(context, "my_message3", "rogue_ap DID NOT find apListExport!");
    console_write("Export known ap list. %s\n", printable(value).c_str());
    if (kx_err* err = ui_set_template_value(context, "grantedMacMsg", value)) return err;
    // Server and file name say where the list goes and must be set before the action, which starts
    // the export with them.
    if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "known-ap-list", "config-server", "file://"})) return err;
    if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "known-ap-list", "config-file", kExportFile})) return err;
    if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "known-ap-list", "action", "export"})) return err;
    if (kx_err* err = ui_set_template_value(context, "knownApExported", "true")) return err;
    return ui_set_display_template(context, "redirect");
}

// The upload is copied to a temporary file because the tool takes a file name, not the list
// itself. Size and content are checked before that file is made.
kx_err* import_list(handler_context* context) {
    std::string text;
    // A list of addresses: a megabyte holds tens of thousands.
    const size_t limit = 1u << 20;
    const std::string too_large = "Unable to import. The list is larger than " + admin::size_text(limit) + ".";
    if (kx_err* err = admin::read_upload(context, "uploadfile", "rogueap-import", {limit, too_large}, &text)) return err;
    if (text.find('\0') != std::string::npos) return KX_RAISE(kUnit, "Unable to import. The list holds a NUL byte.");
    console_write("Uploaded Rogue AP list. \n");
    // A private file of its own for this import, removed once imported.
    std::string path = device::path(std::string(kImportPrefix) + ".XXXXXX");
    // mkstemp replaces the six X in place, so path holds the real name from here on.
    int fd = mkstemp(path.data());
    // A last line without a line end is terminated this way; a list that already ends in one only
    // gains an empty line.
    text += "\n";
    // A short write counts as a failure, so a truncated list is not handed to the tool.
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        if (fd >= 0) unlink(path.c_str());
        console_write("Failed to open RogueAP uploaded list file for writing to /tmp\n");
        return nullptr;
    }
    // The tool needs the device path, while path has the device root in front. The last 7
    // characters are the dot and the six random ones, so a host name ending in ".a1B2c3" gives
    // "/tmp/rogueap_knownlist_import.a1B2c3".
    const std::string device_file = kImportPrefix + path.substr(path.size() - 7);
    const char* merge = ui_get_input_value(context, "merge_rogue_ap_list");
    kx_err* err = nullptr;
    // Only "replace" empties the known list first; with another value or none the import runs on
    // top of the present entries.
    if (merge && std::strcmp(merge, "replace") == 0) err = admin::run_tool_checked({"/tovabin/remove", "known-ap-config", "all"});
    if (!err) err = admin::run_tool_checked({"/tovabin/set", "known-ap-list", "config-server", "file://"});
    if (!err) err = admin::run_tool_checked({"/tovabin/set", "known-ap-list", "config-file", device_file});
    if (!err) err = admin::run_tool_checked({"/tovabin/set", "known-ap-list", "action", "import"});
    // Errors are carried in err up to here instead of being returned at once, so that the
    // temporary file is removed on failure as well.
    unlink(path.c_str());
    return err;
}

kx_err* set_ntp(handler_context* context) {
    // Without the custom server input the default servers are switched on, even when the form was
    // posted just for its time zone.
    if (!present(context, "useCustomNtpServer")) return admin::run_tool_checked({"/tovabin/set", "ntp", "use-default-servers", "on"});
    const char* server = ui_get_input_value(context, "customServerName");
    // A custom server asked for without a name leaves the NTP settings as they are. The name
    // itself was checked by _ntp_handler.
    if (!server || !*server) return nullptr;
    if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "ntp", "use-default-servers", "off"})) return err;
    if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "ntp-servers", "primary", "server", server})) return err;
    return admin::run_tool_checked({"/tovabin/set", "ntp", "status", "up"});
}

kx_err* show_time(handler_context* context) {
    std::time_t now = std::time(nullptr);
    char text[32] = "";
    std::tm local{};
    // The usual text is 24 characters with a four-digit year, which fits the 32 bytes; if the
    // conversion fails, the text stays empty.
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    if (kx_err* err = ui_set_template_value(context, "time_string", text)) return err;
    const std::vector<std::string>& zones = admin::time_zones();
    for (size_t i = 0; i < zones.size(); ++i) {
        // The zones become time_zones.0, time_zones.1 and so on, which keeps their order for the
        // template.
        std::string name = "time_zones." + std::to_string(i);
        if (kx_err* err = ui_set_template_value(context, name.c_str(), zones[i].c_str())) return err;
    }
    return nullptr;
}

}  // namespace

namespace admin {

bool offered_time_zone(const std::string& zone) {
    for (const std::string& z : time_zones()) {
        if (z == zone) return true;
    }
    return false;
}

}  // namespace admin

extern "C" {

kx_err* _activitylog_handler(handler_context* context) {
    // The download is answered before the write check, since it only reads the file saved earlier.
    if (present(context, "download")) return send_file(context, kLogFile, "logs.txt");
    if (!present(context, "activity_log_save")) return nullptr;
    if (kx_err* err = ui_require_write_request(context)) return err;
    if (kx_err* err = admin::run_tool_checked({"/tovabin/get", "log-entry"}, kLogFile)) return err;
    if (kx_err* err = ui_set_template_value(context, "needDownload", "true")) return err;
    return ui_set_display_template(context, "redirect");
}

kx_err* _rogueap_handler(handler_context* context) {
    if (present(context, "download")) return send_file(context, kExportFile, "knownaps.txt");
    // The import needs both its own input and the file input; one alone starts nothing.
    bool import = present(context, "apListImport") && present(context, "uploadfile");
    // This must name every input that leads to a change below: it decides both the write check and
    // the final sync.
    bool acts = present(context, "grantedMac") || present(context, "deletedMac") || present(context, "apListExport") || import;
    if (acts) {
        if (kx_err* err = ui_require_write_request(context)) return err;
    }
    if (kx_err* err = change_known_ap(context, "grantedMac", "add")) return err;
    if (kx_err* err = change_known_ap(context, "deletedMac", "remove")) return err;
    if (kx_err* err = export_list(context)) return err;
    if (import) {
        if (kx_err* err = import_list(context)) return err;
    }
    // What the tool changed is saved like any other change of a page.
    return acts ? ui_execute_path_value(context, "send.device.sync", nullptr) : nullptr;
}

kx_err* _ntp_handler(handler_context* context) {
    // Only a posted form of the page changes the time settings; showing
    // the page changes nothing.
    const char* zone = ui_get_input_value(context, "time_zone");
    bool acts = zone || present(context, "useCustomNtpServer");
    if (acts) {
        if (kx_err* err = ui_require_write_request(context)) return err;
    }
    // Every input is checked before the first change.
    if (zone && !admin::offered_time_zone(zone)) return KX_RAISE(kUnit, "Unknown time zone: %s", printable(zone).c_str());
    // An empty name passes this check because set_ntp then writes nothing.
    const char* server = ui_get_input_value(context, "customServerName");
    if (present(context, "useCustomNtpServer") && server && *server && !admin::host_or_address_ok(server)) {
        return KX_RAISE(kUnit, "Invalid NTP server: %s", printable(server).c_str());
    }
    if (zone) {
        if (kx_err* err = admin::run_tool_checked({"/tovabin/set", "time", "zone", zone})) return err;
    }
    // Plain views end after this step, with the time and the zones set for the template.
    if (kx_err* err = show_time(context)) return err;
    return acts ? set_ntp(context) : nullptr;
}

}  // extern "C"
