/*
 * Starts chromedriver, opens one browser session and turns page operations into HTTP requests
 * whose JSON answers are parsed here. The constructor has to finish first, because the later
 * commands build their paths from the port and session id it stores. Page operations go through
 * command(), which adds the session path, and then call(), which sends the request, raises
 * WebDriver errors as exceptions and unwraps the result. Text going out is quoted by
 * json_string(), and answers coming back pass through the small parser below.
 */
#include "testsupport/webdriver.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Chromium's switches: headless, in a new profile, off the network.
const char* const kChromiumArgs[] = {
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--window-size=1024,1400",
};

// Recursive descent over one text: at_ is the shared cursor that the methods move forward. The
// text is held by reference, so it must outlive the parser; parse_json() uses the parser within a
// single expression.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    Json whole() {
        Json v = value();
        space();
        if (at_ != text_.size()) fail("trailing text");
        return v;
    }

private:
    // Quotes the start of the text, at most 400 characters, while the number gives the position of
    // the cursor.
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("bad JSON (" + why + ") at " + std::to_string(at_) + ": " + text_.substr(0, 400));
    }
    void space() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool take(char c) {
        space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("expected ") + c);
    }
    // The cursor moves only on a match, so value() can try one literal after another at the same
    // place.
    bool word(const char* w) {
        std::string s(w);
        if (text_.compare(at_, s.size(), s) != 0) return false;
        at_ += s.size();
        return true;
    }

    Json value() {
        space();
        if (at_ >= text_.size()) fail("end of text");
        Json v;
        char c = text_[at_];
        if (c == '{') {
            v.type = Json::Type::object;
            ++at_;
            if (take('}')) return v;
            // A key that occurs twice keeps its last value, since the assignment replaces the
            // earlier one.
            do {
                space();
                std::string key = string();
                expect(':');
                v.object[key] = value();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            v.type = Json::Type::array;
            ++at_;
            if (take(']')) return v;
            do v.array.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.type = Json::Type::string;
            v.string = string();
        } else if (word("true")) {
            v.type = Json::Type::boolean;
            v.boolean = true;
        } else if (word("false")) {
            // The boolean member is false by default, so setting the type is enough. For null even
            // the type is already right.
            v.type = Json::Type::boolean;
        } else if (word("null")) {
        } else {
            char* end = nullptr;
            v.type = Json::Type::number;
            // strtod finds the end of the number itself. When it converts nothing, end stays at
            // the start, which is how a stray character is noticed.
            v.number = std::strtod(text_.c_str() + at_, &end);
            if (end == text_.c_str() + at_) fail("unexpected character");
            at_ = static_cast<size_t>(end - text_.c_str());
        }
        return v;
    }

    // Appends one code point as one, two or three bytes. For example 0xE9 becomes C3 A9, and
    // 0x20AC becomes E2 82 AC.
    static void append_utf8(std::string* out, unsigned code) {
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Expects the cursor on the opening quote and leaves it just after the closing one. It does
    // not skip blanks itself, so callers do that first.
    std::string string() {
        if (at_ >= text_.size() || text_[at_] != '"') fail("expected a string");
        ++at_;
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) fail("escape at the end");
            char e = text_[at_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u':
                    if (at_ + 4 > text_.size()) fail("short \\u escape");
                    append_utf8(&out, static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16)));
                    at_ += 4;
                    break;
                // An escaped quote, backslash or slash stands for itself.
                default: out += e;
            }
        }
        if (at_ >= text_.size()) fail("unterminated string");
        ++at_;
        return out;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Collects six bits per character and emits a byte once eight are there. For "TW" the digits are
// 19 and 22, giving 1238 in twelve bits; shifted right by 4 that is 77, the letter M, and four
// bits wait for the next character. Padding and line breaks are no digits and are skipped, and
// leftover bits are dropped.
std::string base64_decode(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int d = digit(c);
        if (d < 0) continue;
        bits = (bits << 6) | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The element reference of a WebDriver element object.
const char* const kElementKey = "element-6066-11e4-a52e-4f735466cecf";

}  // namespace

// Returning a shared null value lets lookups be chained without checks: a missing member simply
// yields null, false or empty text at the end. The reference otherwise points into this object and
// is valid only as long as it lives.
const Json& Json::operator[](const std::string& name) const {
    static const Json none;
    auto it = object.find(name);
    return it == object.end() ? none : it->second;
}

Json parse_json(const std::string& text) { return JsonParser(text).whole(); }

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

