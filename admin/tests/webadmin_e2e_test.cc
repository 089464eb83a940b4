// webadmin as the web server runs it: under a real lighttpd with mod_cgi,
// and directly as a CGI process with a crafted environment. The document
// root holds the program's own small configuration plus a test action
// entry whose handlers come from a plug-in loaded by name.
#include <gtest/gtest.h>
#include <sstream>

#include <crypt.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "testsupport/lighttpd.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::form_encode;
using testsupport::HttpResponse;
using testsupport::TempDir;
using testsupport::write_file;

// A document root laid as `make run` lays it, with the test additions.
class Site {
public:
    // The copy comes first because it creates www_, the directory into which the links, the action
    // file and the template then go. An error while copying throws, so a test does not start on
    // half a document root.
    Site() {
        www_ = dir_.path() + "/www";
        fs::copy(testsupport::source_dir() + "/admin/www", www_, fs::copy_options::recursive);
        // A link instead of a copy puts the built program at /webadmin, inside the document root
        // beside its configuration.
        symlink(WEBADMIN, (www_ + "/webadmin").c_str());
        // The upload tests call fs::is_empty on this directory, which throws when the path does
        // not exist, so it has to be here even if no request spools a file.
        testsupport::make_dirs(root() + "/tmp");
        // A handler is looked up as a plug-in file of its own name. The four names are links to
        // one library, so one build product serves every handler that test.hdf lists.
        for (const char* handler : {"kx_test_echo", "kx_test_fail", "kx_test_handled", "kx_test_register_post"}) {
            std::string link = www_ + "/ui/plugins/" + handler + ".so";
            testsupport::make_dirs(www_ + "/ui/plugins");
            symlink(TEST_PLUGIN, link.c_str());
        }
        // The echo action has two targets, and requests pick the second with show=echo. The fail
        // action has a single target, and handled has none because its handler writes the whole
        // answer. It still lists kx_test_register_post, so that a test can see that the registered
        // post handler stays silent there.
        write_file(www_ + "/ui/actions/test.hdf",
                   "actions {\n"
                   "  echo {\n    handlers = kx_test_echo kx_test_register_post\n"
                   "    targets {\n      home = templates/home.cs\n      echo = templates/echo.cs\n    }\n  }\n"
                   "  fail {\n    handlers = kx_test_fail\n    targets.echo = templates/echo.cs\n  }\n"
                   "  handled {\n    handlers = kx_test_register_post kx_test_handled\n  }\n"
                   "}\n");
        // Square brackets around each value let a test match it whole: an empty value shows as [],
        // and stray characters before or after it break the match. Message, cookie and upload
        // carry text from the request, so the template escapes them.
        write_file(www_ + "/ui/templates/echo.cs",
                   "<?TEMPLATE parent: templates/frame.cs ?>\n<html><body class='echo'>\n"
                   "<p id='message'>[<?cs var:html_escape(echo.message) ?>]</p>\n"
                   "<p id='method'>[<?cs var:echo.method ?>]</p>\n"
                   "<p id='cookie'>[<?cs var:html_escape(echo.cookie) ?>]</p>\n"
                   "<p id='upload'>[<?cs var:html_escape(echo.upload) ?>|<?cs var:echo.upload_size ?>]</p>\n"
                   "<p id='action'>[<?cs var:echo.action_id ?>]</p>\n"
                   "</body></html>\n");
    }

    const std::string& www() const { return www_; }
    // The device root lies beside www, not inside it, so the files spooled in its tmp are outside
    // what the web server serves. The string is built anew at each call.
    std::string root() const { return dir_.path() + "/root"; }

private:
    // Both the document root and the device root are paths below this directory, so it has to live
    // as long as any server or process that uses them.
    TempDir dir_;
    std::string www_;
};

// One site and one server are shared by the tests of this suite, which keeps start-up cost to a
// single lighttpd. The tests must therefore leave the files as they found them, and they also
// share one error log.
class WebadminUnderLighttpd : public ::testing::Test {
protected:
    // The site has to be complete before the server is created, since the options take their two
    // roots from it.
    static void SetUpTestSuite() {
        site_ = new Site;
        testsupport::LighttpdOptions options;
        options.document_root = site_->www();
        options.device_root = site_->root();
        server_ = new testsupport::Lighttpd(options);
    }
    // Reverse order of creation: the server ends before the directories it serves go away.
    static void TearDownTestSuite() {
        delete server_;
        delete site_;
    }

    static HttpResponse get(const std::string& target, const std::map<std::string, std::string>& headers = {}) {
        return server_->request("GET", target, headers);
    }

