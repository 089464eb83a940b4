// Every administration page, in every kind of unit state: each of its forms
// submitted exactly as a browser submits it as rendered changes nothing.
// The model, the saved configuration and hostapd's files stay byte for
// byte, hostapd gets no RELOAD and the page reports no error. And a request
// that a page refuses writes nothing either, and says why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "admin/tests/model_page.h"
#include "framework/neo.h"
#include "framework/tests/cgi_emulation.h"
#include "testsupport/html_form.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/wireless.h"

namespace {

// Wrapping all statements in one transaction sends a whole unit state to the model as a single
// request. The return value is the daemon's reply, which the caller must check for its return
// code.
std::string write(const std::string& statements) {
    return testsupport::qerl("<write-transaction>" + statements + "</write-transaction>");
}
// The text is pasted into the XML as it stands, so names and properties must already be valid,
// escaped markup. Several properties may go in one call, as in the key and security mode of one
// interface.
std::string update(const std::string& cls, const std::string& name, const std::string& properties) {
    return "<update><" + cls + " name=\"" + name + "\">" + properties + "</" + cls + "></update>";
}
// The where clause follows the update element and narrows it to the vap whose radio property is
// the given one, so vap("wlan0", "vap1", ...) addresses vap1 of wlan0 only.
std::string vap(const std::string& radio, const std::string& name, const std::string& properties) {
    return update("vap", name, properties) + "<where><eq><property>radio</property><value>" + radio +
           "</value></eq></where>";
}

// A kind of unit: what differs from the factory default configuration.
struct UnitState {
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits and underscores only.
    const char* name;
    std::string statements;       // written before the pages are shown
    std::string ap_def_extra;     // lines added to ap-def.hdf
    // Handled apart from the statements because the second radio is taken out of the factory
    // default before the unit starts, not deleted from the model afterwards.
    bool single_radio = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a test parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const UnitState& state, std::ostream* out) { *out << state.name; }

// A function with a local static, because the list is needed while the tests are being registered,
// before main runs; this way it is built on first use whatever the order of static initialization.
// The factory state must stay first, since UnitPages::SetUp takes the front element.
const std::vector<UnitState>& unit_states() {
    // In these states a key or RADIUS server is written before the security mode that uses it,
    // either earlier in the same update or in an earlier statement. Keep that order when adding a
    // state.
    static const std::vector<UnitState> states = {
        {"factory", "", ""},
        {"radio2_differs",
         update("interface", "wlan1", "<wpa-personal-key>second radio key</wpa-personal-key><security>wpa-personal</security>") +
             update("bss", "wlan1bssvap0", "<mac-acl-mode>accept-list</mac-acl-mode><wpa-allowed>off</wpa-allowed>"
                                           "<wpa-cipher-tkip>off</wpa-cipher-tkip>") +
             "<insert><mac-acl name=\"acceptList1\"><mac>00:11:22:33:44:01</mac></mac-acl></insert>"
             "<insert><mac-acl name=\"acceptList1\"><mac>00:11:22:33:44:02</mac></mac-acl></insert>" +
             update("radio", "wlan1", "<station-isolation>on</station-isolation>"),
         ""},
        {"isolation_on", update("radio", "wlan0", "<station-isolation>on</station-isolation>") +
                             update("radio", "wlan1", "<station-isolation>on</station-isolation>"),
         ""},
        {"wep_keys",
         update("interface", "wlan0", "<wep-key-1>0123456789abcdef0123456789</wep-key-1><security>static-wep</security>") +
             update("interface", "wlan1", "<wep-key-1>0123456789abcdef0123456789</wep-key-1><security>static-wep</security>") +
             update("bss", "wlan0bssvap0", "<shared-key-authentication>on</shared-key-authentication>"),
         ""},
        {"wpa_enterprise",
         update("bss", "wlan0bssvap0", "<radius-ip>10.0.0.5</radius-ip><radius-key>radius secret</radius-key>"
                                       "<radius-accounting>on</radius-accounting>") +
             update("bss", "wlan1bssvap0", "<radius-ip>10.0.0.5</radius-ip><radius-key>radius secret</radius-key>"
                                           "<radius-accounting>on</radius-accounting>") +
             update("interface", "wlan0", "<security>wpa-enterprise</security>") +
             update("interface", "wlan1", "<security>wpa-enterprise</security>"),
         ""},
        {"wpa_personal",
         update("interface", "wlan0", "<wpa-personal-key>first radio key</wpa-personal-key><security>wpa-personal</security>") +
             update("interface", "wlan1", "<wpa-personal-key>first radio key</wpa-personal-key><security>wpa-personal</security>") +
             update("bss", "wlan0bssvap0", "<wpa-cipher-tkip>off</wpa-cipher-tkip><rsn-preauthentication>on</rsn-preauthentication>") +
             update("bss", "wlan1bssvap0", "<wpa-cipher-tkip>off</wpa-cipher-tkip><rsn-preauthentication>on</rsn-preauthentication>"),
         ""},
        {"dot1x",
         update("bss", "wlan0bssvap0", "<radius-ip>10.0.0.6</radius-ip><radius-key>dot1x secret</radius-key>") +
             update("bss", "wlan1bssvap0", "<radius-ip>10.0.0.6</radius-ip><radius-key>dot1x secret</radius-key>") +
             update("interface", "wlan0", "<security>dot1x</security>") + update("interface", "wlan1", "<security>dot1x</security>"),
         ""},
        {"vlan_two_networks",
         vap("wlan0", "vap1", "<status>up</status><vlan-id>10</vlan-id>") +
             vap("wlan0", "vap2", "<status>up</status><vlan-id>20</vlan-id>") +
             update("interface", "wlan0vap1", "<ssid>staff</ssid><status>up</status>") +
             update("interface", "wlan0vap2", "<ssid>visitors</ssid><status>up</status><wpa-personal-key>visitor key 1</wpa-personal-key>"
                                              "<security>wpa-personal</security>") +
             update("bss", "wlan0bssvap1", "<status>up</status><ignore-broadcast-ssid>on</ignore-broadcast-ssid>") +
             update("bss", "wlan0bssvap2", "<status>up</status><wpa-allowed>off</wpa-allowed><wpa-cipher-tkip>off</wpa-cipher-tkip>"),
         "VLAN = 1\nVWN_COUNT = 2\nVIRTUAL_WIRELESS_NETWORKS = 1\n"},
        {"wds_link",
         update("interface", "wlan0wds1", "<remote-mac>00:11:22:33:44:99</remote-mac><wds-security-policy>wpa-personal</wds-security-policy>"
                                          "<wds-wpa-psk-key>link key one</wds-wpa-psk-key><status>up</status>"),
         ""},
        {"snmp_receivers_and_users",
         "<delete><traphost/></delete><insert><traphost><host>10.0.0.9</host><community>trap secret</community></traphost></insert>"
         "<insert><snmp-target><host>10.0.0.8</host><port>162</port><user-name>ops</user-name></snmp-target></insert>"
         "<insert><snmp-group name=\"operators\"><secur-level>authPriv</secur-level><write-view>view-none</write-view>"
         "<read-view>lan-only</read-view></snmp-group></insert>"
         "<insert><snmp-view name=\"lan-only\"><type>included</type><oid>.1.3.6.1.2.1</oid><mask></mask></snmp-view></insert>"
         "<insert><snmp-user name=\"ops\"><group>operators</group><auth-type>SHA</auth-type><auth-pass>auth pass 1</auth-pass>"
         "<priv-type>AES</priv-type><priv-pass>priv pass 1</priv-pass></snmp-user></insert>",
         ""},
        {"single_radio", "", "", true},
    };
    return states;
}

// The pages with forms, by their action.
const char* const kPages[] = {"basic_settings", "radio",  "security_settings", "acl_status", "managed_ap", "vwn",
                              "wds",            "snmp",   "snmpv3",            "ntp_handler", "basic_settings_handler"};

// A factory default without the second radio and what belongs to it.
std::string single_radio_factory() {
    // The filter works line by line and drops any line that contains "wlan1", which also covers
    // derived names such as wlan1bssvap0. The result stays well formed only as long as an element
    // that names wlan1 stands whole on one line of the factory file.
    std::string factory = testsupport::read_file(testsupport::PavoDaemon::factory_default_path());
    std::string out;
    size_t start = 0;
    while (start < factory.size()) {
        size_t end = factory.find('\n', start);
        // The end is moved past the newline so that kept lines keep theirs, and a last line
        // without one is still taken. For "ab\ncd" the first pass takes 0 to 3 and the second 3 to
        // 5.
        end = end == std::string::npos ? factory.size() : end + 1;
        std::string line = factory.substr(start, end - start);
        if (line.find("wlan1") == std::string::npos) out += line;
        start = end;
    }
    return out;
}

// What a post-back must leave as it was.
struct Snapshot {
    // The daemon's whole answer to get_conf, compared as text, so even a reordering of instances
    // counts as a change.
    std::string model;
    // Stays empty while there is no saved configuration file.
    std::string saved;
    std::map<std::string, std::string> hostapd;   // file: mtime and content
    // One count for both radios together. It means something only in comparison with another
    // snapshot of the same unit.
    size_t reloads = 0;