WebDriver::WebDriver() {
    port_ = free_tcp_port();
    ProcessOptions options;
    options.output_file = dir_.path() + "/chromedriver.log";
    driver_ = Process({"/usr/bin/chromedriver", "--port=" + std::to_string(port_)}, options);
    // An open port is not enough, as chromedriver must also report itself ready. Failed exchanges
    // during start-up throw, which wait_until() treats as not ready yet.
    bool ready = wait_until([this] {
        if (!tcp_port_open(port_)) return false;
        return parse_json(http11_request(port_, "GET", "/status").body)["value"]["ready"].boolean;
    });
    if (!ready) throw std::runtime_error("chromedriver did not start: " + read_file(options.output_file));
    std::string args;
    // Each switch brings its own comma; the profile directory comes last without one, which keeps
    // the array valid JSON.
    for (const char* a : kChromiumArgs) args += json_string(a) + ",";
    args += json_string("--user-data-dir=" + profile_.path());
    Json created = call("POST", "/session",
                        "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\",\"goog:chromeOptions\":{"
                        "\"binary\":\"/usr/lib/chromium/chromium\",\"args\":[" + args + "]}}}}");
    session_ = created["sessionId"].string;
    if (session_.empty()) throw std::runtime_error("no WebDriver session");
}

WebDriver::~WebDriver() {
    try {
        if (!session_.empty()) call("DELETE", "/session/" + session_, "");
    } catch (const std::exception&) {
        // The browser is gone with chromedriver below.
    }
    // Asks chromedriver to end with SIGTERM and waits, before the members are destroyed and the
    // profile and log directories removed.
    driver_.stop();
}

// WebDriver wants a JSON object with every POST, so an empty body is sent as {}; click() relies on
// this. The answer is parsed before the status is checked, because the error text is in the JSON
// too.
Json WebDriver::call(const std::string& method, const std::string& path, const std::string& body) {
    std::map<std::string, std::string> headers;
    if (method == "POST") headers["Content-Type"] = "application/json; charset=utf-8";
    HttpResponse r = http11_request(port_, method, path, headers, method == "POST" && body.empty() ? "{}" : body);
    Json answer = parse_json(r.body);
    const Json& value = answer["value"];
    if (r.status != 200) {
        throw std::runtime_error("WebDriver " + method + " " + path + ": " + value["error"].string + ": " +
                                 value["message"].string);
    }
    // The session id may stand beside the value or inside it. Keeping the whole answer in the
    // first case lets the constructor read sessionId the same way in both.
    return answer["sessionId"].type == Json::Type::string ? answer : value;
}

Json WebDriver::command(const std::string& method, const std::string& path, const std::string& body) {
    return call(method, "/session/" + session_ + path, body);
}

void WebDriver::open(const std::string& url) { command("POST", "/url", "{\"url\":" + json_string(url) + "}"); }

std::string WebDriver::url() { return command("GET", "/url").string; }

// Looks once, without waiting. The plural /elements answers with an empty array when nothing
// matches, where /element would report an error.
bool WebDriver::exists(const std::string& css) {
    Json found = command("POST", "/elements", "{\"using\":\"css selector\",\"value\":" + json_string(css) + "}");
    return !found.array.empty();
}

// Repeats the search until the array has an entry. The element id doubles as the sign of success,
// so the result of wait_until() is not needed; if the last attempt threw, that exception reaches
// the caller instead of the one below.
std::string WebDriver::find(const std::string& css, std::chrono::milliseconds wait) {
    std::string element;
    wait_until(
        [&] {
            Json found = command("POST", "/elements", "{\"using\":\"css selector\",\"value\":" + json_string(css) + "}");
            if (found.array.empty()) return false;
            element = found.array.front()[kElementKey].string;
            return true;
        },
        wait);
    if (element.empty()) throw std::runtime_error("no element " + css + " in " + url());
    return element;
}

void WebDriver::click(const std::string& element) { command("POST", "/element/" + element + "/click"); }

void WebDriver::type(const std::string& element, const std::string& text) {
    // Sent keys are added to what the field holds, so it is cleared first.
    command("POST", "/element/" + element + "/clear", "{}");
    command("POST", "/element/" + element + "/value", "{\"text\": " + json_string(text) + "}");
}

std::string WebDriver::text(const std::string& element) { return command("GET", "/element/" + element + "/text").string; }

// Booleans are spelled out as "true" or "false"; a null property gives an empty string.
std::string WebDriver::property(const std::string& element, const std::string& name) {
    Json v = command("GET", "/element/" + element + "/property/" + name);
    if (v.type == Json::Type::boolean) return v.boolean ? "true" : "false";
    return v.string;
}

std::string WebDriver::source() { return command("GET", "/source").string; }

void WebDriver::screenshot(const std::string& path) {
    write_file(path, base64_decode(command("GET", "/screenshot").string));
}

}  // namespace testsupport
