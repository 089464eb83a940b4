/*
 * Runs requests through the CGI layer inside the test process: the environment and body come from
 * an emulation object, which also collects the output. The usual path is reset, emulation, init,
 * parse, render, destroy, reset, because the framework keeps process-wide state, such as the
 * resource search path, that could otherwise pass from one test to the next. Escaping and form
 * parsing are held against ClearSilver's own results or literal strings; error texts, cookie
 * headers and localized texts are held against literal strings. Localization tests need no
 * request, only a search path set after the reset.
 */
#include "framework/kxcgi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "framework/controller.h"
#include "framework/localize.h"
#include "framework/tests/cgi_emulation.h"
#include "framework/tests/hdf_text.h"
#include "testsupport/testsupport.h"

namespace {

std::string js(const std::string& in) {
    char* out = nullptr;
    EXPECT_EQ(kx_js_escape(in.c_str(), &out), nullptr);
    std::string s = out;
    std::free(out);
    return s;
}

// Control characters, quotes, slashes, the ampersand and angle brackets become a backslash, x and
// two hex digits; letters, the space and byte 0xE9 pass unchanged. In the second row the b after
// x3C is plain text, since the escape takes exactly two digits.
TEST(JsEscape, Table) {
    EXPECT_EQ(js(""), "");
    EXPECT_EQ(js("a<b"), "a\\x3Cb");
    EXPECT_EQ(js("/&\"'\\><"), "\\x2F\\x26\\x22\\x27\\x5C\\x3E\\x3C");
    EXPECT_EQ(js("\n\t\x01\x1f"), "\\x0A\\x09\\x01\\x1F");
    EXPECT_EQ(js("caf\xe9 ok"), "caf\xe9 ok");
}

// The template function "url_escape" answers as ClearSilver's own escaping
// does, byte for byte: every single byte, and a text mixing them.
TEST(UrlEscape, AsClearSilversForEveryByte) {
    std::string all;
    // Byte 0 is left out because it ends a C string; all grows into the 255 remaining bytes in
    // order.
    for (int c = 1; c < 256; ++c) {
        const char text[2] = {static_cast<char>(c), 0};
        all += text[0];
        char* theirs = nullptr;
        ASSERT_EQ(cgi_url_escape(text, &theirs), STATUS_OK);
        std::string ours;
        kx::append_url_escaped(&ours, text);
        EXPECT_EQ(ours, theirs) << "byte " << c;
        std::free(theirs);
    }
    char* theirs = nullptr;
    ASSERT_EQ(cgi_url_escape(all.c_str(), &theirs), STATUS_OK);
    std::string ours;
    kx::append_url_escaped(&ours, all.c_str());
    EXPECT_EQ(ours, theirs);
    std::free(theirs);
}

TEST(HtmlEscape, AsClearSilversForEveryByte) {
    auto theirs = [](const std::string& text) {
        char* out = nullptr;
        EXPECT_EQ(html_escape_alloc(text.c_str(), static_cast<int>(text.size()), &out), STATUS_OK);
        std::string copy = out ? out : "";
        std::free(out);
        return copy;
    };
    std::string all;
    for (int c = 1; c < 256; ++c) {
        const std::string text(1, static_cast<char>(c));
        all += text;
        EXPECT_EQ(kx::html_escape(text), theirs(text)) << "byte " << c;
        // Behind eleven plain characters the byte is no longer the first one, which also tries the
        // escaping after a stretch that needs none.
        EXPECT_EQ(kx::html_escape("IEEE 802.11" + text), theirs("IEEE 802.11" + text)) << "byte " << c;
    }
    EXPECT_EQ(kx::html_escape(all), theirs(all));
    EXPECT_EQ(kx::html_escape(""), "");
}

// Renders a template text for a request in this process.
struct Rendered {
    std::string output;
    std::string error;
};

// An empty error in the result means success. The emulation must exist before the request is set
// up, since it supplies the environment and takes the output, and the message is copied out before
// its record is freed.
Rendered render(const char* text, const std::string& query = "") {
    kx::framework_reset();
    kxtest::CgiEmulation emulation(kxtest::get_env(query));
    CGI* cgi = nullptr;
    HDF* hdf = nullptr;
    EXPECT_EQ(kxcgi_init(&cgi, &hdf), nullptr);
    EXPECT_EQ(kxcgi_parse(cgi), nullptr);
    kx_err* err = kxcgi_render(cgi, text);
    Rendered r{emulation.output(), err ? err->message : ""};
    kx_err_free(err);
    kxcgi_destroy(cgi);
    kx::framework_reset();
    return r;
}

// The Query subtree a request is parsed into, or the parse error.
std::string parsed_query(const std::map<std::string, std::string>& env, const std::string& body = {}) {
    kx::framework_reset();
    kxtest::CgiEmulation emulation(env, body);
    CGI* cgi = nullptr;
    HDF* hdf = nullptr;
    EXPECT_EQ(kxcgi_init(&cgi, &hdf), nullptr);
    std::string out;
    // A failed parse is returned as text with the prefix "error: ", so one string comparison can
    // cover both outcomes; a request without a Query subtree gives "(no query)".
    if (kx_err* err = kxcgi_parse(cgi)) {
        out = std::string("error: ") + err->message;
        kx_err_free(err);
    } else {
        HDF* query = hdf_get_obj(hdf, "Query");
        out = query ? kxtest::hdf_text(query) : "(no query)";
    }
    kxcgi_destroy(cgi);
    kx::framework_reset();
    return out;
}

// A form body is filed in Query exactly as ClearSilver files the same text
// as a query string: lists of repeated names, unescaping, odd names.
TEST(RequestValues, FormBodyFiledAsTheQueryString) {
    // These cover a repeated name, escaped brackets in a name, plus signs, incomplete escapes such
    // as %zz and %4, names that are empty or begin with a dot, an empty pair between two
    // ampersands, and a name with both a value and a child. In the third, %2500 decodes once to
    // the three characters %00 and so is no NUL.
    const std::string texts[] = {
        "a=1&a=2&a=3",
        "update.device.radio%5Bwlan0%5D.channel=11&action=radio",
        "e+f=g+h&x=%41%42%zz%4&y=%2500",
        ".b=3&=4&=5&c&&d=",
        "x.y=1&x.y=2&x.y.z=3",
    };
    for (const std::string& text : texts) {
        std::string from_query = parsed_query(kxtest::get_env(text));
        // Equal results would also come about if both forms were refused or filed nothing, so a
        // refusal and a missing Query subtree are each ruled out as well.
        EXPECT_EQ(parsed_query(kxtest::post_env(text), text).rfind("error", 0), std::string::npos);
        EXPECT_EQ(parsed_query(kxtest::post_env(text), text), from_query) << text;
        EXPECT_NE(from_query, "(no query)") << text;
    }
}

// A NUL byte in a name or value, sent escaped or raw, refuses the whole
// request; an escaped percent sign before "00" is no NUL.
TEST(RequestValues, NulByteRefusesTheRequest) {
    const std::string refusal =
        "error: A request value holds a NUL byte (%00); the request was refused and nothing was read or written";
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string body;
    } cases[] = {
        {"GET value", kxtest::get_env("action=radio&ssid=net%00evil"), ""},
        {"GET name", kxtest::get_env("ss%00id=net"), ""},
        {"POST value", kxtest::post_env("action=radio&ssid=net%00evil"), "action=radio&ssid=net%00evil"},
        {"POST raw byte", kxtest::post_env(std::string("ssid=net\0evil", 12)), std::string("ssid=net\0evil", 12)},
        {"POST with a NUL in its query string", kxtest::post_env("ssid=net", "poll=x%00@1"), "ssid=net"},
    };
    // A multipart field holds the byte raw; an uploaded file may hold any byte.
    auto multipart = [](const std::string& disposition, const std::string& content) {
        // The first part is a constant field action=radio; the second takes its name and content
        // from the arguments. A blank line ends a part's headers, and the closing boundary carries
        // two more dashes.
        std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nradio\r\n"
                           "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content +
                           "\r\n--XyZ--\r\n";
        auto env = kxtest::post_env(body);
        env["CONTENT_TYPE"] = "multipart/form-data; boundary=XyZ";
        return std::make_pair(env, body);
    };
    // The length is given because a string built from the bare literal would stop at the NUL after
    // three characters.
    const std::string nul_text("net\0evil", 8);
    auto field = multipart("name=\"ssid\"", nul_text);
    EXPECT_EQ(parsed_query(field.first, field.second), refusal);
    // A filename makes the part an upload, whose content may hold the NUL; the action field beside
    // it must still be filed.
    auto file = multipart("name=\"upload\"; filename=\"image.bin\"", nul_text);
    std::string filed = parsed_query(file.first, file.second);
    EXPECT_EQ(filed.rfind("error", 0), std::string::npos) << filed;
    EXPECT_NE(filed.find("action = radio\n"), std::string::npos) << filed;
    for (const Case& c : cases) EXPECT_EQ(parsed_query(c.env, c.body), refusal) << c.what;
    // Unescaping runs once: %25 becomes a percent sign and the 00 behind it stays as two digits.
    EXPECT_EQ(parsed_query(kxtest::post_env("ssid=net%2500"), "ssid=net%2500"), "ssid = net%00\n");
}

