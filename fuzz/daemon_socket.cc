// The daemon's socket as a client meets it: whatever bytes a client sends
// (framed requests, partial frames, lengths beyond the limit, several
// requests at once) served by the daemon's own event loop with the base
// plug-in and dot11prov. The harness then reads framed replies until the
// daemon closes the connection; a daemon that neither answers nor closes
// within the time-out ends the run. Unlike daemon_qerl, the model carries
// over from one input to the next: the event loop owns it while it runs.
//
// Input: the bytes the client sends, then it closes its side.
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device/device.h"
#include "fuzz/inprocess_daemon.h"
#include "platform/pavo/server.h"
#include "platform/pavo/wire/wire.h"

using pavo::wire::IoResult;

namespace {

std::thread g_server;

// To the server thread alone, whose event loop reads it: libFuzzer's own
// threads take a signal to the process as the end of the run.
void stop_server() {
    pthread_kill(g_server.native_handle(), SIGTERM);
    g_server.join();
}

int connect_daemon() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = device::path(pavo::wire::kSocketDevicePath);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_daemon();
    // As in the daemon: these signals arrive through the event loop only.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    g_server = std::thread([] { pavo::serve(pavo::wire::kSocketDevicePath); });
    for (int i = 0; i < 500; ++i) {
        int fd = connect_daemon();
        if (fd >= 0) {
            close(fd);
            std::atexit(stop_server);
            return 0;
        }
        usleep(10000);
    }
    std::fprintf(stderr, "the daemon does not listen\n");
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    int fd = connect_daemon();
    if (fd < 0) std::abort();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (size_t sent = 0; sent < size;) {
        ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;   // the daemon may close first
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string reply;
    IoResult r;
    while ((r = pavo::wire::receive_frame(fd, &reply, pavo::wire::kMaxReply, deadline)) == IoResult::ok) {
    }
    close(fd);
    if (r == IoResult::timeout) {
        std::fprintf(stderr, "the daemon neither answered nor closed the connection\n");
        std::abort();
    }
    return 0;
}
