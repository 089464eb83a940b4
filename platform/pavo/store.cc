/*
 * Turns a configuration into XML text, reads such text back and replaces the file on disk. Loading
 * has a fixed order: read the bytes, parse them, take each element into config_, check the values,
 * add missing singletons, then run the whole-configuration checks. Values wait until all elements
 * are taken, so a check can see instances further down the document. Problems gather in problems_
 * on the way, and the mode decides at the end whether they cost the caller the configuration.
 * Writing is separate: write_config_file() works from finished text and a path alone.
 */
#include "platform/pavo/store.h"

#include "platform/pavo/daemon.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/wire/wire.h"

#include <algorithm>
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
        // An unset value writes no element, while an empty one writes an empty element, so the two
        // stay apart across a save and a load.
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
    // Only direct text and CDATA children count: comments and nested elements add nothing, and an
    // empty element gives an empty string.
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(c->content);
    }
    return text;
}

std::string dump(xmlDoc* doc, xmlNode* node) {
    xmlBuffer* buffer = xmlBufferCreate();
    // Level 0 and format 0 write the element without added indentation.
    xmlNodeDump(buffer, doc, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// A name from the document for a message: at most 64 characters.
std::string shown(std::string_view name) {
    return name.size() <= 64 ? std::string(name) : std::string(name.substr(0, 64)) + "...";
}

std::string describe(const Instance& i) {
    return i.name ? i.cls->name + " " + *i.name : i.cls->name;
}

// Reads one document into a configuration, noting every problem and, when
// starting, how it was mended.
class Loader {
public:
    Loader(LoadMode mode, const Config* factory) : mode_(mode), factory_(factory) {}

    Loaded load(const std::string& host_path) {
        std::string text;
        if (std::string why = read(host_path, &text); !why.empty()) return unusable(why);
        // Names and values are read as C strings further down, which would end silently at a NUL.
        if (text.find('\0') != std::string::npos) return unusable("the document holds a NUL byte");
        // The cast to int holds because read() refuses more than kMaxConfigDocument, 4 MiB.
        xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "config.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc) return unusable("the document is not well-formed XML");
        std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> owned(doc, xmlFreeDoc);
        xmlNode* root = xmlDocGetRootElement(doc);
        if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "config") != 0)
            return unusable("the root element is not config");
        if (doc->intSubset) return unusable("the document has a document type declaration");
        for (xmlNode* e = root->children; e; e = e->next) {
            if (e->type == XML_ELEMENT_NODE) take(doc, e);
        }
        // Elements kept aside count as content, so a document made up only of classes without a
        // plug-in still loads when starting.
        if (config_->size() == 0 && config_->aside.empty()) return unusable("the configuration holds no instance");
        // Values are mended first, so the whole-configuration checks judge what would really be
        // used. Singletons copied from the factory default come after this step and are not
        // checked value by value.
        check_values();
        complete_singletons();
        // Nothing was before a loaded configuration: the checks see no
        // running one, so no problem counts as an old one.
        std::unique_ptr<Config> running = std::move(daemon().running);
        std::string refusal = config_refusal(config_.get());
        daemon().running = std::move(running);
        if (!refusal.empty()) problem(refusal, "it is used as it stands");
        Loaded out;
        // When checking, a single problem leaves config null; when starting, the mended
        // configuration is handed over together with its problems.
        if (mode_ == LoadMode::start || problems_.empty()) out.config = std::move(config_);
        out.problems = std::move(problems_);
        return out;
    }

private:
    // The whole file, or why not.
    static std::string read(const std::string& host_path, std::string* text) {
        // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the regular-file test
        // then refuses it.
        int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::string("the file cannot be opened: ") + std::strerror(errno);
        struct stat st {};
        std::string why;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) why = "the file is not a regular file";
        else if (static_cast<size_t>(st.st_size) > kMaxConfigDocument)
            why = "the file is larger than " + std::to_string(kMaxConfigDocument / (1024 * 1024)) + " MiB";
        char block[65536];
        while (why.empty()) {
            ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) why = std::string("the file cannot be read: ") + std::strerror(errno);
            if (n <= 0) break;
            text->append(block, static_cast<size_t>(n));
            // The file may grow after fstat() gave its size, so the bytes really read are counted
            // too.
            if (text->size() > kMaxConfigDocument)
                why = "the file is larger than " + std::to_string(kMaxConfigDocument / (1024 * 1024)) + " MiB";
        }
        close(fd);
        return why;
    }

    // For a document that is of no use in either mode: config stays null and the reason is the one
    // problem.
    Loaded unusable(const std::string& why) {
        Loaded out;
        out.problems.push_back(why);
        return out;
    }

    // Notes a problem; `mend` says what starting does about it.
    void problem(const std::string& what, const char* mend) {
        problems_.push_back(mode_ == LoadMode::start ? what + "; " + mend : what);
    }

    void take(xmlDoc* doc, xmlNode* element) {
        std::string class_name = reinterpret_cast<const char*>(element->name);
        const Class* cls = daemon().registry.get(class_name);
        if (!cls) {
            // One problem per unknown class, however many instances it has: three elements give
            // one message and three entries kept aside.
            bool first = true;
            for (const AsideElement& e : config_->aside) first = first && e.class_name != class_name;
            if (first) problem("class " + shown(class_name) + " has no plug-in", "its instances are kept aside");
            config_->aside.push_back({class_name, dump(doc, element)});
            return;
        }
        if (!cls->persistent) {
            problem("class " + class_name + " is not stored", "its instance is dropped");
            return;
        }
        std::optional<std::string> name;
        if (xmlChar* n = xmlGetProp(element, reinterpret_cast<const xmlChar*>("name"))) {
            name = reinterpret_cast<const char*>(n);
            xmlFree(n);
        }
        bool wants_name = cls->type == PAVO_CLASS_NAMED || cls->type == PAVO_CLASS_GROUPED;
        // A name must be there exactly when the class type wants one: a singleton with a name is
        // dropped just like a named instance without one.
        if (wants_name != name.has_value() || (name && !is_instance_name(*name))) {
            problem(class_name + " instance with " + (name ? "a malformed or unexpected" : "no") + " name",
                    "it is dropped");
            return;
        }
        // Grouped classes are not tested here, because several members share one group name. Of
        // singletons and named instances the first in the document wins.
        if ((cls->type == PAVO_CLASS_SINGLETON && config_->singleton(cls)) ||
            (cls->type == PAVO_CLASS_NAMED && config_->find(cls, *name))) {
            problem("a second " + class_name + (name ? " " + *name : ""), "it is dropped");
            return;
        }
        auto instance = make_instance(cls, name);
        for (xmlNode* p = element->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) continue;
            const char* pname = reinterpret_cast<const char*>(p->name);
            const Property* property = cls->property(pname);
            if (!property) {
                problem(describe(*instance) + ": " + class_name + " has no property " + shown(pname), "the value is dropped");
            } else if (!property->persistent) {
                problem(describe(*instance) + ": property " + property->name + " is not stored", "the value is dropped");
            } else {
                // Stored unchecked; check_values() looks at it once the whole document is in.
                instance->set(cls->find(pname), text_of(p));
            }
        }
        config_->add(std::move(instance));
    }

    // Every value as a write would take it, with the whole document as the
    // configuration being written. An empty value is how a stored
    // configuration leaves a setting unset (the factory default does so).
    void check_values() {
        for (Instance* i : config_->all()) {
            for (size_t index = 0; index < i->cls->props.size(); ++index) {
                const std::string* value = i->value(static_cast<int>(index));
                if (!value || value->empty()) continue;
                const Property& property = *i->cls->props[index];
                // Sees config_ with the values mended so far, so a replacement made for one value
                // is visible to the checks of later ones.
                std::string refusal = value_refusal(*i->cls, property, *value, config_.get());
                if (refusal.empty()) continue;
                const std::string* factory_value = nullptr;
                if (const Instance* twin = factory_twin(*i)) factory_value = twin->value(static_cast<int>(index));
                problem(describe(*i) + ": " + refusal,
                        factory_value ? "the factory default's value is used" : "the value is dropped");
                // The replacement is not checked again. Without a factory value the property
                // becomes unset, which the loop above skips like an empty one.
                i->set(static_cast<int>(index), factory_value ? std::optional<std::string>(*factory_value) : std::nullopt);
            }
        }
    }

    // The factory default's instance in the place of i: the singleton, the
    // instance of that name, or the group member at the same position.
    const Instance* factory_twin(const Instance& i) const {
        if (!factory_) return nullptr;
        switch (i.cls->type) {
        case PAVO_CLASS_SINGLETON: return factory_->singleton(i.cls);
        case PAVO_CLASS_NAMED: return factory_->find(i.cls, *i.name);
        case PAVO_CLASS_GROUPED: {
            std::vector<Instance*> ours = config_->group(i.cls, *i.name);
            std::vector<Instance*> theirs = factory_->group(i.cls, *i.name);
            // Members of a group share its name, so the position tells them apart: the second rate
            // maps to the factory's second, and a third has no twin when the factory holds two.
            size_t at = static_cast<size_t>(std::find(ours.begin(), ours.end(), &i) - ours.begin());
            return at < theirs.size() ? theirs[at] : nullptr;
        }
        default: return nullptr;
        }
    }

    // The unit needs the singletons its factory default holds.
    void complete_singletons() {
        if (!factory_) return;
        for (const Class* cls : daemon().registry.classes()) {
            if (cls->type != PAVO_CLASS_SINGLETON || !cls->persistent || config_->singleton(cls)) continue;
            const Instance* theirs = factory_->singleton(cls);
            if (!theirs) continue;
            problem("the configuration has no " + cls->name + ", which the unit needs", "the factory default's is used");
            auto instance = make_instance(cls, std::nullopt);
            // Both instances are of the same class, so the values line up by property index.
            instance->values = theirs->values;
            config_->add(std::move(instance));
        }
    }

    LoadMode mode_;
    const Config* factory_;
    std::unique_ptr<Config> config_ = std::make_unique<Config>();
    std::vector<std::string> problems_;
};

}  // namespace

