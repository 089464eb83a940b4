/*
 * Supplies what the tests need from the operating system: scratch directories, environment
 * changes, child processes, free ports, a small HTTP client and text encoders. Process, for
 * long-lived children, and run(), for commands awaited to their end, both launch through start()
 * and turn wait statuses into one number with decode(). The HTTP calls compose their text in
 * request_text and hand it to exchange, which opens a fresh connection for each request. Set-up
 * failures mostly surface as std::runtime_error, while probes such as tcp_port_open answer with a
 * bool, which suits them to wait_until.
 */
#include "testsupport/testsupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

std::string source_dir() { return TESTSUPPORT_SOURCE_DIR; }
std::string binary_dir() { return TESTSUPPORT_BINARY_DIR; }

std::string artifacts_dir() {
    std::string dir = binary_dir() + "/test-artifacts";
    make_dirs(dir);
    return dir;
}

TempDir::TempDir() {
    const char* base = std::getenv("TEST_TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/apt-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
    // the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // Any value keeps the directory, even an empty one. Otherwise removal uses an error code,
    // because a destructor must not throw.
    if (std::getenv("KEEP_TEST_DIRS")) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // old_ stays unset when the variable did not exist, so the destructor can tell "remove it
    // again" from "put back an empty value". Nested scopes on one name unwind correctly in reverse
    // order.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
}

void make_dirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw std::runtime_error("cannot create " + path + ": " + ec.message());
}

