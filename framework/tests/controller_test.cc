// One request at a time through the whole controller, in this process:
// ClearSilver's CGI layer reads a crafted environment and body, and the
// response is collected as the web server would receive it.
#include "framework/controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/config.h"
#include "framework/data_service.h"
#include "framework/neo.h"
#include "framework/tests/cgi_emulation.h"
#include "framework/tests/recording_service.h"
#include "framework/ui.h"
#include "testsupport/testsupport.h"

namespace {

using kxtest::get_env;
using kxtest::post_env;
using kxtest::same_origin_get_env;
using kxtest::service_calls;
using testsupport::TempDir;
using testsupport::write_file;

// The handlers registered with the controller are plain functions and carry no state, so they
// leave their marks in this one shared list. It is static and lasts across requests and tests;
// SetUp empties it.
std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

// Records which handler ran and for which action, for example "one:page". A null action_id is
// logged as "-", because building a string from a null pointer is undefined.
kx_err* h_one(handler_context* c) {
    trace().push_back(std::string("one:") + (c->action_id ? c->action_id : "-"));
    return nullptr;
}
kx_err* h_two(handler_context* c) {
    trace().push_back(std::string("two:") + (c->action_id ? c->action_id : "-"));
    return nullptr;
}
// Raises an error with a fixed function, file and line, so a test can match the whole text
// "(function: h_fail, file: test, line: 9)". The markup in the message shows whether the page
// escapes it.
kx_err* h_fail(handler_context*) { return kx_err_raise("h_fail", "test", 9, "radio <b>broke</b>"); }
// Logs before it stops, so the trace proves that the handler itself ran; the result of
// ui_stop_propagation goes straight back to the controller.
kx_err* h_stop(handler_context* c) {
    trace().push_back("stop");
    return ui_stop_propagation(c);
}
kx_err* h_handled(handler_context* c) {
    trace().push_back("handled");
    c->handled = 1;
    return nullptr;
}
// Leaves c->handled alone. Listed after h_handled it lets the page be written again, so a handler
// that answers the request itself has to come last in its list.
kx_err* h_unhandled(handler_context*) {
    trace().push_back("unhandled");
    return nullptr;
}
// The name is a key below a "targets" node of the configuration, not a file: "other" leads to
// other.cs only where targets.other says so.
kx_err* h_show_other(handler_context* c) { return ui_set_display_template(c, "other"); }
kx_err* h_show_page(handler_context* c) { return ui_set_display_template(c, "page"); }
kx_err* h_show_missing(handler_context* c) { return ui_set_display_template(c, "nosuch"); }
// Copies up to three request inputs into the template values that page.cs prints as echo=, cookie=
// and upload=. Each one is optional, and the handler returns success whichever of them are
// present.
kx_err* h_echo(handler_context* c) {
    if (const char* m = ui_get_input_value(c, "message")) ui_set_template_value(c, "echo", m);
    char* cookie = nullptr;
    ui_get_cookie(c, "session", &cookie);
    if (cookie) ui_set_template_value(c, "cookie", cookie);
    char* upload = nullptr;
    // The error is freed here instead of being returned, because a returned error would end the
    // handler run and h_set_cookie, listed after this handler in CookiesInAndOut, would not be
    // reached.
    if (kx_err* err = kxcgi_get_file_content(c->request->cgi, "upload", &upload)) {
        kx_err_free(err);
    } else {
        ui_set_template_value(c, "upload", upload);
        // The content comes in a malloc'd buffer that belongs to this handler, so it is released
        // once the template value has been set.
        std::free(upload);
    }
    return nullptr;
}
kx_err* h_set_cookie(handler_context* c) { return ui_set_cookie(c, "session", "s1", "/", nullptr, nullptr, 0); }
// Leaves two marks: the log entry shows that the handler ran, and the HTML comment written to the
// response shows where in the output it ran.
kx_err* h_post(handler_context*) {
    trace().push_back("post");
    kxcgi_write("<!-- post -->");
    return nullptr;
}
kx_err* h_init(handler_context* c) {
    trace().push_back(std::string("init:") + (c->action_id ? c->action_id : "-"));
    return nullptr;
}

kx_err* h_reboot(handler_context* c) {
    // The check has to come before the action. When it raises an error the function returns at
    // once, so "rebooted" in the trace means the request was accepted.
    if (kx_err* err = ui_require_write_request(c)) return err;
    trace().push_back("rebooted");
    return nullptr;
}

class ControllerTest : public ::testing::Test {
protected:
    // Tests also call this in mid-test to start over. It resets the framework, empties both logs
    // and writes the standard templates again, but it keeps the configuration file and
    // register_more. A test with its own page.cs must therefore write it after this call.
    void SetUp() override {
        kx::framework_reset();
        trace().clear();
        service_calls().clear();
        // Prints each value as name=value; with a closing semicolon, so that a search such as
        // "cookie=abc;" matches the whole value. The err field prints the value of KX.err and then
        // each of its children after a "|".
        write_file(ui() + "/page.cs", "<html><body>action=<?cs var:current_action ?>;echo=<?cs var:html_escape(echo) ?>;"
                                      "cookie=<?cs var:cookie ?>;upload=<?cs var:upload ?>;"
                                      "err=<?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>|<?cs var:html_escape(e) ?><?cs /each ?>;"
                                      "data=<?cs var:rec.system_s.0.hostname ?>;</body></html>");
        write_file(ui() + "/other.cs", "<html><body>other page</body></html>");
        // A parent template: the TEMPLATE mark is the place where the inner page is put, giving
        // "frame[...]" around it.
        write_file(ui() + "/frame.cs", "<html><body>frame[<?TEMPLATE client ?>]</body></html>");
        // This directory lies below the root that serve names in DEVICE_ROOT.
        testsupport::make_dirs(root.path() + "/tmp");
    }
    void TearDown() override { kx::framework_reset(); }

