#include "fuzz/daemon_reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlstring.h>

namespace {

std::string g_reply;

bool well_formed(const char* text) {
    xmlDocPtr doc = xmlReadMemory(text, static_cast<int>(std::strlen(text)), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    xmlFreeDoc(doc);
    return true;
}

}  // namespace

namespace fuzz {

void set_daemon_reply(const std::string& reply) { g_reply = reply; }

}  // namespace fuzz

// Takes the place of the query library's function of the same name.
extern "C" int qerlquery_qerl_eval(const char* request, char** result, int* length) {
    // Text that is no UTF-8 makes the daemon refuse the whole document,
    // which is its answer to such input; only structure is checked here.
    const bool utf8 = request && xmlCheckUTF8(reinterpret_cast<const xmlChar*>(request));
    if (!request || (utf8 && !well_formed(request))) {
        std::fprintf(stderr, "request is no well-formed XML document:\n%s\n", request ? request : "(null)");
        std::abort();
    }
    *result = static_cast<char*>(std::malloc(g_reply.size() + 1));
    std::memcpy(*result, g_reply.data(), g_reply.size());
    (*result)[g_reply.size()] = '\0';
    *length = static_cast<int>(g_reply.size());
    return 0;
}
