// The C interface of the query library: QERL evaluation, and the
// property-value calls, each one QERL statement built here and one result
// document read back.
#include "qerlquery.h"

#include "platform/pavo/wire/wire.h"
#include "platform/qerlquery/connection.h"

#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using pavo::wire::append_escaped;
using pavo::wire::is_element_name;

// Null stays null, so it remains distinct from an empty text, which gets one byte for its
// terminator; "up" takes three bytes. The copy comes from malloc because qerlquery_destroy_one_pv
// gives it back with free.
char* copy_text(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// The node owns copies of both texts, so callers may pass temporary strings or pointers into a
// parsed document. calloc leaves both links null, which makes a fresh node a complete list of one.
query_pv* make_node(const char* name, const char* value) {
    auto* node = static_cast<query_pv*>(std::calloc(1, sizeof(query_pv)));
    if (!node) return nullptr;
    node->name = copy_text(name);
    node->value = copy_text(value);
    // A null copy is an allocation failure where the input was not null; a null input is legal.
    // Fields not yet filled are null from calloc, so the half-built node can go through the normal
    // release.
    if ((name && !node->name) || (value && !node->value)) {
        qerlquery_destroy_one_pv(node);
        return nullptr;
    }
    return node;
}

// Builds the opening element of a class, with the instance as its name.
bool open_class(std::string* doc, const char* class_name, const char* instance,
                bool self_closing = false) {
    // The class name goes into the markup unescaped, so it has to pass the name check first. A
    // later false, from the escaping, leaves part of the element in the text, and the callers then
    // drop the whole statement.
    if (!class_name || !is_element_name(class_name)) return false;
    *doc += '<';
    *doc += class_name;
    if (instance) {
        *doc += " name=\"";
        if (!append_escaped(doc, instance, true)) return false;
        *doc += '"';
    }
    *doc += self_closing ? "/>" : ">";
    return true;
}

// The condition is built aside and appended after the loop, so a bad name in the list leaves the
// document text unchanged. A null list adds nothing and leaves the statement unnarrowed.
bool append_where(std::string* doc, const query_pv* where) {
    if (!where) return true;
    // Several where nodes narrow the selection together: <and><and>a b</and> c</and>.
    std::string condition;
    for (const query_pv* w = where; w; w = w->next_prop) {
        if (!w->name || !is_element_name(w->name)) return false;
        std::string eq = "<eq><property>";
        eq += w->name;
        eq += "</property><value>";
        // A null value is compared as empty text.
        if (!append_escaped(&eq, w->value ? w->value : "")) return false;
        eq += "</value></eq>";
        condition = condition.empty() ? eq : "<and>" + condition + eq + "</and>";
    }
    *doc += "<where>" + condition + "</where>";
    return true;
}

// A null list appends nothing and succeeds, which lets qerlquery_insert_pv create an instance
// without values. A node mode=g becomes a mode element holding g, and a null value becomes an
// element with no text.
bool append_values(std::string* doc, const query_pv* list) {
    for (const query_pv* p = list; p; p = p->next_prop) {
        if (!p->name || !is_element_name(p->name)) return false;
        *doc += '<';
        *doc += p->name;
        *doc += '>';
        if (!append_escaped(doc, p->value ? p->value : "")) return false;
        *doc += "</";
        *doc += p->name;
        *doc += '>';
    }
    return true;
}

std::string wrap(const std::string& statement) {
    return "<?xml version=\"1.0\"?><qerl>" + statement + "</qerl>";
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Sends a statement and parses the result; null on any failure.
Doc evaluate(const std::string& statement) {
    std::string reply, error;
    if (!qerlquery::exchange(wrap(statement), &reply, &error)) return nullptr;
    xmlInitParser();
    // NONET keeps libxml2 off the network, NOBLANKS drops ignorable white space, and HUGE lifts
    // the parser's built-in limits for long datasets. A reply that is not well-formed gives null,
    // the same as a failed exchange.
    return Doc(xmlReadMemory(reply.data(), static_cast<int>(reply.size()), "qerl_result.xml",
                             nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_HUGE));
}

// Looks at direct children and returns the first match. A null parent is allowed, so a lookup can
// follow another that found nothing.
xmlNode* child_element(xmlNode* parent, const char* name) {
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
            return c;
    }
    return nullptr;
}

// Joins the text and CDATA pieces directly under the element: "a" followed by a CDATA "b" gives
// "ab". An empty element gives an empty text, not null. The element itself must not be null.
std::string element_text(xmlNode* element) {
    std::string text;
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(c->content);
    }
    return text;
}

long result_number(xmlDoc* doc, const char* field) {
    xmlNode* root = xmlDocGetRootElement(doc);
    xmlNode* node = child_element(root, field);
    if (!node) return -1;
    std::string text = element_text(node);
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" gives 12, while "12x" and an empty element give -1,
    // the same as a missing field. A malformed rc therefore never reads as 0.
    return (end && *end == '\0' && !text.empty()) ? n : -1;
}