    std::string ui() const { return dir.path() + "/ui"; }

    // Only writes the file. The controller reads it when serve calls controller_init, so a test
    // may add templates or further files between this call and the request. The search path is put
    // in front so that target files such as page.cs are found in ui().
    void config(const std::string& text) {
        write_file(dir.path() + "/admin-config.hdf", "application.searchpath = " + ui() + "\n" + text);
    }

    // Serves one request; returns the error and keeps the response.
    kx_err* serve(std::map<std::string, std::string> env, const std::string& body = {}) {
        // Both objects live until the function returns, so the device root and the emulated CGI
        // environment are in place for the start, the registrations and the request.
        testsupport::ScopedEnv device_root("DEVICE_ROOT", root.path());
        kxtest::CgiEmulation cgi(std::move(env), body);
        // Every call starts the controller anew, so a test that serves twice goes through this
        // twice. The check is an EXPECT because a gtest ASSERT can only be used in a function that
        // returns void.
        kx_err* err = controller_init((dir.path() + "/admin-config.hdf").c_str());
        EXPECT_EQ(err, nullptr) << (err ? err->message : "");
        // Handlers and services are registered after the start and before the request, and again
        // on each call. An empty function means that the test needs none.
        if (register_more) register_more();
        err = controller_process_request();
        // The response is copied out while the emulation still exists. It is stored even when err
        // is set, since error pages are checked too; the caller takes over err and must free it.
        output = cgi.output();
        return err;
    }

    // For requests where controller_process_request itself must succeed. Errors that the
    // controller lists in the page, such as a failing handler, do not count here: they show up in
    // the returned text as err=.
    std::string serve_ok(std::map<std::string, std::string> env, const std::string& body = {}) {
        kx_err* err = serve(std::move(env), body);
        EXPECT_EQ(err, nullptr) << (err ? err->message : "") << "\n" << output;
        kx_err_free(err);
        return output;
    }

    // Takes ownership of the error. The message is copied before the free because it belongs to
    // the error object, and "(none)" makes a test that wrongly got success fail with readable text
    // instead of reading a null pointer.
    std::string error_text(kx_err* err) {
        std::string s = err ? err->message : "(none)";
        kx_err_free(err);
        return s;
    }

