/*
 * Moves length-prefixed messages over a stream socket against a deadline, and holds the escaping
 * and name checks for XML text. Sending tries header and payload in one call, then leaves what the
 * socket did not take to a loop; receiving reads the four header bytes, checks the length, asks
 * the caller for room and fills it. Both directions use non-blocking calls and poll only when the
 * socket would block. No state is kept between calls, so after a failure part-way through a frame
 * the stream is out of step and the connection cannot carry another.
 */
#include "platform/pavo/wire/wire.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace pavo::wire {

namespace {

// Milliseconds left in the form poll takes. A passed deadline gives 0, a check without waiting,
// because a negative value would make poll wait for ever; the upper cap keeps the cast to int from
// overflowing.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Waits until fd is ready for `events`; false on time-out or error.
IoResult wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    // The time left is worked out anew on each turn, so signals that interrupt poll do not
    // lengthen the wait. A hang-up or socket error also counts as ready: the send or recv that
    // follows reports it.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, remaining_ms(deadline));
        if (n > 0) return IoResult::ok;
        if (n == 0) return IoResult::timeout;
        if (errno != EINTR) return IoResult::error;
    }
}

IoResult write_all(int fd, const char* data, size_t size,
                   std::chrono::steady_clock::time_point deadline) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE, which by default ends
        // the process, instead of giving EPIPE.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            IoResult r = wait_ready(fd, POLLOUT, deadline);
            if (r != IoResult::ok) return r;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? IoResult::closed : IoResult::error;
    }
    return IoResult::ok;
}

IoResult read_all(int fd, char* data, size_t size, std::chrono::steady_clock::time_point deadline,
                  bool* nothing_read = nullptr) {
    // Stays true on a time-out or error as well, as long as no byte has arrived. The client's
    // exchange relies on it to tell a request that may be sent again.
    if (nothing_read) *nothing_read = true;
    // A size of 0 never reaches recv, so an empty payload is not mistaken for a closed peer.
    while (size > 0) {
        ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
        if (n > 0) {
            if (nothing_read) *nothing_read = false;
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return IoResult::closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            IoResult r = wait_ready(fd, POLLIN, deadline);
            if (r != IoResult::ok) return r;
            continue;
        }
        return errno == ECONNRESET ? IoResult::closed : IoResult::error;
    }
    return IoResult::ok;
}

}  // namespace

void put_length(char* out, std::uint32_t length) {
    out[0] = static_cast<char>(length >> 24);
    out[1] = static_cast<char>(length >> 16);
    out[2] = static_cast<char>(length >> 8);
    out[3] = static_cast<char>(length);
}

std::uint32_t get_length(const char* in) {
    // Going through unsigned char matters where char is signed: a byte of 0xFF would otherwise
    // widen to 0xFFFFFFFF and overwrite the higher bytes. Bytes 0, 0, 1, 44 give 256 + 44 = 300.
    auto b = [in](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

IoResult send_frame(int fd, std::string_view payload,
                    std::chrono::steady_clock::time_point deadline) {
    // A longer payload would have its length cut by the cast to 32 bits, and the peer would lose
    // the frame boundary.
    if (payload.size() > UINT32_MAX) return IoResult::too_large;
    char header[4];
    put_length(header, static_cast<std::uint32_t>(payload.size()));
    // Length and payload in one send where the socket takes them: the peer
    // wakes once for the whole request.
    iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t n;
    do n = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        return (errno == EPIPE || errno == ECONNRESET) ? IoResult::closed : IoResult::error;
    // A full socket buffer is no failure here: sent is 0 and write_all does the waiting. With a
    // 10-byte payload of which sendmsg took 6 bytes in all, the header is complete, sent drops to
    // 2 and the last 8 bytes go out below.
    size_t sent = n > 0 ? static_cast<size_t>(n) : 0;
    if (sent < sizeof header) {
        IoResult r = write_all(fd, header + sent, sizeof header - sent, deadline);
        if (r != IoResult::ok) return r;
        sent = sizeof header;
    }
    sent -= sizeof header;
    return write_all(fd, payload.data() + sent, payload.size() - sent, deadline);
}

// Holds only the pointer, so the string must outlive the placement. A second call resizes the same
// string again.
Placement placement_in(std::string* payload) {
    return [payload](std::uint32_t length) {
        payload->resize(length);
        return payload->data();
    };
}

IoResult receive_frame(int fd, std::string* payload, std::uint32_t max_size,
                       std::chrono::steady_clock::time_point deadline, bool* nothing_read) {
    return receive_frame(fd, placement_in(payload), max_size, deadline, nothing_read);
}

IoResult receive_frame(int fd, const Placement& place, std::uint32_t max_size,
                       std::chrono::steady_clock::time_point deadline, bool* nothing_read) {
    char header[4];
    // Only the header read gets nothing_read: a frame broken off in its payload has already set it
    // to false.
    IoResult r = read_all(fd, header, sizeof header, deadline, nothing_read);
    if (r != IoResult::ok) return r;
    std::uint32_t length = get_length(header);
    // Checked before place is called, so a huge length from the peer never causes an allocation.
    // The payload stays unread in the socket.
    if (length > max_size) return IoResult::too_large;
    char* room = place(length);
    if (!room) return IoResult::error;
    return read_all(fd, room, length, deadline);
}

namespace {

// What a byte asks of append_escaped, looked up once per character of a
// long result.
enum : unsigned char { kPlain, kEscaped, kEscapedInAttribute, kRefused };

// The order of the assignments counts: tab, line feed and carriage return are first refused with
// the other controls, then given their own class. Bytes from 0x80 up stay kPlain, so UTF-8
// sequences pass unchanged.
constexpr std::array<unsigned char, 256> kEscapes = [] {
    std::array<unsigned char, 256> escapes{};
    for (int c = 0; c < 0x20; ++c) escapes[static_cast<size_t>(c)] = kRefused;
    for (unsigned char c : std::string_view("&<>\"'\r")) escapes[c] = kEscaped;
    escapes['\t'] = escapes['\n'] = kEscapedInAttribute;
    return escapes;
}();

}  // namespace

bool append_escaped(std::string* out, std::string_view text, bool in_attribute) {
    // Most texts need no escape at all: the run before the first character
    // that does goes in at once.
    const unsigned char first_escaped = in_attribute ? kEscapedInAttribute : kEscaped;
    size_t plain = text.size();
    // The scan runs to the end even after an escape is found, so a refused character is met before
    // out is touched.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char e = kEscapes[static_cast<unsigned char>(text[i])];
        if (e == kRefused) return false;
        // Relies on the order of the enum: a tab passes this range test only in an attribute. For
        // "a<b" plain becomes 1, so "a" is appended whole and "<b" goes through the switch.
        if (e >= kEscaped && e <= first_escaped && plain == text.size()) plain = i;
    }
    out->append(text.substr(0, plain));
    for (char c : text.substr(plain)) {
        switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"': *out += "&quot;"; break;
        case '\'': *out += "&apos;"; break;
        case '\r': *out += "&#13;"; break;
        case '\t': *out += in_attribute ? "&#9;" : "\t"; break;
        case '\n': *out += in_attribute ? "&#10;" : "\n"; break;
        default: *out += c;
        }
    }
    return true;
}

// ASCII letters only. Setting bit 0x20 folds case in the last test, so "XmlData" is refused while
// "xm" passes.
bool is_element_name(std::string_view name) {
    if (name.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]) && name[0] != '_') return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '.') return false;
    }
    // "xml..." names are reserved by XML itself.
    return !(name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
             (name[2] | 0x20) == 'l');
}

}  // namespace pavo::wire
