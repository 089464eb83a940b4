// The wire between the query library and the daemon: one Unix stream socket
// under the device root; on it, requests and replies framed as a 4-byte
// big-endian length followed by that many bytes of XML text. One request,
// one reply, in turn. Also the XML text rules both sides share.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pavo::wire {

// Device path of the daemon's socket.
inline constexpr const char* kSocketDevicePath = "/var/run/pavo.socket";

// Largest request the daemon reads, and largest reply a client accepts.
inline constexpr std::uint32_t kMaxRequest = 4u << 20;
inline constexpr std::uint32_t kMaxReply = 256u << 20;

enum class IoResult { ok, closed, timeout, error, too_large };

// Sends one framed message; blocks until it is written or the deadline passes.
IoResult send_frame(int fd, std::string_view payload,
                    std::chrono::steady_clock::time_point deadline);
// Receives one framed message of at most max_size bytes. *nothing_read,
// when given, tells whether the peer closed before sending a byte of it.
IoResult receive_frame(int fd, std::string* payload, std::uint32_t max_size,
                       std::chrono::steady_clock::time_point deadline, bool* nothing_read = nullptr);
// The same into storage of the caller's: place(length) gives room for the
// message's bytes once its length is known (null: none to be had, an error).
using Placement = std::function<char*(std::uint32_t length)>;
// Room in a string, resized to the length.
Placement placement_in(std::string* payload);
IoResult receive_frame(int fd, const Placement& place, std::uint32_t max_size,
                       std::chrono::steady_clock::time_point deadline, bool* nothing_read = nullptr);

// Encodes and decodes the 4-byte length prefix.
void put_length(char* out, std::uint32_t length);
std::uint32_t get_length(const char* in);

// Appends text escaped for XML character data or attribute values:
// & < > " ' as entities, tab, line feed and carriage return as character
// references when in_attribute (so they survive attribute normalisation),
// carriage return always. Returns false when the text holds a character
// that XML 1.0 cannot carry (other C0 controls); nothing is appended then.
bool append_escaped(std::string* out, std::string_view text, bool in_attribute = false);

// A name usable as an XML element name in QERL documents (class and property
// names): a letter or '_' first, then letters, digits, '-', '_' or '.'.
bool is_element_name(std::string_view name);

}  // namespace pavo::wire
