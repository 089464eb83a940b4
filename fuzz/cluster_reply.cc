// The cluster daemon's reply as webadmin's client reads it: the bytes come
// back on the daemon's socket (the harness plays the daemon from a thread,
// sending the reply in pieces of the size the input picks), then the client
// parses the document and
// converts it into HDF (the data service form) or walks it into rows (the
// request forms); the row walker is also run on the parsed document as the
// QERL results take it.
//
// Input: piece size byte, then the reply (sent with its NUL).
#include <libxml/parser.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "framework/activator_query.h"
#include "framework/neo.h"
#include "fuzz/support.h"

namespace {

std::mutex g_mutex;
std::string g_reply;
size_t g_piece = 0;

// The daemon: each connection's message read up to its NUL, then the
// reply and its NUL in pieces, then closed.
void serve(int listener) {
    for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1 && c != '\0') {
        }
        std::string out;
        size_t piece = 0;
        {
            std::lock_guard lock(g_mutex);
            out = g_reply + '\0';
            piece = g_piece ? g_piece : out.size();
        }
        for (size_t at = 0; at < out.size(); at += piece) {
            if (send(fd, out.data() + at, std::min(piece, out.size() - at), MSG_NOSIGNAL) < 0) break;
        }
        close(fd);
    }
}

void forget(kx_err* err) {
    if (err) kx_err_free(err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzz::device_root();
    fuzz::write_file(root + "/var/.keep", "");
    const std::string path = root + "/var/clusterd.socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || path.size() >= sizeof address.sun_path) std::abort();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        std::abort();
    }
    std::thread(serve, listener).detach();
    kx::set_activator_timeout_ms(5000);
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    {
        std::lock_guard lock(g_mutex);
        g_piece = data[0] % 64 == 0 ? 0 : static_cast<size_t>(data[0] % 64) * 37;
        g_reply.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }

    HDF* hdf = nullptr;
    forget(activator_query_service_data("cluster.member-list", nullptr, &hdf));
    kx::HdfPtr converted(hdf);
    hdf = nullptr;
    forget(activator_query_service_data("cluster.members.member", nullptr, &hdf));
    kx::HdfPtr part(hdf);

    kx::HdfPtr rows = kx::new_hdf();
    forget(activator_request(rows.get(), "cluster", "members"));

    xmlDocPtr document = nullptr;
    forget(activator_execute_data("cluster", "members", "<scope>all</scope>", &document));
    if (document) {
        kx::HdfPtr walked = kx::new_hdf();
        int count = 0;
        forget(kx::walk_rows(xmlDocGetRootElement(document), walked.get(), kx::EmptyElement::empty_value, &count));
        xmlFreeDoc(document);
    }
    return 0;
}
