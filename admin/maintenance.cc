#include "admin/maintenance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "admin/console.h"
#include "admin/request_names.h"
#include "device/device.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/maintenance";
constexpr unsigned kDelayS = 5;
constexpr const char* kLock = "/var/run/webadmin-maintenance.lock";
constexpr const char* kConfigTool = "/usr/sbin/config-file";
constexpr const char* kFlashValidate = "/usr/sbin/flash-validate";
constexpr const char* kFlashUpgrade = "/usr/sbin/flash-upgrade";
constexpr const char* kTftp = "/usr/bin/tftp";
// The largest configuration and firmware image an upload may bring (the
// README states them; make run's web server takes no larger request).
constexpr size_t kMaxConfig = 1u << 20;
constexpr size_t kMaxImage = 32u << 20;

// A restore or upgrade in progress: the maintenance lock, held from before
// the private file is written until the delayed child has used it, and the
// file. Whatever is still held when it ends is let go.
class Staged {
public:
    Staged() = default;
    ~Staged() {
        if (!path_.empty()) unlink(path_.c_str());
        if (lock_ >= 0) close(lock_);
    }
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;

    // verb: "restore" or "upgrade", for the messages.
    kx_err* begin(const char* verb, const char* prefix) {
        lock_ = open(device::path(kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            return KX_RAISE(kUnit, "Unable to %s. Another restore or upgrade is in progress.", verb);
        }
        std::string name = device::path(std::string(prefix) + ".XXXXXX");
        int fd = mkstemp(name.data());
        if (fd < 0) return KX_RAISE(kUnit, "Unable to %s. Unable to open %s for write.", verb, name.c_str());
        path_ = name;
        close(fd);
        return nullptr;
    }
    const std::string& path() const { return path_; }
    // Hands the file and the lock to the delayed child that runs the tool.
    bool hand_over(const char* tool, const char* verb) {
        admin::DelayedTool delayed;
        delayed.argv = {tool};
        if (verb) delayed.argv.push_back(verb);
        delayed.argv.push_back(path_);
        delayed.remove_after = path_;
        delayed.keep_fd = lock_;
        if (!admin::start_delayed(delayed, kDelayS)) return false;
        path_.clear();   // the child removes it
        return true;
    }

private:
    int lock_ = -1;
    std::string path_;
};

bool present(handler_context* context, const char* input) { return ui_get_input_value(context, input) != nullptr; }

kx_err* fork_failed(const char* handler, const char* step) {
    console_write("%s:  fork() failed, cannot run %s()", handler, step);
    return KX_RAISE(kUnit, "%s:  fork() failed, cannot run %s()", handler, step);
}

// Whether the file holds a NUL byte (or cannot be read).
bool holds_nul(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    char buffer[65536];
    ssize_t n;
    bool nul = false;
    while (!nul && (n = read(fd, buffer, sizeof buffer)) > 0) nul = std::memchr(buffer, '\0', static_cast<size_t>(n));
    close(fd);
    return nul || n < 0;
}

// The upload into the staged file; one too large names the form's limit.
kx_err* stage_upload(handler_context* context, Staged* staged, const char* verb, const char* input, size_t limit,
                     const char* what) {
    if (kx_err* err = staged->begin(verb, verb[0] == 'r' ? "/tmp/restore" : "/tmp/upgrade")) return err;
    const std::string too_large =
        std::string("Unable to ") + verb + ". The " + what + " is larger than " + admin::size_text(limit) + ".";
    return admin::move_upload(context, input, input, {limit, too_large}, staged->path());
}

kx_err* start_restore(handler_context* context) {
    Staged staged;
    if (kx_err* err = stage_upload(context, &staged, "restore", "config-file", kMaxConfig, "configuration file")) return err;
    // A configuration is text: a NUL byte would cut it, so it is refused.
    if (holds_nul(staged.path())) {
        return KX_RAISE(kUnit, "Unable to restore. The configuration file holds a NUL byte.");
    }
    // The tool names the configuration's first problem on its first line.
    std::string problems;
    if (admin::run_tool_capture({kConfigTool, "validate", staged.path()}, &problems) != 0) {
        std::string first = problems.substr(0, problems.find('\n'));
        if (first.empty()) first = "the configuration tool failed";
        return KX_RAISE(kUnit, "Unable to restore. The configuration is refused: %s", first.c_str());
    }
    if (!staged.hand_over(kConfigTool, "restore")) return fork_failed("config_upload_handler", "_restore_config");
    if (kx_err* err = ui_set_display_template(context, "success")) return err;
    return ui_set_template_value(context, "countdown_reason", "config-upload");
}

// The image into the staged file: fetched by TFTP or the upload. *fetched
// false (and no error) when the fetch was refused or failed.
kx_err* stage_image(handler_context* context, Staged* staged, bool* fetched) {
    const char* protocol = ui_get_input_value(context, "optprotocol");
    if (protocol && std::strcmp(protocol, "up") == 0) {
        const char* file = ui_get_input_value(context, "firmwareRestore");
        const char* server = ui_get_input_value(context, "firmwareServerip");
        *fetched = file && server && admin::tftp_file_ok(file) && admin::host_or_address_ok(server);
        if (!*fetched) {
            console_write("upgrade_handler: refused TFTP server or file name\n");
            return nullptr;
        }
        if (kx_err* err = staged->begin("upgrade", "/tmp/upgrade")) return err;
        *fetched = admin::run_tool({kTftp, "-g", "-r", file, "-l", staged->path(), server}) == 0;
        return nullptr;
    }
    *fetched = true;
    return stage_upload(context, staged, "upgrade", "firmware-upgrade-file", kMaxImage, "firmware image");
}

kx_err* start_upgrade(handler_context* context) {
    Staged staged;
    bool have_image = false;
    if (kx_err* err = stage_image(context, &staged, &have_image)) return err;
    if (!have_image) return nullptr;
    if (admin::run_tool({kFlashValidate, staged.path()}) != 0) return nullptr;
    if (!staged.hand_over(kFlashUpgrade, nullptr)) return fork_failed("upgrade_handler", "_upgrade_firmware");
    if (kx_err* err = ui_set_template_value(context, "countdown_reason", "firmware")) return err;
    return ui_set_display_template(context, "success");
}

}  // namespace