    // Holds admin-config.hdf and the ui directory with the templates; root is kept apart and
    // serves as the device's file system.
    TempDir dir;
    TempDir root;
    // The response of the latest serve call; the next call replaces it.
    std::string output;
    // Stays set through SetUp, so a second request in the same test registers the same handlers
    // unless the test assigns a new function.
    std::function<void()> register_more;
};

// Ends in a newline so that tests can append further configuration lines to it.
constexpr const char* kPageSpec = "actions.page.targets.page = page.cs\n";

TEST_F(ControllerTest, RendersThePageOfTheAction) {
    config(kPageSpec);
    std::string out = serve_ok(get_env("action=page"));
    // The two characters added keep the line end of the last header, so a search text ending in
    // "\r\n" can match that header too.
    std::string header = out.substr(0, out.find("\r\n\r\n") + 2);
    EXPECT_NE(header.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos) << out;
    EXPECT_NE(header.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("<html><body>action=page;"), std::string::npos) << out;
    // Written as rendered: no white-space stripping, no timing footer.
    EXPECT_EQ(out.substr(out.size() - 14), "</body></html>");
}

TEST_F(ControllerTest, NoActionsEndInTheErrorPageAndPostHandlersRun) {
    config(kPageSpec);
    register_more = [] { controller_register_post_handler(h_post); };
    kx_err* err = serve(get_env(""));
    EXPECT_EQ(error_text(err), "no actions in request");
    // rfind with position 0 looks only at the start, so a result of 0 means "begins with". The
    // text stops before the line number, which changes whenever the controller is edited.
    EXPECT_EQ(output.rfind("content-type: text/html\n\n<html><body class='error'><pre>Content failed to be generated<br><br>"
                           "no actions in request (function: _action_load_input, file: controller, line: ", 0), 0u)
        << output;
    // One response: no second page follows the error page.
    EXPECT_EQ(output.find("Rendering failed"), std::string::npos);
    // The first and the last match being the same place means there is no second closing tag; the
    // check for "</html>" before the post mark further down rules out that there is none at all.
    EXPECT_EQ(output.find("</html>"), output.rfind("</html>"));
    EXPECT_EQ(trace(), std::vector<std::string>{"post"});
    EXPECT_NE(output.find("</html><!-- post -->"), std::string::npos);
}

TEST_F(ControllerTest, ErrorPageEscapesHtml) {
    config(kPageSpec);
    // The query is percent-encoded, so %26 becomes "&" inside the value and does not split it. The
    // returned error keeps the decoded text as it is, while the page must show it as entities.
    kx_err* err = serve(get_env("action=%3Cscript%3Ealert(%27x%27)%3C/script%3E%26%22"));
    EXPECT_EQ(error_text(err), "no spec for input action <script>alert('x')</script>&\"");
    EXPECT_EQ(output.find("<script>"), std::string::npos) << output;
    EXPECT_NE(output.find("no spec for input action &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"),
              std::string::npos) << output;
}

TEST_F(ControllerTest, ParseErrorWritesItsPage) {
    config(kPageSpec);
    auto env = post_env("action=page");
    // The body "action=page" has 11 bytes, so reading the announced 100 comes up short and parsing
    // fails before any action is looked up.
    env["CONTENT_LENGTH"] = "100";   // more than the body holds
    kx_err* err = serve(env, "action=page");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err->message).rfind("A CGI error has occurred while parsing", 0), 0u);
    kx_err_free(err);
    EXPECT_EQ(output.rfind("content-type: text/html\n\n<html><body class='error'><pre>A CGI parse error occured<br><br>", 0), 0u)
        << output;
}

TEST_F(ControllerTest, PollValues) {
    config(kPageSpec);
    register_more = [] {
        data_register_service("rec", kxtest::rec_service);
        controller_register_post_handler(h_post);
    };
    // A poll value is a service name, a path in that service and a number after "@". Here "rec" is
    // the registered service and "system.hostname" the path it is asked for.
    std::string out = serve_ok(same_origin_get_env("poll=rec.system.hostname@17"));
    ASSERT_EQ(service_calls().size(), 2u);   // "init", then the read
    EXPECT_EQ(service_calls()[1].path, "system.hostname");
    // The script makes each level of the path only where it is undefined, from the outside in, and
    // then assigns the value. The leading blank line ties the script to the very start of the
    // body.
    EXPECT_NE(out.find("\r\n\r\nif( typeof(document.rec) == 'undefined' ) { document.rec = new Object(); }\n"
                       "if( typeof(document.rec.system) == 'undefined' ) { document.rec.system = new Object(); }\n"
                       "if( typeof(document.rec.system.hostname) == 'undefined' ) { document.rec.system.hostname = new Object(); }\n"
                       "document.rec.system.hostname = 'value of system.hostname';\n"),
              std::string::npos) << out;
    EXPECT_TRUE(trace().empty());   // no post handlers for a poll

    kx::framework_reset();
    // Empties the call log and the trace; register_more stays, so the second poll has the same
    // service and fails only because its "@" part is missing.
    SetUp();
    config(kPageSpec);
    kx_err* err = serve(same_origin_get_env("poll=rec.system.hostname"));
    EXPECT_EQ(error_text(err), "malformed poll value: rec.system.hostname");
    // A malformed poll writes no error page, unlike an action request; the error is only returned.
    EXPECT_EQ(output, "");
}

TEST_F(ControllerTest, FailingHandlerIsListedAndThePageStillRenders) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_fail h_one\n");
    register_more = [] {
        controller_register_action_handler("h_fail", h_fail);
        controller_register_action_handler("h_one", h_one);
    };
    std::string out = serve_ok(get_env("action=page"));
    // The error is printed as a chain: first the controller's own line naming the handler, then on
    // a new line, indented by three blanks, the error that the handler raised.
    EXPECT_NE(out.find("err=handler h_fail returned error (function: _action_execute_handlers, file: controller, line: "),
              std::string::npos) << out;
    EXPECT_NE(out.find("\n   radio &lt;b&gt;broke&lt;/b&gt; (function: h_fail, file: test, line: 9);"), std::string::npos) << out;
    EXPECT_TRUE(trace().empty());   // the first error ends the handler run
}

