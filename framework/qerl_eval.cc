/*
 * Turns a QERL statement into a request document, sends it through the query library and reads rc,
 * error and counter out of the XML that comes back. A statement passes qerl_request, model_eval
 * and qerl_answer, and its text is then parsed by result_document and read with XPath. Errors
 * travel up as kx_err pointers, null meaning success, and output parameters are filled only once a
 * step has succeeded. The silence flag and the XPath context are process-wide and unlocked, so the
 * code expects a single thread.
 */
#include "framework/qerl_eval.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/controller.h"
#include "framework/secrets.h"
#include "qerlquery.h"

namespace {

constexpr const char* kUnit = "apconf_query";

// libxml2 reports parse and XPath errors on standard error, which is the
// web server's log; the callers report them as errors of their own.
void silent(void*, const char*, ...) {}

// Both parse_xml and xpath_eval come through here, so whichever runs first sets up libxml2 and
// silences its generic error handler before it can print.
void init_parser() {
    static bool done = false;
    if (done) return;
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, silent);
    done = true;
}

}  // namespace

namespace kx {

XmlDoc parse_xml(const char* text, int length) {
    init_parser();
    return XmlDoc(xmlReadMemory(text, length, nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

void XmlDocDeleter::operator()(xmlDocPtr doc) const {
    if (!process_ends_with_request()) xmlFreeDoc(doc);
}

// The result's node set points into document, so it must be used before that document is freed.
// The shared context also means that an evaluation may not start while another is still running.
XPathObject xpath_eval(xmlDocPtr document, const char* xpath) {
    init_parser();
    static xmlXPathContextPtr context = nullptr;
    if (!context) context = xmlXPathNewContext(document);
    if (!context || !document || !xpath) return nullptr;
    // As a context made for this document: its root, no position, no error.
    context->doc = document;
    context->node = nullptr;
    // libxml2 starts a new context with -1 for both fields, meaning that no position or size is
    // known; values left by an earlier evaluation would otherwise be visible to position() and
    // last().
    context->contextSize = -1;
    context->proximityPosition = -1;
    xmlResetError(&context->lastError);
    XPathObject result(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), context));
    // The context outlives the document, so no pointer to it may stay behind.
    context->doc = nullptr;
    context->node = nullptr;
    return result;
}

// libxml2 allocates the dump and the caller here releases it with xmlFree; a dump that yields
// nothing becomes an empty string.
std::string xml_text(xmlDocPtr doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    std::string out = text ? std::string(reinterpret_cast<char*>(text), static_cast<size_t>(size)) : std::string();
    xmlFree(text);
    return out;
}

}  // namespace kx

std::string qerl_request(const std::string& statement) { return "<?xml version=\"1.0\"?><qerl>" + statement + "</qerl>"; }

// Takes ownership of text on every path, errors included, so a caller must not free it afterwards.
// Only rc 1 counts as a failed call; with another rc the answer is judged by whether it has
// content.
kx_err* qerl_answer(const std::string& statement, int rc, char* text, int length, kx::ResultText* result) {
    kx::ResultText answer(text, length > 0 ? static_cast<size_t>(length) : 0);
    if (rc == 1) {
        return kx_err_raise("qerl_query", kUnit, __LINE__, "qerl_query error: %s",
                            kx::mask_secret_elements(statement).c_str());
    }
    if (!text || length <= 0) {
        return kx_err_raise("qerl_query", kUnit, __LINE__, "no content returned for query: %s",
                            kx::mask_secret_elements(statement).c_str());
    }
    *result = std::move(answer);
    return nullptr;
}

kx_err* qerl_answer(const std::string& statement, int rc, char* text, int length, std::string* result) {
    kx::ResultText answer;
    if (kx_err* err = qerl_answer(statement, rc, text, length, &answer)) return err;
    result->assign(answer.view());
    return nullptr;
}

namespace {

// A request that failed after this long found the daemon not answering
// (one that finds no daemon fails at once).
constexpr std::chrono::milliseconds kSlowFailure{1000};
bool g_model_silent = false;

// Only failure and slowness together set the flag: rc 1 after 1200 ms sets it, while rc 1 after 3
// ms or rc 0 after 1200 ms leaves it as it was.
template <class Call>
int timed_model_call(Call call) {
    const auto started = std::chrono::steady_clock::now();
    int rc = call();
    if (rc == 1 && std::chrono::steady_clock::now() - started >= kSlowFailure) g_model_silent = true;
    return rc;
}

}  // namespace

namespace kx {

int model_eval(const char* request, char** result, int* length) {
    *result = nullptr;
    *length = 0;
    // The outputs are cleared before this return, so a caller may free or pass on the result
    // without having looked at rc.
    if (g_model_silent) return 1;
    return timed_model_call([&] { return qerlquery_qerl_eval(request, result, length); });
}

int model_receive(int handle, char** result, int* length) {
    *result = nullptr;
    *length = 0;
    if (g_model_silent) return 1;
    return timed_model_call([&] { return qerlquery_qerl_receive(handle, result, length); });
}

bool model_silent() { return g_model_silent; }

kx_err* model_silent_error(const char* function, const std::string& statement) {
    return kx_err_raise(function, kUnit, __LINE__, "%s: %s", kModelSilent, kx::mask_secret_elements(statement).c_str());
}

void model_silence_reset() { g_model_silent = false; }

}  // namespace kx

kx_err* qerl_query_text(const std::string& statement, kx::ResultText* result) {
    std::string request = qerl_request(statement);
    char* text = nullptr;
    int length = 0;
    int rc = kx::model_eval(request.c_str(), &text, &length);
    // This covers the request that has just timed out as well as those refused after it, so both
    // report the same message. The text is freed here because it does not reach qerl_answer, which
    // would otherwise own it.
    if (rc == 1 && kx::model_silent()) {
        std::free(text);
        return kx::model_silent_error("qerl_query", statement);
    }
    return qerl_answer(statement, rc, text, length, result);
}

kx_err* qerl_query(const std::string& statement, std::string* result) {
    kx::ResultText text;
    if (kx_err* err = qerl_query_text(statement, &text)) return err;
    result->assign(text.view());
    return nullptr;
}

// The length goes along with the pointer, so the view needs no terminating zero. Empty text does
// not parse and ends in the error.
kx_err* result_document(std::string_view text, kx::XmlDoc* document) {
    *document = kx::parse_xml(text.data(), static_cast<int>(text.size()));
    if (!*document) return kx_err_raise("doc_for_query", kUnit, __LINE__, "unable to parse qerl result into an XML document.");
    return nullptr;
}

kx_err* query_checked(const std::string& text) {
    kx::XmlDoc document;
    if (kx_err* err = result_document(text, &document)) return err;
    return debug_qerl_check_error(document.get());
}

kx_err* doc_for_query(const std::string& statement, kx::XmlDoc* document) {
    std::string text;
    if (kx_err* err = qerl_query(statement, &text)) return err;
    return result_document(text, document);
}

// Takes the content of the first matching node and ignores further matches. An expression that
// yields a string or number counts as not found, and so does text() on an empty element, since
// that element has no text node to select.
kx_err* debug_get_xpath_text(xmlDocPtr document, const char* xpath, std::string* text) {
    if (!document) return kx_err_raise("debug_get_xpath_text", kUnit, __LINE__, "no document supplied, path: %s", xpath ? xpath : "(null)");
    if (!xpath) return kx_err_raise("debug_get_xpath_text", kUnit, __LINE__, "no xpath supplied");
    if (!text) return kx_err_raise("debug_get_xpath_text", kUnit, __LINE__, "no result pointer supplied ");
    kx::XPathObject result = kx::xpath_eval(document, xpath);
    if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0) {
        xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
        *text = content ? reinterpret_cast<char*>(content) : "";
        xmlFree(content);
        return nullptr;
    }
    // The message quotes the whole result, so secret elements are masked before it is built.
    std::string whole = kx::mask_secret_elements(kx::xml_text(document));
    return kx_err_raise("debug_get_xpath_text", kUnit, __LINE__, "no text found for xpath: %s in result for query %s",
                        xpath, whole.c_str());
}

