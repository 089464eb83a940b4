#include "admin/console.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/console";

// A command line for the trace: words joined by blanks, each in quotes
// when it holds a blank or is empty, control characters shown as "?".
std::string trace_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& word : argv) {
        if (!line.empty()) line += ' ';
        bool quote = word.empty() || word.find(' ') != std::string::npos;
        if (quote) line += '\'';
        for (char c : word) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
        if (quote) line += '\'';
    }
    return line;
}

}  // namespace

extern "C" {

int console_write(const char* format, ...) {
    int fd = admin::open_console();
    if (fd < 0) return 0;
    va_list args;
    va_start(args, format);
    char* text = nullptr;
    int length = vasprintf(&text, format, args);
    va_end(args);
    if (length > 0) {
        ssize_t ignored = write(fd, text, static_cast<size_t>(length));
        (void)ignored;
    }
    std::free(text);
    close(fd);
    return 0;
}

void report_error(kx_err* err) {
    if (!err) return;
    char* text = kx_err_asstring(err);
    console_write("KX_ERR: %s", text ? text : "");
    std::free(text);
}

}  // extern "C"

namespace admin {

int open_console() {
    return open(device::path("/dev/console").c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
}

int run_tool(const std::vector<std::string>& argv, const char* stdout_file) {
    console_write("exec: %s%s%s\n", trace_line(argv).c_str(), stdout_file ? " > " : "", stdout_file ? stdout_file : "");
    int console = open_console();
    int out = console;
    if (stdout_file) {
        out = open(device::path(stdout_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (out < 0) {
            if (console >= 0) close(console);
            return -1;
        }
    }
    device::SpawnOptions options;
    options.stdout_fd = out;
    options.stderr_fd = console;
    options.time_limit_s = 60;
    int status = device::run(argv, options);
    if (out >= 0 && out != console) close(out);
    if (console >= 0) close(console);
    return status;
}

int run_tool_capture(const std::vector<std::string>& argv, std::string* output) {
    console_write("exec: %s\n", trace_line(argv).c_str());
    int console = open_console();
    device::SpawnOptions options;
    options.stderr_fd = console;
    options.time_limit_s = 60;
    int status = device::run_capture(argv, output, options);
    if (console >= 0) close(console);
    return status;
}

kx_err* run_tool_checked(const std::vector<std::string>& argv, const char* stdout_file) {
    int status = run_tool(argv, stdout_file);
    if (status == 0) return nullptr;
    return KX_RAISE(kUnit, "The device tool failed (exit status %d): %s", status, trace_line(argv).c_str());
}

std::string size_text(size_t bytes) {
    if (bytes && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

namespace {

// The upload's file and its size, checked against the limit.
kx_err* upload_file(handler_context* context, const char* input, const char* what, const UploadLimit& limit,
                    FILE** file, long* size) {
    if (kx_err* err = ui_filehandle(context, input, file)) return err;
    if (!*file) return KX_RAISE(kUnit, "no file object found for %s", what);
    *size = -1;
    if (std::fseek(*file, 0, SEEK_END) == 0) *size = std::ftell(*file);
    std::rewind(*file);
    if (*size <= 0) return KX_RAISE(kUnit, "Unable to read upload content. File read error code: %d", std::ferror(*file));
    if (static_cast<unsigned long>(*size) > limit.limit) return KX_RAISE(kUnit, "%s", limit.too_large.c_str());
    return nullptr;
}

// The name of the file ClearSilver keeps the upload in, when it is one of
// the device's temporary directory and still that file.
std::string upload_path(int fd) {
    char link[PATH_MAX];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n <= 0) return {};
    std::string path(link, static_cast<size_t>(n));
    const std::string tmp = device::path("/tmp") + "/";
    struct stat by_fd {}, by_name {};
    if (path.compare(0, tmp.size(), tmp) != 0 || path.find('/', tmp.size()) != std::string::npos ||
        fstat(fd, &by_fd) != 0 || lstat(path.c_str(), &by_name) != 0 || !S_ISREG(by_name.st_mode) ||
        by_fd.st_dev != by_name.st_dev || by_fd.st_ino != by_name.st_ino) {
        return {};
    }
    return path;
}

}  // namespace

kx_err* move_upload(handler_context* context, const char* input, const char* what, const UploadLimit& limit,
                    const std::string& into) {
    FILE* file = nullptr;
    long size = 0;
    if (kx_err* err = upload_file(context, input, what, limit, &file, &size)) return err;
    const int fd = fileno(file);
    const std::string from = upload_path(fd);
    if (!from.empty() && rename(from.c_str(), into.c_str()) == 0) return nullptr;
    int out = open(into.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) return KX_RAISE(kUnit, "Unable to read upload content. File read error code: %d", errno);
    off_t at = 0;
    while (at < size) {
        ssize_t n = copy_file_range(fd, &at, out, nullptr, static_cast<size_t>(size - at), 0);
        if (n <= 0) break;
    }
    int code = at == size ? 0 : errno;
    if (close(out) != 0 && code == 0) code = errno;
    if (code) return KX_RAISE(kUnit, "Unable to read upload content. File read error code: %d", code);
    return nullptr;
}

kx_err* read_upload(handler_context* context, const char* input, const char* what, const UploadLimit& limit,
                    std::string* bytes) {
    FILE* file = nullptr;
    long size = 0;
    if (kx_err* err = upload_file(context, input, what, limit, &file, &size)) return err;
    bytes->assign(static_cast<size_t>(size), '\0');
    size_t got = size > 0 ? std::fread(bytes->data(), 1, bytes->size(), file) : 0;
    if (size == 0 || got != bytes->size()) {
        int code = std::ferror(file);
        bytes->clear();
        return KX_RAISE(kUnit, "Unable to read upload content. File read error code: %d", code);
    }
    return nullptr;
}

bool start_delayed(const DelayedTool& tool, unsigned delay_s) {
    // Everything the child needs is made before the fork, so the child
    // itself only calls what is safe between fork and exec.
    std::vector<std::string> words = tool.argv;
    if (!words.empty()) words[0] = device::path(words[0]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string null_device = "/dev/null";
    const std::string remove_after = tool.remove_after;
    int console = open_console();
    long max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

    pid_t pid = fork();
    if (pid < 0) {
        if (console >= 0) close(console);
        return false;
    }
    if (pid > 0) {
        if (console >= 0) close(console);
        return true;
    }
    setsid();
    signal(SIGHUP, SIG_IGN);
    int null_fd = open(null_device.c_str(), O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null_fd, fd);
    for (int fd = 3; fd < max_fd; ++fd) {
        if (fd != tool.keep_fd && fd != console) close(fd);
    }
    timespec delay{static_cast<time_t>(delay_s), 0};
    while (nanosleep(&delay, &delay) != 0) {
    }
    if (argv.size() > 1) {
        pid_t child = fork();
        if (child == 0) {
            if (console >= 0) {
                dup2(console, 1);
                dup2(console, 2);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (child > 0) {
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    } else {
        device::request_reboot();
    }
    if (!remove_after.empty()) unlink(remove_after.c_str());
    _exit(0);
}

}  // namespace admin
