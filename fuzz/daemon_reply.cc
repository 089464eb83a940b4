#include "fuzz/daemon_reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>

namespace {

std::string g_reply;

bool well_formed(const char* text) {
    xmlDocPtr doc = xmlReadMemory(text, static_cast<int>(std::strlen(text)), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    xmlFreeDoc(doc);
    return true;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF) of
// characters XML can carry, leaving aside the controls below U+0020, which
// webadmin itself must keep out.
bool encodable(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        unsigned c = *s;
        int more = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
        if (more < 0) return false;
        unsigned value = more == 0 ? c : c & (0x3F >> more);
        for (int i = 1; i <= more; ++i) {
            if ((s[i] & 0xC0) != 0x80) return false;
            value = value << 6 | (s[i] & 0x3F);
        }
        if ((more == 2 && value < 0x800) || (more == 3 && (value < 0x10000 || value > 0x10FFFF))) return false;
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return false;
        s += more + 1;
    }
    return true;
}

}  // namespace

namespace fuzz {

void set_daemon_reply(const std::string& reply) { g_reply = reply; }

}  // namespace fuzz

// Takes the place of the query library's function of the same name.
extern "C" int qerlquery_qerl_eval(const char* request, char** result, int* length) {
    // Text that is no UTF-8 (or holds U+FFFE or U+FFFF) makes the daemon
    // refuse the whole document, which is its answer to such input; only
    // structure is checked here.
    if (!request || (encodable(request) && !well_formed(request))) {
        std::fprintf(stderr, "request is no well-formed XML document:\n%s\n", request ? request : "(null)");
        std::abort();
    }
    *result = static_cast<char*>(std::malloc(g_reply.size() + 1));
    std::memcpy(*result, g_reply.data(), g_reply.size());
    (*result)[g_reply.size()] = '\0';
    *length = static_cast<int>(g_reply.size());
    return 0;
}

// And of its two halves: the answer is made as the document is sent, and
// handed over when it is received.
namespace {
std::string g_sent_answer;
}

extern "C" int qerlquery_qerl_send(const char* request) {
    char* result = nullptr;
    int length = 0;
    if (qerlquery_qerl_eval(request, &result, &length) != 0) return -1;
    g_sent_answer.assign(result, static_cast<size_t>(length));
    std::free(result);
    return 0;
}

extern "C" int qerlquery_qerl_receive(int, char** result, int* length) {
    *result = static_cast<char*>(std::malloc(g_sent_answer.size() + 1));
    std::memcpy(*result, g_sent_answer.data(), g_sent_answer.size());
    (*result)[g_sent_answer.size()] = '\0';
    *length = static_cast<int>(g_sent_answer.size());
    return 0;
}
