// The maintenance and device tool handlers in the test process, against the
// daemon with dot11prov: what each request answers, commits, runs and
// leaves under the device root, and that refused input runs and writes
// nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "admin/passwords.h"
#include "admin/request_names.h"
#include "admin/console.h"
#include "admin/device_tools.h"
#include "admin/tests/model_page.h"
#include "framework/tests/cgi_emulation.h"
#include "platform/devtools/firmware_image.h"
#include "testsupport/wireless.h"

namespace {

using admintest::Form;

// One file part for post_upload. The name is that of the form field the handler looks up, not a
// file name: post_upload sends the same file name for every upload.
struct Upload {
    std::string name;
    // Raw bytes, sent by their length, so a NUL byte or an empty upload reaches the handler as
    // given.
    std::string content;
};

// Adds a second device root, web_root_, beside the model_root_ of the base class. What the
// handlers and their tools leave (console, private files, flashed image, reboot record) is looked
// for under web_root_; what the daemon leaves is looked for under model_root_.
class MaintenancePage : public admintest::ModelPage {
protected:
    // The base class goes first, and a fatal failure there ends the setup before anything is
    // installed under a half-made root.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPage::SetUp());
        web_root_ = dir_.path() + "/web";
        testsupport::install_maintenance_standins(web_root_);
        testsupport::install_wireless_standins(web_root_);
        testsupport::make_dirs(web_root_ + "/tovabin");
        // One program under four names, so the command lines the tests expect (/tovabin/set,
        // /tovabin/add and so on) each find a file to run. create_symlink throws when the link
        // already exists, so this needs a fresh directory for each test.
        for (const char* verb : {"get", "set", "add", "remove"}) {
            std::filesystem::create_symlink(testsupport::binary_dir() + "/platform/tovabin/tova", web_root_ + "/tovabin/" + verb);
        }
    }

    // A multipart POST with the fields and one upload.
    std::string post_upload(const Form& form, const Upload& upload, const std::map<std::string, std::string>& extra = {}) {
        // The boundary must not occur in any field or upload, or the body would be split in the
        // wrong place.
        const std::string boundary = "b0undary";
        std::string body;
        for (const auto& [name, value] : form) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        }
        // The CRLF after the content belongs to the next delimiter, not to the upload, so the
        // handler should see exactly upload.content.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + upload.name +
                "\"; filename=\"upload.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" + upload.content + "\r\n";
        body += "--" + boundary + "--\r\n";
        auto env = kxtest::post_env(body);
        // The extra variables replace those of post_env, but CONTENT_TYPE is set after them, so a
        // caller cannot break the multipart framing by accident.
        for (const auto& [name, value] : extra) env[name] = value;
        env["CONTENT_TYPE"] = "multipart/form-data; boundary=" + boundary;
        // Drops the requests of earlier calls, so that the tap holds this request's only.
        // committed_ is not refreshed here, so tests that use this helper look at files and the
        // console instead.
        tap_->clear();
        admintest::Response r = admintest::serve(env, body);
        // A refusal is an ordinary page with errors on it, not a failed response. The check is not
        // fatal, so the text is still returned for the caller's own expectations.
        EXPECT_FALSE(r.failed) << r.error;
        return r.text;
    }
    // A missing file and an empty one both give "", so a comparison with "" means that nothing was
    // written, not that the file is absent.
    std::string web(const std::string& device_path) const {
        const std::string file = web_root_ + device_path;
        return testsupport::file_exists(file) ? testsupport::read_file(file) : "";
    }
    // The delayed child lets the maintenance lock go only when it ends, a
    // moment after its last file is gone.
    bool lock_free() const { return testsupport::flock_free(web_root_ + "/var/run/webadmin-maintenance.lock"); }
    // Counts the lines of the reboot record, so two requests give 2 and a missing record gives 0.
    // A last line without its newline would not be counted.
    size_t reboots() const {
        std::string record = web("/var/run/reboot-requested");
        return static_cast<size_t>(std::count(record.begin(), record.end(), '\n'));
    }
    // Full paths of the files in /tmp whose names begin with the prefix. The directory order is
    // unspecified, so callers check that there is exactly one before they use the first.
    std::vector<std::string> private_files(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(web_root_ + "/tmp")) {
            if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
        }
        return found;
    }
    // The command lines run since the console was last cleared, oldest first. Only lines that
    // begin with "exec: " count, and those six characters are cut off; other console output is
    // skipped.
    std::vector<std::string> console_commands() const {
        std::vector<std::string> lines;
        std::istringstream in(web("/dev/console"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("exec: ", 0) == 0) lines.push_back(line.substr(6));
        }
        return lines;
    }
    // Asks the daemon for one property and takes the first match from its answer. An element with
    // empty text gives "", while a missing or self-closed element gives "(none)", so the two can
    // be told apart in a failed expectation.
    static std::string single(const std::string& cls, const std::string& prop) {
        std::string result = select("<" + cls + "><" + prop + "/></" + cls + ">");
        std::smatch m;
        if (!std::regex_search(result, m, std::regex("<" + prop + ">([^<]*)</" + prop + ">"))) return "(none)";
        return m[1];
    }
    // Empties the file rather than removing it: console output is written only where the file
    // exists, so without it console_commands() would stay empty whatever ran.
    void clear_console() const { testsupport::write_file(web_root_ + "/dev/console", ""); }

    std::string web_root_;
};

