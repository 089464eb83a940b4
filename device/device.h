// What the deliverables ask of the device: fixed device paths, device
// commands, and facts about network interfaces. Two implementations exist:
// device_host.cc reads the device root prepared on a development machine,
// device_target.cc asks the running kernel. Nothing else reaches the device.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct iwreq;

namespace device {

// Directory that every fixed device path resolves under: $DEVICE_ROOT, or
// "/" when it is unset or empty.
std::string root();

// Resolves an absolute device path ("/tmp/hostapd.conf.wlan0") under root().
// Relative paths are taken as relative to root() as well.
std::string path(std::string_view device_path);

// Replaces the file at host_path (already resolved) with bytes through a
// temporary file in the same directory and a rename, so a reader sees the
// old file or the new one, never a part. mode: the new file's mode; sync:
// whether the bytes reach the disk before the rename. Returns 0, or the
// errno of the step that failed (nothing is left behind then).
int replace_file(const std::string& host_path, std::string_view bytes, mode_t mode, bool sync);

// The same, but a regular file that already holds exactly these bytes with
// this mode is left as it is: nothing is written, renamed or synced.
// *replaced (when given) tells whether the file was written.
int update_file(const std::string& host_path, std::string_view bytes, mode_t mode, bool sync,
                bool* replaced = nullptr);

struct SpawnOptions {
    std::string directory;              // working directory (device path), empty: inherit
    std::vector<std::string> env;       // extra "NAME=value" entries
    int stdout_fd = -1;                 // -1: inherit
    int stderr_fd = -1;                 // -1: inherit
    bool new_session = false;           // detach into its own session
    int time_limit_s = 0;               // run(): killed after that many seconds (0: none)
};

// Starts a device program without a shell, one word per argument; argv[0] is
// a device path and resolves under root(). Returns the child's pid, or -1
// when the program cannot be started (errno tells why).
pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Runs a device program to completion. Returns its exit status, 128 + signal
// when a signal ended it (a program over its time limit is killed), or -1
// when it could not be started.
int run(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Same, with the program's standard output collected into *output.
int run_capture(const std::vector<std::string>& argv, std::string* output,
                const SpawnOptions& options = {});

// Asks for the unit to restart. On the device the init process (process 1)
// is told to reboot; on this machine the request is appended to
// /var/run/reboot-requested under root() (the record the device-model daemon
// keeps too), and nothing else happens. false when it could not be made.
bool request_reboot();

// Tells the web server that its password file changed: the server whose pid
// /var/run/lighttpd.pid holds gets SIGUSR1, and its graceful restart reads
// its set-up anew and forgets the passwords it has already checked. false
// when no web server runs there (no pid file, or its process is not
// lighttpd).
bool reload_web_server();

// Hardware address of an interface as "aa:bb:cc:dd:ee:ff" (lower case).
std::optional<std::string> interface_mac(std::string_view ifname);

// A traffic counter of an interface, by the kernel's statistics name
// ("rx_bytes", "tx_packets", "rx_errors", ...), as decimal text.
std::optional<std::string> interface_counter(std::string_view ifname, std::string_view counter);

// Kernel index of an interface, and the reverse lookup.
std::optional<unsigned> interface_index(std::string_view ifname);
std::optional<std::string> interface_name(unsigned index);

// A private request to the wireless driver (an ioctl on the device; see
// wireless_driver.h). The block is the kernel's own struct iwreq. With
// `data`, block->u.data.pointer points at block->u.data.length bytes that
// go along and that the driver may fill. 0 on success, -1 on failure
// (errno tells why), or the negative result of a socket that cannot be
// opened.
int driver_request(unsigned request, struct iwreq* block, bool data);

// Name in the abstract Unix socket namespace for a device-wide socket such
// as "hostapd-wlan0". On the device it is the name itself; on a development
// machine several device roots share one namespace, so the name is qualified
// by the device root (unchanged when the root is "/").
std::string abstract_socket_name(std::string_view name);

}  // namespace device