std::string config_document(const Config& config, bool for_file) {
    const char* separator = for_file ? "\n" : "";
    std::string out;
    // About what an instance takes, so the text seldom moves as it grows.
    out.reserve(config.size() * 256);
    out += for_file ? "<?xml version=\"1.0\"?>\n<config>" : "<config>";
    for (const Instance* i : config.all()) {
        if (!i->cls->persistent) continue;
        out += separator;
        append_instance(&out, *i);
    }
    // Elements kept aside follow the instances, so after a load and a save they stand at the end,
    // wherever they stood before.
    for (const AsideElement& e : config.aside) {
        out += separator;
        out += e.xml;
    }
    out += separator;
    out += "</config>";
    out += separator;
    return out;
}

Loaded load_config(const std::string& host_path, LoadMode mode, const Config* factory) {
    return Loader(mode, factory).load(host_path);
}

namespace {

// Whether the file holds exactly text (a missing or unreadable file does not).
bool file_holds(const std::string& host_path, const std::string& text) {
    int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Comparing sizes first spares reading a file that cannot match, and bounds the buffer below
    // to the size of text.
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == text.size();
    std::string content;
    if (same) {
        content.resize(text.size());
        size_t done = 0;
        while (done < content.size()) {
            ssize_t n = read(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A read error or an early end leaves done short, and the file then counts as
            // different, which leads to a write.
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
    // It lies beside the target because rename() works only within one filesystem. A leftover from
    // an interrupted save is truncated and used again.
    const std::string temporary = host_path + ".new";
    size_t slash = host_path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : host_path.substr(0, slash);
    // The result is not looked at, since the directory may well exist; if it could not be made,
    // the open below fails and reports that.
    mkdir(directory.c_str(), 0755);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // write() may take only part of the text, so done counts the bytes written and the next call
    // goes on from there.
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
    // The name moves only after the content was synced; the other way round, a power cut could
    // leave the real name on a file with missing content.
    if (rename(temporary.c_str(), host_path.c_str()) != 0) {
        *error = "cannot rename " + temporary + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new document is in place, so a directory that cannot be opened or synced does not
    // turn the result to false.
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

}  // namespace pavo