    bool operator==(const Snapshot&) const = default;
};

// The lines of one text that the other lacks, marked "-" and "+".
std::string changed_lines(const std::string& before, const std::string& after) {
    // Multisets make the comparison independent of line order while still counting repeated lines,
    // so an instance that appears twice before and once after is noticed.
    auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.insert(line);
        return out;
    };
    std::multiset<std::string> a = lines(before), b = lines(after);
    std::string out;
    for (const std::string& line : a)
        if (b.count(line) < a.count(line)) out += "- " + line + "\n";
    for (const std::string& line : b)
        if (a.count(line) < b.count(line)) out += "+ " + line + "\n";
    return out;
}

// The configuration document one instance a line.
std::string instance_lines(const std::string& document) {
    // Text is copied unchanged, with a newline added after each closing tag that brings the depth
    // back to 1, that is, after each child of the root element. For <c><a><b>1</b></a></c> the
    // depth runs 1, 2, 3, then 2 at </b> and 1 at </a>, so the break falls after </a>. This lets
    // changed_lines() report single instances instead of one huge line.
    std::string out;
    int depth = 0;
    for (size_t i = 0; i < document.size(); ++i) {
        out += document[i];
        if (document[i] != '<' || i + 1 >= document.size()) continue;
        const char next = document[i + 1];
        // The XML declaration and markup starting with "<!" open no element, so they must not
        // change the depth.
        if (next == '?' || next == '!') continue;
        if (next == '/') {
            --depth;
            size_t close = document.find('>', i);
            if (depth == 1 && close != std::string::npos) {
                // The "<" has already been copied above, so only the rest of the tag is added
                // here. Moving i to the ">" keeps the loop from copying it a second time.
                out += document.substr(i + 1, close - i);
                out += '\n';
                i = close;
            }
        } else {
            size_t close = document.find('>', i);
            if (close != std::string::npos && document[close - 1] != '/') ++depth;
        }
    }
    return out;
}