// A template function hands back malloc'ed text that its caller frees, hence strdup rather than a
// pointer into s, which dies on return.
NEOERR* shout(const char* in, char** out) {
    std::string s = std::string(in) + "!";
    *out = strdup(s.c_str());
    return STATUS_OK;
}

// Besides a null or empty template, one that renders to nothing is an error. Its output stays
// empty, so not even the headers have gone out by then.
TEST(Render, RefusesWhatCannotBeAPage) {
    EXPECT_EQ(render(nullptr).error, "null buffer");
    EXPECT_EQ(render("").error, "empty buffer");
    Rendered empty = render("<?cs # only a comment ?>");
    EXPECT_EQ(empty.error, "parsed buffer is empty");
    EXPECT_EQ(empty.output, "");
}

TEST(Render, BuiltinAndRegisteredStringFunctions) {
    kx::framework_reset();
    kxtest::CgiEmulation emulation(kxtest::get_env("q=%3Ca%3E"));
    ASSERT_EQ(kxcgi_register_template_function("shout", shout), nullptr);
    CGI* cgi = nullptr;
    ASSERT_EQ(kxcgi_init(&cgi, nullptr), nullptr);
    ASSERT_EQ(kxcgi_parse(cgi), nullptr);
    ASSERT_EQ(kxcgi_render(cgi, "[<?cs var:html_escape(Query.q) ?>][<?cs var:js_escape(Query.q) ?>]"
                                "[<?cs var:url_escape(Query.q) ?>][<?cs var:shout(\"hey\") ?>]   "),
              nullptr);
    kxcgi_destroy(cgi);
    // The blank line in front ends the headers, so the page must start with the first bracket
    // right after it. Parsing decoded the query's %3Ca%3E to an a in angle brackets, and each
    // escaping function encodes that in its own way; the three trailing spaces must be kept.
    EXPECT_NE(emulation.output().find("\r\n\r\n[&lt;a&gt;][\\x3Ca\\x3E][%3Ca%3E][hey!]   "), std::string::npos)
        << emulation.output();
    kx::framework_reset();
}

