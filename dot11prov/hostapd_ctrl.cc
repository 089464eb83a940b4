/*
 * Exchanges text commands with hostapd over Unix datagram sockets in the abstract namespace, and
 * decodes hexadecimal text. An exchange runs connect, command, close; hostapd_get and
 * hostapd_request do all three, while direct callers of hostapd_api_connect own the socket and
 * must close it. The process-wide counter gives each connect a client name of its own, to which
 * the reply comes back.
 */
#include "dot11prov/hostapd_ctrl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "device/device.h"

namespace {

uint64_t connect_counter = 0;
// sun_path has 108 bytes on Linux: the leading NUL, 106 of the name and one NUL at the end.
constexpr size_t kMaxName = 106;

// The abstract address of a name: a NUL, at most 106 characters of the
// name, NUL fill. Both ends pass the full size of the structure, so a name
// matches together with its fill.
sockaddr_un abstract_address(const std::string& name) {
    // Zero initialisation supplies both the leading NUL and the fill, so the copy starts at
    // sun_path + 1.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string qualified = device::abstract_socket_name(name);
    std::memcpy(address.sun_path + 1, qualified.data(), std::min<size_t>(qualified.size(), kMaxName));
    return address;
}

}  // namespace

extern "C" {

int hostapd_api_connect(const char* server_name) {
    if (!server_name) return -1;
    // The low half advances first; its wrap to 0 carries into the high half.
    uint32_t low = static_cast<uint32_t>(connect_counter) + 1;
    uint32_t high = static_cast<uint32_t>(connect_counter >> 32) + (low == 0 ? 1 : 0);
    connect_counter = (static_cast<uint64_t>(high) << 32) | low;
    char client[160];
    // Both halves are printed as signed numbers: a counter of 0x7fffffff advances to a low half of
    // 0x80000000 and gives "-0--2147483648".
    std::snprintf(client, sizeof client, "%s-cli-%d-%d-%d", server_name, static_cast<int>(getpid()),
                  static_cast<int32_t>(high), static_cast<int32_t>(low));

    // A name cut to the address's room could meet another socket's name.
    if (device::abstract_socket_name(client).size() > kMaxName ||
        device::abstract_socket_name(server_name).size() > kMaxName) {
        return -1;
    }
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return -1;
    sockaddr_un self = abstract_address(client);
    sockaddr_un server = abstract_address(server_name);
    // The bind gives the server an address to answer to; the connect lets send() go without one
    // and fails when no server has that name.
    if (bind(sock, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        connect(sock, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

int hostapd_api_cmd(int sock, const char* command, char* reply, size_t size, int timeout) {
    size_t length = std::strlen(command);
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could end
    // the process.
    if (send(sock, command, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) return -1;
    pollfd p{sock, POLLIN, 0};
    int ready;
    do {
        // A signal restarts the wait with the full time-out, so the total can exceed it.
        ready = poll(&p, 1, timeout * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -1;
    // A reply longer than size is cut and its rest lost. No NUL is appended, so callers must use
    // the returned length.
    return static_cast<int>(recv(sock, reply, size, 0));
}

void hostapd_api_close(int sock) {
    if (sock >= 0) close(sock);
}

int hostapd_get(const char* command, char* buffer, size_t size) {
    int sock = hostapd_api_connect("hostapd-all");
    if (sock < 0) return -1;
    int n = hostapd_api_cmd(sock, command, buffer, size, 1);
    hostapd_api_close(sock);
    return n;
}

int hostapd_sget(int n, char* buffer, size_t size) {
    std::string command = "snmpget " + std::to_string(n);
    return hostapd_get(command.c_str(), buffer, size);
}

int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs room for half the text's length in out. A bad digit is noticed on the way, so bytes before
// it are already stored when -1 comes back. "0aFf" gives 0x0a and 0xff, and returns 2.
int hex_to_bin(const char* text, unsigned char* out) {
    size_t length = std::strlen(text);
    if (length % 2) return -1;
    for (size_t i = 0; i < length; i += 2) {
        int high = hex_digit_value(static_cast<unsigned char>(text[i]));
        int low = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
        if (high < 0 || low < 0) return -1;
        out[i / 2] = static_cast<unsigned char>(high << 4 | low);
    }
    return static_cast<int>(length / 2);
}

}  // extern "C"

namespace dot11 {

HostapdReply hostapd_request(const std::string& name, const std::string& command, size_t room, int timeout) {
    HostapdReply result;
    int sock = hostapd_api_connect(("hostapd-" + name).c_str());
    if (sock < 0) return result;
    result.connected = true;
    std::vector<char> buffer(room);
    int n = hostapd_api_cmd(sock, command.c_str(), buffer.data(), buffer.size(), timeout);
    hostapd_api_close(sock);
    // An empty datagram (n of 0) gives an empty text, while a time-out leaves text unset with
    // connected true.
    if (n >= 0) result.text = std::string(buffer.data(), static_cast<size_t>(n));
    return result;
}

// The next connect uses value + 1.
void set_connect_counter(uint64_t value) { connect_counter = value; }

}  // namespace dot11
