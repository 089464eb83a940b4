// hostapd's control interface: one datagram socket per exchange, bound to a
// client name of its own in the abstract namespace and connected to
// "hostapd-<name>"; one text command, one reply datagram.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A connected socket, or -1. */
int hostapd_api_connect(const char *server_name);
/* Sends the command and waits up to timeout seconds for the reply; the
 * number of reply bytes (0 for an empty datagram), or -1. */
int hostapd_api_cmd(int sock, const char *command, char *reply, size_t size, int timeout);
void hostapd_api_close(int sock);
/* One command on "hostapd-all" with a time-out of 1 s. */
int hostapd_get(const char *command, char *buffer, size_t size);
int hostapd_sget(int n, char *buffer, size_t size);
int hex_digit_value(int c);
/* n bytes from a text of 2n hexadecimal digits; -1 for an odd length or a bad digit. */
int hex_to_bin(const char *text, unsigned char *out);

#ifdef __cplusplus
}

#include <optional>
#include <string>

namespace dot11 {

// The outcome of one exchange with hostapd.
struct HostapdReply {
    bool connected = false;
    std::optional<std::string> text;   // nothing: no reply in time
};

// Connects to "hostapd-<name>", sends the command with the given reply room
// and time-out, and closes the socket.
HostapdReply hostapd_request(const std::string& name, const std::string& command, size_t room, int timeout);

// For tests: the process-wide counter that names client sockets.
void set_connect_counter(uint64_t value);

}  // namespace dot11
#endif