TEST(Render, QueryValuesAndCookies) {
    kx::framework_reset();
    auto env = kxtest::get_env("a=1&a=2&b=&c=x");
    env["HTTP_COOKIE"] = "session=abc";
    kxtest::CgiEmulation emulation(env);
    CGI* cgi = nullptr;
    ASSERT_EQ(kxcgi_init(&cgi, nullptr), nullptr);
    ASSERT_EQ(kxcgi_parse(cgi), nullptr);
    // The pointer starts at a marker text, because a missing query value is a success that leaves
    // the output argument alone. A caller must therefore set its own default first.
    char* value = const_cast<char*>("untouched");
    ASSERT_EQ(kxcgi_get_query_value(cgi, "missing", &value), nullptr);
    EXPECT_STREQ(value, "untouched");
    ASSERT_EQ(kxcgi_get_query_value(cgi, "c", &value), nullptr);
    EXPECT_STREQ(value, "x");
    HDF* node = nullptr;
    ASSERT_EQ(kxcgi_get_query_data(cgi, "a", &node), nullptr);
    ASSERT_NE(node, nullptr);
    kx_err* err = kxcgi_get_query_data(nullptr, "a", &node);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "null context");
    kx_err_free(err);
    char* cookie = nullptr;
    kxcgi_get_cookie(cgi, "session", &cookie);
    EXPECT_STREQ(cookie, "abc");
    // Unlike a query value, a missing cookie overwrites the output with null.
    kxcgi_get_cookie(cgi, "nosuch", &cookie);
    EXPECT_EQ(cookie, nullptr);
    char* content = nullptr;
    err = kxcgi_get_file_content(cgi, "upload", &content);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->message, "no file object found for upload");
    kx_err_free(err);
    // The text is written as it stands, not as a format, and brings no headers with it.
    EXPECT_EQ(kxcgi_write("100% raw"), 0);
    EXPECT_EQ(emulation.output(), "100% raw");
    kxcgi_destroy(cgi);
    kx::framework_reset();
}