TEST_F(ControllerTest, DebugDumpOfThePageMasksSecrets) {
    config(std::string(kPageSpec) + "display_data_model = true\n");
    write_file(ui() + "/page.cs", "<html><body><pre><?cs var:html_escape(KX.debug) ?></pre></body></html>");
    // The same form text is given twice, once to build the request environment and once as the
    // body; the two must agree, or the announced length would not fit what is sent.
    std::string out = serve_ok(post_env(testsupport::form_encode({{"action", "page"}, {"password", "hunter2"},
                                                                  {"message", "visible"}})),
                               testsupport::form_encode({{"action", "page"}, {"password", "hunter2"}, {"message", "visible"}}));
    EXPECT_NE(out.find("current_action = page"), std::string::npos) << out;
    EXPECT_NE(out.find("message = visible"), std::string::npos) << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    // The field stays in the dump under its name and only its value is replaced, so a reader can
    // still see that it was sent.
    EXPECT_NE(out.find("password = @unchanged@"), std::string::npos) << out;
}

TEST_F(ControllerTest, HandledRequestWritesNothingAndRunsNoPostHandlers) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_handled\n");
    register_more = [] {
        controller_register_action_handler("h_handled", h_handled);
        controller_register_post_handler(h_post);
    };
    // The whole response is empty, headers included: a handler that sets handled takes over the
    // output completely.
    EXPECT_EQ(serve_ok(get_env("action=page")), "");
    EXPECT_EQ(trace(), std::vector<std::string>{"handled"});
}

TEST_F(ControllerTest, LastHandlerDecidesWhetherTheRequestIsHandled) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_handled h_unhandled\n");
    register_more = [] {
        controller_register_action_handler("h_handled", h_handled);
        controller_register_action_handler("h_unhandled", h_unhandled);
    };
    EXPECT_NE(serve_ok(get_env("action=page")).find("action=page"), std::string::npos);
}

TEST_F(ControllerTest, PostHandlersRunAfterThePageIsWritten) {
    config(kPageSpec);
    register_more = [] { controller_register_post_handler(h_post); };
    std::string out = serve_ok(get_env("action=page"));
    // The 27 characters are the 14 of "</body></html>" and the 13 of "<!-- post -->", so nothing
    // may come between the page and the post handler's text.
    EXPECT_EQ(out.substr(out.size() - 27), "</body></html><!-- post -->");
}

TEST_F(ControllerTest, ActionChainLoadsTheLastActionsLists) {
    config("actions.first.handlers = h_one\nactions.first.targets.page = page.cs\n"
           "actions.second.handlers = h_two\nactions.second.targets.other = other.cs\n");
    register_more = [] {
        controller_register_action_handler("h_one", h_one);
        controller_register_action_handler("h_two", h_two);
    };
    // %3F decodes to "?", and the part of an action value from there on is dropped:
    // "first?ignored" counts as "first". Otherwise the request would end with a missing spec.
    std::string out = serve_ok(get_env("action=first%3Fignored&action=second"));
    EXPECT_EQ(trace(), std::vector<std::string>{"two:second"});
    EXPECT_NE(out.find("other page"), std::string::npos) << out;
}

TEST_F(ControllerTest, RepeatedActionValuesEachCountOnceInOrder) {
    config("actions.a.targets.page = page.cs\nactions.b.handlers = h_two\nactions.b.targets.page = page.cs\n");
    register_more = [] { controller_register_action_handler("h_two", h_two); };
    std::string out = serve_ok(get_env("action=b&action=a&action=b"));
    // The chain is b, a, b: the last action b has the lists; the page names the first.
    EXPECT_EQ(trace(), std::vector<std::string>{"two:b"});
    EXPECT_NE(out.find("action=b;"), std::string::npos) << out;
}

// The configuration names no action at all. The entry is put together from files below the search
// path's "actions" directory, one of them in a subdirectory.
TEST_F(ControllerTest, ActionEntryFromASearchDirectoryFile) {
    config("");
    write_file(ui() + "/actions/extra.hdf", "actions.extra.targets.page = page.cs\nactions.extra.handlers = h_one\n");
    write_file(ui() + "/actions/more/extra2.hdf", "actions.extra.targets.other = other.cs\n");
    register_more = [] { controller_register_action_handler("h_one", h_one); };
    std::string out = serve_ok(get_env("action=extra"));
    EXPECT_EQ(trace(), std::vector<std::string>{"one:extra"});
    EXPECT_NE(out.find("action=extra;"), std::string::npos) << out;
    // The second file adds its target to the same entry instead of replacing it. The configuration
    // can still be read here because it is reset only in TearDown.
    EXPECT_EQ(kx::value_of(_get_config(), "actions.extra.targets.other"), "other.cs");
}