// The result is text for the failure message, and the tests compare it with the empty string. The
// "model:" heading is added whenever the model text differs, so a mere reordering, for which
// changed_lines() finds nothing, still makes the result non-empty.
std::string changes(const Snapshot& before, const Snapshot& after) {
    std::string out;
    if (after.model != before.model)
        out += "model:\n" + changed_lines(instance_lines(before.model), instance_lines(after.model));
    if (after.saved != before.saved) out += "saved configuration rewritten\n";
    // A file that is new since the first snapshot is reported too. The stored value includes the
    // modification time, so rewriting a file with the same bytes also counts.
    for (const auto& [radio, file] : after.hostapd)
        if (before.hostapd.count(radio) == 0 || before.hostapd.at(radio) != file)
            out += "hostapd file of " + radio + " rewritten\n";
    if (after.reloads != before.reloads) out += "hostapd RELOAD\n";
    return out;
}

// A unit whose pages are served with the device tools, in a given state.
class UnitPages : public admintest::ModelPage {
protected:
    // A fatal assertion inside set_up() only returns from set_up(). The macro passes the failure
    // on, so that the fixture stops here too.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(set_up(unit_states().front())); }

    // The order matters: the factory default goes into options_ before ModelPage::SetUp() uses
    // them, then the web root and ap-def.hdf are completed, then the state is written to the
    // model, and last the running configuration is saved. Call it once per test, since creating
    // the symlinks throws if they already exist.
    void set_up(const UnitState& state) {
        if (state.single_radio) options_.factory_default = single_radio_factory();
        ASSERT_NO_FATAL_FAILURE(ModelPage::SetUp());
        // The device tools that the time and country pages run.
        const std::string web_root = dir_.path() + "/web";
        testsupport::install_wireless_standins(web_root);
        testsupport::make_dirs(web_root + "/tovabin");
        // All four commands are links to the same binary.
        for (const char* verb : {"get", "set", "add", "remove"})
            std::filesystem::create_symlink(testsupport::binary_dir() + "/platform/tovabin/tova", web_root + "/tovabin/" + verb);
        // The file is written anew as a whole, so its existing content is read first and kept. The
        // additions go at the end, where an HDF assignment replaces an earlier value of the same
        // name.
        std::string ap_def = testsupport::read_file(files_.dir() + "/ap-def.hdf");
        if (state.single_radio) ap_def += "RADIO_COUNT = 1\n";
        files_.write("ap-def.hdf", ap_def + state.ap_def_extra);
        // (This process's query library keeps one connection: the tap's.)
        if (!state.statements.empty()) {
            // Checked at once, because a state that was refused would leave the unit at its
            // factory default and the test would then pass or fail for the wrong configuration.
            std::string result = write(state.statements);
            ASSERT_NE(result.find("<rc>0</rc>"), std::string::npos) << result;
        }
        // Saved as it stands, as a unit in use has it.
        std::string saved = testsupport::qerl("<update><config><startup>running</startup></config></update>");
        ASSERT_NE(saved.find("<rc>0</rc>"), std::string::npos) << saved;
    }