TEST(Localize, KeysLocalesAndParameters) {
    kx::framework_reset();
    testsupport::TempDir dir;
    // The part of a key before the dot names the file: messages.lang is looked for in messages.hdf
    // and, for locale de, in messages_de.hdf, whose text then wins over the general one.
    testsupport::write_file(dir.path() + "/messages.hdf", "messages.hello = Hello %s\nmessages.count = %1 of %2 stations\n"
                                                          "messages.swap = %2 and %1\nmessages.only = only %2\n"
                                                          "messages.lang = general\nmessages.bad = %d\n");
    testsupport::write_file(dir.path() + "/messages_de.hdf", "messages.lang = deutsch\n");
    const char* dirs[] = {dir.path().c_str(), nullptr};
    ASSERT_EQ(localize_set_search_path(dirs), nullptr);
    auto text = [](char* s) {
        std::string out = s ? s : "(null)";
        std::free(s);
        return out;
    };
    EXPECT_EQ(text(localize("welcome", nullptr, nullptr, nullptr)), "resource error: resource key not specified.");
    EXPECT_EQ(text(localize("messages.lang", "eng", nullptr, nullptr)), "resource error: code must be two characters");
    EXPECT_EQ(text(localize("messages.lang", "de", nullptr, nullptr)), "deutsch");
    // The argument follows a comma or a colon behind the key and is trimmed at both ends.
    EXPECT_EQ(text(_localize_var("messages.hello,   world   ", nullptr, nullptr, nullptr)), "Hello world");
    EXPECT_EQ(text(_localize_var("messages.hello: world", nullptr, nullptr, nullptr)), "Hello world");
    EXPECT_EQ(text(_localize_vars("messages.count,3,16", nullptr, nullptr, nullptr)), "3 of 16 stations");
    EXPECT_EQ(text(_localize_vars("messages.swap,p,q", nullptr, nullptr, nullptr)), "q and p");
    // A text that has %2 but no %1 comes back unfilled, although two arguments were given.
    EXPECT_EQ(text(_localize_vars("messages.only,p,q", nullptr, nullptr, nullptr)), "only %2");
    // A resource whose conversion does not take a text is refused, not run.
    EXPECT_EQ(text(_localize_var("messages.bad,x", nullptr, nullptr, nullptr)),
              "resource error: could not apply arguments to formatted resource: %d.");
    std::string missing = text(localize("messages.none", "de", nullptr, nullptr));
    EXPECT_EQ(missing, "resource error: resource messages.none not found in: messages.hdf, messages_de.hdf.");
    kx::framework_reset();
}

