// Headless Chromium driven over WebDriver: Debian's chromedriver on a free
// loopback port, one session of a Chromium with a new empty profile, kept
// off the network (no sync, updates or background requests). Commands are
// plain HTTP exchanges with small JSON bodies.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace testsupport {

// A parsed JSON value (what WebDriver answers).
struct Json {
    enum class Type { null, boolean, number, string, array, object } type = Type::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // The member of that name (a null value when absent or not an object).
    const Json& operator[](const std::string& name) const;
};
// Throws std::runtime_error for text that is no JSON.
Json parse_json(const std::string& text);
// The text as a JSON string literal, quotes included.
std::string json_string(const std::string& text);

class WebDriver {
public:
    WebDriver();
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    void open(const std::string& url);
    std::string url();
    // The element that a CSS selector finds first, waiting up to the time
    // given for it to appear; throws when it does not.
    std::string find(const std::string& css, std::chrono::milliseconds wait = std::chrono::seconds(10));
    bool exists(const std::string& css);
    void click(const std::string& element);
    // Empties a text field and types the text into it.
    void type(const std::string& element, const std::string& text);
    std::string text(const std::string& element);
    // A DOM property ("value", "checked") as text.
    std::string property(const std::string& element, const std::string& name);
    std::string source();
    // The page as PNG, written to a file.
    void screenshot(const std::string& path);

    // One command of the session: method, path below /session/<id>, JSON
    // body; its "value". Throws with WebDriver's message on an error.
    Json command(const std::string& method, const std::string& path, const std::string& body = "");

private:
    Json call(const std::string& method, const std::string& path, const std::string& body);

    TempDir profile_;
    TempDir dir_;
    int port_ = 0;
    Process driver_;
    std::string session_;
};

}  // namespace testsupport