TEST_F(ControllerTest, UnknownActionsAndHandlers) {
    struct Case { const char* config; const char* query; const char* error; };
    // The second and third cases differ in where the lookup fails. Without an entry for x.y the
    // input action is refused by its full name; with one, it passes that check and then fails
    // under the id "y". The last case is refused for its form, with another message than a plain
    // name that is not registered.
    const Case cases[] = {
        {"", "action=nosuch", "no spec for input action nosuch"},
        {"actions.x.targets.page = page.cs\n", "action=x.y", "no spec for input action x.y"},
        {"actions.x.y.targets.page = page.cs\n", "action=x.y", "no spec for action id: y"},
        {"actions.x.handlers = h_nosuch\n", "action=x", "action handler not found for h_nosuch."},
        {"actions.x.handlers = ../../lib/evil\n", "action=x", "action handler name ../../lib/evil is not a plain name."},
    };
    for (const Case& c : cases) {
        SetUp();
        config(c.config);
        EXPECT_EQ(error_text(serve(get_env(c.query))), c.error) << c.query;
        EXPECT_NE(output.find("Content failed to be generated<br><br>"), std::string::npos) << output;
    }
}

TEST_F(ControllerTest, InitHandlersShareOneRunAndTheTableHoldsEight) {
    config(kPageSpec);
    register_more = [] {
        for (int i = 0; i < 8; ++i) ASSERT_EQ(controller_register_init_handler(h_init), nullptr);
        // The ninth registration is refused with an error that the caller has to free, and the
        // eight entries before it stay in place.
        kx_err* err = controller_register_init_handler(h_one);
        ASSERT_NE(err, nullptr);
        EXPECT_STREQ(err->message, "Unable to register init handler.  Limit (8) has been reached.");
        kx_err_free(err);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(controller_register_post_handler(h_post), nullptr);
        err = controller_register_post_handler(h_post);
        ASSERT_NE(err, nullptr);
        kx_err_free(err);
    };
    serve_ok(get_env("action=page"));
    // Eight init and eight post runs. h_one would have added a seventeenth entry had its refused
    // registration been kept. The init entries show "-" because no action id is set yet when they
    // run.
    ASSERT_EQ(trace().size(), 16u);
    EXPECT_EQ(trace()[0], "init:-");
    EXPECT_EQ(trace()[7], "init:-");
    EXPECT_EQ(trace()[8], "post");
}

TEST_F(ControllerTest, GlobalsHandlersRunAfterActionsUnlessSuppressed) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_one\nglobals.handlers = h_nosuch h_two\n"
           "actions.dot.handlers = .\nactions.dot.targets.page = page.cs\n");
    auto registrations = [] {
        controller_register_action_handler("h_one", h_one);
        controller_register_action_handler("h_two", h_two);
        // The name "." is run like any other handler, which is why the second half expects
        // "unhandled" in the trace; listing it also keeps globals.handlers from running for that
        // action.
        controller_register_action_handler(".", h_unhandled);
    };
    register_more = registrations;
    serve_ok(get_env("action=page"));
    // The unregistered h_nosuch in globals.handlers neither ends the request nor keeps h_two from
    // running, whereas an unknown name in an action's own list is an error.
    EXPECT_EQ(trace(), (std::vector<std::string>{"one:page", "two:page"}));
    SetUp();
    config(std::string(kPageSpec) + "globals.handlers = h_two\nactions.dot.handlers = .\nactions.dot.targets.page = page.cs\n");
    register_more = registrations;
    serve_ok(get_env("action=dot"));
    EXPECT_EQ(trace(), std::vector<std::string>{"unhandled"});
}

TEST_F(ControllerTest, StopEndsOnlyItsOwnActionsList) {
    config("actions.a.handlers = h_stop h_one\nactions.b.handlers = h_two\nactions.b.targets.page = page.cs\n"
           "actions.a.targets.page = page.cs\n");
    register_more = [] {
        controller_register_action_handler("h_stop", h_stop);
        controller_register_action_handler("h_one", h_one);
        controller_register_action_handler("h_two", h_two);
    };
    // Only the last action of a chain has handlers, so stop is shown on one action.
    serve_ok(get_env("action=a"));
    EXPECT_EQ(trace(), std::vector<std::string>{"stop"});
}