void write_file(const std::string& path, const std::string& content, unsigned mode) {
    fs::path p(path);
    if (p.has_parent_path()) make_dirs(p.parent_path().string());
    {
        // The inner block closes the stream, and so flushes the content, before the mode is
        // changed. The explicit chmod gives the exact mode, which the umask would otherwise narrow
        // at creation.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + path);
        out << content;
    }
    chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as empty; callers that must tell the two apart check
// file_exists first.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Tries the lock without blocking. A file that cannot be opened counts as free, and a lock won
// here is released again by the close, so the answer describes only this moment.
bool flock_free(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The condition is tested before the clock, so it runs at least once even with a zero time-out. A
// single slow call can overrun the limit, since the time is looked at only between calls.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A condition that cannot be told yet (an element a page being
        // replaced has just let go) is not true yet; if it never can be,
        // its last reason ends the wait.
        std::exception_ptr failure;
        // failure is fresh in each round, so an exception from an early try is forgotten once a
        // later try returns plain false.
        try {
            if (pred()) return true;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (std::chrono::steady_clock::now() >= end) {
            if (failure) std::rethrow_exception(failure);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool sanitized_build() {
#ifdef TESTSUPPORT_ASAN_RUNTIME
    return true;
#else
    return false;
#endif
}

std::vector<std::string> foreign_sanitizer_env() {
#ifdef TESTSUPPORT_ASAN_RUNTIME
    std::string options = "detect_leaks=0";
    // The leak setting goes after the inherited options so that it wins: "verbosity=1" becomes
    // "verbosity=1:detect_leaks=0".
    if (const char* extra = std::getenv("ASAN_OPTIONS"); extra && *extra) options = std::string(extra) + ":detect_leaks=0";
    // libcrypt goes in with the runtime: the runtime's crypt interceptor
    // finds the real crypt only in a library loaded when it starts, and
    // lighttpd loads libcrypt later, with its password module.
    return {std::string("LD_PRELOAD=") + TESTSUPPORT_ASAN_RUNTIME + ":libcrypt.so.1", "ASAN_OPTIONS=" + options};
#else
    return {};
#endif
}

namespace {

// Builds the child's environment: inherited entries first, without those replaced, then the
// additions. Removing the old entry matters because with a name listed twice it is up to the
// program which one it sees.
std::vector<std::string> merged_env(const ProcessOptions& options) {
    std::vector<std::string> extra = options.env;
    if (options.foreign) {
        for (std::string& e : foreign_sanitizer_env()) extra.push_back(std::move(e));
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        bool overridden = false;
        for (const std::string& x : extra) {
            // Names are compared up to and including the equals sign, so "MIBS=" replaces
            // "MIBS=ALL" but leaves "MIBSX=1" alone. Additions must therefore have the form
            // NAME=value.
            auto eq = x.find('=');
            if (entry.compare(0, eq + 1, x, 0, eq + 1) == 0) overridden = true;
        }
        if (!overridden) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Spawns a child and returns its pid, which the caller must wait for. A given stdout_fd takes both
// output streams, ahead of output_file; with neither, they go to /dev/null. Without stdin_fd the
// child shares the test's standard input.
pid_t start(const std::vector<std::string>& argv, const ProcessOptions& options, int stdout_fd,
            int stdin_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    int devnull = -1;
    if (stdout_fd < 0 && !options.output_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.output_file.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Standard error duplicates the opened descriptor, so both streams append to one file in
        // the order written.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (stdout_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 2);
    } else {
        devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    }
    // File actions run in the order added, so a relative output_file is resolved before the change
    // of directory.
    if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // The child starts with no signal blocked, whatever the calling thread has blocked, so a stop
    // signal reaches it. Its own process group keeps terminal signals such as Ctrl-C from hitting
    // it directly.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<std::string> env = merged_env(options);
    // These arrays only point into argv and env, which must both stay unchanged until the spawn
    // returns.
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, cargv[0], &actions, &attr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (devnull >= 0) close(devnull);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

// Follows the shell's convention: exit code 3 gives 3, death by SIGKILL gives 128 + 9 = 137.
int decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const ProcessOptions& options)
    : output_file_(options.output_file) {
    pid_ = start(argv, options, -1);
}

Process::~Process() { reap(); }

// Acts only on a child whose status has not been collected. The waitpid after the kill prevents a
// zombie. status_ is left as it was, so this suits only an object about to be destroyed or
// overwritten.
void Process::reap() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        int st;
        waitpid(pid_, &st, 0);
    }
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), status_(other.status_), output_file_(std::move(other.output_file_)) {
    // With pid_ at -1 the moved-from object owns no child, so its destructor cannot kill the one
    // handed over.
    other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The members stay alive: only the child this object held goes.
        reap();
        pid_ = other.pid_;
        status_ = other.status_;
        output_file_ = std::move(other.output_file_);
        other.pid_ = -1;
    }
    return *this;
}

// Does more than ask: when the child has ended, this call collects and stores its status. From
// then on pid_ is not used again, as the system may give that number to another process.
bool Process::running() {
    if (pid_ <= 0 || status_ >= 0) return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = decode(st);
        return false;
    }
    return true;
}

// Returns the stored status at once for a child already collected. -1 means no child or a
// time-out, and after a time-out the child is still running.
int Process::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    if (status_ >= 0) return status_;
    if (wait_until([this] { return !running(); }, timeout)) return status_;
    return -1;
}

int Process::stop(int sig, std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    if (status_ >= 0) return status_;
    kill(pid_, sig);
    int rc = wait(timeout);
    // The child ignored the signal for the whole time-out, so it is killed and collected. This
    // call returns -1 to show the force used, while status_ keeps the real result, 137, for later
    // calls.
    if (rc < 0) {
        kill(pid_, SIGKILL);
        int st;
        waitpid(pid_, &st, 0);
        status_ = decode(st);
        return -1;
    }
    return rc;
}

// Runs a command to its end and returns its decoded status. Output, when wanted, is appended to
// the caller's string with both streams mixed; there is no time-out.
int run(const std::vector<std::string>& argv, std::string* output, const ProcessOptions& options) {
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    int in[2] = {-1, -1};
    if (!options.input.empty() && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = start(argv, options, output ? fds[1] : -1, in[0]);
    // The input is written beside the reading of the output, so neither
    // side waits for the other.
    std::thread feeder;
    if (in[0] >= 0) {
        // Once the parent drops its copy of the read end, a child that exits early makes the
        // feeder's write fail; with the copy open, a large input would fill the pipe and block
        // forever.
        close(in[0]);
        feeder = std::thread([fd = in[1], &input = options.input] {
            // A program that stops reading early gives EPIPE here, not a signal.
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            size_t done = 0;
            while (done < input.size()) {
                ssize_t n = write(fd, input.data() + done, input.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            // Closing the write end is what tells the child that its input is over.
            close(fd);
        });
    }
    if (output) {
        // The read below sees the end only when all write ends are closed, so the parent's copy
        // has to go first.
        close(fds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            output->append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    int st;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    if (feeder.joinable()) feeder.join();
    return decode(st);
}

namespace {

// Binding to port 0 lets the system choose a free port, which getsockname then reports. The socket
// is closed so that the program under test can bind the number itself.
int free_port(int type) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The caller owns the returned descriptor; -1 covers every failure, which lets tcp_port_open treat
// a refused connection as a plain no.
int connect_tcp(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int free_tcp_port() { return free_port(SOCK_STREAM); }
int free_udp_port() { return free_port(SOCK_DGRAM); }

bool tcp_port_open(int port) {
    int fd = connect_tcp(port);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool unix_socket_accepts(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its terminating null as well, so a length equal to the array size is
    // already too long.
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

namespace {

// Whether raw (head and body so far) holds a whole response: the body's
// Content-Length, or a chunked body's last chunk; otherwise the server's
// close ends it.
bool response_complete(const std::string& raw) {
    auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    std::string head = raw.substr(0, head_end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t body = raw.size() - head_end - 4;
    auto length = head.find("\ncontent-length:");
    // The leading newline anchors the match to the start of a header line, and 16 is the length of
    // the searched text, so the number is parsed right after the colon. The head was lowercased
    // above, which makes the search independent of case.
    if (length != std::string::npos) return body >= std::strtoul(head.c_str() + length + 16, nullptr, 10);
    if (head.find("\ntransfer-encoding: chunked") != std::string::npos) {
        return raw.size() >= 5 && raw.compare(raw.size() - 5, 5, "0\r\n\r\n") == 0;
    }
    return false;
}

// One request and its response (at most 60 s of silence); splits status,
// headers and body, and decodes a chunked body.
HttpResponse exchange(int port, const std::string& request) {
    int fd = connect_tcp(port);
    if (fd < 0) throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    timeval limit{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (!send_all(fd, request)) {
        close(fd);
        throw std::runtime_error("send failed");
    }
    std::string raw;
    char buffer[8192];
    // Leaves the loop when the response is whole, the server closes, or the receive time-out
    // strikes; in the last two cases whatever has arrived is still parsed.
    while (!response_complete(raw)) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        raw.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    HttpResponse response;
    auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos) throw std::runtime_error("malformed HTTP response: " + raw);
    std::istringstream head(raw.substr(0, head_end));
    std::string line;
    std::getline(head, line);
    // In "HTTP/1.1 200 OK" the code starts at offset 9 and ends at 12; a shorter line leaves the
    // status at its default.
    if (line.size() >= 12) response.status = std::atoi(line.c_str() + 9);
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // Names are stored in lower case. A header sent more than once, such as Set-Cookie, keeps
        // all its values, joined by newlines.
        auto& slot = response.headers[name];
        slot = slot.empty() ? value : slot + "\n" + value;
    }
    response.body = raw.substr(head_end + 4);
    if (strcasecmp(response.headers["transfer-encoding"].c_str(), "chunked") == 0) {
        std::string body;
        size_t at = 0;
        // For "4\r\nWiki\r\n0\r\n\r\n" the first size line ends at 1, so 4 bytes are taken from
        // offset 3 and at moves to 1 + 2 + 4 + 2 = 9. The size 0 found there ends the loop, as
        // does a chunk cut short.
        for (;;) {
            size_t eol = response.body.find("\r\n", at);
            if (eol == std::string::npos) break;
            size_t size = std::strtoul(response.body.c_str() + at, nullptr, 16);
            if (size == 0 || eol + 2 + size > response.body.size()) break;
            body += response.body.substr(eol + 2, size);
            at = eol + 2 + size + 2;
        }
        response.body = std::move(body);
    }
    return response;
}

std::string request_text(const char* protocol, int port, const std::string& method, const std::string& target,
                         const std::map<std::string, std::string>& headers, const std::string& body) {
    std::string request = method + " " + target + " " + protocol + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    bool has_length = false;
    for (const auto& [name, value] : headers) {
        request += name + ": " + value + "\r\n";
        if (strcasecmp(name.c_str(), "Content-Length") == 0) has_length = true;
    }
    // A POST without a body still announces length 0, so the server does not wait for one. A
    // Content-Length from the caller, in any case, is left to stand, even if it differs from the
    // real size.
    if (!body.empty() || method == "POST") {
        if (!has_length) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return request + "\r\n" + body;
}

}  // namespace

HttpResponse http_request(int port, const std::string& method, const std::string& target,
                          const std::map<std::string, std::string>& headers, const std::string& body) {
    return exchange(port, request_text("HTTP/1.0", port, method, target, headers, body));
}

HttpResponse http11_request(int port, const std::string& method, const std::string& target,
                            const std::map<std::string, std::string>& headers, const std::string& body) {
    std::map<std::string, std::string> all = headers;
    // Asks the server to close after this response, since exchange never reuses a connection. It
    // replaces a caller's value under the same spelling.
    all["Connection"] = "close";
    return exchange(port, request_text("HTTP/1.1", port, method, target, all, body));
}

// Encodes for forms and query strings, where a space becomes a plus: "a b&c" gives "a+b%26c". The
// unsigned char keeps bytes above 127 valid for isalnum and as table indexes.
std::string url_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else if (c == ' ') out += '+';
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Fields keep their order and may repeat: (a, 1) and (b, x y) give "a=1&b=x+y".
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += url_encode(name) + "=" + url_encode(value);
    }
    return out;
}

std::string base64(const std::string& text) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        // Three bytes are packed into 24 bits and cut into four 6-bit digits; missing bytes count
        // as zero and their digits become "=". A lone "M" is 77, giving digits 19 and 16, so
        // "TQ==".
        unsigned n = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
        if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < text.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < text.size() ? digits[n & 63] : '=';
    }
    return out;
}

}  // namespace testsupport
