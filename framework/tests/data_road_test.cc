// Whole requests in this process against the running device-model daemon:
// the configured data paths into the page, posted writes committed and
// saved, poll answers, and the handler API as a handler uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/data_service.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/qerl_eval.h"
#include "framework/tests/cgi_emulation.h"
#include "framework/tests/model_daemon.h"
#include "framework/ui.h"
#include "testsupport/testsupport.h"

namespace {

using kxtest::get_env;
using kxtest::post_env;
using kxtest::same_origin_get_env;
using testsupport::TempDir;
using testsupport::write_file;

// A function-local static, because noting_device is passed as a plain function pointer and can
// carry no state of its own. The list outlives every request and test in the process: SetUp
// empties it, and a test that serves several requests empties it again where it compares exact
// reads.
std::vector<std::string>& device_reads() {
    static std::vector<std::string> reads;
    return reads;
}

// Returned by reference so that the service can add to it and SetUp can zero it. Nothing else
// resets it, so it counts over all requests of one test, not over a single one.
int& device_syncs() {
    static int syncs = 0;
    return syncs;
}

// The device service, with its reads and syncs noted.
kx_err* noting_device(const char* command, const char* path, HDF** hdf) {
    // A null command marks a plain read. The path is noted before the real service runs, so a read
    // that fails is in the list too. A null path gets a placeholder, since a std::string may not
    // be built from a null pointer.
    if (!command) device_reads().push_back(path ? path : "(null)");
    // Only the sync message counts. The init message, sent when the service is registered, passes
    // through here as well and must not look like a commit.
    if (command && std::strcmp(command, "send") == 0 && path && std::strcmp(path, "sync") == 0) ++device_syncs();
    return ap_service(command, path, hdf);
}

// A handler that reads and writes the model through the handler API.
kx_err* h_data(handler_context* c) {
    // The format arguments fill the path, giving device.radio[wlan0].channel. This read comes
    // ahead of the writes below, so the page shows the old channel (6 in the first request of
    // HandlerApiReadsWritesAndPlacesData) next to the new one. The returned string belongs to the
    // handler, which frees it.
    char* before = nullptr;
    if (kx_err* err = ui_get_data_valuef(c, "device.radio[%s].channel", &before, "wlan0")) return err;
    ui_set_template_value(c, "data.before", before ? before : "(none)");
    std::free(before);
    char* whole = nullptr;
    // Passes no handler context, so this also covers a read outside a handler. The path ends at
    // the instance and names no property, which yields no value, and the page gets "(none)".
    if (kx_err* err = ui_get_data_value(nullptr, "device.radio[wlan0]", &whole)) return err;
    ui_set_template_value(c, "data.instance_value", whole ? whole : "(none)");
    std::free(whole);
    // The handler owns this tree until the hdf_destroy below, so the count and the linked channel
    // have to be taken from it first.
    HDF* radios = nullptr;
    if (kx_err* err = ui_get_data_object(c, "device.radio", &radios)) return err;
    int count = 0;
    // The instances are the children of radio_s, one node each, so walking the siblings counts the
    // radios: wlan0 and wlan1 give 2.
    for (HDF* r = hdf_get_child(radios, "radio_s"); r; r = hdf_obj_next(r)) ++count;
    ui_set_template_int_value(c, "data.radios", count);
    // Goes through the link named radio, which stands for the first instance, so the name wlan0 is
    // not needed to find its channel.
    ui_set_template_value(c, "data.object_link", hdf_get_value(radios, "radio.channel", "(none)"));
    hdf_destroy(&radios);
    if (const char* channel = ui_get_input_value(c, "channel")) {
        // The value precedes the arguments of the path: channel is what gets written, and "wlan0"
        // fills the %s. A request without this input skips the write and leaves the channel alone.
        if (kx_err* err = ui_execute_path_valuef(c, "update.device.radio[%s].channel", channel, "wlan0")) return err;
    }
    if (const char* ssid = ui_get_input_value(c, "ssid")) {
        // Several properties of one object go in as HDF text, a "name = value" line each, with
        // names relative to the object in the path. The input "new net" becomes "ssid = new net"
        // followed by "status = up".
        std::string values = "ssid = " + std::string(ssid) + "\nstatus = up\n";
        if (kx_err* err = ui_execute_path_values(c, "update.device.service-set[wlan0]", values.c_str())) return err;
    }
    // Syncs the writes, then reads this action's data paths into the page.
    if (kx_err* err = ui_execute_action_paths(c)) return err;
    // Read after the sync, so it has to show the channel written above. The node handed back is
    // the radio itself, which is why the value is looked up as channel and not as radio.channel.
    HDF* radio = nullptr;
    if (kx_err* err = ui_get_model_data(c, "device.radio", &radio)) return err;
    ui_set_template_value(c, "data.model_channel", hdf_get_value(radio, "channel", "(none)"));
    return ui_set_display_template(c, "data");
}

// Two handlers of one action: the first writes and succeeds, the second
// writes, chooses its failure page and fails.
kx_err* h_first_writes(handler_context* c) {
    // 11 differs from the 6 the model starts with, so the test can tell a committed write from one
    // that was lost.
    return ui_execute_path_value(c, "update.device.radio[wlan0].channel", "11");
}
kx_err* h_second_fails(handler_context* c) {
    // Both writes succeed on their own, so if they are missing later, the cause is the failure of
    // the handler and not a refusal by the model. The delete takes no value and names no instance,
    // so it is aimed at every static route.
    if (kx_err* err = ui_execute_path_value(c, "update.device.radio[wlan1].channel", "44")) return err;
    if (kx_err* err = ui_execute_path_value(c, "delete.device.static-ip-route", nullptr)) return err;
    // The template is chosen before the error is returned. The test relies on the choice surviving
    // the failure.
    ui_set_display_template(c, "failed");
    return kx_err_raise("h_second_fails", "test", 1, "second handler gave up");
}

// A property's value as the model holds it now, "(none)" without one.
std::string model_value(const std::string& cls, const std::string& name, const std::string& property) {
    // Asks the daemon directly, past the page and noting_device, so the check adds nothing to
    // device_reads and sees values unmasked. For radio, wlan0 and channel the query is
    // <select><radio name="wlan0"><channel/></radio></select>. The arguments go in unescaped and
    // must be plain model names.
    kx::XmlDoc doc;
    std::string select = "<select><" + cls + " name=\"" + name + "\"><" + property + "/></" + cls + "></select>";
    // Errors turn into marker strings instead of being returned, so a failed comparison prints
    // what went wrong. "(error)" means that the query itself failed.
    if (kx_err* err = doc_for_query(select, &doc)) {
        kx_err_free(err);
        return "(error)";
    }
    std::string text;
    // A property without text is reported as an error by the lookup. That is an ordinary answer
    // here, so the error is freed and "(none)" returned.
    if (kx_err* err = debug_get_xpath_text(doc.get(), ("//dataset/" + cls + "/" + property + "/text()").c_str(), &text)) {
        kx_err_free(err);
        return "(none)";
    }
    return text;
}

// Gives each test its own daemon, configuration and templates. A test calls config, then serve,
// then cuts values out of the output with between. Requests within a test share the daemon, so
// what one writes the next one reads. framework_reset comes before each further request, because
// serve initialises and registers everything anew.
class DataRoad : public ::testing::Test {
protected:
    void SetUp() override {
        daemon_ = std::make_unique<kxtest::ModelDaemon>(root_.path());
        kx::framework_reset();
        // Both recorders are static and still hold what the test before left in them.
        device_reads().clear();
        device_syncs() = 0;
        // Each value stands between "name=" and ";" so that between can cut it out.
        // device.radio.channel goes through the link to the first radio, while radio_s.wlan1 names
        // its instance. The errors come last and are cut at ";</body>", because escaped error text
        // can itself hold a semicolon, as in "&lt;".
        write_file(ui() + "/page.cs",
                   "<html><body>"
                   "wlan0=<?cs var:device.radio.channel ?>;"
                   "wlan1=<?cs var:device.radio_s.wlan1.channel ?>;"
                   "radios=<?cs each:r = device.radio_s ?><?cs var:name(r) ?>:<?cs var:r.channel ?> <?cs /each ?>;"
                   "country=<?cs var:device.system.country ?>;"
                   "route=<?cs var:device.static_ip_route.gateway ?>;"
                   "err=<?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>|<?cs var:html_escape(e) ?><?cs /each ?>;"
                   "</body></html>");
        // The data.* values are what h_data sets itself, and the device.* values come from the
        // data paths of the action. Showing both on one page lets a test compare the handler's
        // view of the model with the page's.
        write_file(ui() + "/data.cs",
                   "<html><body>before=<?cs var:data.before ?>;instance=<?cs var:data.instance_value ?>;"
                   "radios=<?cs var:data.radios ?>;link=<?cs var:data.object_link ?>;"
                   "model=<?cs var:data.model_channel ?>;page=<?cs var:device.radio.channel ?>;"
                   "ssid=<?cs var:device.service_set.ssid ?>;"
                   "err=<?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>|<?cs var:html_escape(e) ?><?cs /each ?>;"
                   "</body></html>");
    }
    // Runs before the members are destroyed, so the daemon and both directories still exist while
    // the framework drops its state.
    void TearDown() override { kx::framework_reset(); }