// The dataset's object elements of a successful result, or null.
xmlNode* dataset_of(xmlDoc* doc) {
    // A null document is accepted, so the result of evaluate can be passed on unchecked. The
    // returned node belongs to the document and is valid as long as that lives.
    if (!doc || result_number(doc, "rc") != 0) return nullptr;
    return child_element(xmlDocGetRootElement(doc), "dataset");
}

// A write succeeded when rc is 0 and it wrote at least one object.
int write_status(const std::string& statement) {
    Doc doc = evaluate(statement);
    if (!doc) return 1;
    // The counter decides as well as rc: an update or delete that matched no object has rc 0 and
    // counter 0, and is reported as 1.
    return (result_number(doc.get(), "rc") == 0 && result_number(doc.get(), "counter") > 0) ? 0 : 1;
}

// Chains the property nodes of every object that carries `property`.
query_pv* property_nodes(xmlNode* dataset, const char* property) {
    query_pv* head = nullptr;
    query_pv* tail = nullptr;
    for (xmlNode* object = dataset ? dataset->children : nullptr; object; object = object->next) {
        if (object->type != XML_ELEMENT_NODE) continue;
        // One node per object, from its first element of that name. A property with several values
        // arrives as several objects, so two basic-rate objects give rate=1 rate=2.
        xmlNode* p = child_element(object, property);
        if (!p) continue;
        query_pv* node = make_node(property, element_text(p).c_str());
        if (!node) break;
        (tail ? tail->next_prop : head) = node;
        tail = node;
    }
    return head;
}

query_pv* select_property(const char* class_name, const char* instance, const char* property,
                          const query_pv* where) {
    // The property name is written as markup, so it is checked before anything is built. A null
    // class name is caught by open_class, ahead of its use in the closing tag.
    if (!property || !is_element_name(property)) return nullptr;
    std::string statement = "<select>";
    if (!open_class(&statement, class_name, instance)) return nullptr;
    statement += '<';
    statement += property;
    statement += "/></";
    statement += class_name;
    statement += "></select>";
    if (!append_where(&statement, where)) return nullptr;
    // The document has to stay in a variable until the list is built, because the dataset points
    // into it. The list holds its own copies and outlives it.
    Doc doc = evaluate(statement);
    return property_nodes(dataset_of(doc.get()), property);
}

}  // namespace

extern "C" {

namespace {

// Hands a reply to the caller as qerlquery_qerl_eval does.
int hand_reply(const std::string& reply, char** result, int* length) {
    // The length is handed back as an int, so a longer reply is refused rather than cut.
    if (reply.size() > static_cast<size_t>(INT32_MAX)) return 1;
    char* text = static_cast<char*>(std::malloc(reply.size() + 1));
    if (!text) return 1;
    std::memcpy(text, reply.data(), reply.size());
    text[reply.size()] = '\0';
    *result = text;
    *length = static_cast<int>(reply.size());
    return 0;
}

}  // namespace

// Both outputs are cleared before any check, so after a failure the caller holds null and 0
// wherever it passed a pointer. On success the text is the caller's, to be released with free.
int qerlquery_qerl_eval(const char* request, char** result, int* length) {
    if (result) *result = nullptr;
    if (length) *length = 0;
    if (!request || !result || !length) return 1;
    // The reply goes straight into the text handed back: a list of
    // thousands of objects is not copied on its way.
    std::unique_ptr<char, decltype(&std::free)> text(nullptr, &std::free);
    std::uint32_t size = 0;
    // Called with the reply's size to get the memory for it. Sizes above INT32_MAX are refused
    // because the length goes back as an int; the extra byte is for the terminator. Buffer and
    // size are set together, so a repeated call replaces both.
    auto place = [&text, &size](std::uint32_t n) -> char* {
        if (n > static_cast<std::uint32_t>(INT32_MAX)) return nullptr;
        text.reset(static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1)));
        size = n;
        return text.get();
    };
    std::string error;
    if (!qerlquery::exchange(request, place, &error)) return 1;
    text.get()[size] = '\0';
    *result = text.release();
    *length = static_cast<int>(size);
    return 0;
}

// The request is sent as it stands, without the wrapping that evaluate adds. The handle returned
// is meant for qerlquery_qerl_receive; -1 stands for a null request.
int qerlquery_qerl_send(const char* request) {
    if (!request) return -1;
    std::string error;
    return qerlquery::send_alone(request, &error);
}

int qerlquery_qerl_receive(int handle, char** result, int* length) {
    if (result) *result = nullptr;
    if (length) *length = 0;
    if (handle < 0) return 1;
    std::string reply, error;
    // Without both outputs the reply cannot be delivered, and receive_alone is not reached, so the
    // handle is closed here.
    if (!result || !length) {
        close(handle);
        return 1;
    }
    if (!qerlquery::receive_alone(handle, &reply, &error)) return 1;
    return hand_reply(reply, result, length);
}