    // The parts are read one after another, not at one instant, so a snapshot is only reliable
    // while nothing is being written. Missing files are no error: the saved text stays empty and
    // the radio gets no entry.
    Snapshot snapshot() const {
        Snapshot s;
        s.model = testsupport::qerl_eval("<?xml version=\"1.0\"?><get_conf/>");
        const std::string saved = model_root_ + "/etc/pavo/startup-config.xml";
        if (testsupport::file_exists(saved)) s.saved = testsupport::read_file(saved);
        for (const char* radio : {"wlan0", "wlan1"}) {
            const std::string file = model_root_ + "/tmp/hostapd.conf." + radio;
            struct stat info {};
            if (stat(file.c_str(), &info) != 0) continue;
            // The time is taken to the nanosecond, so that a rewrite with identical content shows
            // up as well.
            s.hostapd[radio] = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "\n" +
                               testsupport::read_file(file);
            // The comparison adds 1 for each RELOAD and 0 for other commands. A radio without a
            // configuration file was skipped above and adds nothing.
            for (const std::string& c : testsupport::hostapd_commands(model_root_, radio)) s.reloads += c == "RELOAD";
        }
        return s;
    }

    // Posts one form's submission as the browser sends it.
    admintest::Response send(const testsupport::FormSubmission& submission) {
        // Cleared before the request and collected after it, so that the commits gathered are
        // those of this submission and not of the page view or the snapshots before it.
        tap_->clear();
        auto env = kxtest::post_env(submission.body);
        // The header must name the encoding the form used for this body, or the body would be
        // parsed in the wrong format.
        env["CONTENT_TYPE"] = submission.content_type;
        admintest::Response r = admintest::serve(env, submission.body);
        collect_commits();
        return r;
    }
};