// The search directories hold action files as well as resources: an action
// file of a resource's name is never read as texts.
TEST(Localize, ActionFileOfAResourceNameIsNoResource) {
    kx::framework_reset();
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/actions");
    std::filesystem::create_directories(dir.path() + "/resources");
    testsupport::write_file(dir.path() + "/resources/radio.hdf", "radio.title = Radio\n");
    testsupport::write_file(dir.path() + "/actions/radio.hdf",
                            "actions.radio.handlers = radio\nradio.title = from the action file\nradio.extra = x\n");
    // With either directory first the answer must be the same, so the directory order cannot be
    // what keeps the action file out.
    for (const char* order : {"actions first", "resources first"}) {
        kx::framework_reset();
        std::string a = dir.path() + "/actions", r = dir.path() + "/resources";
        const char* dirs[] = {a.c_str(), r.c_str(), nullptr};
        const char* reversed[] = {r.c_str(), a.c_str(), nullptr};
        ASSERT_EQ(localize_set_search_path(std::string(order) == "actions first" ? dirs : reversed), nullptr);
        char* title = localize("radio.title", nullptr, nullptr, nullptr);
        EXPECT_STREQ(title, "Radio") << order;
        std::free(title);
        // extra stands only in the action file, so a text here would mean that file had been read.
        char* extra = localize("radio.extra", nullptr, nullptr, nullptr);
        EXPECT_EQ(localize_is_error_value(extra), 1) << order << ": " << extra;
        std::free(extra);
        char* handlers = localize("actions.radio", nullptr, nullptr, nullptr);
        EXPECT_EQ(localize_is_error_value(handlers), 1) << order;
        std::free(handlers);
    }
    kx::framework_reset();
}

// localizef applies only %s, %d and %% of a resource text; anything else
// is refused before an argument is read.
TEST(Localize, FormattedResourcesTakeOnlyTextAndNumberConversions) {
    kx::framework_reset();
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() + "/f.hdf",
                            "f.text = name %s\nf.both = %s has %d stations, 100%%\nf.pointer = at %p\nf.write = x%n\n"
                            "f.wide = [%10s]\nf.positional = %1$s\nf.trailing = 5%\nf.long = %ld\nf.plain = no conversion\n");
    const char* dirs[] = {dir.path().c_str(), nullptr};
    ASSERT_EQ(localize_set_search_path(dirs), nullptr);
    struct Case {
        const char* key;
        const char* result;
    } cases[] = {
        {"f.text", "name ap-one"},
        {"f.both", "ap-one has 7 stations, 100%"},
        {"f.plain", "no conversion"},
        {"f.pointer", "resource error: could not apply arguments to formatted resource: at %p."},
        {"f.write", "resource error: could not apply arguments to formatted resource: x%n."},
        {"f.wide", "resource error: could not apply arguments to formatted resource: [%10s]."},
        {"f.positional", "resource error: could not apply arguments to formatted resource: %1$s."},
        {"f.trailing", "resource error: could not apply arguments to formatted resource: 5%."},
        {"f.long", "resource error: could not apply arguments to formatted resource: %ld."},
    };
    for (const Case& c : cases) {
        // Each text gets the same two arguments, a string and an int, in that order. Texts that
        // need fewer leave the rest unread, which variadic calls allow; a refused text is quoted
        // with its conversions unexpanded.
        char* out = localizef(c.key, nullptr, nullptr, nullptr, "ap-one", 7);
        EXPECT_STREQ(out, c.result) << c.key;
        std::free(out);
    }
    kx::framework_reset();
}

