// webadmin under a real lighttpd with the real device-model daemon behind
// it: pages show the model, posted writes reach it in one write transaction
// followed by the save, polls answer JavaScript that a browser runs. A tap
// on the daemon's socket shows every QERL document webadmin sends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "admin/tests/qerl_tap.h"
#include "framework/tests/model_daemon.h"
#include "testsupport/lighttpd.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HttpResponse;
using testsupport::TempDir;
using testsupport::write_file;

// The exact text of the save. The tests count saves by comparing whole documents with it, so it
// has to match what webadmin sends character by character.
constexpr const char* kSave = "<?xml version=\"1.0\"?><qerl><update><config><startup>running</startup></config></update></qerl>";

// Each test gets its own daemon, tap and web server, because the tests change the model and read
// the list of documents from its start. A request passes from lighttpd to webadmin, through the
// tap, to the daemon and back.
class WebadminWithModel : public ::testing::Test {
protected:
    // The order matters: the tap needs the socket path of a daemon that exists, and the server
    // needs a finished document root.
    void SetUp() override {
        const std::string model_root = dir_.path() + "/model";
        const std::string web_root = dir_.path() + "/web";
        // The tap puts its socket in var/run, so that directory has to exist first. The daemon has
        // a root of its own, which keeps its files apart from the device root given to webadmin.
        for (const std::string& d : {model_root, web_root + "/tmp", web_root + "/var/run"}) testsupport::make_dirs(d);
        daemon_ = std::make_unique<kxtest::ModelDaemon>(model_root);
        // webadmin's device root finds the tap where it looks for the daemon.
        tap_ = std::make_unique<kxtest::QerlTap>(web_root + "/var/run/pavo.socket", daemon_->daemon().socket_path());

        www_ = dir_.path() + "/www";
        fs::copy(testsupport::source_dir() + "/admin/www", www_, fs::copy_options::recursive);
        symlink(WEBADMIN, (www_ + "/webadmin").c_str());
        testsupport::make_dirs(www_ + "/ui/plugins");
        symlink(TEST_PLUGIN, (www_ + "/ui/plugins/kx_test_model.so").c_str());
        symlink(TEST_PLUGIN, (www_ + "/ui/plugins/kx_test_api_write.so").c_str());
        // The data line names the model paths whose values the page needs. The radios action has
        // no handler, so it shows what webadmin does with paths alone, while the other two run a
        // plug-in handler and share one template.
        write_file(www_ + "/ui/actions/test.hdf",
                   "actions {\n"
                   "  radios {\n    data = device.radio device.interface\n"
                   "    targets.radios = templates/radios.cs\n  }\n"
                   "  model {\n    handlers = kx_test_model\n    data = device.radio\n"
                   "    targets.model = templates/model.cs\n  }\n"
                   "  apiwrite {\n    handlers = kx_test_api_write\n    data = device.radio\n"
                   "    targets.model = templates/model.cs\n  }\n"
                   "}\n");
        // The name device.radio stands for the first radio and device.radio_s for the whole group,
        // so the template shows both ways of reaching a value. The interface is addressed by its
        // name within its group.
        write_file(www_ + "/ui/templates/radios.cs",
                   "<?TEMPLATE parent: templates/frame.cs ?>\n<html><body class='radio'>\n"
                   "<p id='first'>[<?cs var:device.radio.name ?> channel <?cs var:device.radio.channel ?>]</p>\n"
                   "<ul><?cs each:r = device.radio_s ?><li><?cs var:r.name ?>=<?cs var:r.channel ?></li><?cs /each ?></ul>\n"
                   "<p id='eth0'>[<?cs var:device.interface_s.eth0.type ?>]</p>\n"
                   "</body></html>\n");
        // Four values between bars: three that the handler put under model, then the channel of
        // wlan1 from the action's data path. The last one shows whether the page was filled after
        // the handler's write or before it.
        write_file(www_ + "/ui/templates/model.cs",
                   "<?TEMPLATE parent: templates/frame.cs ?>\n<html><body class='model'>\n"
                   "<p id='model'>[<?cs var:model.before ?>|<?cs var:model.radios ?>|<?cs var:model.first ?>|"
                   "<?cs var:device.radio_s.wlan1.channel ?>]</p>\n</body></html>\n");
        // A page whose scripts are poll answers, as the pages refresh themselves.
        write_file(www_ + "/polls.html",
                   "<html><body><pre id='out'></pre>\n"
                   "<script src='webadmin?poll=device.radio@1'></script>\n"
                   "<script src='webadmin?poll=device.static-ip-route@2'></script>\n"
                   "<script src='webadmin?poll=device.service-set[wlan0].wpa-personal-key@3'></script>\n"
                   "<script src='webadmin?poll=device.radio[00:11:22:33:44:55]@4'></script>\n"
                   "<script src=\"webadmin?poll=config.x'%3Balert(1)%2F%2F%3C%2Fscript%3E@5\"></script>\n"
                   "<script>\n"
                   "var d = document.device, c = document.config;\n"
                   "document.getElementById('out').textContent = [\n"
                   "  'first=' + d.radio.name + '/' + d.radio.channel,\n"
                   "  'wlan1=' + d.radio_s.wlan1.channel,\n"
                   "  'route=' + d.static_ip_route.gateway + '/' + d.static_ip_route_s.$1.gateway,\n"
                   "  'key=' + d.service_set_s.wlan0.wpa_personal_key,\n"
                   "  'mac=' + d.radio_s['00:11:22:33:44:55'],\n"
                   "  'config=' + Object.keys(c).length + ':' + c[Object.keys(c)[0]],\n"
                   "].join(' ');\n"
                   "</script></body></html>\n");

        testsupport::LighttpdOptions options;
        options.document_root = www_;
        options.device_root = web_root;
        server_ = std::make_unique<testsupport::Lighttpd>(options);
    }