extern "C" {

kx_err* config_upload_handler(handler_context* context) {
    if (!present(context, "config-file")) return nullptr;
    if (kx_err* err = ui_set_display_template(context, "failure")) return err;
    if (kx_err* err = ui_require_write_request(context)) return err;
    return start_restore(context);
}

kx_err* upgrade_handler(handler_context* context) {
    if (!present(context, "firmware-upgrade-file") && !present(context, "firmwareRestore")) return nullptr;
    if (kx_err* err = ui_set_display_template(context, "failure")) return err;
    if (kx_err* err = ui_require_write_request(context)) return err;
    return start_upgrade(context);
}

// Post handlers: the page is written before the unit restarts.
kx_err* _reset_and_reboot(handler_context* context) {
    if (kx_err* err = ui_execute_path_value(context, "update.device.config.startup", "default")) return err;
    if (kx_err* err = ui_execute_path_value(context, "update.device.system.reboot", "yes")) return err;
    return ui_execute_path_value(context, "send.device.sync", nullptr);
}

kx_err* _reboot(handler_context* context) {
    if (kx_err* err = ui_execute_path_value(context, "update.device.system.reboot", "yes")) return err;
    return ui_execute_path_value(context, "send.device.sync", nullptr);
}

kx_err* reset_reboot_handler(handler_context* context) {
    bool reset = present(context, "reset-configuration");
    bool reboot = present(context, "reboot-system");
    if (!reset && !reboot) return nullptr;
    if (kx_err* err = ui_require_write_request(context)) return err;
    if (reset) {
        if (kx_err* err = ui_set_display_template(context, "reset_success")) return err;
        if (kx_err* err = ui_register_post_handler(_reset_and_reboot)) return err;
    }
    if (reboot) {
        if (kx_err* err = ui_set_display_template(context, "reboot_success")) return err;
        if (kx_err* err = ui_register_post_handler(_reboot)) return err;
    }
    return nullptr;
}

kx_err* _rebootCountdown(handler_context* context) {
    const char* value = ui_get_input_value(context, "rebootCountdown");
    if (!value) return nullptr;
    if (kx_err* err = ui_set_template_value(context, "my_message1", "rebootCountdown handler successfully executed!")) {
        return err;
    }
    if (kx_err* err = ui_set_template_value(context, "my_message2", "rebootCountdown")) return err;
    if (kx_err* err = ui_set_template_value(context, "my_message3", value)) return err;
    if (std::strcmp(value, "yes") != 0) {
        if (kx_err* err = ui_set_template_value(context, "my_message4", "Value is incorrect.  Not rebooting.")) return err;
        return ui_set_display_template(context, "reboot_failure");
    }
    // Only a request that may change the device starts the countdown.
    bool reboot = present(context, "doReboot");
    if (reboot) {
        if (kx_err* err = ui_require_write_request(context)) return err;
    }
    if (kx_err* err = ui_set_template_value(context, "my_message4", "Value is yes...  Rebooting!")) return err;
    if (kx_err* err = ui_set_display_template(context, "reboot_success")) return err;
    if (reboot && !admin::start_delayed(admin::DelayedTool{}, kDelayS)) console_write("rebootCountdown: fork() failed\n");
    return nullptr;
}

}  // extern "C"