// strtol skips leading blanks, but anything after the digits is refused: " 12" gives 12, while "12
// " and "" fail. The range test matters where long is wider than int, and value stays untouched on
// failure.
kx_err* debug_get_xpath_int(xmlDocPtr document, const char* xpath, int* value) {
    std::string text;
    if (kx_err* err = debug_get_xpath_text(document, xpath, &text)) return err;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || end == text.c_str() || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        return kx_err_raise("debug_get_xpath_int", kUnit, __LINE__, "xpath query %s returned %s which is not a valid int (%s)",
                            xpath, text.c_str(), end);
    }
    *value = static_cast<int>(v);
    return nullptr;
}

kx_err* _result_rc(xmlDocPtr document, int* rc) { return debug_get_xpath_int(document, "/qerl_result/rc/text()", rc); }

kx_err* _result_error(xmlDocPtr document, std::string* error) {
    return debug_get_xpath_text(document, "/qerl_result/error/text()", error);
}

kx_err* _result_counter(xmlDocPtr document, int* counter) {
    return debug_get_xpath_int(document, "/qerl_result/counter/text()", counter);
}

kx_err* debug_qerl_check_error(xmlDocPtr document) {
    int rc = 0;
    if (kx_err* err = _result_rc(document, &rc)) return err;
    // Returning here first means a successful result need not carry error or counter. With another
    // rc both are required, and a missing one is reported in place of the model's own error.
    if (rc == 0) return nullptr;
    std::string error;
    int counter = 0;
    if (kx_err* err = _result_error(document, &error)) return err;
    if (kx_err* err = _result_counter(document, &counter)) return err;
    return kx_err_raise("debug_qerl_check_error", kUnit, __LINE__, "qerl error: %s, code %d, counter: %d", error.c_str(), rc,
                        counter);
}

kx_err* _query_execute(const std::string& statement) {
    std::string text;
    if (kx_err* err = qerl_query(statement, &text)) return err;
    return query_checked(text);
}