    HttpResponse get(const std::string& target) { return server_->request("GET", target); }
    // The form is a list of pairs and not a map, so the fields are sent in the order in which the
    // test gives them.
    HttpResponse post(const std::vector<std::pair<std::string, std::string>>& form) {
        return server_->request("POST", "/webadmin", {{"Content-Type", "application/x-www-form-urlencoded"}},
                                testsupport::form_encode(form));
    }

    // Members are destroyed from last to first, so the server ends first, then the tap, then the
    // daemon, and the directory holding their files outlives them all. Keep this order when adding
    // a member.
    TempDir dir_;
    std::string www_;
    std::unique_ptr<kxtest::ModelDaemon> daemon_;
    std::unique_ptr<kxtest::QerlTap> tap_;
    std::unique_ptr<testsupport::Lighttpd> server_;
};

TEST_F(WebadminWithModel, PageShowsTheRadiosOfTheModel) {
    HttpResponse r = get("/webadmin?action=radios");
    ASSERT_EQ(r.status, 200) << r.body << server_->error_log();
    EXPECT_NE(r.body.find("<p id='first'>[wlan0 channel 6]</p>"), std::string::npos) << r.body;
    // Matching both items as one string also checks their order and that nothing stands between
    // them.
    EXPECT_NE(r.body.find("<li>wlan0=6</li><li>wlan1=36</li>"), std::string::npos);
    EXPECT_NE(r.body.find("<p id='eth0'>[ethernet]</p>"), std::string::npos);
    EXPECT_EQ(r.body.find("class='errors'"), std::string::npos) << r.body;
    // Both data paths in one round trip.
    EXPECT_EQ(tap_->requests(), (std::vector<std::string>{
                                    "<?xml version=\"1.0\"?><qerl><select><radio properties=\"all\"></radio></select>"
                                    "<select><interface properties=\"all\"></interface></select></qerl>",
                                }));
}

