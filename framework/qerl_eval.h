// Evaluation of QERL documents through the query library and the reading of
// their result documents: <qerl_result> with rc, error, counter and dataset.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "framework/kx_err.h"

namespace kx {
// Frees a document, unless the process ends with its request
// (kx::process_ends_with_request): then the exit takes it.
struct XmlDocDeleter {
    void operator()(xmlDocPtr doc) const;
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses a document (no network, no external entities, no messages);
// null when it does not parse.
XmlDoc parse_xml(const char* text, int length);
// The document as text.
std::string xml_text(xmlDocPtr doc);

struct XPathObjectDeleter {
    void operator()(xmlXPathObjectPtr o) const { xmlXPathFreeObject(o); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;
// Evaluates an absolute XPath expression on a document; null when it does
// not evaluate. One evaluation context serves the process: making one
// registers every XPath function anew, which costs more than most queries.
XPathObject xpath_eval(xmlDocPtr document, const char* xpath);
}  // namespace kx

namespace kx {
// The device model's daemon may stop answering (stopped, or stuck in a
// commit): a request to it then fails only after the query library's
// time-out (QERLQUERY_TIMEOUT; webadmin sets 5 s where it is unset). A
// request that failed that slowly marks the model silent for the rest of
// the process, one web request: every later model request fails at once
// with the message below, so a page waits one time-out in all, and the
// controller answers the error page that says so.
inline constexpr const char* kModelSilent = "the device model did not answer";
inline constexpr const char* kWebadminModelTimeout = "5";
// qerlquery_qerl_eval through the silence rule: 1 at once while silent.
int model_eval(const char* request, char** result, int* length);
// qerlquery_qerl_receive through the silence rule: while silent the answer
// is not waited for (the handle is given up with the process).
int model_receive(int handle, char** result, int* length);
bool model_silent();
// The error of a model request that was not sent or not answered.
kx_err* model_silent_error(const char* function, const std::string& statement);
void model_silence_reset();
}  // namespace kx

namespace kx {
// A result text as the query library hands it over, kept where it is: a
// list of thousands of objects is not copied on its way.
class ResultText {
public:
    ResultText() = default;
    ResultText(char* text, size_t size) : text_(text), size_(size) {}
    std::string_view view() const { return text_ ? std::string_view(text_.get(), size_) : std::string_view(); }

private:
    struct Free {
        void operator()(char* text) const { std::free(text); }
    };
    std::unique_ptr<char, Free> text_;
    size_t size_ = 0;
};
}  // namespace kx

// "<?xml version=\"1.0\"?><qerl>" statement "</qerl>" through the library.
kx_err* qerl_query(const std::string& statement, std::string* result);
kx_err* qerl_query_text(const std::string& statement, kx::ResultText* result);
// qerl_query in parts, for a caller that evaluates the request itself: the
// request document of a statement, and what the query library's answer
// (rc, text, length; the text is freed) gives.
std::string qerl_request(const std::string& statement);
kx_err* qerl_answer(const std::string& statement, int rc, char* text, int length, std::string* result);
kx_err* qerl_answer(const std::string& statement, int rc, char* text, int length, kx::ResultText* result);
// A result text's error, as _query_execute checks it.
kx_err* query_checked(const std::string& text);
// A result text parsed; fails when it does not parse.
kx_err* result_document(std::string_view text, kx::XmlDoc* document);
kx_err* doc_for_query(const std::string& statement, kx::XmlDoc* document);
kx_err* debug_get_xpath_text(xmlDocPtr document, const char* xpath, std::string* text);
kx_err* debug_get_xpath_int(xmlDocPtr document, const char* xpath, int* value);
// Fails when the result's rc is not 0.
kx_err* debug_qerl_check_error(xmlDocPtr document);
// Evaluates a statement and checks its rc; nothing is read from the result.
kx_err* _query_execute(const std::string& statement);
kx_err* _result_rc(xmlDocPtr document, int* rc);
kx_err* _result_error(xmlDocPtr document, std::string* error);
kx_err* _result_counter(xmlDocPtr document, int* counter);