// Templates escape through one function; stripping markup leaves no
// markup behind, also where the text held escaped tags.
TEST(TemplateFunctions, EscapingLeavesNoMarkup) {
    kx::framework_reset();
    kxtest::CgiEmulation emulation(kxtest::get_env(""));
    CGI* cgi = nullptr;
    ASSERT_EQ(kxcgi_init(&cgi, nullptr), nullptr);
    // The value holds real tags, escaped tags and both quotes. Escaping also encodes the ampersand
    // of an escaped tag; stripping drops the b tags, and the escaped script tag comes out escaped
    // once, not as a live tag.
    ASSERT_EQ(hdf_set_value(cgi->hdf, "in", "<b>a</b>&lt;script&gt;\"'"), nullptr);
    ASSERT_EQ(kxcgi_render(cgi, "[<?cs var:html_escape(in) ?>][<?cs var:html_strip(in) ?>]"), nullptr);
    std::string out = emulation.output();
    EXPECT_NE(out.find("[&lt;b&gt;a&lt;/b&gt;&amp;lt;script&amp;gt;&quot;&#39;][a&lt;script&gt;&quot;&#39;]"), std::string::npos)
        << out;
    EXPECT_EQ(kx::html_escape("<a href='x'>&\""), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;");
    kxcgi_destroy(cgi);
    kx::framework_reset();
}

// The marked error in the page shows the key it did not find as text.
TEST(Localize, ErrorSpanEscapesTheKey) {
    kx::framework_reset();
    char* out = nullptr;
    // The call succeeds even though the text is not found; the failure is shown in the returned
    // page text instead.
    ASSERT_EQ(_localize_strfunc("x.<script>alert(1)</script>", &out), nullptr);
    std::string page = out;
    std::free(out);
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_NE(page.find("resource x.&lt;script&gt;alert(1)&lt;/script&gt; not found in: x.hdf.</span>"), std::string::npos) << page;
    // The three question marks are split over two literals because two of them followed by an
    // opening angle bracket form a trigraph, which older language modes replace by a brace.
    EXPECT_EQ(page.rfind("<span><b>??" "?</b></span><span name='loc_err_' class='error'", 0), 0u) << page;
    kx::framework_reset();
}

}  // namespace

namespace {

TEST(Cookie, ValuesCannotAddHeaderLines) {
    kx::framework_reset();
    kxtest::CgiEmulation emulation(kxtest::get_env(""));
    CGI* cgi = nullptr;
    ASSERT_EQ(kxcgi_init(&cgi, nullptr), nullptr);
    // The first value would end the header line and begin another; the second would add an
    // attribute to the cookie.
    for (const char* value : {"blue\r\nLocation: http://elsewhere/", "blue; Domain=elsewhere"}) {
        kx_err* err = kxcgi_set_cookie(cgi, "look", value, "/", nullptr, nullptr, 0);
        ASSERT_NE(err, nullptr) << value;
        EXPECT_STREQ(err->message, "an error occurred while setting the cookie look: invalid character in cookie name or value");
        kx_err_free(err);
    }
    kx_err* err = kxcgi_set_cookie(cgi, "look", "blue", "/\nX: y", nullptr, nullptr, 0);
    ASSERT_NE(err, nullptr);
    kx_err_free(err);
    ASSERT_EQ(kxcgi_set_cookie(cgi, "look", "blue", "/", nullptr, nullptr, 0), nullptr);
    kxcgi_destroy(cgi);
    std::string out = emulation.output();
    EXPECT_EQ(out.find("\r\nLocation:"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nLocation:"), std::string::npos) << out;
    // Comparing the whole output shows that the three refused calls wrote nothing. With null for
    // the two arguments after the path and 0 for the last, path is the only attribute.
    EXPECT_EQ(out, "Set-Cookie: look=blue; path=/\r\n");
    kx::framework_reset();
}

}  // namespace