    // Static because SetUpTestSuite runs without a fixture object, while a new fixture object is
    // made for each test.
    static Site* site_;
    static testsupport::Lighttpd* server_;
};

Site* WebadminUnderLighttpd::site_ = nullptr;
testsupport::Lighttpd* WebadminUnderLighttpd::server_ = nullptr;

TEST_F(WebadminUnderLighttpd, ServesTheHomePageMergedIntoItsFrame) {
    HttpResponse r = get("/webadmin?action=home");
    ASSERT_EQ(r.status, 200) << r.body << server_->error_log();
    // Header names are looked up in lower case. The lookup by brackets gives an empty string for a
    // header that was not sent, so the comparison then fails with a readable message.
    EXPECT_EQ(r.headers["content-type"], "text/html; charset=UTF-8");
    // The frame's navigation and the page's own heading, in one body.
    EXPECT_NE(r.body.find("<li><a href=\"webadmin?action=home\" aria-current=\"page\">Home</a></li>"), std::string::npos)
        << r.body;
    EXPECT_NE(r.body.find("<h1>Access point administration</h1>"), std::string::npos);
    EXPECT_NE(r.body.find("<p>Current page: home</p>"), std::string::npos);
    // The raw answer keeps the single quotes of the template. The browser test below looks for
    // double quotes instead, because Chromium writes the page out again from its DOM.
    EXPECT_NE(r.body.find("<body class='home'>"), std::string::npos);
    EXPECT_EQ(r.body.find("class='errors'"), std::string::npos) << r.body;
}