TEST_F(WebadminWithModel, PostedChannelIsCommittedThenSaved) {
    // The field name is an operation followed by a model path, with the element's name in
    // brackets. The same request names the page to show, so a write and its page are one round
    // trip for the browser.
    HttpResponse r = post({{"action", "radios"}, {"update.device.radio[wlan0].channel", "11"}});
    ASSERT_EQ(r.status, 200) << r.body << server_->error_log();
    // The answer to the post already shows 11, so the page reads the model after the commit.
    EXPECT_NE(r.body.find("<p id='first'>[wlan0 channel 11]</p>"), std::string::npos) << r.body;
    std::vector<std::string> sent = tap_->requests();
    // An assertion and not an expectation, because the next checks use the first element and the
    // range after it.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0],
              "<?xml version=\"1.0\"?><qerl><write-transaction><update><radio name=\"wlan0\"><channel>11</channel></radio>"
              "</update></write-transaction></qerl>");
    // The save follows the commit once; the page's reads go on beside it.
    EXPECT_EQ(std::count(sent.begin() + 1, sent.end(), std::string(kSave)), 1);
    // Counts across the whole list, so a second write transaction anywhere in it fails the test.
    // The save is a plain update and does not count here.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& s) { return s.find("<write-transaction>") != std::string::npos; }),
              1);
    std::string startup = testsupport::read_file(daemon_->startup_file());
    size_t wlan0 = startup.find("<radio name=\"wlan0\">");
    ASSERT_NE(wlan0, std::string::npos) << startup;
    // Both searches start at wlan0 and must stop at the same place: its first channel element is
    // the one holding 11. A channel 11 found further on, at another radio, would not do.
    EXPECT_EQ(startup.find("<channel>11</channel>", wlan0), startup.find("<channel>", wlan0)) << startup;
}

