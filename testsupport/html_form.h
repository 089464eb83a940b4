// The forms of a rendered HTML page, read as a browser reads them, and the
// request a browser sends when one is submitted: every input, select and
// textarea as rendered; an unticked checkbox or radio, a disabled control
// (or one in a disabled fieldset), a button that was not pressed post
// nothing; the pressed button posts its name and value; the body is
// encoded as the form's enctype says. A test can change a control first,
// as a person would, and see that only that change is posted.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct HtmlOption {
    std::string value;   // its value attribute, or its text with white space collapsed
    bool selected = false;
    bool disabled = false;  // itself or its optgroup
};

// One listed control of a form, in tree order.
struct HtmlControl {
    std::string tag;   // "input", "select", "textarea", "button"
    // For an input or a button its type in lower case (an unknown one is
    // "text"); "select-one", "select-multiple", "textarea".
    std::string type;
    std::string name, id;
    bool disabled = false;
    bool checked = false;          // checkbox and radio
    std::string value;             // as the browser holds it (sanitized per type)
    std::vector<HtmlOption> options;  // select
    std::optional<std::string> dirname;
    // A file input's chosen file (none: an empty name and content).
    std::string file_name, file_content;
    // A submit button's overrides of the form's own (formaction...).
    std::optional<std::string> formaction, formmethod, formenctype;

    bool is_button() const;  // submit, image, reset or button: posts only when pressed
    bool is_submit() const;  // submit or image: can submit the form
};

struct FormEntry {
    std::string name, value;   // a file's value is its file name
    bool is_file = false;
    std::string file_content;
};

struct FormSubmission {
    std::string method;        // "get" or "post"
    std::string target;        // the action as written; for "get" with the entries as its query
    std::string content_type;  // with its boundary for multipart; empty for "get"
    std::string body;          // empty for "get"
    std::vector<FormEntry> entries;  // what was sent, line breaks as sent (CR LF)

    // The entries as name and value pairs (a file by its file name).
    std::vector<std::pair<std::string, std::string>> fields() const;
};

class HtmlForm {
public:
    std::string id, name, classes;   // the form's attributes as written
    std::string action;              // as written ("" is the page's own address)
    std::string method = "get";      // "get", "post" or "dialog"
    std::string enctype = "application/x-www-form-urlencoded";  // or "multipart/form-data", "text/plain"
    std::vector<HtmlControl> controls;

    // What a person can change before submitting. Each throws
    // std::runtime_error when the form has no such control or choice.
    // A text-like input, hidden input or textarea takes the value; a select
    // selects the option of that value (only it); a radio group ticks the
    // radio of that value.
    void set(const std::string& name, const std::string& value);
    // Ticks or unticks a checkbox (the one of that value where several share
    // the name).
    void tick(const std::string& name, bool on, const std::optional<std::string>& value = {});
    void attach(const std::string& name, const std::string& file_name, const std::string& content);

    // The form submitted by pressing the submit button of that id or name
    // (throws when there is none, or it is disabled).
    FormSubmission submit(const std::string& button) const;
    // Submitted from script (form.submit()): no button posts.
    FormSubmission submit_without_button() const;

    const HtmlControl* control(const std::string& name) const;

private:
    FormSubmission submit_by(const HtmlControl* submitter) const;
};

// Every form of the page in document order, with the controls that belong
// to it (also those outside it that name it in their form attribute).
// Throws std::runtime_error when the text is not read as HTML at all.
std::vector<HtmlForm> html_forms(const std::string& page);
// The first form whose id or name is key or one of whose classes is key;
// throws std::runtime_error when there is none.
HtmlForm html_form(const std::string& page, const std::string& key);

// The browser's application/x-www-form-urlencoded serialization of pairs.
std::string urlencode_entries(const std::vector<FormEntry>& entries);

}  // namespace testsupport