// The unit's factory default with one text replaced (a text it lacks
// leaves the factory default, which every refusal case would then fail on).
std::string factory_with(const std::string& from, const std::string& to) {
    std::string text = testsupport::read_file(testsupport::PavoDaemon::factory_default_path());
    // Only the first occurrence is replaced, so a text that several objects share must be given
    // with enough around it to pick the right one.
    size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Differs from the factory default in its country, so finding it as the startup configuration
// proves that the upload was stored and not the default. It is built before main runs, so the
// factory default file must be readable by then.
const std::string kSaved = factory_with("<country>us</country>", "<country>de</country>");

// The checks between the first page and the first wait_until must run within the five seconds
// before the restore begins. They see the waiting state: page sent, private file in place, nothing
// stored and no reboot.
TEST_F(MaintenancePage, RestoreAnswersAtOnceAndRestoresFiveSecondsLater) {
    std::string page = post_upload({{"action", "config_restore"}}, {"config-file", kSaved});
    EXPECT_NE(page.find("data-reason=\"config-upload\""), std::string::npos) << page;
    EXPECT_EQ(admintest::page_errors(page), "");
    // The page is written before the restore: nothing restored yet.
    EXPECT_EQ(web("/etc/pavo/startup-config.xml"), "");
    EXPECT_EQ(reboots(), 0u);
    // Fatal, because the stat below takes element 0.
    ASSERT_EQ(private_files("restore.").size(), 1u);
    // The private file is the upload, readable by its owner only.
    struct stat info {};
    ASSERT_EQ(stat(private_files("restore.")[0].c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second restore while the first waits is refused, and changes nothing.
    page = post_upload({{"action", "config_restore"}}, {"config-file", "<config><host/></config>"});
    EXPECT_NE(page.find("Another restore or upgrade is in progress."), std::string::npos) << page;
    EXPECT_NE(page.find("class='failure'"), std::string::npos);

    // The limit leaves ample room over the five second delay. Comparing with kSaved also shows
    // that the refused second upload did not replace the waiting one.
    ASSERT_TRUE(testsupport::wait_until([&] { return web("/etc/pavo/startup-config.xml") == kSaved; }, std::chrono::seconds(15)));
    ASSERT_TRUE(testsupport::wait_until([&] { return reboots() == 1 && private_files("restore.").empty(); }));
    // A request sent while the lock is still held would be refused as the second one above was, so
    // the test waits for it before posting again.
    ASSERT_TRUE(testsupport::wait_until([&] { return lock_free(); }));
    // Once done, the next restore is taken again.
    page = post_upload({{"action", "config_restore"}}, {"config-file", kSaved});
    EXPECT_NE(page.find("data-reason=\"config-upload\""), std::string::npos) << page;
}

// A restore takes only what the unit would run: the configuration tool's
// check (the daemon's own) names the first problem on the page.
TEST_F(MaintenancePage, RefusedConfigurationsChangeNothing) {
    // One upload that must be refused, with the text its error must contain.
    struct Case {
        std::string content;
        std::string error;
        bool validated;   // the configuration tool saw it
    };
    const std::string refused = "Unable to restore. The configuration is refused: ";
    // Starts at the radio's name, so the extra property lands in wlan0, the radio the expected
    // error names.
    const std::string radio = "<radio name=\"wlan0\"><status>up</status>";
    // The first seven cases reach the configuration tool; the last three are stopped before it
    // runs. The NUL case gives its length because a plain literal would end at the NUL: 26 bytes
    // of valid document, the NUL, and 9 more make 36. The last case passes 1 MiB by its comment
    // alone, which holds 1,048,576 dashes.
    const Case cases[] = {
        {"<config><bogusclass><x>1</x></bogusclass></config>", refused + "class bogusclass has no plug-in", true},
        {factory_with(radio, radio + "<bogus>1</bogus>"), refused + "radio wlan0: radio has no property bogus", true},
        {factory_with("<static-channel>6</static-channel>", "<static-channel>13x</static-channel>"),
         refused + "radio wlan0: radio refuses the value of static-channel", true},
        {factory_with("<ssid>accesspoint</ssid>", "<ssid>access\npoint</ssid>"),
         refused + "service-set wlan0: service-set refuses the value of ssid", true},
        {factory_with("<id>accesspoint</id>", "<id>" + std::string(80 * 1024, 'h') + "</id>"),
         refused + "host: value of id is too long", true},
        {"<config><system>", refused + "the document is not well-formed XML", true},
        {"<settings/>", refused + "the root element is not config", true},
        {"", "Unable to read upload content. File read error code: 0", false},
        {std::string("<config><system/></config>\0<config/>", 36), "Unable to restore. The configuration file holds a NUL byte.", false},
        {factory_with("<id>accesspoint</id>", "<id>accesspoint</id><!--" + std::string(1u << 20, '-') + "-->"),
         "Unable to restore. The configuration file is larger than 1 MiB.", false},
    };
    for (const Case& c : cases) {
        // Each case counts its own commands, so those of the case before must be gone.
        clear_console();
        std::string page = post_upload({{"action", "config_restore"}}, {"config-file", c.content});
        EXPECT_NE(page.find("class='failure'"), std::string::npos) << page;
        EXPECT_EQ(page.find("class='countdown'"), std::string::npos);
        EXPECT_NE(admintest::page_errors(page).find(c.error), std::string::npos) << admintest::page_errors(page);
        if (c.validated) {
            ASSERT_EQ(console_commands().size(), 1u);
            // Position 0 means that the line starts with the validate command; the file argument
            // after it is left open.
            EXPECT_EQ(console_commands()[0].find("/usr/sbin/config-file validate "), 0u);
        } else {
            EXPECT_TRUE(console_commands().empty());
        }
        // The private file must be gone in both kinds of refusal, including those where the tool
        // had already read it.
        EXPECT_TRUE(private_files("restore.").empty());
    }
    // A request that may not change the device (another site's form) is refused.
    std::string page = post_upload({{"action", "config_restore"}}, {"config-file", kSaved},
                                   {{"HTTP_HOST", "192.168.1.1"}, {"HTTP_ORIGIN", "http://attacker.example"}});
    EXPECT_NE(page.find("class='failure'"), std::string::npos);
    EXPECT_NE(admintest::page_errors(page), "");
    // Longer than the five second delay, so a restore wrongly started by any of the requests above
    // would have shown by now. One wait serves all the cases.
    sleep(6);
    EXPECT_EQ(web("/etc/pavo/startup-config.xml"), "");
    EXPECT_EQ(reboots(), 0u);
}

TEST_F(MaintenancePage, UpgradeChecksTheImageAndAFailedFetchValidatesNothing) {
    const std::string good = devtools::make_image({{"kernel.bin", "kernel-bytes"}});
    std::string tampered = good;
    // Changes one byte and keeps the length, so only a check of the content can notice it.
    tampered[tampered.find("kernel-bytes")] = 'K';
    std::string page = post_upload({{"action", "upgrade_handler"}}, {"firmware-upgrade-file", tampered});
    EXPECT_NE(page.find("class='failure'"), std::string::npos) << page;
    EXPECT_TRUE(private_files("upgrade.").empty());

    // TFTP: a refused name runs nothing; a missing file runs the client only.
    const std::pair<std::string, std::string> fetches[] = {
        {"-rfw.tar", "192.0.2.5"}, {"fw.tar", "-l/etc/passwd"}, {"../fw.tar", "192.0.2.5"},
        {"fw.tar", "host name"}, {"fw.tar", "192.0.2.5"}};
    // The first four pairs each hold one word that must be refused: a name or server that looks
    // like an option, a path that climbs, and a server with a space. The fifth is well formed, but
    // no such file has been put on the server yet.
    for (const auto& [file, server] : fetches) {
        clear_console();
        page = post({{"action", "upgrade_handler"}, {"optprotocol", "up"}, {"firmwareRestore", file}, {"firmwareServerip", server}});
        EXPECT_NE(page.find("class='failure'"), std::string::npos) << file << " " << server;
        for (const std::string& command : console_commands()) {
            // No flash tool may run on an image that was never fetched.
            EXPECT_EQ(command.find("flash-"), std::string::npos) << command;
            EXPECT_EQ(command.rfind("/usr/bin/tftp -g -r fw.tar -l ", 0), 0u) << command;
        }
        EXPECT_TRUE(private_files("upgrade.").empty());
    }
    // The console is cleared on each pass, so this counts the commands of the last pair alone.
    EXPECT_EQ(console_commands().size(), 1u);   // the missing file was asked for

    // Puts the image where the fetch looks for it, under the server's name and then the file's, so
    // the request that just failed now succeeds.
    testsupport::write_file(web_root_ + "/srv/tftp/192.0.2.5/fw.tar", good);
    page = post({{"action", "upgrade_handler"}, {"optprotocol", "up"}, {"firmwareRestore", "fw.tar"}, {"firmwareServerip", "192.0.2.5"}});
    EXPECT_NE(page.find("data-reason=\"firmware\""), std::string::npos) << page;
    ASSERT_TRUE(testsupport::wait_until([&] { return web("/var/lib/firmware/flashed.tar") == good; }, std::chrono::seconds(15)));
    EXPECT_TRUE(testsupport::wait_until([&] { return reboots() == 1; }));
}

// A firmware image up to the size the README states is taken, moved into
// its private file as uploaded; a larger one is refused before anything
// runs.
TEST_F(MaintenancePage, FirmwareUploadsUpToTheirLimit) {
    // One byte over the limit: 32 MiB is 33,554,432 bytes and the upload has 33,554,433. The
    // content is no valid image either, so the expected message also shows that the size is
    // checked first.
    std::string page = post_upload({{"action", "upgrade_handler"}},
                                   {"firmware-upgrade-file", std::string((32u << 20) + 1, 'x')});
    EXPECT_NE(admintest::page_errors(page).find("Unable to upgrade. The firmware image is larger than 32 MiB."),
              std::string::npos)
        << admintest::page_errors(page);
    EXPECT_TRUE(console_commands().empty());
    EXPECT_TRUE(private_files("upgrade.").empty());

    // A payload of 30 MiB leaves 2 MiB for what make_image adds around it, so the whole image
    // stays within the limit.
    const std::string image = devtools::make_image({{"kernel.bin", std::string(30u << 20, 'k')}});
    page = post_upload({{"action", "upgrade_handler"}}, {"firmware-upgrade-file", image});
    EXPECT_NE(page.find("data-reason=\"firmware\""), std::string::npos) << admintest::page_errors(page);
    ASSERT_EQ(private_files("upgrade.").size(), 1u);
    // Read while the delayed child still waits, since the private file is gone once it has
    // finished.
    EXPECT_EQ(testsupport::read_file(private_files("upgrade.")[0]), image);
    // Both conditions are needed before the flashed copy is compared: the private file goes first
    // and the lock a moment later, when the child ends.
    ASSERT_TRUE(testsupport::wait_until([&] { return private_files("upgrade.").empty() && lock_free(); },
                                        std::chrono::seconds(20)));
    EXPECT_EQ(web("/var/lib/firmware/flashed.tar"), image);
}

TEST_F(MaintenancePage, ResetAndRebootWriteTheModelAfterThePage) {
    // The reset field is sent with an empty value and still counts, as the first commit below
    // shows.
    std::string page = post({{"action", "reset_reboot"}, {"reset-configuration", ""}, {"reboot-system", "1"}});
    EXPECT_NE(page.find("class='countdown'"), std::string::npos) << page;
    EXPECT_EQ(page.find("factory configuration"), std::string::npos);   // both: the reboot's page
    // Two commits are expected: the first carries the reset followed by the reboot, the second the
    // reboot alone. The reset has to come first, as it must be recorded before the unit goes down.
    ASSERT_EQ(committed_.size(), 2u);
    EXPECT_EQ(committed_[0], "<update><config><startup>default</startup></config></update>"
                             "<update><system><reboot>yes</reboot></system></update>");
    EXPECT_EQ(committed_[1], "<update><system><reboot>yes</reboot></system></update>");
    // The daemon acts on the model, so its mark is under model_root_ and not web_root_.
    EXPECT_TRUE(testsupport::file_exists(model_root_ + "/etc/pavo/factory-reset"));

    page = post({{"action", "reset_reboot"}, {"reset-configuration", "1"}});
    EXPECT_NE(page.find("factory configuration"), std::string::npos) << page;

    // Leaves only the requests of the GET below in the tap. That page may still query the daemon,
    // so the last check accepts requests as long as none of them holds a reboot.
    tap_->clear();
    page = admintest::get("action=reset_reboot&reboot-system=1").text;
    EXPECT_EQ(page.find("class='countdown'"), std::string::npos);
    EXPECT_NE(admintest::page_errors(page), "");
    EXPECT_TRUE(tap_->requests().empty() || joined(tap_->requests()).find("<reboot>") == std::string::npos);
}

TEST_F(MaintenancePage, RebootCountdownOnlyFromAPost) {
    std::string page = post({{"action", "rebootCountdown"}, {"rebootCountdown", "no"}, {"doReboot", "1"}});
    EXPECT_NE(page.find("Value is incorrect.  Not rebooting."), std::string::npos) << page;
    // Without doReboot the page announces the reboot but must not start one; the wait below
    // confirms it.
    page = post({{"action", "rebootCountdown"}, {"rebootCountdown", "yes"}});
    EXPECT_NE(page.find("Value is yes...  Rebooting!"), std::string::npos) << page;
    page = admintest::get("action=rebootCountdown&rebootCountdown=yes&doReboot=1").text;
    EXPECT_EQ(page.find("Rebooting!"), std::string::npos) << page;
    EXPECT_NE(admintest::page_errors(page), "");
    // Outlasts the delay before a reboot, so it covers all three requests above: the answer "no",
    // the post without doReboot, and the GET.
    sleep(6);
    EXPECT_EQ(reboots(), 0u);
    page = post({{"action", "rebootCountdown"}, {"rebootCountdown", "yes"}, {"doReboot", "1"}});
    EXPECT_NE(page.find("Rebooting!"), std::string::npos);
    // Still zero straight after the page, because the reboot comes later, when the browser already
    // has its answer.
    EXPECT_EQ(reboots(), 0u);
    EXPECT_TRUE(testsupport::wait_until([&] { return reboots() == 1; }, std::chrono::seconds(15)));
}

// The country: checked first, then one transaction in order; the second
// radio follows the country.
TEST_F(MaintenancePage, CountryChangeMovesTheSecondRadio) {
    // Deletes the whole basic rate list of wlan1, with no single rate named, so that the rates of
    // the new setting do not mix with old ones.
    const std::string rates_a = "<delete><basic-rate name=\"wlan1\"></basic-rate></delete>";
    // A country to post, whether it must lead to a commit, and the state wlan1 must be in
    // afterwards.
    struct Case {
        const char* country;
        bool commits;
        const char* wlan1_status;
    };
    // The order matters, as each case starts from the state the one before left. The factory
    // default is already us, so posting it commits nothing; de keeps wlan1 up; ru leaves it down
    // for the checks after the loop.
    const Case cases[] = {{"us", false, "up"}, {"de", true, "up"}, {"ru", true, "down"}};
    for (const Case& c : cases) {
        std::string page = post({{"action", "basic_settings_handler"}, {"countrycode", c.country}});
        EXPECT_EQ(admintest::page_errors(page), "") << c.country;
        EXPECT_EQ(property("radio", "wlan1", "status"), c.wlan1_status) << c.country;
        EXPECT_EQ(select("<system><country/></system>").find(std::string("<country>") + c.country + "</country>") !=
                      std::string::npos,
                  true)
            << c.country;
        if (!c.commits) {
            EXPECT_TRUE(committed_.empty()) << c.country;
            continue;
        }
        ASSERT_EQ(committed_.size(), 1u) << c.country;
        const std::string& t = committed_[0];
        // Positions within the one transaction, compared below for their order. A missing part
        // gives npos, the largest value, so a missing step before the country fails the comparison
        // with the step after it. The country itself has already been read back from the daemon
        // above.
        size_t configured = t.find("<country-code-is-configured>on<");
        size_t down = t.find("<radio name=\"wlan1\"><status>down</status>");
        size_t rates = t.find(rates_a);
        size_t policy = t.find("<channel-policy>best</channel-policy>");
        size_t country = t.find(std::string("<country>") + c.country + "</country>");
        size_t up = t.find("<radio name=\"wlan1\"><status>up</status>");
        EXPECT_LT(configured, down) << t;
        EXPECT_LT(down, rates) << t;
        EXPECT_LT(rates, policy) << t;
        EXPECT_LT(policy, country) << t;
        // The radio is taken down in each transaction but brought up again only where the new
        // country allows it, so for ru there must be no "up" part at all.
        EXPECT_EQ(up != std::string::npos, std::string(c.wlan1_status) == "up") << t;
        if (up != std::string::npos) {
            EXPECT_LT(country, up);
        }
    }
    std::vector<std::string> basic = rates("basic-rate", "wlan1");
    // Sorted as text, which puts "12" and "24" before "6".
    std::sort(basic.begin(), basic.end());
    EXPECT_EQ(basic, (std::vector<std::string>{"12", "24", "6"}));   // mode "a"
    // While wlan1 is down (ru), a change touches the country only.
    EXPECT_EQ(property("radio", "wlan1", "static-channel"), "1");   // its 5 GHz channel 36 is none of ru's
    std::string page = post({{"action", "basic_settings_handler"}, {"countrycode", "ua"}});
    // Still one after two earlier commits, so committed_ holds the commits of the latest post
    // only.
    ASSERT_EQ(committed_.size(), 1u);
    EXPECT_EQ(committed_[0].find("<radio"), std::string::npos) << committed_[0];

    // Refused codes: nothing is written, no radio touched.
    for (const char* bad : {"xx", "DE", "d", "deu", "d<", ""}) {
        // Codes must match exactly: "de" was taken above, but "DE" is refused, as are wrong
        // lengths, markup and an empty value.
        page = post({{"action", "basic_settings_handler"}, {"countrycode", bad}});
        EXPECT_NE(admintest::page_errors(page).find("Unknown country code"), std::string::npos) << bad;
        EXPECT_TRUE(committed_.empty()) << bad;
    }
}

TEST_F(MaintenancePage, ManagementAddressThroughTheTool) {
    std::string page = post({{"action", "basic_settings_handler"}, {"static-ip-update", "10.1.2.3"}, {"dhcp-server-status", "1"}});
    EXPECT_EQ(admintest::page_errors(page), "");
    EXPECT_EQ(single("management", "static-ip"), "10.1.2.3");
    std::vector<std::string> commands = console_commands();
    // The DHCP server is stopped before the address changes and started again after it. The third
    // command is counted, but its text is not fixed here.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0], "/tovabin/set dhcp-server status down");
    EXPECT_EQ(commands[1], "/tovabin/set management static-ip 10.1.2.3");
    EXPECT_EQ(commands[3], "/tovabin/set dhcp-server status up");
    for (const char* bad : {"10.1.2", "10.1.2.3; reboot", "-x", "10.1.2.300"}) {
        clear_console();
        page = post({{"action", "basic_settings_handler"}, {"static-ip-update", bad}});
        EXPECT_NE(admintest::page_errors(page).find("Invalid management address."), std::string::npos) << bad;
        // Not even the command that stops the DHCP server may run, so the address is checked
        // before the sequence begins.
        EXPECT_TRUE(console_commands().empty()) << bad;
    }
    EXPECT_EQ(single("management", "static-ip"), "10.1.2.3");
}

// Request text reaches a command only after its check: hostile values run
// nothing, and every command line that ran holds only checked words.
TEST_F(MaintenancePage, ToolInputsAreCheckedBeforeAnyCommand) {
    // Each form holds one bad value. The MAC followed by a newline and more text shows that the
    // whole value must match, not just its first line.
    const Form refused[] = {
        {{"action", "rogue_ap"}, {"grantedMac", "00:11:22:33:44:5"}},
        {{"action", "rogue_ap"}, {"grantedMac", "-all"}},
        {{"action", "rogue_ap"}, {"deletedMac", "all"}},
        {{"action", "rogue_ap"}, {"deletedMac", "00:11:22:33:44:55\nx"}},
        {{"action", "ntp_handler"}, {"time_zone", "../../etc/passwd"}},
        {{"action", "ntp_handler"}, {"time_zone", "Mars/Olympus"}},
        {{"action", "ntp_handler"}, {"useCustomNtpServer", "1"}, {"customServerName", "-c/etc/x"}},
        {{"action", "ntp_handler"}, {"useCustomNtpServer", "1"}, {"customServerName", "a b"}},
    };
    for (const Form& form : refused) {
        clear_console();
        std::string page = post(form);
        EXPECT_NE(admintest::page_errors(page), "") << form[1].second;
        EXPECT_TRUE(console_commands().empty()) << form[1].second << ": " << web("/dev/console");
        EXPECT_TRUE(committed_.empty());
    }
    // Showing the time page changes nothing.
    clear_console();
    std::string page = admintest::get("action=ntp_handler").text;
    EXPECT_NE(page.find("id=\"time-string\""), std::string::npos);
    EXPECT_TRUE(console_commands().empty());

    clear_console();
    // An empty custom server name is accepted, but it runs no command: the zone is the only thing
    // set.
    page = post({{"action", "ntp_handler"}, {"time_zone", "USA (Pacific)"}, {"useCustomNtpServer", "1"}, {"customServerName", ""}});
    EXPECT_EQ(admintest::page_errors(page), "");
    // The zone is quoted because its space and parentheses would otherwise mean something to a
    // shell. Comparing the whole list also proves that nothing else ran.
    EXPECT_EQ(console_commands(), (std::vector<std::string>{"/tovabin/set time zone 'USA (Pacific)'"}));
    EXPECT_EQ(single("time", "zone"), "USA (Pacific)");

    clear_console();
    // Both fields in one request are handled in a fixed order, add before remove; the other way
    // round, the remove would fail on a MAC not yet in the list.
    page = post({{"action", "rogue_ap"}, {"grantedMac", "00:1a:2b:3c:4d:5e"}, {"deletedMac", "00:1a:2b:3c:4d:5e"}});
    EXPECT_EQ(admintest::page_errors(page), "") << page;
    EXPECT_EQ(console_commands(), (std::vector<std::string>{"/tovabin/add known-ap-config 00:1a:2b:3c:4d:5e",
                                                            "/tovabin/remove known-ap-config 00:1a:2b:3c:4d:5e"}));
    EXPECT_NE(page.find("00:1a:2b:3c:4d:5e"), std::string::npos);   // the last MAC is the message
}

TEST_F(MaintenancePage, ToolFailuresAreErrors) {
    // Removing a known AP the list lacks: the tool fails, and so does the request.
    std::string page = post({{"action", "rogue_ap"}, {"deletedMac", "00:00:00:00:00:01"}});
    EXPECT_NE(admintest::page_errors(page).find("The device tool failed (exit status 1): /tovabin/remove known-ap-config"),
              std::string::npos)
        << page;
    // An empty import upload is an error, and runs no import.
    clear_console();
    page = post_upload({{"action", "rogue_ap"}, {"apListImport", "1"}}, {"uploadfile", ""});
    EXPECT_NE(admintest::page_errors(page).find("File read error code: 0"), std::string::npos);
    EXPECT_TRUE(console_commands().empty());
    // The length keeps the NUL: 17 characters of MAC, the NUL and the newline make 19. Without it
    // the literal would end after a valid MAC.
    page = post_upload({{"action", "rogue_ap"}, {"apListImport", "1"}}, {"uploadfile", std::string("00:11:22:33:44:55\0\n", 19)});
    EXPECT_NE(admintest::page_errors(page).find("NUL byte"), std::string::npos);
    EXPECT_TRUE(console_commands().empty());
}

// A download sends only the regular file the tool left: a link or a FIFO
// planted in its place is neither followed nor waited on.
TEST_F(MaintenancePage, DownloadsSendOnlyARegularFile) {
    const std::string file = web_root_ + "/tmp/rogueap_knownlist_export.txt";
    // A recognisable text, so the page can be searched for it in case the link was followed.
    testsupport::write_file(web_root_ + "/secret", "not for the page\n");
    std::filesystem::create_symlink(web_root_ + "/secret", file);
    std::string page = admintest::get("action=rogue_ap&download=list").text;
    EXPECT_NE(admintest::page_errors(page).find("There is no saved file to download"), std::string::npos) << page;
    EXPECT_EQ(page.find("not for the page"), std::string::npos);
    // Removes the link itself and leaves its target.
    std::filesystem::remove(file);
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
    page = admintest::get("action=rogue_ap&download=list").text;
    EXPECT_NE(admintest::page_errors(page).find("There is no saved file to download"), std::string::npos) << page;
    // The FIFO must go before the regular file is written, or the write would open the FIFO and
    // wait for a reader.
    std::filesystem::remove(file);
    testsupport::write_file(file, "00:11:22:33:44:55 \n");
    page = admintest::get("action=rogue_ap&download=list").text;
    EXPECT_NE(page.find("00:11:22:33:44:55"), std::string::npos) << page;
}

TEST(RequestWords, KindsOfWords) {
    // Upper and lower case digits are both taken, but the separator must be a colon and nothing
    // may follow, not even a space.
    const std::pair<const char*, bool> macs[] = {{"00:1a:2B:3c:4d:5e", true}, {"00:1a:2b:3c:4d", false}, {"00-1a-2b-3c-4d-5e", false},
                                                 {"00:1a:2b:3c:4d:5g", false}, {"00:1a:2b:3c:4d:5e ", false}, {"", false}};
    for (const auto& [text, ok] : macs) EXPECT_EQ(admin::mac_address_ok(text), ok) << text;
    // Each part between dots must be non-empty and neither begin nor end with a hyphen, so "a-b.c"
    // passes while "x-.y", "a..b" and "host." do not.
    const std::pair<const char*, bool> hosts[] = {
        {"192.0.2.5", true}, {"ntp.example.net", true}, {"a-b.c", true}, {"-x", false}, {"a..b", false},
        {"a b", false}, {"a/b", false}, {"host.", false}, {"", false}, {"x-.y", false}};
    for (const auto& [text, ok] : hosts) EXPECT_EQ(admin::host_or_address_ok(text), ok) << text;
    // 128 characters is the longest name taken. Two dots inside a name are harmless without a
    // slash, so "a..b" passes, while a leading dot or hyphen is refused.
    const std::pair<std::string, bool> files[] = {
        {"fw-2.1.tar", true}, {"-rfw", false}, {"..", false}, {".hidden", false}, {"a/b", false},
        {"a..b", true}, {std::string(128, 'f'), true}, {std::string(129, 'f'), false}, {"", false}};
    for (const auto& [text, ok] : files) EXPECT_EQ(admin::tftp_file_ok(text), ok) << text;
    // A zone must equal an offered name as a whole; one that merely begins with an offered name is
    // refused.
    EXPECT_TRUE(admin::offered_time_zone("Germany"));
    EXPECT_TRUE(admin::offered_time_zone("USA (Pacific)"));
    EXPECT_TRUE(admin::offered_time_zone("UTC"));   // the factory default's
    EXPECT_FALSE(admin::offered_time_zone("Germany/.."));
    EXPECT_FALSE(admin::offered_time_zone(""));
}

}  // namespace

namespace {

// Runs without the fixture, as it needs only an empty device root and no daemon.
TEST(Console, WritesOnlyWhereAConsoleIs) {
    testsupport::TempDir root;
    testsupport::ScopedEnv env("DEVICE_ROOT", root.path());
    // No console: nothing is written, and none is made.
    EXPECT_EQ(console_write("lost %d\n", 1), 0);
    report_error(nullptr);
    EXPECT_FALSE(testsupport::file_exists(root.path() + "/dev/console"));

    testsupport::write_file(root.path() + "/dev/console", "");
    EXPECT_EQ(console_write("hostapd_active: %d\n", 1), 0);
    // A null error writes nothing: the text expected below has no line between the first message
    // and the real error.
    report_error(nullptr);
    kx_err* err = KX_RAISE("src/test", "no such %s", "bridge");
    report_error(err);
    // report_error leaves the error with the caller, who still has to free it.
    kx_err_free(err);
    const std::string console = testsupport::read_file(root.path() + "/dev/console");
    // Only the beginning is compared, so more detail may follow the error's message.
    EXPECT_EQ(console.rfind("hostapd_active: 1\nKX_ERR: no such bridge", 0), 0u) << console;
}

}  // namespace
