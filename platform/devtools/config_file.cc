// Configuration tool stand-in, installed as /usr/sbin/config-file:
//
//   config-file validate <file>   exit 0 when the file is a configuration
//                                 document the device-model daemon loads:
//                                 well-formed XML without a document type,
//                                 whose root "config" holds at least one
//                                 instance element, and no NUL byte
//   config-file restore <file>    checks it the same way, then makes it the
//                                 daemon's startup configuration
//                                 (/etc/pavo/startup-config.xml of the device
//                                 root, replaced whole), drops a pending
//                                 factory reset and asks for a reboot
//
// The file is a path of this machine, as the handlers pass it. Exit 1 when
// the document is refused or cannot be stored, 2 on a usage error.
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "device/device.h"
#include "platform/devtools/tool_files.h"

namespace {

// Why the text is no configuration document, or empty when it is one.
std::string check_config(const std::string& text) {
    if (text.find('\0') != std::string::npos) return "a NUL byte in the document";
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "config.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return "not well-formed XML";
    std::string problem;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "config") != 0) {
        problem = "the root element is not config";
    } else if (doc->intSubset) {
        problem = "a document type declaration";
    } else {
        problem = "no instance in the configuration";
        for (xmlNode* e = root->children; e; e = e->next) {
            if (e->type == XML_ELEMENT_NODE) problem.clear();
        }
    }
    xmlFreeDoc(doc);
    return problem;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "validate") != 0 && std::strcmp(argv[1], "restore") != 0)) {
        std::fprintf(stderr, "usage: config-file validate|restore <file>\n");
        return 2;
    }
    const std::string verb = argv[1];
    std::optional<std::string> text = devtools::read_whole(argv[2]);
    if (!text) {
        std::fprintf(stderr, "config-file: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string problem = check_config(*text);
    devtools::log_line("/var/log/config-file.log", verb + " " + (problem.empty() ? "accepted" : "refused: " + problem));
    if (!problem.empty()) {
        std::fprintf(stderr, "config-file: invalid configuration: %s\n", problem.c_str());
        return 1;
    }
    if (verb == "restore") {
        if (!devtools::replace_file(device::path("/etc/pavo/startup-config.xml"), *text)) {
            std::fprintf(stderr, "config-file: cannot store the configuration\n");
            return 1;
        }
        unlink(device::path("/etc/pavo/factory-reset").c_str());
        if (!device::request_reboot()) std::fprintf(stderr, "config-file: cannot ask for a reboot\n");
    }
    std::printf("config-file: configuration %s\n", verb == "restore" ? "restored" : "valid");
    return 0;
}
