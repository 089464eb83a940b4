#include "platform/pavo/store.h"

#include "platform/pavo/daemon.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/wire/wire.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavo {

namespace {

void append_instance(std::string* out, const Instance& i) {
    const Class& cls = *i.cls;
    *out += '<';
    *out += cls.name;
    if (i.name) {
        *out += " name=\"";
        wire::append_escaped(out, *i.name, true);
        *out += '"';
    }
    *out += '>';
    for (size_t p = 0; p < cls.props.size(); ++p) {
        const std::string* v = i.value(static_cast<int>(p));
        if (!v || !cls.props[p]->persistent) continue;
        const std::string& pname = cls.props[p]->name;
        *out += '<';
        *out += pname;
        *out += '>';
        wire::append_escaped(out, *v);
        *out += "</";
        *out += pname;
        *out += '>';
    }
    *out += "</";
    *out += cls.name;
    *out += '>';
}

std::string text_of(xmlNode* element) {
    std::string text;
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(c->content);
    }
    return text;
}

std::string dump(xmlDoc* doc, xmlNode* node) {
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

void load_instance(Config* config, xmlDoc* doc, xmlNode* element, const std::string& file) {
    std::string class_name = reinterpret_cast<const char*>(element->name);
    const Class* cls = daemon().registry.get(class_name);
    if (!cls) {
        bool first = true;
        for (const AsideElement& e : config->aside) first = first && e.class_name != class_name;
        if (first)
            log(0, "%s: class %s has no plug-in; its instances are kept aside\n", file.c_str(),
                class_name.c_str());
        config->aside.push_back({class_name, dump(doc, element)});
        return;
    }
    std::optional<std::string> name;
    if (xmlChar* n = xmlGetProp(element, reinterpret_cast<const xmlChar*>("name"))) {
        name = reinterpret_cast<const char*>(n);
        xmlFree(n);
    }
    bool wants_name = cls->type == PAVO_CLASS_NAMED || cls->type == PAVO_CLASS_GROUPED;
    if (wants_name != name.has_value() || (name && !is_instance_name(*name))) {
        log(0, "%s: %s instance with %s name dropped\n", file.c_str(), class_name.c_str(),
            name ? "a malformed or unexpected" : "no");
        return;
    }
    if (cls->type == PAVO_CLASS_SINGLETON && config->singleton(cls)) {
        log(0, "%s: second %s instance dropped\n", file.c_str(), class_name.c_str());
        return;
    }
    if (cls->type == PAVO_CLASS_NAMED && config->find(cls, *name)) {
        log(0, "%s: second %s[%s] dropped\n", file.c_str(), class_name.c_str(), name->c_str());
        return;
    }
    auto instance = make_instance(cls, name);
    for (xmlNode* p = element->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        const char* pname = reinterpret_cast<const char*>(p->name);
        int index = cls->find(pname);
        if (index < 0) {
            log(0, "%s: %s has no property %s; the value is dropped\n", file.c_str(),
                class_name.c_str(), pname);
            continue;
        }
        instance->set(index, text_of(p));
    }
    config->add(std::move(instance));
}

}  // namespace

std::string config_document(const Config& config, bool for_file) {
    const char* separator = for_file ? "\n" : "";
    std::string out = for_file ? "<?xml version=\"1.0\"?>\n<config>" : "<config>";
    for (const Instance* i : config.all()) {
        if (!i->cls->persistent) continue;
        out += separator;
        append_instance(&out, *i);
    }
    for (const AsideElement& e : config.aside) {
        out += separator;
        out += e.xml;
    }
    out += separator;
    out += "</config>";
    out += separator;
    return out;
}

std::unique_ptr<Config> load_config(const std::string& host_path, std::string* error) {
    xmlDoc* doc = xmlReadFile(host_path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) {
        *error = "cannot read or parse " + host_path;
        return nullptr;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "config") != 0 ||
        doc->intSubset) {
        xmlFreeDoc(doc);
        *error = host_path + " is not a configuration document";
        return nullptr;
    }
    auto config = std::make_unique<Config>();
    for (xmlNode* e = root->children; e; e = e->next) {
        if (e->type == XML_ELEMENT_NODE) load_instance(config.get(), doc, e, host_path);
    }
    xmlFreeDoc(doc);
    return config;
}

namespace {

// Whether the file holds exactly text (a missing or unreadable file does not).
bool file_holds(const std::string& host_path, const std::string& text) {
    int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == text.size();
    std::string content;
    if (same) {
        content.resize(text.size());
        size_t done = 0;
        while (done < content.size()) {
            ssize_t n = read(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        same = done == content.size() && content == text;
    }
    close(fd);
    return same;
}

}  // namespace

bool write_config_file(const std::string& text, const std::string& host_path, std::string* error) {
    // A save of what the file already holds writes (and syncs) nothing.
    if (file_holds(host_path, text)) return true;
    const std::string temporary = host_path + ".new";
    size_t slash = host_path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : host_path.substr(0, slash);
    mkdir(directory.c_str(), 0755);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "cannot write " + temporary + ": " + std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        *error = "cannot sync " + temporary + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), host_path.c_str()) != 0) {
        *error = "cannot rename " + temporary + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

}  // namespace pavo