class PostBack : public UnitPages, public ::testing::WithParamInterface<UnitState> {
protected:
    // Replaces the factory setup of UnitPages instead of adding to it, because set_up() may run
    // only once on a unit.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(set_up(GetParam())); }
};

// Each page is fetched once and all its buttons are posted from that one rendering. This holds
// because no post may change anything; after a first failure on a page, later ones may just be its
// consequence. The wait below ends once two snapshots taken back to back are equal, which means
// hostapd's files have stopped changing.
TEST_P(PostBack, EveryFormPostedBackAsShownChangesNothing) {
    // Let the commits of the state settle in hostapd first.
    ASSERT_TRUE(testsupport::wait_until([&] { return snapshot() == snapshot(); }));
    for (const char* page : kPages) {
        admintest::Response shown = admintest::get(std::string("action=") + page);
        ASSERT_FALSE(shown.failed) << page << ": " << shown.error;
        std::vector<testsupport::HtmlForm> forms = testsupport::html_forms(shown.text);
        for (size_t f = 0; f < forms.size(); ++f) {
            const testsupport::HtmlForm& form = forms[f];
            if (form.method != "post") continue;
            // A browser sends only the button that was pressed, so each submit button of a form
            // makes a submission of its own.
            for (const testsupport::HtmlControl& button : form.controls) {
                if (!button.is_submit()) continue;
                SCOPED_TRACE(std::string(page) + ", form " + std::to_string(f) + " (" + form.classes + "), button " +
                             button.name + "=" + button.value);
                // Taken anew for each button, so that a change is charged to the button that
                // caused it and not to those after it.
                const Snapshot before = snapshot();
                // The id is preferred because several buttons may share one name. A button with id
                // "a" and name "b" is pressed as "a", one with only the name as "b", and one with
                // neither leaves nothing in the body, so the form is submitted without it.
                testsupport::FormSubmission submission =
                    button.name.empty() && button.id.empty() ? form.submit_without_button() : form.submit(button.id.empty() ? button.name : button.id);
                admintest::Response answer = send(submission);
                EXPECT_FALSE(answer.failed) << answer.error;
                EXPECT_EQ(admintest::page_errors(answer.text), "") << submission.body;
                EXPECT_EQ(changes(before, snapshot()), "") << submission.body << "\ncommitted: " << joined(committed_);
            }
        }
    }
}