// The page renders while the save is written; a save that fails still
// reaches the page, beside the committed value it could not keep.
TEST_F(WebadminWithModel, PageOfAWriteWhoseSaveFailsSaysSo) {
    // A directory where the startup file goes makes the save's rename fail.
    testsupport::make_dirs(daemon_->startup_file() + "/blocked");
    HttpResponse r = post({{"action", "radios"}, {"update.device.radio[wlan0].channel", "11"}});
    ASSERT_EQ(r.status, 200) << r.body << server_->error_log();
    // The commit stands even though the save failed, so the page shows the new channel along with
    // the error.
    EXPECT_NE(r.body.find("<p id='first'>[wlan0 channel 11]</p>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("class='errors'"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("the changes were applied but saving the running configuration failed"), std::string::npos)
        << r.body;
    // The failure may become known when part of the page is already made. The first and last html
    // tag being the same one shows that the message joined that page and did not start another.
    EXPECT_EQ(r.body.find("<html>"), r.body.rfind("<html>")) << "one page: " << r.body;
}

TEST_F(WebadminWithModel, PollAnswersJavaScriptAssignments) {
    // The header is what a browser sends for a script loaded by a page of the same site. The test
    // on other sites below shows the refusal of cross-site.
    HttpResponse r = server_->request("GET", "/webadmin?poll=device.radio@1", {{"Sec-Fetch-Site", "same-origin"}});
    ASSERT_EQ(r.status, 200) << server_->error_log();
    EXPECT_EQ(r.headers["content-type"], "text/javascript");
    EXPECT_EQ(r.headers["x-content-type-options"], "nosniff");
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // answer begins with the guard. The guard creates document.device if no earlier poll did, and
    // leaves the values of earlier polls in place.
    EXPECT_EQ(r.body.rfind("if( typeof(document.device) == 'undefined' ) { document.device = new Object(); }\n", 0), 0u)
        << r.body;
    // The line break at the front ties the match to the start of a line, so the text cannot be
    // found in the middle of another statement.
    EXPECT_NE(r.body.find("\ndocument.device.radio_s.wlan0.channel = '6';\n"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("\ndocument.device.radio_s.wlan1.channel = '36';\n"), std::string::npos);
    // The shorthand for the first element refers to an object of the group, so it has to come
    // after the statements that create the group.
    const std::string link = "\ndocument.device.radio = document.device.radio_s.wlan0;\n";
    // Without this check a short answer would make the unsigned subtraction below wrap round.
    ASSERT_GT(r.body.size(), link.size());
    EXPECT_EQ(r.body.substr(r.body.size() - link.size()), link);
    EXPECT_EQ(tap_->requests(),
              std::vector<std::string>{"<?xml version=\"1.0\"?><qerl><select><radio properties=\"all\"></radio></select></qerl>"});
}

// A group too long for one piece of the answer: every member is assigned
// once, in order, and the answer ends with the group's link.
TEST_F(WebadminWithModel, PollOfALongGroupAnswersEveryMemberOnce) {
    // The number sits in the last two bytes of the address, high byte first: member 2999 is 11 *
    // 256 + 183 and gets 02:00:00:00:0b:b7. Each member therefore has an address of its own.
    constexpr int kMembers = 3000;
    std::string insert = "<?xml version=\"1.0\"?><qerl><write-transaction>";
    for (int i = 0; i < kMembers; ++i) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", i / 256, i % 256);
        insert += std::string("<insert><mac-acl name=\"long\"><mac>") + mac + "</mac></mac-acl></insert>";
    }
    insert += "</write-transaction></qerl>";
    // The inserts travel in one transaction, so this single result covers the whole group. The
    // test stops here if they were not taken, since the later checks would say nothing.
    ASSERT_NE(testsupport::qerl_eval(insert).find("<rc>0</rc>"), std::string::npos);

    HttpResponse r = server_->request("GET", "/webadmin?poll=device.mac-acl@1", {{"Sec-Fetch-Site", "same-origin"}});
    ASSERT_EQ(r.status, 200) << server_->error_log();
    // Makes sure the answer really is long; with a small one the test would pass without touching
    // the case it is for.
    ASSERT_GT(r.body.size(), 200000u);
    size_t at = r.body.find("\ndocument.device.mac_acl_s.long = new Array();\n");
    ASSERT_NE(at, std::string::npos) << r.body.substr(0, 2000);
    // Each search starts where the last match began, so the members have to appear in rising
    // order. The start is not moved past the match, because the line break that ends one line can
    // be the one that begins the next.
    for (int i = 0; i < kMembers; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "\ndocument.device.mac_acl_s.long[%d].mac = '02:00:00:00:%02x:%02x';\n", i,
                      i / 256, i % 256);
        size_t next = r.body.find(line, at);
        ASSERT_NE(next, std::string::npos) << "member " << i;
        at = next;
    }
    // The indexes run from 0 to 2999, so an element 3000 would be one that was not inserted.
    EXPECT_EQ(r.body.find(".long[3000]"), std::string::npos);
    const std::string link = "\ndocument.device.mac_acl = document.device.mac_acl_s.long[0];\n";
    ASSERT_GT(r.body.size(), link.size());
    EXPECT_EQ(r.body.substr(r.body.size() - link.size()), link);
}

// A poll of one named group answers all its members, as the class-wide
// poll does; a poll of an empty value answers an empty text.
TEST_F(WebadminWithModel, PollOfANamedGroupAndOfAnEmptyValue) {
    // One transaction prepares both halves of the test: three members in the group that is polled,
    // one in another group that must stay out of the answer, and an empty mode on wlan0.
    std::string insert = "<?xml version=\"1.0\"?><qerl><write-transaction>";
    for (const char* mac : {"02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03"}) {
        insert += std::string("<insert><mac-acl name=\"acceptList1\"><mac>") + mac + "</mac></mac-acl></insert>";
    }
    insert += "<insert><mac-acl name=\"other\"><mac>02:00:00:00:00:09</mac></mac-acl></insert>";
    insert += "<update><radio name=\"wlan0\"><mode></mode></radio></update>";
    insert += "</write-transaction></qerl>";
    std::string inserted = testsupport::qerl_eval(insert);
    ASSERT_NE(inserted.find("<rc>0</rc>"), std::string::npos) << inserted;

    HttpResponse group = server_->request("GET", "/webadmin?poll=device.mac-acl%5BacceptList1%5D@1",
                                          {{"Sec-Fetch-Site", "same-origin"}});
    ASSERT_EQ(group.status, 200) << server_->error_log();
    // Three lines in a row: the array, then the object at index 0, then its property. JavaScript
    // needs this order, as assigning a property of something not yet created throws.
    EXPECT_NE(group.body.find("\ndocument.device.mac_acl_s.acceptList1 = new Array();\n"
                              "document.device.mac_acl_s.acceptList1[0] = new Object();\n"
                              "document.device.mac_acl_s.acceptList1[0].mac = '02:00:00:00:00:01';\n"),
              std::string::npos) << group.body;
    for (const char* member : {"[1].mac = '02:00:00:00:00:02';\n", "[2].mac = '02:00:00:00:00:03';\n"}) {
        EXPECT_NE(group.body.find(std::string("\ndocument.device.mac_acl_s.acceptList1") + member), std::string::npos)
            << group.body;
    }
    EXPECT_EQ(group.body.find("02:00:00:00:00:09"), std::string::npos) << group.body;
    // Three members take the indexes 0 to 2, so index 3 would mean a repeated or foreign member.
    EXPECT_EQ(group.body.find("acceptList1[3]"), std::string::npos) << group.body;

    HttpResponse empty = server_->request("GET", "/webadmin?poll=device.radio%5Bwlan0%5D.mode@2",
                                          {{"Sec-Fetch-Site", "same-origin"}});
    ASSERT_EQ(empty.status, 200) << server_->error_log();
    // An empty value has to arrive as an empty text, which differs from the null that a poll gives
    // for something that does not exist.
    const std::string assignment = "\ndocument.device.radio_s.wlan0.mode = '';\n";
    ASSERT_GT(empty.body.size(), assignment.size()) << empty.body;
    EXPECT_EQ(empty.body.substr(empty.body.size() - assignment.size()), assignment) << empty.body;
}

// Through the web server: a script of another site reads nothing, a link
// or a form of another site writes nothing.
TEST_F(WebadminWithModel, AnotherSiteNeitherReadsByPollNorWrites) {
    // The same poll as in the earlier test, with one header value changed, so the refusal can come
    // from that value alone.
    HttpResponse poll = server_->request("GET", "/webadmin?poll=device.radio@1", {{"Sec-Fetch-Site", "cross-site"}});
    EXPECT_EQ(poll.status, 403) << poll.body;
    EXPECT_EQ(poll.headers["x-content-type-options"], "nosniff");
    // A script tag ignores the same-origin rule when it loads, so the body itself must hold no
    // assignment that the other page could run.
    EXPECT_EQ(poll.body.find("document."), std::string::npos) << poll.body;

    // A link can only send GET, so an update given in a query string is turned down. The page is
    // still shown, with the error and the old channel 6.
    HttpResponse link = get("/webadmin?action=radios&update.device.radio%5Bwlan0%5D.channel=11");
    EXPECT_EQ(link.status, 200);
    EXPECT_NE(link.body.find("changes are taken only from POST"), std::string::npos) << link.body;
    EXPECT_NE(link.body.find("<p id='first'>[wlan0 channel 6]</p>"), std::string::npos) << link.body;

    std::string form = testsupport::form_encode({{"action", "radios"}, {"update.device.radio[wlan0].channel", "11"}});
    // The port belongs to the host text, because an origin is compared with the host and port that
    // the request was sent to.
    std::string host = "127.0.0.1:" + std::to_string(server_->port());
    HttpResponse cross = server_->request("POST", "/webadmin", {{"Content-Type", "application/x-www-form-urlencoded"},
                                                                {"Origin", "http://evil.example"}}, form);
    EXPECT_NE(cross.body.find("the POST came from another site (Origin http://evil.example, request host " + host + ")"),
              std::string::npos) << cross.body;
    EXPECT_NE(cross.body.find("<p id='first'>[wlan0 channel 6]</p>"), std::string::npos) << cross.body;
    // Only the pages' reads reached the daemon.
    for (const std::string& sent : tap_->requests()) EXPECT_EQ(sent.rfind("<?xml version=\"1.0\"?><qerl><select>", 0), 0u) << sent;

    // The same form with the server's own origin goes through, which shows that the form was good
    // and the origin was the reason for the refusal. It comes after the check of the tap because
    // it does write.
    HttpResponse own = server_->request("POST", "/webadmin", {{"Content-Type", "application/x-www-form-urlencoded"},
                                                              {"Origin", "http://" + host}}, form);
    EXPECT_NE(own.body.find("<p id='first'>[wlan0 channel 11]</p>"), std::string::npos) << own.body;
}

TEST_F(WebadminWithModel, BrowserRunsThePollAnswers) {
    TempDir profile;
    std::string url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/polls.html";
    std::string dom;
    int status = testsupport::run({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile.path(),
                                   "--virtual-time-budget=3000", "--dump-dom", url},
                                  &dom);
    ASSERT_EQ(status, 0) << dom;
    // The key shows as a placeholder and not as its value, and a radio that does not exist gives
    // null. The fifth poll decodes to a path with a quote, a call to alert and a closing script
    // tag; it ends as one property name with the value null, so none of it ran. Hyphens in path
    // names become underscores, which JavaScript names allow.
    EXPECT_NE(dom.find("<pre id=\"out\">first=wlan0/6 wlan1=36 route=192.168.1.1/192.168.1.2 key=@unchanged@ mac=null "
                       "config=1:null</pre>"),
              std::string::npos)
        << dom;
    EXPECT_EQ(dom.find("sesame-open-42"), std::string::npos);
}

// The handler API from a plug-in loaded by name: reads, a write, the
// action's data paths after the sync, the page node of a path.
TEST_F(WebadminWithModel, HandlerPluginReadsAndWritesTheModel) {
    // The handler takes radio and channel as plain fields, with no update prefix, so the write
    // seen below comes from the plug-in and not from webadmin's own form writes.
    HttpResponse r = post({{"action", "model"}, {"radio", "wlan1"}, {"channel", "44"}});
    ASSERT_EQ(r.status, 200) << r.body << server_->error_log();
    // Channel 36 before the write, two radios, wlan0 as the first of them, and 44 read back for
    // wlan1 after the write.
    EXPECT_NE(r.body.find("<p id='model'>[36|2|wlan0|44]</p>"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("class='errors'"), std::string::npos) << r.body;
    std::vector<std::string> sent = tap_->requests();
    // Searched for in the whole list and not at a fixed place, because the handler also reads.
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "<?xml version=\"1.0\"?><qerl><write-transaction><update><radio name=\"wlan1\"><channel>44</channel>"
                        "</radio></update></write-transaction></qerl>"),
              sent.end());

    // Brackets have a meaning in a model path, so a name containing them could address something
    // else. It has to be turned down before a path is built from it.
    r = post({{"action", "model"}, {"radio", "wlan1[x]"}});
    EXPECT_NE(r.body.find("bad radio name"), std::string::npos) << r.body;
}

