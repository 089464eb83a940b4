// Import and export of the known-AP list. Writing `action` of the
// known-ap-list singleton ("import" or "export") moves the list file: within
// the device ("file://" and "/tmp/<name>") at once, inside the commit, copied
// in this process; by TFTP ("tftp://<host>" and a file name on the server)
// through a local copy in a private directory of the daemon's own, by the
// TFTP client beside the daemon's loop (known_ap_tftp.h). The device's /tmp
// is writable by others: no step there follows a link or opens a FIFO or a
// device. `result` tells what the last transfer did.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/device.h"
#include "dot11prov/checks.h"
#include "dot11prov/diag.h"
#include "dot11prov/known_ap_file.h"
#include "dot11prov/known_ap_tftp.h"
#include "dot11prov/plugin.h"

namespace dot11 {

namespace {

const char* const private_dir = "/tmp/known-ap";
const char* const local_name = "known_ap";
const char* const tftp_program = "/usr/bin/tftp";
// Far more than the list can hold.
constexpr size_t max_list_file = 64 * max_known_ap_entries;

// The private directory, created 0700 and opened without following a link;
// -1 when it is anything else.
int open_private_dir() {
    const std::string dir = device::path(private_dir);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::string local_copy() { return device::path(std::string(private_dir) + "/" + local_name); }

struct Transfer {
    bool tftp = false;
    std::string host;   // TFTP only
    std::string file;
};

// The transfer the settings describe, or the reason there is none.
std::optional<Transfer> transfer_of(const char* server, const char* file, std::string* reason) {
    std::string_view s = server ? server : "";
    Transfer t;
    t.file = file ? file : "";
    if (s.substr(0, 7) == "tftp://") {
        t.tftp = true;
        t.host = std::string(s.substr(7));
    } else if (s.substr(0, 7) != "file://") {
        *reason = "config-server is neither tftp:// nor file://";
        return std::nullopt;
    }
    if (!transfer_file_is_valid(t.file, t.tftp)) {
        *reason = t.tftp ? "config-file is no usable file name" : "config-file is not /tmp/ and a plain file name";
        return std::nullopt;
    }
    return t;
}

std::string tool_failure(int status) {
    if (status < 0) return "tftp could not be run";
    return "tftp failed (exit status " + std::to_string(status) + ")";
}

// A list file's text, read through a descriptor opened without following a
// link and without waiting for a writer: only a regular file is read. ""
// when it was read, else why not.
std::string read_list_file(int dir_fd, const std::string& path, const std::string& shown, std::string* text) {
    Fd in{openat(dir_fd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ELOOP) return shown + " is a symbolic link";
        return shown + " cannot be opened: " + std::strerror(errno);
    }
    struct stat st {};
    if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return shown + " is not a regular file";
    char buffer[4096];
    ssize_t n;
    while (text->size() <= max_list_file && (n = read(in.fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return shown + " cannot be read: " + std::strerror(errno);
        text->append(buffer, static_cast<size_t>(n));
    }
    return "";
}

// Adds the list's new addresses to the running configuration (the commit's).
std::string import_text(const std::string& text) {
    KnownApFile file = parse_known_ap_file(text);
    if (file.invalid) eprintf("%s invalid MAC in input file\n", "import_known_ap_config");
    if (file.broken) eprintf("%s line having spaces in between mac addressess or  EOF\n", "import_known_ap_config");
    int added = 0;
    for (const std::string& mac : file.macs) {
        if (search_in_known_ap_list(mac, pavo_config_get_running())) continue;
        if (add_instance_to_known_ap(mac)) ++added;
    }
    std::string result = "imported " + std::to_string(added) + " new of " + std::to_string(file.macs.size());
    if (file.invalid) result += "; " + std::to_string(file.invalid) + " invalid entries skipped";
    if (file.broken) result += "; stopped at an entry cut by a blank or the end";
    if (file.truncated) result += "; stopped after " + std::to_string(max_known_ap_entries) + " entries";
    return result;
}

// The local copy the TFTP client fetched, imported and removed.
std::string import_fetched(int status) {
    Fd dir{open_private_dir()};
    if (dir.fd < 0) return "import failed: no private directory for the local copy";
    std::string text;
    std::string failure = status != 0 ? tool_failure(status) : read_list_file(dir.fd, local_name, "the local copy", &text);
    unlinkat(dir.fd, local_name, 0);
    if (!failure.empty()) {
        eprintf("%s failed to get remote config file\n", "import_known_ap_config");
        return "import failed: " + failure;
    }
    return import_text(text);
}

std::string import_known_ap_config(const Transfer& t) {
    lprintf(4, "Enter %s\n", "import_known_ap_config");
    if (!t.tftp) {
        std::string text;
        std::string failure = read_list_file(AT_FDCWD, device::path(t.file), t.file, &text);
        if (!failure.empty()) {
            eprintf("%s failed to get remote config file\n", "import_known_ap_config");
            return "import failed: " + failure;
        }
        return import_text(text);
    }
    Fd dir{open_private_dir()};
    if (dir.fd < 0) return "import failed: no private directory for the local copy";
    unlinkat(dir.fd, local_name, 0);   // never read a copy an earlier transfer left
    std::string failure =
        start_tftp_transfer({tftp_program, "-g", "-r", t.file, t.host, "-l", local_copy()}, import_fetched);
    if (!failure.empty()) return "import failed: " + failure;
    return "import from tftp://" + t.host + " under way";
}

std::string export_known_ap_config(const Transfer& t) {
    // Names of 17 characters or more, at most as many as an import takes;
    // the result says when the list held more.
    std::vector<std::string> names;
    size_t exportable = 0;
    PavoModel running(pavo_config_get_running());
    for (Object entry : running.all("known-ap-config")) {
        std::string name = entry.name_str();
        if (name.size() < 17) continue;
        if (++exportable <= max_known_ap_entries) names.push_back(name);
    }
    std::string result = "exported " + std::to_string(names.size());
    if (exportable > names.size()) result += " of " + std::to_string(exportable);
    const std::string text = format_known_ap_file(names);
    if (!t.tftp) {
        // A new file renamed over the name: whatever stood there (a link, a
        // FIFO) is replaced, never followed or opened.
        if (int code = device::replace_file(device::path(t.file), text, 0600, false)) {
            eprintf("%s failed to export config file\n", "export_known_ap_config");
            return "export failed: " + t.file + " cannot be written: " + std::strerror(code);
        }
        return result;
    }
    Fd dir{open_private_dir()};
    if (dir.fd < 0) return "export failed: no private directory for the local copy";
    unlinkat(dir.fd, local_name, 0);
    Fd out{openat(dir.fd, local_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    bool written = out.fd >= 0 && write(out.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!written) {
        eprintf("%s failed to open local config file\n", "export_known_ap_config");
        unlinkat(dir.fd, local_name, 0);
        return "export failed: the local copy cannot be written";
    }
    std::string failure = start_tftp_transfer({tftp_program, "-p", "-r", t.file, t.host, "-l", local_copy()},
                                              [result](int status) {
                                                  Fd dir{open_private_dir()};
                                                  if (dir.fd >= 0) unlinkat(dir.fd, local_name, 0);
                                                  if (status == 0) return result;
                                                  eprintf("%s failed to export config file\n", "export_known_ap_config");
                                                  return "export failed: " + tool_failure(status);
                                              });
    if (!failure.empty()) {
        unlinkat(dir.fd, local_name, 0);
        return "export failed: " + failure;
    }
    return "export to tftp://" + t.host + " under way";
}

void known_ap_list_action(pavo_instance_t* instance, const char* property, const char* value) {
    if (!property || std::string_view(property) != "action" || !value) return;
    const char* server = pavo_instance_get_value(instance, "config-server");
    const char* file = pavo_instance_get_value(instance, "config-file");
    if (!server || !*server || !file || !*file) return;
    std::string_view action = value;
    if (action != "import" && action != "export") return;
    std::string reason;
    std::optional<Transfer> transfer = transfer_of(server, file, &reason);
    std::string result;
    if (!transfer) {
        result = std::string(action) + " refused: " + reason;
        eprintf("%s: %s\n", "known_ap_list_action", result.c_str());
    } else {
        result = action == "import" ? import_known_ap_config(*transfer) : export_known_ap_config(*transfer);
    }
    pavo_instance_set_value(instance, "result", result.c_str());
}

}  // namespace

bool add_instance_to_known_ap(const std::string& mac) {
    lprintf(4, "%s adding instance %s\n", "add_instance_to_known_ap", mac.c_str());
    pavo_class_t* cls = pavo_classes_get("known-ap-config");
    if (!cls) {
        eprintf("%s failed to get class known-ap-config\n", "add_instance_to_known_ap");
        return false;
    }
    pavo_instance_t* instance = pavo_instance_new(cls, mac.c_str());
    if (!instance) {
        eprintf("%s failed to create new instance for class known-ap-config\n", "add_instance_to_known_ap");
        return false;
    }
    return pavo_instances_add(pavo_config_get_running(), instance) == 0;
}

bool setup_known_ap_list_provider() {
    pavo_committer_t* committer = pavo_committer_new();
    if (!committer) return false;
    int rc = pavo_committer_set_property_change_fn(committer, "known-ap-list", "action", known_ap_list_action);
    return rc == 0 && add_provider("known_ap_list", pavo_committer_fn, committer, nullptr, nullptr) &&
           setup_tftp_transfer_provider();
}

}  // namespace dot11