TEST_F(ControllerTest, DisplayTemplateFromTheActionsOrTheGlobalsTargets) {
    // Action a chooses twice and the later choice wins. Action b has no target "page" of its own,
    // so the name is found in globals.targets. Action c asks for a name that neither list has, so
    // its choice fails.
    config("actions.a.handlers = h_show_page h_show_other\nactions.a.targets.other = other.cs\n"
           "globals.targets.page = page.cs\nactions.b.handlers = h_show_page\nactions.b.targets.other = other.cs\n"
           "actions.c.handlers = h_show_missing\nactions.c.targets.other = other.cs\n");
    register_more = [] {
        controller_register_action_handler("h_show_page", h_show_page);
        controller_register_action_handler("h_show_other", h_show_other);
        controller_register_action_handler("h_show_missing", h_show_missing);
    };
    EXPECT_NE(serve_ok(get_env("action=a")).find("other page"), std::string::npos);
    // The configuration and the registrations are still there after this, so each request runs
    // with the same setup.
    SetUp();
    EXPECT_NE(serve_ok(get_env("action=b")).find("action=b;"), std::string::npos);
    SetUp();
    std::string out = serve_ok(get_env("action=c"));
    EXPECT_NE(out.find("other page"), std::string::npos);   // the error is listed; the first target is the page
}

TEST_F(ControllerTest, ActionWithoutTargetsNamesItsIdInTheNoContentPage) {
    config("actions.bare.handlers = h_one\n");
    register_more = [] { controller_register_action_handler("h_one", h_one); };
    // Compares the complete response: with no target there is no template to render, so the error
    // page is the only output. This is still not an error of the request, since serve_ok accepts
    // it.
    EXPECT_EQ(serve_ok(get_env("action=bare")),
              "content-type: text/html\n\n<html><body class='error'><pre><br>Content failed to be generated for action bare"
              "</pre></body></html>");
}

TEST_F(ControllerTest, ParentTemplatesOfTheActionAndTheGlobals) {
    write_file(ui() + "/outer.cs", "<html><body>outer{<?TEMPLATE client ?>}</body></html>");
    // The parents of the globals lie outside those of the action, giving outer{frame[page]}. For
    // "alone" the value "." takes the place of a list and leaves out the globals' parents as well.
    config(std::string(kPageSpec) + "actions.page.parent_templates.frame = frame.cs\nglobals.parent_templates.outer = outer.cs\n"
           "actions.alone.targets.page = other.cs\nactions.alone.parent_templates = .\n");
    std::string out = serve_ok(get_env("action=page"));
    size_t outer = out.find("outer{"), frame = out.find("frame["), page = out.find("action=page");
    ASSERT_NE(page, std::string::npos) << out;
    // A missing text has the position npos, the largest value, so these two comparisons also fail
    // when "outer{" or "frame[" is absent; only the page needs its own check.
    EXPECT_LT(outer, frame);
    EXPECT_LT(frame, page);
    SetUp();
    out = serve_ok(get_env("action=alone"));
    EXPECT_EQ(out.find("outer{"), std::string::npos) << out;
    EXPECT_NE(out.find("other page"), std::string::npos);
}

TEST_F(ControllerTest, PostedWriteGroupsRunInOrderThenSyncThenData) {
    config(std::string(kPageSpec) + "globals.data = rec.system.hostname\n");
    register_more = [] { data_register_service("rec", kxtest::rec_service); };
    // The fields are posted as update, insert, delete, in the reverse of the order in which the
    // groups must run, so the result cannot come from the order of the form.
    std::string body = testsupport::form_encode({{"action", "page"},
                                                 {"update.rec.radio[wlan0].channel", "6"},
                                                 {"insert.rec.vlan[v5].id", "5"},
                                                 {"delete.rec.mac[m1].x", "1"},
                                                 {"update.nosuch.a.b", "1"}});
    std::string out = serve_ok(post_env(body), body);
    std::vector<std::string> seen;
    for (const auto& c : service_calls()) seen.push_back(c.command + " " + c.path);
    // The last part of a field name is a value inside the instance and not part of the call's
    // path: update.rec.radio[wlan0].channel arrives as "update radio[wlan0]". The field for the
    // unregistered service makes no call, and the data is read after the sync.
    EXPECT_EQ(seen, (std::vector<std::string>{"send init", "delete mac[m1]", "insert vlan[v5]", "update radio[wlan0]",
                                              "send sync", "(null) system.hostname"}));
    EXPECT_NE(out.find("data=value of system.hostname;"), std::string::npos) << out;
}

TEST_F(ControllerTest, NoSyncWithoutWrites) {
    config(kPageSpec);
    register_more = [] { data_register_service("rec", kxtest::rec_service); };
    // This update field names a service but no path, and it comes in a GET, so the service sees
    // only its init call and no sync follows.
    serve_ok(get_env("action=page&update.rec=x"));
    ASSERT_EQ(service_calls().size(), 1u);
    EXPECT_EQ(service_calls()[0].path, "init");
}

TEST_F(ControllerTest, CookiesInAndOut) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_echo h_set_cookie\n");
    register_more = [] {
        controller_register_action_handler("h_echo", h_echo);
        controller_register_action_handler("h_set_cookie", h_set_cookie);
    };
    auto env = get_env("action=page");
    env["HTTP_COOKIE"] = "session=abc; other=x";
    std::string out = serve_ok(env);
    EXPECT_NE(out.find("cookie=abc;"), std::string::npos) << out;
    // The new cookie is the first header of the response, while the page still shows the "abc"
    // that the browser sent, because the two handlers use different sides of the request.
    EXPECT_EQ(out.rfind("Set-Cookie: session=s1; path=/", 0), 0u) << out;
}