// Makes one test per state, with the state's name as suffix, so that a single state can be picked
// with a filter such as "*wep_keys".
INSTANTIATE_TEST_SUITE_P(Units, PostBack, ::testing::ValuesIn(unit_states()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One request and the complaint expected for it. An empty error text means that the wording is not
// checked, only that nothing was written.
struct Refusal {
    admintest::Form form;
    const char* error;   // what the page's error says
};

// A refused request writes nothing, whatever else it carried that was
// acceptable, and the page says which input and why.
TEST_F(UnitPages, ARefusedRequestWritesNothing) {
    // The requests meet the factory state, where no WEP key is stored and "@unchanged@" has no
    // earlier key to stand for. Many pair good input with bad: VLAN row 1 carries the valid id 12
    // and row 2 "twelve", and the MAC list has one valid address before "nonsense". A page that
    // wrote as it went would leave the good part behind.
    const Refusal refusals[] = {
        {{{"action", "basic_settings"}, {"updatesettings", "1"}, {"ssid", "renamed"}, {"currentpassword", "velkiton"},
          {"adminpassword", "n3wsecret"}, {"adminpasswordconfirm", "n3wsecrte"}},
         ""},
        {{{"action", "security_settings"}, {"update_settings", "1"}, {"security.station-isolation", "on"},
          {"security_mode", "static-wep"}, {"radio_bss.open-system-authentication", "on"}},
         "static-wep needs a stored WEP key"},
        {{{"action", "security_settings"}, {"update_settings", "1"}, {"security.station-isolation", "on"},
          {"security_mode", "wpa-personal"}, {"wpa-personal-key", "@unchanged@"}},
         "invalid key"},
        {{{"action", "vwn"}, {"grs.global-settings", "on"}, {"grs.radius-ip", "10.0.0.7"}, {"radios.myselected-radio", "wlan0"},
          {"wlan0vlans.1.bss.hstatus", "up"}, {"wlan0vlans.1.bss.status", "1"}, {"wlan0vlans.1.bss.row", "1"},
          {"wlan0vlans.1.interface.vlan-id", "12"}, {"wlan0vlans.1.bss.mac-acl-auth-type", "disable"},
          {"wlan0vlans.2.bss.hstatus", "up"}, {"wlan0vlans.2.bss.status", "1"}, {"wlan0vlans.2.bss.row", "2"},
          {"wlan0vlans.2.interface.vlan-id", "twelve"}},
         "invalid vlan id"},
        {{{"action", "vwn"}, {"radios.myselected-radio", "wlan0"}, {"wlan0vlans.1.bss.hstatus", "up"},
          {"wlan0vlans.1.bss.status", "1"}, {"wlan0vlans.1.bss.row", "1"}, {"wlan0vlans.1.interface.vlan-id", "12"},
          {"wlan0vlans.1.bss.mac-acl-auth-type", "disable"}, {"wlan0vlans.1.security", "static-wep"}},
         "static-wep needs a stored WEP key"},
        {{{"action", "wds"}, {"wds.wlan0wds0.status", "up"}, {"wds.wlan0wds0.remote-mac", "00:11:22:33:44:55"},
          {"wds.wlan0wds1.status", "up"}},
         "wlan0wds1 needs a remote MAC"},
        {{{"action", "wds"}, {"wds.wlan0wds1.status", "up"}, {"wds.wlan0wds1.remote-mac", "00:11:22:33:44:55"},
          {"wds.wlan0wds1.wds-security-policy", "wpa-personal"}, {"wds.wlan0wds1.wds-wpa-psk-key", "@unchanged@"}},
         "wlan0wds1: invalid key"},
        {{{"action", "wds"}, {"wds.wlan0wds1.status", "up"}, {"wds.wlan0wds1.remote-mac", "00:11:22:33:44:55"},
          {"wds.wlan0wds1.wds-security-policy", "static-wep"}},
         "static-wep needs a stored WEP key"},
        {{{"action", "ntp_handler"}, {"time_zone", "Germany"}, {"useCustomNtpServer", "1"}, {"customServerName", "a b"}},
         "Invalid NTP server"},
        {{{"action", "snmp"}, {"traphost.host", "bad host;"}, {"traphost.community", "c"}}, "invalid trap host"},
        {{{"action", "mac_del"}, {"acl_status", "1"}, {"mac-add-list.0", "00:11:22:33:44:55"}, {"mac-add-list.1", "nonsense"}},
         "mac"},
        {{{"action", "basic_settings_handler"}, {"countrycode", "xx"}, {"static-ip-update", "10.1.2.3"}}, "Unknown country code"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testsupport::form_encode(r.form));
        // All requests go to the same unit in turn without a reset. The fresh snapshot keeps a
        // write by one of them from being reported again for the next.
        const Snapshot before = snapshot();
        std::string page = post(r.form);
        if (*r.error) {
            // A part of the message is enough, as the page may put more text around it.
            EXPECT_NE(admintest::page_errors(page).find(r.error), std::string::npos) << admintest::page_errors(page);
        }
        EXPECT_EQ(changes(before, snapshot()), "");
    }
}

}  // namespace

namespace {

// The handlers each action runs, from the action files.
std::map<std::string, std::vector<std::string>> action_handlers(const std::string& www) {
    // Maps an action's name to the words of its "handlers" value, so "a b" gives two entries. An
    // action listed in several files collects the handlers of all of them, and one without
    // handlers gets no entry at all.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& file : std::filesystem::directory_iterator(www + "/ui/actions")) {
        HDF* hdf = nullptr;
        // Errors are dropped on purpose of the flow: a file that cannot be read simply adds no
        // handlers, and the reachability check then names those it misses.
        if (NEOERR* neo = hdf_init(&hdf)) nerr_ignore(&neo);
        if (NEOERR* neo = hdf_read_file(hdf, file.path().c_str())) nerr_ignore(&neo);
        for (HDF* a = hdf_obj_child(hdf_get_obj(hdf, "actions")); a; a = hdf_obj_next(a)) {
            std::istringstream words(hdf_get_value(a, "handlers", ""));
            for (std::string w; words >> w;) out[hdf_obj_name(a)].push_back(w);
        }
        // Each file is read into a tree of its own, which has to be freed before the next one.
        hdf_destroy(&hdf);
    }
    return out;
}

// Every handler that serves a page is reached from the pages a person
// uses: through the navigation, a page's links, or a page's forms.
TEST_F(UnitPages, EveryPageHandlerIsReachableFromThePages) {
    // Walks the pages as a graph from "home": pending holds the actions still to fetch and actions
    // those already seen. Pages are only fetched, never submitted, so the unit stays in its
    // factory state during the walk.
    std::set<std::string> actions, handlers;
    std::vector<std::string> pending{"home"};
    while (!pending.empty()) {
        const std::string action = pending.back();
        pending.pop_back();
        // Pages link to each other in circles, and an action may be queued several times. Skipping
        // those already seen is what makes the loop end.
        if (!actions.insert(action).second) continue;
        const std::string page = admintest::get("action=" + action).text;
        std::vector<std::string> found;
        // The capture stops at the first character outside letters, digits and underscore, so a
        // link to "webadmin?action=radio&x=1" yields "radio".
        static const std::regex link("href=\"webadmin\\?action=([A-Za-z_0-9]+)");
        for (auto m = std::sregex_iterator(page.begin(), page.end(), link); m != std::sregex_iterator(); ++m)
            found.push_back((*m)[1]);
        for (const testsupport::HtmlForm& form : testsupport::html_forms(page)) {
            // A form names its target in a control called "action", so the control's value is the
            // action that a submission would reach. Forms without one lead nowhere new.
            if (const testsupport::HtmlControl* named = form.control("action")) found.push_back(named->value);
        }
        pending.insert(pending.end(), found.begin(), found.end());
    }
    const auto specs = action_handlers(files_.dir());
    for (const std::string& action : actions) {
        // An action that is linked but has no entry in the action files adds no handlers and is
        // not an error here.
        auto spec = specs.find(action);
        if (spec != specs.end()) handlers.insert(spec->second.begin(), spec->second.end());
    }
    // What every request runs (the look and the locale), and what serves no
    // page of its own, aside.
    for (const char* handler : {"basic_settings", "radio", "security_settings", "vwn", "wds", "radio_interface_update",
                                "upgrade_handler", "config_restore", "reset_reboot", "apc_compat", "mac_filtering",
                                "managed_ap", "dot1x_supplicant", "v3users", "v3groups", "v3views", "v3targ", "acl_mac",
                                "mac_del", "allow_list", "snmp", "remote_status", "acl_status", "acl_control1",
                                "acl_control", "changepassword", "rebootCountdown", "status_msg", "profile_number",
                                "myradiohandler", "print_time", "rogue_ap", "activity_log", "ntp_handler",
                                "basic_settings_handler"}) {
        // An expectation rather than an assertion, so that one run lists all handlers that have
        // lost their last link or form.
        EXPECT_TRUE(handlers.count(handler)) << handler << " is reached from no page";
    }
}

}  // namespace