// A write of a plug-in through the object API is saved like the
// request's other writes, also when the handler answers the request itself.
TEST_F(WebadminWithModel, ObjectApiWritesAreSaved) {
    // Reads the channel of wlan1 from the startup file, which is where a save ends up. The step of
    // 9 is the length of the opening channel tag. A missing radio or channel gives a text that
    // equals no channel, so the comparison fails instead of the search.
    auto saved_channel = [&] {
        std::string startup = testsupport::read_file(daemon_->startup_file());
        size_t wlan1 = startup.find("<radio name=\"wlan1\">");
        size_t at = startup.find("<channel>", wlan1);
        if (wlan1 == std::string::npos || at == std::string::npos) return std::string("(none)");
        at += 9;
        return startup.substr(at, startup.find('<', at) - at);
    };
    HttpResponse page = post({{"action", "apiwrite"}, {"channel", "44"}});
    ASSERT_EQ(page.status, 200) << page.body << server_->error_log();
    EXPECT_NE(page.body.find("|44]</p>"), std::string::npos) << page.body;
    // The file is read as soon as the answer is in, so the save has to be finished before the
    // request ends.
    EXPECT_EQ(saved_channel(), "44");
    // A different channel than before, so that the file left by the first save cannot pass for the
    // second.
    HttpResponse handled = post({{"action", "apiwrite"}, {"channel", "48"}, {"handled", "1"}});
    EXPECT_EQ(handled.body, "written by the handler\n");
    EXPECT_EQ(saved_channel(), "48");
    // Two requests, two saves: the answer written by the handler neither skips the save nor causes
    // a second one.
    std::vector<std::string> sent = tap_->requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(kSave)), 2);
}