TEST_F(ControllerTest, MultipartUploadReachesTheHandler) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_echo\n");
    register_more = [] { controller_register_action_handler("h_echo", h_echo); };
    std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\npage\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nhello\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"cfg.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nline one\nline two\r\n--XyZ--\r\n";
    auto env = post_env(body);
    // Replaces the content type set by post_env; without the boundary given here the parts could
    // not be told apart. The line break before each delimiter belongs to the delimiter, so the
    // upload ends in "line two" without a newline.
    env["CONTENT_TYPE"] = "multipart/form-data; boundary=XyZ";
    std::string out = serve_ok(env, body);
    EXPECT_NE(out.find("echo=hello;"), std::string::npos) << out;
    EXPECT_NE(out.find("upload=line one\nline two;"), std::string::npos) << out;
}

// The boundary parameter in the forms a client may send it: any case,
// blanks around "=", quoted, after other parameters.
TEST_F(ControllerTest, MultipartBoundaryInAnyFormIsFound) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_echo\n");
    register_more = [] { controller_register_action_handler("h_echo", h_echo); };
    std::string body =
        "--a b\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\npage\r\n"
        "--a b\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nhello\r\n--a b--\r\n";
    // The boundary contains a blank and so has to be quoted, and its value runs to the closing
    // quote. Both requests are served without a SetUp between them, so the handler is registered
    // again each time.
    for (const char* type : {"multipart/form-data; boundary=\"a b\"", "Multipart/Form-Data; charset=utf-8; BOUNDARY = \"a b\""}) {
        auto env = post_env(body);
        env["CONTENT_TYPE"] = type;
        EXPECT_NE(serve_ok(env, body).find("echo=hello;"), std::string::npos) << type << "\n" << output;
    }
}

// Without a boundary the body cannot be read: the request ends with its
// error page instead of ending the program.
TEST_F(ControllerTest, MultipartWithoutBoundaryIsRefused) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_echo\n");
    register_more = [] { controller_register_action_handler("h_echo", h_echo); };
    std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\npage\r\n--XyZ--\r\n";
    // The forms cover no parameter at all, a stray word, the name without "=", an empty value, an
    // empty quoted value, and a name that merely ends in "boundary". The last one shows that the
    // whole parameter name has to match.
    for (const char* type : {"multipart/form-data", "multipart/form-data; yZ", "multipart/form-data; boundary",
                             "multipart/form-data; boundary=", "multipart/form-data; boundary=\"\"",
                             "multipart/form-data; xboundary=XyZ"}) {
        auto env = post_env(body);
        env["CONTENT_TYPE"] = type;
        EXPECT_EQ(error_text(serve(env, body)), "A multipart request without a boundary cannot be parsed") << type;
        EXPECT_NE(output.find("A CGI parse error occured"), std::string::npos) << type << "\n" << output;
        EXPECT_EQ(output.find("echo="), std::string::npos) << type;
    }
}

TEST_F(ControllerTest, ClientDataAndLocaleGoIntoThePage) {
    write_file(dir.path() + "/one.hdf", "echo = first\nkeep = kept\n");
    write_file(dir.path() + "/two.hdf", "echo = second\n");
    config(std::string(kPageSpec) + "locale.language = de\nlocale.country = AT\n");
    write_file(ui() + "/page.cs", "<html><body><?cs var:data.echo ?>/<?cs var:data.keep ?>/<?cs var:locale.language ?>"
                                  "/<?cs var:locale.country ?>/<?cs var:echo ?>/<?cs var:KX.err ?></body></html>");
    std::string base = dir.path();
    register_more = [base] {
        // Files for the same node are laid over each other in the order of the calls: echo becomes
        // "second" and keep stays from the first file. An empty prefix loads at the top of the
        // page data, so plain echo is "first". The missing file only adds its message to KX.err.
        controller_model_addf("data", (base + "/one.hdf").c_str());
        controller_model_addf("data", (base + "/two.hdf").c_str());
        controller_model_addf("", (base + "/one.hdf").c_str());
        controller_model_addf(nullptr, (base + "/missing.hdf").c_str());
    };
    std::string out = serve_ok(get_env("action=page"));
    EXPECT_NE(out.find("<body>second/kept/de/AT/first/error while loading data ...\n"), std::string::npos) << out;
}

