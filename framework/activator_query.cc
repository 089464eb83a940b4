/*
 * Sends one XML invocation message to the daemon behind a local stream socket and turns the
 * NUL-terminated reply into a buffer, a parsed document, a converted HDF tree or flat rows.
 * activator_execute_buffer does the exchange: names checked, connect, send, receive, with a new
 * connection per call. parsed_exchange puts XML parsing on top; the query path goes on through an
 * xhdf query, the request functions through walk_rows. walk_rows writes straight into the caller's
 * tree, so an error part way leaves the earlier rows there. The reply timeout is process-wide.
 */
#include "framework/activator_query.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "framework/data_service.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/qerl_eval.h"
#include "framework/qerl_statement.h"
#include "framework/xhdf.h"

namespace {

constexpr const char* kUnit = "activator_query";
constexpr const char* kSocket = "/var/clusterd.socket";
constexpr size_t kChunk = 1024;
constexpr size_t kFirstCapacity = 4096;

// Read at the start of each wait for a reply, so a change counts from the next wait on and not for
// one already running.
int g_timeout_ms = 20000;

#define ACTIVATOR_RAISE(function, ...) kx_err_raise(function, kUnit, __LINE__, __VA_ARGS__)

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Nothing is escaped here. service and method have passed check_call; arguments is inserted as
// ready XML, so the caller has to escape the values inside it. Null arguments leave a message with
// service and method alone.
std::string request_document(const char* service, const char* method, const char* arguments) {
    std::string doc = std::string("<?xml version=\"1.0\" ?>\n<InvocationMessage>\n   <service>") + service +
                      "</service>\n   <method>" + method + "</method>\n";
    if (arguments) doc += arguments;
    doc += "</InvocationMessage>";
    return doc;
}

kx_err* connect_daemon(Fd* socket_fd) {
    const char* function = "activator_execute";
    std::string path = device::path(kSocket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its NUL as well, so an equal size is refused too: with the 108 bytes
    // Linux gives sun_path, 107 characters is the longest path taken.
    if (path.size() >= sizeof address.sun_path) return ACTIVATOR_RAISE(function, "activator_execute: socket path too long: %s", path.c_str());
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    socket_fd->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd->fd < 0) return ACTIVATOR_RAISE(function, "activator_execute: socket failed");
    if (connect(socket_fd->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return ACTIVATOR_RAISE(function, "activator_execute: connect to %s failed: %s", kSocket, std::strerror(errno));
    }
    return nullptr;
}

// The whole document and its NUL; a peer that closed gives an error, never
// a signal that would end the program.
kx_err* send_all(int fd, const std::string& document) {
    const char* data = document.c_str();
    size_t left = document.size() + 1;
    while (left > 0) {
        ssize_t sent = send(fd, data, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return ACTIVATOR_RAISE("activator_execute", "activator_execute: send failed: %s", std::strerror(errno));
        data += sent;
        left -= static_cast<size_t>(sent);
    }
    return nullptr;
}

kx_err* receive_reply(int fd, const char* service, const char* method, std::vector<char>* reply) {
    const char* function = "activator_execute";
    // One deadline covers the whole reply, so a peer sending in small pieces cannot stretch it.
    // With 20000 ms, a chunk that arrives after 15 s leaves 5000 ms for the rest.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timeout_ms);
    while (reply->empty() || reply->back() != '\0') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A used-up deadline counts as a timeout without calling poll, since poll takes a negative
        // time as no limit at all.
        int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ACTIVATOR_RAISE(function, "activator.%s.%s, select failed.", service, method);
        if (ready == 0) return ACTIVATOR_RAISE(function, "activator.%s.%s, timed out.", service, method);
        char chunk[kChunk];
        ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        // A closed connection and a receive error both end the loop. The reply has no final NUL at
        // this point, so the test after the loop reports it as incomplete.
        if (got <= 0) break;
        // Tested before the bytes are added, so the buffer never holds more than the limit; a
        // reply of exactly 4194304 bytes still fits.
        if (reply->size() + static_cast<size_t>(got) > kx::kActivatorReplyMax) {
            return ACTIVATOR_RAISE(function, "activator.%s.%s, reply larger than %zu bytes refused.", service, method,
                                   kx::kActivatorReplyMax);
        }
        // Growth is set by hand: 4096 bytes first, then doubling. A chunk has at most 1024 bytes,
        // so one step is enough: four full chunks fill 4096, the fifth brings 8192.
        // activator_execute_buffer reports this capacity to its caller.
        if (reply->capacity() < reply->size() + static_cast<size_t>(got)) {
            reply->reserve(reply->capacity() == 0 ? kFirstCapacity : reply->capacity() * 2);
        }
        reply->insert(reply->end(), chunk, chunk + got);
    }
    if (reply->empty() || reply->back() != '\0') return ACTIVATOR_RAISE(function, "activator_execute: incomplete doc received");
    return nullptr;
}

// Service and method become element content the daemon dispatches on;
// only plain names are sent.
kx_err* check_call(const char* function, const char* service, const char* method) {
    for (const char* name : {service, method}) {
        if (!name || !kx_element_name_ok(name)) {
            return ACTIVATOR_RAISE(function, "activator name %s is not a plain name; nothing was sent", name ? name : "(null)");
        }
    }
    return nullptr;
}

// HDF names here use an underscore where XML names have a hyphen. Two elements that differ in that
// character alone, a-b and a_b, end up under one name.
std::string hdf_name(std::string name) {
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

// An element name that can stand as one HDF name segment.
kx_err* check_element(const char* function, xmlNodePtr node) {
    const char* name = reinterpret_cast<const char*>(node->name);
    if (!kx_model_name_ok(name ? name : "")) return ACTIVATOR_RAISE(function, "element %s is not a plain name", name ? name : "(null)");
    return nullptr;
}

kx_err* parse_data(xmlNodePtr property, const std::string& prefix, HDF* hdf, kx::EmptyElement empty) {
    const char* function = "activator_parse_data";
    if (kx_err* err = check_element(function, property)) return err;
    std::string name = prefix + "." + hdf_name(reinterpret_cast<const char*>(property->name));
    if (!property->children) {
        if (empty == kx::EmptyElement::refused) return ACTIVATOR_RAISE(function, "activator_parse_data: null xml node pointer");
        NEOERR* neo = hdf_set_value(hdf, name.c_str(), "");
        if (neo) {
            nerr_ignore(&neo);
            return ACTIVATOR_RAISE(function, "activator_parse_data: write to hdf tree failed");
        }
        return nullptr;
    }
    // Looks at direct text and CDATA children alone; nested elements are passed over. Each
    // non-blank piece replaces the value set before it, so the last one stays. An element holding
    // nothing but blanks writes no value and is no error.
    for (xmlNodePtr t = property->children; t; t = t->next) {
        if (t->type != XML_TEXT_NODE && t->type != XML_CDATA_SECTION_NODE) continue;
        if (xmlIsBlankNode(t)) continue;
        const char* text = reinterpret_cast<const char*>(t->content);
        NEOERR* neo = hdf_set_value(hdf, name.c_str(), text ? text : "");
        if (neo) {
            nerr_ignore(&neo);
            return ACTIVATOR_RAISE(function, "activator_parse_data: write to hdf tree failed");
        }
    }
    return nullptr;
}

kx_err* parse_name(xmlNodePtr row, const std::string& prefix, HDF* hdf, kx::EmptyElement empty,
                   const std::vector<std::string>* fields) {
    if (kx_err* err = check_element("activator_parse_name", row)) return err;
    // A table's cells exist in every row: what the row lacks is empty.
    for (const std::string& field : fields ? *fields : std::vector<std::string>{}) {
        NEOERR* neo = hdf_set_value(hdf, (prefix + "." + hdf_name(field)).c_str(), "");
        if (neo) {
            nerr_ignore(&neo);
            return ACTIVATOR_RAISE("activator_parse_data", "activator_parse_data: write to hdf tree failed");
        }
    }
    if (!row->children) {
        // The empty cells above already make up the row; without a field list there is nothing to
        // write, so it counts as an error.
        if (fields) return nullptr;
        return ACTIVATOR_RAISE("activator_parse_name", "activator_parse_name: null xml node pointer");
    }
    for (xmlNodePtr g = row->children; g; g = g->next) {
        if (g->type != XML_ELEMENT_NODE) continue;
        if (kx_err* err = parse_data(g, prefix, hdf, empty)) return err;
    }
    return nullptr;
}

// Runs the exchange and parses the reply without its final NUL, hence the length less one. The raw
// buffer is freed right after parsing, before the result is tested, so a malformed reply does not
// leak it.
kx_err* parsed_exchange(const char* function, const char* service, const char* method, const char* arguments,
                        kx::XmlDoc* document) {
    char* reply = nullptr;
    int length = 0;
    int capacity = 0;
    if (kx_err* err = activator_execute_buffer(service, method, arguments, &reply, &length, &capacity)) return err;
    *document = kx::parse_xml(reply, length - 1);
    std::free(reply);
    if (!*document) return ACTIVATOR_RAISE(function, "reply of activator.%s.%s is not well-formed XML", service, method);
    return nullptr;
}

kx_err* row_request(const char* function, HDF* hdf, const char* service, const char* method, const char* arguments) {
    kx::XmlDoc document;
    if (kx_err* err = parsed_exchange(function, service, method, arguments, &document)) return err;
    return activator_walk_tree(xmlDocGetRootElement(document.get()), hdf);
}

}  // namespace

namespace kx {

void set_activator_timeout_ms(int milliseconds) { g_timeout_ms = milliseconds; }

// Numbers rows by position among all element children of start, whatever their names: a start s
// with children a and b gives s.a.0 and s.b.1. Text between the elements, such as line breaks,
// takes no number. A start without element children is a success with no rows.
kx_err* walk_rows(xmlNodePtr start, HDF* hdf, EmptyElement empty, int* rows, const std::vector<std::string>* fields) {
    if (rows) *rows = 0;
    if (!start) return ACTIVATOR_RAISE("activator_walk_tree", "activator_walk_tree: null xml node pointer");
    if (kx_err* err = check_element("activator_walk_tree", start)) return err;
    std::string base = hdf_name(reinterpret_cast<const char*>(start->name));
    int i = 0;
    for (xmlNodePtr c = start->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        std::string prefix = base + "." + hdf_name(reinterpret_cast<const char*>(c->name)) + "." + std::to_string(i);
        if (kx_err* err = parse_name(c, prefix, hdf, empty, fields)) return err;
        ++i;
        // Kept up to date row by row, so after an error it holds the number of rows finished
        // before the failing one.
        if (rows) *rows = i;
    }
    return nullptr;
}

}  // namespace kx

extern "C" {

kx_err* activator_execute_buffer(const char* service, const char* method, const char* arguments, char** reply,
                                 int* length, int* capacity) {
    *reply = nullptr;
    *length = 0;
    *capacity = 0;
    if (kx_err* err = check_call("activator_execute_buffer", service, method)) return err;
    Fd fd;
    if (kx_err* err = connect_daemon(&fd)) return err;
    if (kx_err* err = send_all(fd.fd, request_document(service, method, arguments))) return err;
    // Its capacity, not its size, sizes the block given to the caller, so the reported capacity is
    // real room in that block. The outputs were set to null and zero at the start and stay so if
    // the exchange fails.
    std::vector<char> buffer;
    if (kx_err* err = receive_reply(fd.fd, service, method, &buffer)) return err;
    *reply = static_cast<char*>(std::malloc(buffer.capacity()));
    if (!*reply) return ACTIVATOR_RAISE("activator_execute_buffer", "activator: cannot allocate buffer");
    std::memcpy(*reply, buffer.data(), buffer.size());
    *length = static_cast<int>(buffer.size());
    *capacity = static_cast<int>(buffer.capacity());
    return nullptr;
}

kx_err* activator_execute_data(const char* service, const char* method, const char* arguments, xmlDocPtr* document) {
    *document = nullptr;
    kx::XmlDoc doc;
    if (kx_err* err = parsed_exchange("activator_execute_data", service, method, arguments, &doc)) return err;
    *document = doc.release();
    return nullptr;
}

kx_err* activator_execute(const char* service, const char* method, xmlDocPtr* document) {
    return activator_execute_data(service, method, nullptr, document);
}

// Splits the path at its first two dots: a.b.c.d calls method b of service a and queries
// InvocationResult.c.d, while a.b queries InvocationResult itself.
kx_err* activator_query_service_data(const char* path, const char* arguments, HDF** hdf) {
    const char* function = "activator_query_service_data";
    *hdf = nullptr;
    if (!path || !*path) return ACTIVATOR_RAISE(function, "null or empty activator path");
    std::string whole = path;
    size_t first = whole.find('.');
    std::string service = whole.substr(0, first);
    if (first == std::string::npos || first + 1 == whole.size()) {
        return ACTIVATOR_RAISE(function, "no method specified for activator object %s", service.c_str());
    }
    size_t second = whole.find('.', first + 1);
    std::string method = whole.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    std::string rest = second == std::string::npos ? std::string() : whole.substr(second + 1);
    kx::XmlDoc document;
    if (kx_err* err = parsed_exchange(function, service.c_str(), method.c_str(), arguments, &document)) return err;
    char* xpath = nullptr;
    std::string query = rest.empty() ? std::string("InvocationResult") : "InvocationResult." + rest;
    if (kx_err* err = xhdf_translate_query(query.c_str(), &xpath)) return err;
    HDF* converted = nullptr;
    xhdf_execute_query(document.get(), xpath, &converted);
    std::free(xpath);
    kx::HdfPtr result(converted);
    // With a rest in the path the converted tree goes out as it is. An empty conversion is no
    // error either: the caller gets a null tree and has to test for it.
    if (!rest.empty() || !result) {
        *hdf = result.release();
        return nullptr;
    }
    // The instance made from <InvocationResult>, named as the method.
    HDF* instance = kxhdf_raw_child(kxhdf_raw_child(result.get()));
    if (!instance) return nullptr;
    std::vector<char> name(method.begin(), method.end());
    name.push_back('\0');
    data_to_hdf_name(name.data());
    kx::HdfPtr out = kx::new_hdf();
    HDF* named = kxhdf_append_child(out.get(), name.data(), kxhdf_raw_value(instance));
    if (kx_err* err = kxhdf_copy_child(named, instance)) return err;
    *hdf = out.release();
    return nullptr;
}

kx_err* activator_service(const char* command, const char* path, HDF** hdf) {
    // A null command or one starting with grpid: runs the query; send is accepted and does
    // nothing, leaving hdf as it was; the rest are refused.
    if (command && std::strncmp(command, "grpid:", 6) != 0) {
        if (std::strcmp(command, "send") == 0) return nullptr;
        return ACTIVATOR_RAISE("activator_service", "data command %s not supported.", command);
    }
    HDF* result = nullptr;
    if (kx_err* err = activator_query_service_data(path, nullptr, &result)) return err;
    if (hdf) *hdf = result;
    else if (result) hdf_destroy(&result);
    return nullptr;
}

kx_err* activator_request(HDF* hdf, const char* service, const char* method) {
    return row_request("activator_request", hdf, service, method, nullptr);
}

kx_err* activator_update_request(HDF* hdf, const char* service, const char* method, const char* arguments) {
    return row_request("activator_update_request", hdf, service, method, arguments);
}

kx_err* activator_walk_tree(xmlNodePtr start, HDF* hdf) { return kx::walk_rows(start, hdf, kx::EmptyElement::refused, nullptr); }

}  // extern "C"
