// The wire between the query library and the daemon: framed messages (a
// 4-byte big-endian length, then the text) read from a stream socket as the
// query library reads replies, under a small size limit so oversized and
// truncated frames are met often; each frame read is sent back framed and
// must read back unchanged.
//
// Input: the bytes that arrive on the socket.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/pavo/wire/wire.h"

using pavo::wire::IoResult;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 60000) return 0;   // stays within one socket buffer
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    if (size && write(fds[0], data, size) != static_cast<ssize_t>(size)) std::abort();
    shutdown(fds[0], SHUT_WR);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string payload;
    while (pavo::wire::receive_frame(fds[1], &payload, 4096, deadline) == IoResult::ok) {
        int echo[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, echo) != 0) std::abort();
        std::string back;
        if (pavo::wire::send_frame(echo[0], payload, deadline) != IoResult::ok ||
            pavo::wire::receive_frame(echo[1], &back, 4096, deadline) != IoResult::ok || back != payload) {
            std::fprintf(stderr, "a frame does not read back as it was sent\n");
            std::abort();
        }
        close(echo[0]);
        close(echo[1]);
    }
    close(fds[0]);
    close(fds[1]);
    return 0;
}
