// Device paths and device commands: the part of the device layer that is the
// same on the device and on a development machine.
#include "device/device.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

// Maps device paths to host paths, swaps file contents in by rename, and starts programs by fork
// and execve without a shell. run and run_capture both go through spawn, which prepares an
// ExecPlan, forks, and learns over a close-on-exec pipe whether execve worked; wait_status then
// reaps the child. update_file compares first and hands over to replace_file only on a difference.
// No state is kept between calls: the root is read from the environment each time.
extern char** environ;

namespace device {

// Trailing slashes are cut but a lone one stays: "/srv/dev//" gives "/srv/dev", and "///" gives
// "/", the form path() compares with.
std::string root() {
    const char* env = std::getenv("DEVICE_ROOT");
    std::string r = (env && *env) ? env : "/";
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

std::string path(std::string_view device_path) {
    const std::string r = root();
    // The root "/" becomes an empty prefix, so "/tmp/x" does not turn into "//tmp/x". With root
    // "/r", both "tmp/x" and "/tmp/x" give "/r/tmp/x".
    std::string out = r == "/" ? std::string() : r;
    if (device_path.empty() || device_path.front() != '/') out += '/';
    out += device_path;
    return out.empty() ? std::string("/") : out;
}

int replace_file(const std::string& host_path, std::string_view bytes, mode_t mode, bool sync) {
    std::string temp = host_path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // mkostemp creates the file with mode 0600; fchmod sets the wanted mode exactly, since the
    // umask does not apply to it.
    int code = fchmod(fd, mode) == 0 ? 0 : errno;
    for (size_t done = 0; code == 0 && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the bytes, so the loop goes on from done. A result of 0
        // counts as EIO, or the loop could spin forever.
        if (n <= 0) code = n < 0 ? errno : EIO;
        else done += static_cast<size_t>(n);
    }
    if (code == 0 && sync && fsync(fd) != 0) code = errno;
    // The descriptor is closed on failure too, and an earlier error code is kept over one from
    // close.
    if (close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && rename(temp.c_str(), host_path.c_str()) != 0) code = errno;
    if (code != 0) unlink(temp.c_str());
    return code;
}

int update_file(const std::string& host_path, std::string_view bytes, mode_t mode, bool sync, bool* replaced) {
    if (replaced) *replaced = false;
    // O_NOFOLLOW makes a symbolic link fail to open, so the link itself gets replaced below.
    // O_NONBLOCK keeps a FIFO at this path from blocking the open.
    int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == mode &&
                    static_cast<size_t>(st.st_size) == bytes.size();
        if (same) {
            std::string held(bytes.size(), '\0');
            size_t done = 0;
            while (done < held.size()) {
                ssize_t n = read(fd, held.data() + done, held.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            char extra;
            // The extra read must hit end of file; it catches a file that grew after fstat
            // reported its size.
            same = done == held.size() && held == bytes && read(fd, &extra, 1) == 0;
        }
        close(fd);
        if (same) return 0;
    }
    int code = replace_file(host_path, bytes, mode, sync);
    if (replaced) *replaced = code == 0;
    return code;
}

namespace {

// Everything the child needs, prepared before fork so the child only makes
// async-signal-safe calls.
struct ExecPlan {
    std::string program;
    std::vector<std::string> env_storage;
    // These pointers go into the caller's argument strings, which must outlive the plan; those in
    // envp go into env_storage.
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string directory;
};

ExecPlan make_plan(const std::vector<std::string>& argv, const SpawnOptions& options) {
    ExecPlan plan;
    plan.program = path(argv[0]);
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool overridden = false;
        for (const std::string& extra : options.env) {
            auto eq = extra.find('=');
            // The comparison includes the "=": an extra "PATH=/x" has eq 4 and drops entries
            // starting with "PATH=", but not "PATHX=1".
            if (eq != std::string::npos && entry.size() > eq &&
                entry.compare(0, eq + 1, std::string_view(extra).substr(0, eq + 1)) == 0) {
                overridden = true;
                break;
            }
        }
        if (!overridden) plan.env_storage.emplace_back(entry);
    }
    for (const std::string& extra : options.env) plan.env_storage.push_back(extra);
    for (const std::string& a : argv) plan.argv.push_back(const_cast<char*>(a.c_str()));
    plan.argv.push_back(nullptr);
    // Pointers are taken only once env_storage is complete, because its growth could move the
    // strings' bytes.
    for (std::string& e : plan.env_storage) plan.envp.push_back(e.data());
    plan.envp.push_back(nullptr);
    if (!options.directory.empty()) plan.directory = path(options.directory);
    return plan;
}

[[noreturn]] void exec_child(const ExecPlan& plan, const SpawnOptions& options, int error_fd) {
    sigset_t all;
    sigemptyset(&all);
    // A blocked signal mask and ignored signals survive execve, so both are reset for the new
    // program.
    sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int sig : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) signal(sig, SIG_DFL);
    if (options.new_session) setsid();
    if (options.stdout_fd >= 0) dup2(options.stdout_fd, STDOUT_FILENO);
    if (options.stderr_fd >= 0) dup2(options.stderr_fd, STDERR_FILENO);
    // Descriptors from 3 up are marked, not closed, so error_fd can still report a failure. This
    // follows the dup2 calls, whose sources may be among them.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    if (!plan.directory.empty() && chdir(plan.directory.c_str()) != 0) {
        int e = errno;
        (void)!write(error_fd, &e, sizeof e);
        _exit(127);
    }
    execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
    int e = errno;
    (void)!write(error_fd, &e, sizeof e);
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
}

// Exit status 3 gives 3; death by SIGKILL (9) gives 137.
int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Waits until the child ends or the time is up; then kills it.
void wait_limited(pid_t pid, int seconds) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (true) {
        siginfo_t info{};
        // WNOWAIT leaves the ended child unreaped, so wait_status can still collect its status.
        // With WNOHANG the call also returns 0 while the child runs, hence the check of si_pid.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= seconds) {
            kill(pid, SIGKILL);
            return;
        }
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

bool reload_web_server() {
    std::ifstream pid_file(path("/var/run/lighttpd.pid"));
    long pid = 0;
    // kill treats 0 and negative numbers as process groups, and 1 is init, so none of these is
    // signalled.
    if (!(pid_file >> pid) || pid <= 1) return false;
    // A pid file outlives its server: the pid may belong to another program now.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "lighttpd") return false;
    return kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
}

pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    ExecPlan plan = make_plan(argv, options);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        errno = e;
        return -1;
    }
    if (pid == 0) {
        close(pipe_fds[0]);
        exec_child(plan, options, pipe_fds[1]);
    }
    // The parent's write end must go first, or the read below would never see end of file.
    close(pipe_fds[1]);
    int child_errno = 0;
    ssize_t n;
    do {
        n = read(pipe_fds[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(pipe_fds[0]);
    // A full int means that chdir or execve failed in the child, which is reaped here. End of file
    // means that execve succeeded and closed the pipe.
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        wait_status(pid);
        errno = child_errno;
        return -1;
    }
    return pid;
}

int run(const std::vector<std::string>& argv, const SpawnOptions& options) {
    pid_t pid = spawn(argv, options);
    if (pid < 0) return -1;
    if (options.time_limit_s > 0) wait_limited(pid, options.time_limit_s);
    return wait_status(pid);
}

int run_capture(const std::vector<std::string>& argv, std::string* output,
                const SpawnOptions& options) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    SpawnOptions with_pipe = options;
    with_pipe.stdout_fd = fds[1];
    pid_t pid = spawn(argv, with_pipe);
    // Without this close the read loop would never end, as the parent itself would hold the pipe
    // open.
    close(fds[1]);
    if (pid < 0) {
        int e = errno;
        close(fds[0]);
        errno = e;
        return -1;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            // Without an output string the data is still drained, so the program cannot block on a
            // full pipe.
            if (output) output->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    // Waiting comes after reading; the other way round, a program with more output than the pipe
    // holds would never finish.
    return wait_status(pid);
}

}  // namespace device