// A daemon that does not answer costs a page one short time-out: the
// request's later model requests fail at once, and the page says the
// model did not answer. Once the daemon answers again, so do the pages.
TEST_F(WebadminWithModel, StoppedDaemonCostsOneShortTimeOut) {
    // A stopped process keeps its socket open, so requests wait for an answer instead of failing
    // at once. That is the case in which a time-out is needed.
    ASSERT_EQ(::kill(daemon_->daemon().pid(), SIGSTOP), 0);
    // Resumes the daemon on every way out of the test, also when an assertion returns early,
    // before the fixture's members are destroyed. Continuing a process that already runs changes
    // nothing, so the explicit call further down does no harm.
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{daemon_->daemon().pid()};
    // The first form has a handler that asks the model, the second makes webadmin itself write
    // before the page is read. Both have to end in the same answer.
    for (const std::vector<std::pair<std::string, std::string>>& form :
         {std::vector<std::pair<std::string, std::string>>{{"action", "model"}, {"radio", "wlan1"}},
          std::vector<std::pair<std::string, std::string>>{{"action", "radios"}, {"update.device.radio[wlan0].channel", "1"}}}) {
        const auto started = std::chrono::steady_clock::now();
        HttpResponse r = post(form);
        const auto took = std::chrono::steady_clock::now() - started;
        // The bound is for the whole request. If each model request waited for its own time-out,
        // the waits would add up and could pass it.
        EXPECT_LT(took, std::chrono::seconds(10)) << form[0].second;
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_NE(r.body.find("The device model did not answer"), std::string::npos) << r.body;
        // None of the template's paragraphs may appear: a page with empty values would look like a
        // model without radios.
        EXPECT_EQ(r.body.find("<p id="), std::string::npos) << r.body;
    }
    // The legacy form's page makes many model requests.
    auto started = std::chrono::steady_clock::now();
    HttpResponse legacy = get("/webadmin?action=apc_compat");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_NE(legacy.body.find("The device model did not answer"), std::string::npos) << legacy.body;
    started = std::chrono::steady_clock::now();
    HttpResponse poll = server_->request("GET", "/webadmin?poll=device.radio@1", {{"Sec-Fetch-Site", "same-origin"}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // A poll has no page to carry a message, so its caller learns of the failure from the status.
    EXPECT_EQ(poll.status, 503) << poll.body;
    ::kill(daemon_->daemon().pid(), SIGCONT);
    // The text searched for ends before the channel number, so the check holds whether or not the
    // change posted to the stopped daemon takes effect once it runs again.
    EXPECT_NE(get("/webadmin?action=radios").body.find("<p id='first'>[wlan0 channel"), std::string::npos);
}

// A NUL byte in any value refuses the request: the page says why, and the
// model is neither read nor written. (The web server itself refuses one in
// the URL; webadmin's own refusal of it is tested in the program.)
TEST_F(WebadminWithModel, NulByteInAValueRefusesTheRequest) {
    HttpResponse got = get("/webadmin?action=radios&ssid=net%00evil");
    EXPECT_EQ(got.body.find("<p id='first'>"), std::string::npos) << got.body;
    // The length 3 is needed because a string made from the literal alone would end at the NUL.
    // The value is 11, NUL, 1; code that took it as a C string would see the valid channel 11 and
    // write it.
    HttpResponse posted = post({{"action", "radios"}, {"update.device.radio[wlan0].channel", std::string("11\0", 3) + "1"}});
    EXPECT_NE(posted.body.find("A request value holds a NUL byte (%00); the request was refused"), std::string::npos)
        << posted.body;
    EXPECT_EQ(posted.body.find("<p id='first'>"), std::string::npos) << posted.body;
    // The text after the check is built just when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(tap_->requests().empty()) << tap_->requests().front();
    // A normal request afterwards shows channel 6, unchanged, and that the refusal concerned those
    // requests alone.
    EXPECT_NE(get("/webadmin?action=radios").body.find("<p id='first'>[wlan0 channel 6]</p>"), std::string::npos);
}

}  // namespace
