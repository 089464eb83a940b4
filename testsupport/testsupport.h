// Shared helpers for the tests of every component: private directories,
// environment, files, child processes (daemons, web and SNMP servers), free
// loopback ports and a small HTTP client.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Source and build directories of the project.
std::string source_dir();
std::string binary_dir();
// Directory for files a test keeps for people to look at (screenshots, logs).
std::string artifacts_dir();

// A private directory, removed on destruction unless KEEP_TEST_DIRS is set.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets (or, with a null value, unsets) an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

void make_dirs(const std::string& path);
// Writes a whole file, creating its parent directories.
void write_file(const std::string& path, const std::string& content, unsigned mode = 0644);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Whether no process holds a flock on the file (a missing file is free).
bool flock_free(const std::string& path);

// Polls pred every few milliseconds until it holds or the time is up. A
// pred that throws counts as not holding yet; at the time limit its last
// exception is thrown on.
bool wait_until(const std::function<bool()>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

struct ProcessOptions {
    std::vector<std::string> env;   // extra "NAME=value" entries
    std::string directory;          // working directory, empty: inherit
    std::string output_file;        // stdout and stderr go here, empty: /dev/null
    bool foreign = false;           // a program not built here (lighttpd, snmpd): gets the sanitizer runtime preloaded in sanitizer builds
    std::string input;              // run(): given to the program on its standard input (empty: inherited)
};

// A child process owned by a test; killed (SIGKILL) on destruction if still running.
class Process {
public:
    Process() = default;
    Process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Sends sig and waits; returns the exit status (128 + signal when killed),
    // or -1 if the process did not end in time (it is then killed).
    int stop(int sig = 15, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the process to end on its own; same return values as stop().
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const std::string& output_file() const { return output_file_; }

private:
    // Kills and waits for the child when it still runs.
    void reap();

    pid_t pid_ = -1;
    int status_ = -1;
    std::string output_file_;
};

// Runs a program to completion and returns its exit status; output collected
// (stdout and stderr) when output is given.
int run(const std::vector<std::string>& argv, std::string* output = nullptr,
        const ProcessOptions& options = {});

// Environment entries that let a program not built with sanitizers load our
// sanitized shared objects (empty in normal builds).
std::vector<std::string> foreign_sanitizer_env();
bool sanitized_build();

int free_tcp_port();
int free_udp_port();
bool tcp_port_open(int port);
bool unix_socket_accepts(const std::string& path);

struct HttpResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names; repeated headers joined by "\n"
    std::string body;
};

// One HTTP/1.0 exchange with 127.0.0.1:port. Throws std::runtime_error when
// the server cannot be reached.
HttpResponse http_request(int port, const std::string& method, const std::string& target,
                          const std::map<std::string, std::string>& headers = {},
                          const std::string& body = {});

// The same as HTTP/1.1 with "Connection: close", for servers that speak
// nothing older (chromedriver); a chunked body is decoded.
HttpResponse http11_request(int port, const std::string& method, const std::string& target,
                            const std::map<std::string, std::string>& headers = {},
                            const std::string& body = {});

// application/x-www-form-urlencoded body or query string from pairs, in order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
std::string url_encode(const std::string& text);
// Base64 of a text (for an HTTP basic authentication header).
std::string base64(const std::string& text);

}  // namespace testsupport