query_pv* qerlquery_get_grid(const char* class_name, const char* instance,
                             const query_pv* properties, const query_pv* where, int flag) {
    std::string statement = "<select>";
    if (!class_name || !is_element_name(class_name)) return nullptr;
    statement += '<';
    statement += class_name;
    if (instance) {
        statement += " name=\"";
        if (!append_escaped(&statement, instance, true)) return nullptr;
        statement += '"';
    }
    // Without a property list the whole object is asked for; with one, the loop below adds an
    // empty element for each name and ignores the values.
    if (!properties) statement += " properties=\"all\"";
    if (flag == 0) statement += " refresh=\"now\"";
    statement += '>';
    for (const query_pv* p = properties; p; p = p->next_prop) {
        if (!p->name || !is_element_name(p->name)) return nullptr;
        statement += '<';
        statement += p->name;
        statement += "/>";
    }
    statement += "</";
    statement += class_name;
    statement += "></select>";
    if (!append_where(&statement, where)) return nullptr;

    Doc doc = evaluate(statement);
    xmlNode* dataset = dataset_of(doc.get());
    query_pv* first_row = nullptr;
    query_pv* last_row = nullptr;
    for (xmlNode* object = dataset ? dataset->children : nullptr; object; object = object->next) {
        if (object->type != XML_ELEMENT_NODE) continue;
        // An object without a name attribute gives null here, and its row then starts with a name
        // node of null value. The row head is thus present for every object, and properties begin
        // at its next_prop. The attribute text is a copy that needs xmlFree.
        xmlChar* name = xmlGetProp(object, reinterpret_cast<const xmlChar*>("name"));
        query_pv* row = make_node("name", reinterpret_cast<const char*>(name));
        xmlFree(name);
        if (!row) break;
        query_pv* tail = row;
        for (xmlNode* p = object->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) continue;
            query_pv* node = make_node(reinterpret_cast<const char*>(p->name), element_text(p).c_str());
            if (!node) break;
            tail->next_prop = node;
            tail = node;
        }
        (last_row ? last_row->next_row : first_row) = row;
        last_row = row;
    }
    return first_row;
}

query_pv* qerlquery_get_pv(const char* class_name, const char* instance, const char* property) {
    return select_property(class_name, instance, property, nullptr);
}

query_pv* qerlquery_get_pv_q(const char* class_name, const char* instance, const char* property,
                             const query_pv* where) {
    return select_property(class_name, instance, property, where);
}

int qerlquery_set_pv(const char* class_name, const char* instance, const query_pv* list,
                     const query_pv* where) {
    // An update without values is refused before anything is sent.
    if (!list) return 1;
    std::string statement = "<update>";
    if (!open_class(&statement, class_name, instance) || !append_values(&statement, list)) return 1;
    statement += "</";
    statement += class_name;
    statement += "></update>";
    if (!append_where(&statement, where)) return 1;
    return write_status(statement);
}

int qerlquery_insert_pv(const char* class_name, const char* instance, const query_pv* list) {
    std::string statement = "<insert>";
    if (!open_class(&statement, class_name, instance) || !append_values(&statement, list)) return 1;
    statement += "</";
    statement += class_name;
    statement += "></insert>";
    return write_status(statement);
}

int qerlquery_delete_pv(const char* class_name, const char* instance, const query_pv* where) {
    std::string statement = "<delete>";
    // The class element is self-closing because a delete carries no values; what to delete is told
    // by the instance name and the where that follows. With neither, the statement names just the
    // class.
    if (!open_class(&statement, class_name, instance, true)) return 1;
    statement += "</delete>";
    if (!append_where(&statement, where)) return 1;
    return write_status(statement);
}

query_pv* qerlquery_new_pv(const char* name, const char* value, query_pv* previous) {
    query_pv* node = make_node(name, value);
    // Links the new node directly behind previous, not at the end of the list: with a, c and
    // previous a, a new b gives a, b, c. If the allocation fails the list stays as it was.
    if (node && previous) {
        node->next_prop = previous->next_prop;
        previous->next_prop = node;
    }
    return node;
}

query_pv* qerlquery_new_pv_solo(const char* name, const char* value) {
    return make_node(name, value);
}

void qerlquery_destroy_pv(query_pv* node) {
    // Rows along next_row, each row's nodes along next_prop; iterative, so
    // that a long grid cannot exhaust the stack.
    while (node) {
        // Both links are read before the node is released, since the inner loop frees the row's
        // head first.
        query_pv* next_row = node->next_row;
        query_pv* p = node;
        while (p) {
            query_pv* next = p->next_prop;
            // A module may hang rows off any node; free those too.
            if (p != node && p->next_row) qerlquery_destroy_pv(p->next_row);
            qerlquery_destroy_one_pv(p);
            p = next;
        }
        node = next_row;
    }
}

void qerlquery_destroy_one_pv(query_pv* node) {
    if (!node) return;
    std::free(node->name);
    std::free(node->value);
    std::free(node);
}

}  // extern "C"