TEST_F(ControllerTest, RenderingFailureWritesOneErrorPageWithoutSecrets) {
    config(kPageSpec);
    // The unfinished expression cannot be parsed by ClearSilver, so the failure comes at
    // rendering, after the request has been read and its action found.
    write_file(ui() + "/page.cs", "<html><body><?cs var:broken( ?></body></html>");
    kx_err* err = serve(get_env("action=page&wpa-personal-key=s3cret&message=shown"));
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err->message).rfind("A CGI error has occurred while rendering", 0), 0u);
    kx_err_free(err);
    EXPECT_EQ(output.rfind("content-type: text/html\n\n<html><body class='error'><pre>Rendering failed.\n\nerrors...\n\n\n\ndump...\n\n", 0), 0u)
        << output;
    // The dump in the error page still lists harmless fields, which shows that the key is left out
    // by choice and not because the dump is empty.
    EXPECT_NE(output.find("message = shown"), std::string::npos);
    EXPECT_EQ(output.find("s3cret"), std::string::npos);
}

TEST_F(ControllerTest, DumpPasswordGivesPlainTextDumpWithoutSecrets) {
    write_file(dir.path() + "/debug.hdf", "Config.DumpPassword = letmesee\n");
    config(kPageSpec);
    std::string base = dir.path();
    // The dump password reaches the page data through a model file loaded at the top level. The
    // debug value of the query has to equal it for the dump to replace the page.
    register_more = [base] { controller_model_addf("", (base + "/debug.hdf").c_str()); };
    std::string out = serve_ok(get_env("action=page&debug=letmesee&password=hunter2"));
    EXPECT_EQ(out.rfind("Content-Type: text/plain\n\n", 0), 0u) << out;
    EXPECT_NE(out.find("Query.action = page"), std::string::npos);
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    EXPECT_EQ(out.find("letmesee"), std::string::npos);
    SetUp();
    config(kPageSpec);
    register_more = [base] { controller_model_addf("", (base + "/debug.hdf").c_str()); };
    // With a different debug value the request is answered by the normal page.
    EXPECT_NE(serve_ok(get_env("action=page&debug=wrong")).find("<html><body>action=page"), std::string::npos);
}

// A handler that acts on the device acts only for a same-site POST.
TEST_F(ControllerTest, DeviceActionsOnlyFromSameSitePosts) {
    config(std::string(kPageSpec) + "actions.page.handlers = h_reboot\n");
    register_more = [] { controller_register_action_handler("h_reboot", h_reboot); };
    // The refusal is an error of the handler, so the request itself succeeds and the reason is
    // listed in the page.
    std::string out = serve_ok(get_env("action=page"));
    EXPECT_TRUE(trace().empty());
    EXPECT_NE(out.find("a GET request changes nothing; changes are taken only from POST"), std::string::npos) << out;

    // Only the framework is reset. The configuration and register_more are used again, and the
    // trace is known to be empty from the check above.
    kx::framework_reset();
    auto env = post_env("action=page");
    env["HTTP_HOST"] = "ap.local";
    env["HTTP_ORIGIN"] = "https://attacker.example";
    out = serve_ok(env, "action=page");
    EXPECT_TRUE(trace().empty());
    EXPECT_NE(out.find("the POST came from another site (Origin https://attacker.example, request host ap.local)"),
              std::string::npos) << out;

    kx::framework_reset();
    // Only the Origin changes between the two posts. Its host is now the same as HTTP_HOST, and
    // that alone lets the action run.
    env["HTTP_ORIGIN"] = "https://ap.local";
    serve_ok(env, "action=page");
    EXPECT_EQ(trace(), std::vector<std::string>{"rebooted"});
}

// Each "*.hdf" file of the search directories adds its entries once, in
// the order its positions ask for.
TEST_F(ControllerTest, FeatureFilesOfOneDirectoryGiveEachEntryOnce) {
    config(std::string(kPageSpec) + "features {\n  home.label = Home\n  radio.label = Radio\n}\n");
    // Position 1 counts from zero, so wds goes between home and radio.
    write_file(ui() + "/a.hdf", "features.wds {\n  position = 1\n  label = WDS\n}\n");
    // The second line changes the label of an entry that already exists: home keeps its place and
    // is not added again. The entry help gets a position but no label.
    write_file(ui() + "/b.hdf", "features.help.position = <last>\nfeatures.home.label = Start\n");
    write_file(ui() + "/page.cs", "<html><body><?cs each:f = features ?><?cs name:f ?>=<?cs var:f.label ?> <?cs /each ?>"
                                  "</body></html>");
    std::string out = serve_ok(get_env("action=page"));
    // Starting from home and radio, wds is put at index 1 and help at the end, and home takes the
    // label from b.hdf. The missing label of help prints as nothing, leaving "help= ".
    EXPECT_NE(out.find("<body>home=Start wds=WDS radio=Radio help= </body>"), std::string::npos) << out;
}

}  // namespace