    std::string ui() const { return dir_.path() + "/ui"; }

    // Every test has to call this before serve, since SetUp writes no configuration. The search
    // path is put in front of the given text, so action blocks can name their templates by bare
    // file name.
    void config(const std::string& text) {
        write_file(dir_.path() + "/admin-config.hdf", "application.searchpath = " + ui() + "\n" + text);
    }

    // The emulation is set up before ui_init and lives until the output has been taken.
    // Registration has to follow ui_init, because a service cannot be registered before the data
    // layer is initialised. The handler names are those the handlers lines of the configurations
    // use.
    std::string serve(std::map<std::string, std::string> env, const std::string& body = {}) {
        kxtest::CgiEmulation cgi(std::move(env), body);
        kx_err* err = ui_init((dir_.path() + "/admin-config.hdf").c_str());
        EXPECT_EQ(err, nullptr);
        kx_err_free(err);
        EXPECT_EQ(data_register_service("config", apconfig_service), nullptr);
        EXPECT_EQ(data_register_service("device", noting_device), nullptr);
        EXPECT_EQ(ui_register_action_handler("h_data", h_data), nullptr);
        EXPECT_EQ(ui_register_action_handler("h_first_writes", h_first_writes), nullptr);
        EXPECT_EQ(ui_register_action_handler("h_second_fails", h_second_fails), nullptr);
        err = ui_process_request();
        // The request must succeed even in tests that provoke errors: failing data paths, refused
        // writes and failing handlers are listed in KX.err on the page and do not come back from
        // here.
        EXPECT_EQ(err, nullptr) << (err ? err->message : "");
        kx_err_free(err);
        return cgi.output();
    }