TEST_F(WebadminUnderLighttpd, GetWithQueryStringReachesThePluginHandler) {
    // Encoding keeps the ampersand inside the message instead of letting it start another
    // parameter. The text hi <b>&' arrives decoded and leaves escaped as hi &lt;b&gt;&amp;&#39;,
    // so this one value checks both directions.
    HttpResponse r = get("/webadmin?action=echo&show=echo&message=" + testsupport::url_encode("hi <b>&'"));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("<p id='message'>[hi &lt;b&gt;&amp;&#39;]</p>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("<p id='method'>[GET]</p>"), std::string::npos);
    EXPECT_NE(r.body.find("<p id='action'>[echo]</p>"), std::string::npos);
}

TEST_F(WebadminUnderLighttpd, PostFormUrlencoded) {
    // The URL of this request has no query string, so even the action and the target have to come
    // from the posted body.
    std::string body = form_encode({{"action", "echo"}, {"show", "echo"}, {"message", "posted value"}});
    HttpResponse r = server_->request("POST", "/webadmin", {{"Content-Type", "application/x-www-form-urlencoded"}}, body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("<p id='message'>[posted value]</p>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("<p id='method'>[POST]</p>"), std::string::npos);
}

TEST_F(WebadminUnderLighttpd, PostMultipartWithAnUpload) {
    std::string content = "line one\nline two\n";
    // A delimiter is two hyphens and the boundary, and the last one has two more hyphens at its
    // end. The line break before a delimiter belongs to the delimiter and not to the part, so the
    // one added after content does not count as uploaded data.
    std::string body =
        "--b0undary\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\necho\r\n"
        "--b0undary\r\nContent-Disposition: form-data; name=\"show\"\r\n\r\necho\r\n"
        "--b0undary\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"saved.cfg\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" + content + "\r\n--b0undary--\r\n";
    HttpResponse r = server_->request("POST", "/webadmin", {{"Content-Type", "multipart/form-data; boundary=b0undary"}}, body);
    ASSERT_EQ(r.status, 200) << r.body;
    // Each of the two lines is eight characters and a newline, so the size is 9 + 9 = 18. A parser
    // that kept the line break before the delimiter would report 20.
    EXPECT_NE(r.body.find("<p id='upload'>[line one\nline two\n|18]</p>"), std::string::npos) << r.body;
    // The spooled upload is gone once the request is over.
    EXPECT_TRUE(fs::is_empty(site_->root() + "/tmp"));
}

// The web server takes no request larger than the largest form (a 32 MiB
// firmware image and its fields): a larger one never reaches webadmin.
TEST_F(WebadminUnderLighttpd, ARequestLargerThanTheLargestFormIsRefused) {
    std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\necho\r\n"
                       "--b0undary\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"fw.tar\"\r\n\r\n";
    // The filler alone is 32 MiB plus 64 KiB, 33,619,968 bytes, so the body is over 32 MiB before
    // its headers and delimiters are counted.
    body += std::string((32u << 20) + (64u << 10), 'k') + "\r\n--b0undary--\r\n";
    HttpResponse r = server_->request("POST", "/webadmin", {{"Content-Type", "multipart/form-data; boundary=b0undary"}}, body);
    EXPECT_EQ(r.status, 413);
    // The directory is shared with the upload test above, so this holds in either order just
    // because that test also leaves it empty.
    EXPECT_TRUE(fs::is_empty(site_->root() + "/tmp"));
}

// Parts that repeat their header or end inside it: the page is still served
// (under the sanitizers too, where a leak would end the program).
TEST_F(WebadminUnderLighttpd, MalformedMultipartBodiesAreServed) {
    // The first body gives one part two Content-Disposition lines with different names. The second
    // lets a delimiter follow a header without the blank line between them, then stops inside the
    // headers of the upload and has no closing delimiter.
    const std::string bodies[] = {
        "--b0undary\r\nContent-Disposition: form-data; name=\"first\"\r\n"
        "Content-Disposition: form-data; name=\"action\"\r\n\r\necho\r\n"
        "--b0undary\r\nContent-Disposition: form-data; name=\"show\"\r\n\r\necho\r\n--b0undary--\r\n",
        "--b0undary\r\nContent-Disposition: form-data; name=o\r\n--b0undary\r\n"
        "Content-Disposition: form-data; name=\"upload\"; filename=\"saved.cfg\"\r\nContent-Type: application/oc\r\n\r|",
    };
    for (const std::string& body : bodies) {
        // Action and target stand in the query string, so the echo page is chosen whatever the
        // parser manages to take from the broken body.
        HttpResponse r = server_->request("POST", "/webadmin?action=echo&show=echo",
                                          {{"Content-Type", "multipart/form-data; boundary=b0undary"}}, body);
        EXPECT_EQ(r.status, 200) << body << "\n" << server_->error_log();
        EXPECT_NE(r.body.find("<p id='action'>[echo]</p>"), std::string::npos) << r.body;
    }
}

// What ClearSilver cannot store of a request it reports on the error log:
// one line per report, whatever line breaks the request carried.
TEST_F(WebadminUnderLighttpd, RequestTextCannotAddLinesToTheErrorLog) {
    // Two parameters have names with two dots in a row, an empty step in a ClearSilver path. The
    // first carries a line feed in its value, the second a carriage return and line feed in its
    // name, so both places where request text enters a report are covered.
    HttpResponse r = server_->request("POST", "/webadmin", {{"Content-Type", "application/x-www-form-urlencoded"}},
                                      "action=echo&show=echo&a..b=x%0Aforged%20entry&c%0D%0Aforged..again=1");
    ASSERT_EQ(r.status, 200) << r.body;
    const std::string log = server_->error_log();
    // The doubled backslash in this literal stands for the two characters backslash and n in the
    // log: the line feed was written out as an escape.
    EXPECT_NE(log.find("Unable to set Query value: Query.a..b = x\\nforged entry"), std::string::npos) << log;
    // Reading the log line by line shows a break that got through: the rest of the report would
    // then stand as a line of its own, with the word forged but without the words of the report.
    std::istringstream lines(log);
    int forged = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("forged") == std::string::npos) continue;
        ++forged;
        EXPECT_NE(line.find("Unable to set Query value"), std::string::npos) << line;
    }
    // One line for each of the two parameters. The count also keeps the loop from passing on a log
    // that has no such line at all.
    EXPECT_EQ(forged, 2) << log;
}

TEST_F(WebadminUnderLighttpd, CookiesComeInAndGoOut) {
    // The request sends two cookies and the page must show the value of session alone. The
    // setcookie parameter makes the handler send a new value back, so one request covers both
    // directions.
    HttpResponse r = get("/webadmin?action=echo&show=echo&setcookie=fresh", {{"Cookie", "session=abc123; look=blue"}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("<p id='cookie'>[abc123]</p>"), std::string::npos) << r.body;
    EXPECT_NE(r.headers["set-cookie"].find("session=fresh; path=/"), std::string::npos) << r.headers["set-cookie"];
}

TEST_F(WebadminUnderLighttpd, FailingHandlerIsListedInThePage) {
    HttpResponse r = get("/webadmin?action=fail");
    ASSERT_EQ(r.status, 200) << r.body;
    // The error is a chain: this outer entry names the handler, and the next check finds the cause
    // from inside the plug-in, indented below it. Both texts stop before the line number, so
    // moving code in the sources does not break the test.
    EXPECT_NE(r.body.find("handler kx_test_fail returned error (function: _action_execute_handlers, file: controller"),
              std::string::npos) << r.body;
    // The message of the plug-in holds angle brackets, an ampersand and quotes, and must arrive
    // escaped so that it shows as text and does not become markup.
    EXPECT_NE(r.body.find("\n   the &lt;plugin&gt; failed &amp; said &quot;no&quot; (function: kx_test_fail, file: test_plugin"),
              std::string::npos) << r.body;
}

TEST_F(WebadminUnderLighttpd, PostHandlersRunAfterThePageAndNotForAHandledRequest) {
    HttpResponse page = get("/webadmin?action=echo&show=echo");
    ASSERT_EQ(page.status, 200);
    // The search for the post handler's comment starts at this position. A comment written before
    // the end of the page would not be found and the test would fail.
    size_t end = page.body.find("</html>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(page.body.find("<!-- post handler ran -->", end), std::string::npos) << page.body;

    // This action registers the same post handler, yet the exact match on the body leaves no room
    // for its comment.
    HttpResponse handled = get("/webadmin?action=handled");
    EXPECT_EQ(handled.status, 200);
    EXPECT_EQ(handled.headers["content-type"], "text/plain");
    EXPECT_EQ(handled.body, "answered by the handler\n");
}

TEST_F(WebadminUnderLighttpd, RequestWithoutActionGetsTheErrorPage) {
    HttpResponse r = get("/webadmin");
    // The error page is an ordinary answer to the client, with status 200, although the program
    // run directly with an empty query ends with exit status 1.
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("<html><body class='error'><pre>Content failed to be generated<br><br>no actions in request "
                          "(function: _action_load_input, file: controller, line: "),
              std::string::npos) << r.body;
}

TEST_F(WebadminUnderLighttpd, ServesTheIndexAndHidesConfiguration) {
    HttpResponse index = get("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("webadmin?action=home"), std::string::npos);
    // Both files have to lie in the document root because webadmin reads them there, so the server
    // must deny them by rule. The status 403 tells a denied file from one that is absent.
    EXPECT_EQ(get("/admin-config.hdf").status, 403);
    EXPECT_EQ(get("/ui/templates/frame.cs").status, 403);
}

TEST_F(WebadminUnderLighttpd, BrowserShowsOneFramedPage) {
    // A fresh profile keeps caches and settings of an earlier browser run out of the result.
    TempDir profile;
    std::string url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/webadmin?action=home";
    std::string dom;
    int status = testsupport::run({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile.path(),
                                   "--virtual-time-budget=2000", "--dump-dom", url},
                                  &dom);
    ASSERT_EQ(status, 0) << dom;
    // One document: the frame's navigation and the page's heading share one body.
    EXPECT_EQ(dom.find("<body"), dom.rfind("<body")) << dom;
    size_t body = dom.find("<body class=\"home\">");
    ASSERT_NE(body, std::string::npos) << dom;
    EXPECT_LT(body, dom.find("<div class=\"nav\"><a href=\"webadmin?action=home\">Home</a>"));
    EXPECT_LT(body, dom.find("<h1>Access point administration</h1>"));
    EXPECT_NE(dom.find("<title>Access point administration</title>"), std::string::npos);
    // A second run leaves a picture for people to look at. Its exit status is not checked, so it
    // does not decide the test.
    testsupport::run({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile.path(),
                      "--window-size=900,500", "--screenshot=" + testsupport::artifacts_dir() + "/webadmin-home.png", url});
}

// webadmin started directly, as a web server starts a CGI program.
class WebadminAsCgi : public ::testing::Test {
protected:
    struct Result {
        int status;
        std::string output;
    };

    // Runs the linked program once and returns its exit status with what it wrote. The output is
    // the raw CGI answer, headers and body together, since no web server stands between.
    Result run(std::vector<std::string> env, const std::string& input = {}) {
        testsupport::ProcessOptions options;
        // The program starts in the document root, the directory that holds its configuration and
        // its ui files.
        options.directory = site.www();
        options.env = std::move(env);
        options.env.push_back("DEVICE_ROOT=" + site.root());
        options.input = input;
        Result r;
        r.status = testsupport::run({site.www() + "/webadmin"}, &r.output, options);
        return r;
    }

    // The site is a plain member here, so every test gets its own and may delete files from it.
    Site site;
};

TEST_F(WebadminAsCgi, GetWithQueryString) {
    Result r = run({"REQUEST_METHOD=GET", "QUERY_STRING=action=echo&show=echo&message=direct"});
    EXPECT_EQ(r.status, 0) << r.output;
    // Keeps the header lines up to and including the line break of the last one. If there is no
    // blank line, find gives npos, the sum wraps round to 1, and the single character left fails
    // the check below.
    std::string header = r.output.substr(0, r.output.find("\r\n\r\n") + 2);
    EXPECT_NE(header.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("<p id='message'>[direct]</p>"), std::string::npos);
}

TEST_F(WebadminAsCgi, PostFromStandardInput) {
    std::string body = form_encode({{"action", "echo"}, {"show", "echo"}, {"message", "from stdin"}});
    // A CGI program learns the length of its input from CONTENT_LENGTH and not from the end of the
    // stream, so the two have to agree here.
    Result r = run({"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                    "CONTENT_LENGTH=" + std::to_string(body.size())},
                   body);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("<p id='message'>[from stdin]</p>"), std::string::npos) << r.output;
}

TEST_F(WebadminAsCgi, ExitStatusTellsFailures) {
    Result poll = run({"REQUEST_METHOD=GET", "QUERY_STRING=poll=device.radio"});
    EXPECT_EQ(poll.status, 1);
    EXPECT_EQ(poll.output, "");   // a malformed poll writes nothing
    // Unlike the poll, a request without an action still writes an error page; the exit status
    // alone marks the failure for the caller.
    Result none = run({"REQUEST_METHOD=GET", "QUERY_STRING="});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("no actions in request"), std::string::npos);
    // The header promises 50 bytes but action=home has 11, so the input ends early. The value that
    // did arrive must not be acted on as if the form were whole.
    Result short_body = run({"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                             "CONTENT_LENGTH=50"},
                            "action=home");
    EXPECT_EQ(short_body.status, 1);
    EXPECT_NE(short_body.output.find("A CGI parse error occured"), std::string::npos) << short_body.output;
}

TEST_F(WebadminAsCgi, MissingConfigurationEndsStartUpSilently) {
    fs::remove(site.www() + "/admin-config.hdf");
    Result r = run({"REQUEST_METHOD=GET", "QUERY_STRING=action=home"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
}

// With a password file the server asks every request for the user
// "admin" and the password whose hash the file holds; the style sheet
// alone is served to anyone. A refused request never reaches webadmin.
TEST(WebadminBehindPassword, OnlyTheAdministratorGetsThrough) {
    Site site;
    TempDir dir;
    // The braces zero the work area, as crypt_rn needs on first use. The hash it returns lies
    // inside this buffer, which is why it is copied into a string.
    crypt_data data{};
    const std::string hash = crypt_rn("pass-w0rd", "$6$testsalt$", &data, sizeof data);
    // The file is kept in a directory of its own, outside the document root, so it has no URL.
    const std::string password_file = dir.path() + "/htpasswd";
    write_file(password_file, "admin:" + hash + "\n");
    testsupport::LighttpdOptions options;
    options.document_root = site.www();
    options.device_root = site.root();
    options.password_file = password_file;
    testsupport::Lighttpd server(options);
    // Builds the header of Basic authentication, which is the word Basic and the base64 form of
    // user:password.
    auto as = [](const std::string& user_password) {
        return std::map<std::string, std::string>{{"Authorization", "Basic " + testsupport::base64(user_password)}};
    };
    const std::string target = "/webadmin?action=echo&show=echo&message=reached";
    struct Case {
        std::map<std::string, std::string> headers;
        int status;
    };
    // Five ways to fail and one to pass: no header, a wrong password, the right one with a space
    // after it, another user with the right password, and an empty password. The space shows that
    // the comparison takes the password exactly as sent.
    const Case cases[] = {
        {{}, 401},
        {as("admin:wrong"), 401},
        {as("admin:pass-w0rd "), 401},
        {as("root:pass-w0rd"), 401},
        {as("admin:"), 401},
        {as("admin:pass-w0rd"), 200},
    };
    for (const Case& c : cases) {
        HttpResponse r = server.request("GET", target, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body;
        // The message comes back through the echo page, so its presence shows that webadmin ran.
        // Both sides are booleans: it must be there for status 200 and be missing for the
        // refusals.
        EXPECT_EQ(r.body.find("[reached]") != std::string::npos, c.status == 200) << r.body;
        if (c.status == 401) {
            EXPECT_NE(r.headers["www-authenticate"].find("Basic realm=\"Access point\""), std::string::npos);
        }
    }
    EXPECT_EQ(server.request("GET", "/style.css").status, 200);
    EXPECT_EQ(server.request("GET", "/index.html").status, 401);
}

}  // namespace