    // Returns what lies between the first occurrence of from and the next to. In
    // "wlan0=6;wlan1=36;" the text "wlan1=" is found at 8, so the value starts at 14 and ends
    // before the semicolon at 16: "36". A missing from gives a marker that names it. A missing to
    // gives the rest of the text, since substr cuts the oversized length at the end.
    static std::string between(const std::string& text, const std::string& from, const std::string& to) {
        size_t start = text.find(from);
        if (start == std::string::npos) return "(missing " + from + ")";
        start += from.size();
        return text.substr(start, text.find(to, start) - start);
    }

    TempDir dir_;
    TempDir root_;
    // Declared last and so destroyed first: the daemon goes before the root_ directory it was
    // started on. The templates and the configuration are kept apart from it in dir_.
    std::unique_ptr<kxtest::ModelDaemon> daemon_;
};

// device.radio is in the globals and in the actions on purpose, to show whether a path named twice
// is read twice. The mask condition picks the default route of the two the model holds. The bare
// action opens its data with a lone dot, and the data action is the one that runs h_data.
constexpr const char* kPages =
    "actions.page {\n  data = device.radio device.system.country\n  targets.page = page.cs\n}\n"
    "actions.bare {\n  data = . device.radio\n  targets.page = page.cs\n}\n"
    "actions.data {\n  handlers = h_data\n  data = device.radio device.service-set\n  targets.data = data.cs\n}\n"
    "globals.data = device.radio device.static-ip-route(mask=0.0.0.0)\n";

// Each data path is read once per request, and the page finds the first
// radio through the link and every radio through the instance list.
TEST_F(DataRoad, DataPathsOfTheGlobalsAndTheActionIntoThePage) {
    config(kPages);
    std::string out = serve(get_env("action=page"));
    EXPECT_EQ(between(out, "wlan0=", ";"), "6") << out;
    EXPECT_EQ(between(out, "wlan1=", ";"), "36");
    // The template writes a space after each radio, the last one too, hence the trailing space.
    EXPECT_EQ(between(out, "radios=", ";"), "wlan0:6 wlan1:36 ");
    EXPECT_EQ(between(out, "country=", ";"), "us");
    EXPECT_EQ(between(out, "route=", ";"), "192.168.1.1");
    EXPECT_EQ(between(out, "err=", ";</body>"), "");
    // The order is part of the check: the globals come first, then what the action adds. The
    // action's own device.radio is dropped because the globals have already read it.
    EXPECT_EQ(device_reads(),
              (std::vector<std::string>{"radio", "static-ip-route(mask=0.0.0.0)", "system.country"}));
}

// Reads made ahead in one document give each path what its own read
// gives: a class read by paths that do not name distinct instances, a
// condition, a failing path and a missing instance among them.
TEST_F(DataRoad, ReadsMadeTogetherAnswerAsReadsMadeAlone) {
    // Shows the mode beside the channel, so a radio that lost a property when several paths were
    // answered together would be noticed. The nosuch instance has to stay empty without raising an
    // error.
    write_file(ui() + "/mixed.cs",
               "<html><body>"
               "radios=<?cs each:r = device.radio_s ?><?cs var:name(r) ?>:<?cs var:r.channel ?>/<?cs var:r.mode ?> <?cs /each ?>;"
               "country=<?cs var:device.system.country ?>;"
               "route=<?cs var:device.static_ip_route.gateway ?>;"
               "ssid=<?cs var:device.service_set_s.wlan0.ssid ?>,<?cs var:device.service_set_s.wlan1.name ?>;"
               "none=<?cs var:device.service_set_s.nosuch.ssid ?>;"
               "err=<?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>|<?cs var:html_escape(e) ?><?cs /each ?>;"
               "</body></html>");
    // One list of paths and what each part of the page must then hold. The ssid field is two
    // values joined by a comma, so "," means that neither was placed. The first list names the
    // radio class three ways: whole, by condition, and one property of one instance. The last list
    // starts with a failing path, and those after it must still be answered.
    struct Case {
        const char* data;
        const char* radios;
        const char* country;
        const char* route;
        const char* ssid;
        const char* error;   // a text the errors hold, or "" for none
    } cases[] = {
        {"device.radio device.radio(status=up) device.radio[wlan1].mode device.system.country",
         "wlan0:6/11g wlan1:36/11a ", "us", "", ",", ""},
        {"device.system.country device.static-ip-route(mask=0.0.0.0) device.service-set[wlan0].ssid "
         "device.service-set[wlan1].name device.service-set[nosuch].ssid",
         "", "us", "192.168.1.1", "one,", ""},
        {"device.nosuch device.radio device.system.country", "wlan0:6/11g wlan1:36/11a ", "us", "", ",",
         "no such class"},
    };
    for (const Case& c : cases) {
        // The reads are compared exactly for each list, so what the list before left behind has to
        // go along with the framework state.
        kx::framework_reset();
        device_reads().clear();
        config(std::string("actions.mixed {\n  data = ") + c.data + "\n  targets.page = mixed.cs\n}\n");
        std::string out = serve(get_env("action=mixed"));
        EXPECT_EQ(between(out, "radios=", ";"), c.radios) << c.data << "\n" << out;
        EXPECT_EQ(between(out, "country=", ";"), c.country) << c.data;
        EXPECT_EQ(between(out, "route=", ";"), c.route) << c.data;
        EXPECT_EQ(between(out, "ssid=", ";"), c.ssid) << c.data;
        EXPECT_EQ(between(out, "none=", ";"), "") << c.data;
        std::string errors = between(out, "err=", ";</body>");
        // An empty error text asks for no errors at all. Otherwise a part is enough, because the
        // page also prints the text wrapped around the model's own message.
        if (*c.error) EXPECT_NE(errors.find(c.error), std::string::npos) << c.data << ": " << errors;
        else EXPECT_EQ(errors, "") << c.data;
        // Every path was still read through the service, in order.
        std::vector<std::string> expected;
        // The service never sees its own id, so the expected read is what follows the first dot:
        // "device.system.country" becomes "system.country". Later dots stay.
        for (const std::string& path : kx::split_words(c.data)) expected.push_back(path.substr(path.find('.') + 1));
        EXPECT_EQ(device_reads(), expected) << c.data;
    }
}

// A common answer beyond the result reader's plain form (a text that is no
// ASCII) is read through libxml2, and reads as the plain one would.
TEST_F(DataRoad, ReadsMadeTogetherBeyondThePlainFormAnswerAlike) {
    // Writes straight to the daemon, so no request and no recorded read is involved in the setup.
    // The bytes c3 a9 are one accented letter in UTF-8, which takes the answer out of the ASCII
    // form.
    ASSERT_EQ(_query_execute("<write-transaction><update><service-set name=\"wlan0\"><ssid>caf\xc3\xa9</ssid>"
                             "</service-set></update></write-transaction>"),
              nullptr);
    write_file(ui() + "/ssids.cs",
               "<html><body>ssids=<?cs var:device.service_set_s.wlan0.ssid ?>,<?cs var:device.service_set_s.wlan1.ssid ?>;"
               "radios=<?cs each:r = device.radio_s ?><?cs var:name(r) ?>:<?cs var:r.channel ?> <?cs /each ?>;"
               "err=<?cs var:html_escape(KX.err) ?>;</body></html>");
    config("actions.ssids {\n  data = device.radio device.service-set[wlan0].ssid device.service-set[wlan1].ssid\n"
           "  targets.page = ssids.cs\n}\n");
    std::string out = serve(get_env("action=ssids"));
    // The bytes must come through unchanged. Nothing follows the comma, because wlan1 has no ssid.
    EXPECT_EQ(between(out, "ssids=", ";"), "caf\xc3\xa9,") << out;
    EXPECT_EQ(between(out, "radios=", ";"), "wlan0:6 wlan1:36 ");
    EXPECT_EQ(between(out, "err=", ";"), "");
    // Three paths still make three calls of the service, even though their answers come from a
    // common document.
    EXPECT_EQ(device_reads().size(), 3u);
}

// The dot stands for no path of its own and is not read. Of the globals only the route can prove
// the point, as the radio is in both lists: the route stays empty, and the single read left is the
// action's own.
TEST_F(DataRoad, ADotFirstInTheActionsDataSuppressesTheGlobals) {
    config(kPages);
    std::string out = serve(get_env("action=bare"));
    EXPECT_EQ(between(out, "wlan0=", ";"), "6") << out;
    EXPECT_EQ(between(out, "route=", ";"), "");
    EXPECT_EQ(device_reads(), std::vector<std::string>{"radio"});
}

// The failing path stands first, so the radio showing up proves that the paths after an error are
// still read. The errors must hold both the outer message, which names the path, and the model's
// own reason below it.
TEST_F(DataRoad, FailingDataPathIsListedAndThePageStillRenders) {
    config("actions.page {\n  data = device.nosuch device.radio\n  targets.page = page.cs\n}\n");
    std::string out = serve(get_env("action=page"));
    EXPECT_EQ(between(out, "wlan0=", ";"), "6") << out;
    std::string errors = between(out, "err=", ";</body>");
    EXPECT_NE(errors.find("error occured for query on path device.nosuch"), std::string::npos) << errors;
    EXPECT_NE(errors.find("no such class"), std::string::npos) << errors;
}

// The posted group goes into the write transaction, the sync commits it and
// saves, and the page reads the new value.
TEST_F(DataRoad, PostedWritesAreCommittedSavedAndShown) {
    config(kPages);
    // The input name holds the whole write: the command, the service, the object with its
    // instance, and the property. No handler is involved, since the page action has none.
    std::string body = testsupport::form_encode({{"action", "page"}, {"update.device.radio[wlan1].channel", "40"}});
    std::string out = serve(post_env(body), body);
    EXPECT_EQ(between(out, "wlan1=", ";"), "40") << out;
    EXPECT_EQ(between(out, "err=", ";</body>"), "");
    // Reading the file the daemon saved tells a write that was also saved from one that is only in
    // the running model.
    std::string startup = testsupport::read_file(daemon_->startup_file());
    EXPECT_NE(startup.find("<channel>40</channel>"), std::string::npos) << startup;

    // A write the model refuses is listed; the page shows the model as it is.
    kx::framework_reset();
    body = testsupport::form_encode({{"action", "page"}, {"update.device.radio[wlan1].super-ag", "sideways"}});
    out = serve(post_env(body), body);
    EXPECT_NE(between(out, "err=", ";</body>").find("refuses the value of super-ag"), std::string::npos) << out;
    // Still 40 from the first request: the framework was reset but the daemon was not, and the
    // refused write changed nothing.
    EXPECT_EQ(between(out, "wlan1=", ";"), "40");

    // Input names that are no model names reach nothing.
    kx::framework_reset();
    body = testsupport::form_encode({{"action", "page"}, {"update.device.radio[wlan1].chan<nel", "1"}});
    out = serve(post_env(body), body);
    // The "<" is looked for in its escaped form, because the page passes its errors through
    // html_escape.
    EXPECT_NE(between(out, "err=", ";</body>").find("chan&lt;nel is not a model name."), std::string::npos) << out;
}

// Follows one request through h_data. The value read before the write is the old one, while the
// model read and the page after the sync both show 11. The second request reads 11 as its old
// value, which proves that the first write outlasted its request.
TEST_F(DataRoad, HandlerApiReadsWritesAndPlacesData) {
    config(kPages);
    std::string body = "action=data&channel=11&ssid=new%20net";
    std::string out = serve(post_env(body), body);
    EXPECT_EQ(between(out, "before=", ";"), "6") << out;
    EXPECT_EQ(between(out, "instance=", ";"), "(none)");   // an instance's first node has no value
    EXPECT_EQ(between(out, "radios=", ";"), "2");
    EXPECT_EQ(between(out, "link=", ";"), "6");
    EXPECT_EQ(between(out, "model=", ";"), "11");
    EXPECT_EQ(between(out, "page=", ";"), "11");
    EXPECT_EQ(between(out, "ssid=", ";"), "new net");
    EXPECT_EQ(between(out, "err=", ";</body>"), "");
    // The paths the handler executed are not read again.
    EXPECT_EQ(std::count(device_reads().begin(), device_reads().end(), "radio"), 2);   // the handler's object read and the page's
    // The handler's sync committed and saved the writes; nothing is left to sync after it.

    kx::framework_reset();
    // Posts no ssid, so this time h_data skips its second write.
    body = "action=data&channel=6";
    out = serve(post_env(body), body);
    EXPECT_EQ(between(out, "before=", ";"), "11") << out;
    EXPECT_EQ(between(out, "page=", ";"), "6");
}

// The added actions.page.data line replaces the paths that kPages gives this action, and
// display_data_model fills KX.debug with the dump. page.cs is overwritten to print nothing else.
TEST_F(DataRoad, DebugDumpShowsNoSecret) {
    config(std::string(kPages) + "display_data_model = true\nactions.page.data = device.service-set device.snmp device.basic-rate\n");
    write_file(ui() + "/page.cs", "<html><body><pre><?cs var:html_escape(KX.debug) ?></pre></body></html>");
    std::string out = serve(get_env("action=page"));
    EXPECT_NE(out.find("ssid = one"), std::string::npos) << out;
    EXPECT_NE(out.find("wpa_personal_key = @unchanged@"), std::string::npos) << out;
    EXPECT_NE(out.find("ro_community = @unchanged@"), std::string::npos) << out;
    // The dump shows the page as it is: both members of the group, the link.
    EXPECT_NE(out.find("rate = 1"), std::string::npos) << out;
    EXPECT_NE(out.find("rate = 2"), std::string::npos) << out;
    // A colon is how HDF text writes a link, so this line is the basic_rate name pointing at its
    // first instance.
    EXPECT_NE(out.find("basic_rate : basic_rate_s.wlan0"), std::string::npos) << out;
    // Looks through the entire output, headers included, and not just at the masked lines, so a
    // value that appears anywhere fails the test.
    for (const char* secret : {"sesame-open-42", "public", "private"}) EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

// The headers end at the first empty line, four characters long with both line ends. Output
// without one is returned whole, so that the failing comparison shows it.
std::string js_body(const std::string& out) {
    size_t start = out.find("\r\n\r\n");
    return start == std::string::npos ? out : out.substr(start + 4);
}

// The answer builds the tree from the top. Each level is created if it is undefined, since
// assigning to a property of a missing object throws in JavaScript. Hyphens become underscores in
// object names but stay in values, as in view_all with the name 'view-all'. The last line points
// the class name at its first instance. The service sees the path without the part from the "@"
// on.
TEST_F(DataRoad, PollAnswersAssignTheReadUnderDocument) {
    config(kPages);
    std::string out = serve(same_origin_get_env("poll=device.snmp-view@17"));
    EXPECT_EQ(js_body(out),
              "if( typeof(document.device) == 'undefined' ) { document.device = new Object(); }\n"
              "if( typeof(document.device.snmp_view) == 'undefined' ) { document.device.snmp_view = new Object(); }\n"
              "if( typeof(document.device.snmp_view_s) == 'undefined' ) { document.device.snmp_view_s = new Object(); }\n"
              "if( typeof(document.device.snmp_view_s.view_all) == 'undefined' ) { document.device.snmp_view_s.view_all = new Object(); }\n"
              "document.device.snmp_view_s.view_all.type = 'included';\n"
              "document.device.snmp_view_s.view_all.oid = '.1';\n"
              "document.device.snmp_view_s.view_all.name = 'view-all';\n"
              "if( typeof(document.device.snmp_view_s.view_none) == 'undefined' ) { document.device.snmp_view_s.view_none = new Object(); }\n"
              "document.device.snmp_view_s.view_none.type = 'excluded';\n"
              "document.device.snmp_view_s.view_none.oid = '.1';\n"
              "document.device.snmp_view_s.view_none.name = 'view-none';\n"
              "document.device.snmp_view = document.device.snmp_view_s.view_all;\n");
    EXPECT_EQ(device_reads(), std::vector<std::string>{"snmp-view"});
}

// Names that cannot follow a dot in JavaScript go into brackets as strings, like the one with
// colons. In the last case the quote, slashes and angle brackets are written as \x escapes, so
// they can end neither the string nor a script element. Routes have no names and get $0 and $1,
// and a read that finds nothing assigns null.
TEST_F(DataRoad, PollAnswersStayValidJavaScriptAndShowNoSecret) {
    config(kPages);
    struct Case {
        const char* poll;
        const char* answer;   // after the guards of the path
    } cases[] = {
        {"device.radio[wlan0].channel@1", "document.device.radio_s.wlan0.channel = '6';\n"},
        {"device.service-set[wlan0].wpa-personal-key@1", "document.device.service_set_s.wlan0.wpa_personal_key = '@unchanged@';\n"},
        {"device.static-ip-route@1",
         "if( typeof(document.device.static_ip_route_s) == 'undefined' ) { document.device.static_ip_route_s = new Object(); }\n"
         "if( typeof(document.device.static_ip_route_s.$0) == 'undefined' ) { document.device.static_ip_route_s.$0 = new Object(); }\n"
         "document.device.static_ip_route_s.$0.destination = '0.0.0.0';\n"
         "document.device.static_ip_route_s.$0.mask = '0.0.0.0';\n"
         "document.device.static_ip_route_s.$0.gateway = '192.168.1.1';\n"
         "if( typeof(document.device.static_ip_route_s.$1) == 'undefined' ) { document.device.static_ip_route_s.$1 = new Object(); }\n"
         "document.device.static_ip_route_s.$1.destination = '10.0.0.0';\n"
         "document.device.static_ip_route_s.$1.mask = '255.0.0.0';\n"
         "document.device.static_ip_route_s.$1.gateway = '192.168.1.2';\n"
         "document.device.static_ip_route = document.device.static_ip_route_s.$0;\n"},
        {"device.radio[00:11:22:33:44:55]@1",
         "if( typeof(document.device.radio_s['00:11:22:33:44:55']) == 'undefined' ) "
         "{ document.device.radio_s['00:11:22:33:44:55'] = new Object(); }\n"
         "document.device.radio_s['00:11:22:33:44:55'] = null;"},
        {"config.x';alert`1`//</script>@1",
         "if( typeof(document.config['x\\x27;alert`1`\\x2F\\x2F\\x3C\\x2Fscript\\x3E']) == 'undefined' ) "
         "{ document.config['x\\x27;alert`1`\\x2F\\x2F\\x3C\\x2Fscript\\x3E'] = new Object(); }\n"
         "document.config['x\\x27;alert`1`\\x2F\\x2F\\x3C\\x2Fscript\\x3E'] = null;"},
    };
    for (const Case& c : cases) {
        kx::framework_reset();
        std::string out = js_body(serve(same_origin_get_env(std::string("poll=") + testsupport::url_encode(c.poll))));
        // Compares only the tail, because the guards in front differ from path to path. For the 45
        // characters of the first answer and an output of 445 the comparison starts at 400. A
        // shorter output is compared whole, as the unsigned subtraction would otherwise wrap
        // around.
        size_t end = out.size() >= std::strlen(c.answer) ? out.size() - std::strlen(c.answer) : 0;
        EXPECT_EQ(out.substr(end), c.answer) << c.poll << "\n" << out;
    }
    kx::framework_reset();
    // A read of the whole class, where the test above asked for the masked property by name.
    std::string out = serve(same_origin_get_env("poll=device.service-set@1"));
    EXPECT_EQ(out.find("sesame-open-42"), std::string::npos) << out;
}

// A failing handler leaves nothing half-done: its own writes are cut
// from the transaction, those of the handler before it commit, and the
// page the failing handler chose is what renders.
TEST_F(DataRoad, FailingSecondHandlerLosesItsWritesWhileTheFirstsCommit) {
    // The handlers run in the order listed. The action needs a target named failed besides its
    // usual page, since that is the name h_second_fails chooses.
    config(std::string(kPages) + "actions.two {\n  handlers = h_first_writes h_second_fails\n  data = device.radio\n"
                                 "  targets.page = page.cs\n  targets.failed = failed.cs\n}\n");
    write_file(ui() + "/failed.cs", "<html><body>failed page;wlan0=<?cs var:device.radio.channel ?>;"
                                    "err=<?cs var:html_escape(KX.err) ?>;</body></html>");
    std::string body = testsupport::form_encode({{"action", "two"}});
    std::string out = serve(post_env(body), body);
    EXPECT_NE(out.find("failed page;"), std::string::npos) << out;
    EXPECT_EQ(between(out, "wlan0=", ";"), "11") << out;
    EXPECT_NE(between(out, "err=", ";</body>").find("second handler gave up"), std::string::npos) << out;
    // wlan0 holds the first handler's 11, and wlan1 is back at its 36 and not at 44. Asking the
    // model shows what was committed, whatever the page says.
    EXPECT_EQ(model_value("radio", "wlan0", "channel"), "11");
    EXPECT_EQ(model_value("radio", "wlan1", "channel"), "36");
    kx::XmlDoc routes;
    ASSERT_EQ(doc_for_query("<select><static-ip-route/></select>", &routes), nullptr);
    int counter = 0;
    ASSERT_EQ(_result_counter(routes.get(), &counter), nullptr);
    // Both routes are still there, so the second handler's delete was cut along with its update.
    EXPECT_EQ(counter, 2);
    // The saved file has to agree with the running model: the first handler's channel is in it and
    // the withdrawn one is not.
    std::string startup = testsupport::read_file(daemon_->startup_file());
    EXPECT_NE(startup.find("<channel>11</channel>"), std::string::npos) << startup;
    EXPECT_EQ(startup.find("<channel>44</channel>"), std::string::npos) << startup;
}

// Only a POST from the device's own pages (or from no page at all) writes:
// the posted groups and what handlers write alike.
TEST_F(DataRoad, WritesComeOnlyFromSameOriginPosts) {
    config(kPages);
    // What decides is the host with its port, compared without regard to case, so "Device.test"
    // matches and port 8081 does not. The device's name in the path of a foreign Referer does not
    // help, and an Origin of "null" counts as another site. The refused requests stand before the
    // accepted ones, which the sync check below needs.
    struct Case {
        const char* what;
        std::map<std::string, std::string> headers;
        bool post;
        const char* refusal;   // nullptr: written
    } cases[] = {
        {"GET with a write group", {}, false, "a GET request changes nothing; changes are taken only from POST"},
        {"POST from another site", {{"HTTP_HOST", "device.test"}, {"HTTP_ORIGIN", "http://evil.example"}}, true,
         "the POST came from another site (Origin http://evil.example"},
        {"POST from another port", {{"HTTP_HOST", "device.test"}, {"HTTP_ORIGIN", "http://device.test:8081"}}, true,
         "another site"},
        {"POST whose Referer names another site", {{"HTTP_HOST", "device.test"}, {"HTTP_REFERER", "http://evil.example/device.test/"}},
         true, "another site (Referer"},
        {"POST with an opaque origin", {{"HTTP_HOST", "device.test"}, {"HTTP_ORIGIN", "null"}}, true, "another site"},
        {"POST from the device's page", {{"HTTP_HOST", "Device.test"}, {"HTTP_ORIGIN", "http://device.test"}}, true, nullptr},
        {"POST whose Referer is the device's page", {{"HTTP_HOST", "device.test"}, {"HTTP_REFERER", "http://device.test/webadmin"}},
         true, nullptr},
        {"POST without Origin or Referer", {}, true, nullptr},
    };
    // Each case writes a channel of its own, 101 to 108, so a value left by an earlier case cannot
    // pass for the result of this one.
    int channel = 100;
    for (const Case& c : cases) {
        kx::framework_reset();
        std::string value = std::to_string(++channel);
        // One form tests both ways to write: the update group is aimed at wlan1, and the channel
        // input makes h_data write wlan0. For the GET the same text is the query string.
        std::string form = testsupport::form_encode({{"action", "data"}, {"update.device.radio[wlan1].channel", value},
                                                     {"channel", value}});
        auto env = c.post ? post_env(form) : get_env(form);
        for (const auto& [name, header] : c.headers) env[name] = header;
        std::string out = c.post ? serve(env, form) : serve(env);
        std::string errors = between(out, "err=", ";</body>");
        if (c.refusal) {
            EXPECT_NE(errors.find(c.refusal), std::string::npos) << c.what << "\n" << out;
            EXPECT_NE(model_value("radio", "wlan1", "channel"), value) << c.what;
            EXPECT_NE(model_value("radio", "wlan0", "channel"), value) << c.what;
            // The counter is not reset between the cases, so this holds only as long as no
            // accepted POST has come before.
            EXPECT_EQ(device_syncs(), 0) << c.what;
        } else {
            EXPECT_EQ(errors, "") << c.what;
            EXPECT_EQ(model_value("radio", "wlan1", "channel"), value) << c.what;
            EXPECT_EQ(model_value("radio", "wlan0", "channel"), value) << c.what;
        }
    }
}

// A key posted back as the mask keeps the stored key; the other values of
// the same object are written.
TEST_F(DataRoad, UnchangedMaskPostedForAStoredKeyKeepsTheKey) {
    config(kPages);
    // The page shows a stored key as this mask, so a form sent back untouched posts the mask.
    // Written as it stands, it would replace the real key. The ssid in the same object shows that
    // only the masked property is left out.
    std::string body = testsupport::form_encode({{"action", "page"},
                                                 {"update.device.service-set[wlan0].wpa-personal-key", "@unchanged@"},
                                                 {"update.device.service-set[wlan0].ssid", "renamed"}});
    std::string out = serve(post_env(body), body);
    EXPECT_EQ(between(out, "err=", ";</body>"), "") << out;
    EXPECT_EQ(model_value("service-set", "wlan0", "ssid"), "renamed");
    // Asked of the model directly, since a page would show the mask whether or not the key had
    // survived.
    EXPECT_EQ(model_value("service-set", "wlan0", "wpa-personal-key"), "sesame-open-42");

    // The mask alone writes nothing at all.
    kx::framework_reset();
    body = testsupport::form_encode({{"action", "page"}, {"update.device.service-set[wlan0].wpa-personal-key", "@unchanged@"}});
    out = serve(post_env(body), body);
    EXPECT_EQ(between(out, "err=", ";</body>"), "") << out;
    EXPECT_EQ(model_value("service-set", "wlan0", "wpa-personal-key"), "sesame-open-42");
}

// Polls answer the device's own pages only, as JavaScript the browser may
// not take for anything else, and never test a guessed secret.
TEST_F(DataRoad, PollsAnswerOnlyTheDevicesOwnPages) {
    config(kPages);
    // A cross-site fetch header outweighs a matching Referer, and a poll with no sign of its
    // origin is refused, although a POST without one is accepted. Conditions on masked properties
    // are refused even for the device's own pages, because a match would confirm the guess. The
    // underscore spelling of the key's name is caught too.
    struct Case {
        const char* what;
        std::map<std::string, std::string> headers;
        const char* poll;
        bool answered;
    } cases[] = {
        {"script of another site", {{"HTTP_HOST", "device.test"}, {"HTTP_SEC_FETCH_SITE", "cross-site"},
                                    {"HTTP_REFERER", "http://device.test/"}}, "device.radio[wlan0].channel@1", false},
        {"no origin at all", {}, "device.radio[wlan0].channel@1", false},
        {"Referer of another site", {{"HTTP_HOST", "device.test"}, {"HTTP_REFERER", "http://evil.example/"}},
         "device.radio[wlan0].channel@1", false},
        {"Referer of the device", {{"HTTP_HOST", "device.test"}, {"HTTP_REFERER", "http://device.test/webadmin?action=radio"}},
         "device.radio[wlan0].channel@1", true},
        {"same-origin fetch", {{"HTTP_SEC_FETCH_SITE", "same-origin"}}, "device.radio[wlan0].channel@1", true},
        {"condition on a secret", {{"HTTP_SEC_FETCH_SITE", "same-origin"}}, "device.snmp(rw-community=private).status@1", false},
        {"condition on a key", {{"HTTP_SEC_FETCH_SITE", "same-origin"}},
         "device.service-set(ssid=one and wpa_personal_key=sesame-open-42).status@1", false},
        {"condition on a plain property", {{"HTTP_SEC_FETCH_SITE", "same-origin"}}, "device.snmp(status=up).status@1", true},
    };
    for (const Case& c : cases) {
        kx::framework_reset();
        device_reads().clear();
        auto env = get_env("poll=" + testsupport::url_encode(c.poll));
        for (const auto& [name, header] : c.headers) env[name] = header;
        // Does the steps of serve by hand, because serve expects every request to succeed, while a
        // refused poll comes back as an error.
        kxtest::CgiEmulation cgi(env);
        kx_err* err = ui_init((dir_.path() + "/admin-config.hdf").c_str());
        kx_err_free(err);
        EXPECT_EQ(data_register_service("device", noting_device), nullptr);
        err = ui_process_request();
        std::string out = cgi.output();
        // Keeps the line end of the last header by cutting two characters into the empty line, so
        // each header can be searched for together with its own line end, whichever comes last.
        std::string header = out.substr(0, out.find("\r\n\r\n") + 2);
        if (c.answered) {
            EXPECT_EQ(err, nullptr) << c.what;
            EXPECT_NE(header.find("Content-Type: text/javascript\r\n"), std::string::npos) << c.what << "\n" << out;
            EXPECT_NE(header.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << c.what << "\n" << out;
            EXPECT_EQ(device_reads().size(), 1u) << c.what;
        } else {
            EXPECT_NE(err, nullptr) << c.what;
            // The refusal has to come before the model is read, not merely before the answer is
            // written.
            EXPECT_TRUE(device_reads().empty()) << c.what;
            // No assigned value and no reference to document: a refused poll must carry no part of
            // the script it would otherwise have sent.
            EXPECT_EQ(out.find("= '"), std::string::npos) << c.what << "\n" << out;
            EXPECT_EQ(out.find("document."), std::string::npos) << c.what << "\n" << out;
        }
        kx_err_free(err);
    }
}

}  // namespace
