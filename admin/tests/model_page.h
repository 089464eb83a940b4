// Pages against the device-model daemon with dot11prov and the hostapd
// stand-in: a tap on the daemon's socket shows what webadmin commits, and
// the model and hostapd's files what follows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "admin/tests/app_fixture.h"
#include "admin/tests/qerl_tap.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace admintest {

using Form = std::vector<std::pair<std::string, std::string>>;

// The statement that updates one property of a named instance.
inline std::string update_of(const std::string& cls, const std::string& name, const std::string& property,
                             const std::string& value) {
    // The parts are joined as they are, without XML escaping, so a value with an ampersand or
    // angle bracket must come in already escaped. For example bss, wlan0, ssid and x give
    // <update><bss name="wlan0"><ssid>x</ssid></bss></update>.
    return "<update><" + cls + " name=\"" + name + "\"><" + property + ">" + value + "</" + property + "></" + cls +
           "></update>";
}
inline std::string bss(const std::string& name, const std::string& property, const std::string& value) {
    return update_of("bss", name, property, value);
}
inline std::string iface(const std::string& name, const std::string& property, const std::string& value) {
    return update_of("interface", name, property, value);
}

// Works with two device roots: the daemon runs on model_root_, while webadmin, inside the test
// process, sees a web root whose daemon socket is the tap. A posted form thus passes through the
// tap to the daemon, and the test can compare what was sent with what the model and hostapd's
// files then hold.
class ModelPage : public ::testing::Test {
protected:
    void SetUp() override {
        model_root_ = dir_.path() + "/model";
        const std::string web_root = dir_.path() + "/web";
        // The tap's socket is created in var/run of the web root, so that directory has to exist
        // first.
        for (const std::string& d : {model_root_, web_root + "/var/run"}) testsupport::make_dirs(d);
        testsupport::install_wireless_standins(model_root_);
        {
            testsupport::ScopedEnv env("DEVICE_ROOT", model_root_);
            // The plugin is added to a copy, so options_ stays as the derived fixture set it.
            testsupport::PavoOptions options = options_;
            options.plugins.push_back(testsupport::binary_dir() + "/dot11prov/dot11prov.so");
            daemon_ = std::make_unique<testsupport::PavoDaemon>(model_root_, options);
            daemon_->start();
            // On a timeout the ASSERT leaves SetUp and the test body is skipped, but TearDown
            // still runs. By then daemon_ is set and tap_ is still null, which reset() accepts.
            ASSERT_TRUE(testsupport::wait_until([] { return testsupport::hostapd_command("all", "PING", 200) == "PONG"; }))
                << daemon_->log();
        }
        // webadmin (this process) finds the tap where it looks for the daemon.
        tap_ = std::make_unique<kxtest::QerlTap>(web_root + "/var/run/pavo.socket", daemon_->socket_path());
        // Kept in a member because it must last for the whole test, unlike the block's own setting
        // above.
        env_ = std::make_unique<testsupport::ScopedEnv>("DEVICE_ROOT", web_root);
    }
    // The log is printed while the daemon object is still up, and the tap goes before the daemon
    // whose socket it was given.
    void TearDown() override {
        if (HasFailure()) std::cerr << daemon_->log();
        tap_.reset();
        daemon_->stop();
    }

    // Posts the form and returns the page; what was committed is in committed_.
    std::string post(const Form& form) {
        // Without this, requests from an earlier post or from SetUp could be counted as this
        // form's commits.
        tap_->clear();
        admintest::Response r = admintest::post(form);
        EXPECT_FALSE(r.failed) << r.error;
        collect_commits();
        return r.text;
    }
    // What the last request committed and saved, from the tap.
    void collect_commits() {
        // Emptied on each call, so a request that commits nothing leaves an empty list and not the
        // previous result.
        committed_.clear();
        saves_ = 0;
        for (const std::string& request : tap_->requests()) {
            // Requests without this tag, such as plain selects, add nothing to committed_.
            const std::string open = "<write-transaction>";
            size_t start = request.find(open);
            if (start != std::string::npos) {
                start += open.size();
                // Keeps only the text between the tags. With the opening tag at 0, start becomes
                // 19; if the last closing tag is at 21, two characters are taken.
                committed_.push_back(request.substr(start, request.rfind("</write-transaction>") - start));
            }
            // Tested apart from the transaction, so a request that carries both counts as a commit
            // and as a save.
            if (request.find("<startup>running</startup>") != std::string::npos) ++saves_;
        }
    }
    static std::string joined(const std::vector<std::string>& statements) {
        std::string out;
        for (const std::string& s : statements) out += s;
        return out;
    }
    // One commit of exactly these statements, then one save.
    void expect_committed(const std::vector<std::string>& statements) {
        // Must be an ASSERT, since the next line indexes the first entry. It leaves only this
        // helper; the calling test carries on.
        ASSERT_EQ(committed_.size(), 1u);
        EXPECT_EQ(committed_[0], joined(statements));
        EXPECT_EQ(saves_, 1);
    }

    static std::string select(const std::string& element) {
        return testsupport::qerl("<select>" + element + "</select>");
    }
    // Gives "(none)" when the reply has no such element with an opening and a closing tag, and an
    // empty string when the element is there but empty. The text is returned as it stands in the
    // reply, with XML escapes left in.
    static std::string property(const std::string& cls, const std::string& name, const std::string& prop) {
        std::string result = select("<" + cls + " name=\"" + name + "\"><" + prop + "/></" + cls + ">");
        std::smatch m;
        if (!std::regex_search(result, m, std::regex("<" + prop + ">([^<]*)</" + prop + ">"))) return "(none)";
        return m[1];
    }
    // Keeps the order and any duplicates of the reply, so a comparison with a fixed list also
    // checks the order.
    static std::vector<std::string> rates(const std::string& rate_class, const std::string& radio) {
        std::string result = select("<" + rate_class + " name=\"" + radio + "\"/>");
        std::vector<std::string> out;
        std::regex rate("<rate>([^<]*)</rate>");
        for (auto it = std::sregex_iterator(result.begin(), result.end(), rate); it != std::sregex_iterator(); ++it) {
            out.push_back((*it)[1]);
        }
        return out;
    }
    std::string hostapd_file(const std::string& radio) const {
        return testsupport::read_file(model_root_ + "/tmp/hostapd.conf." + radio);
    }
    // Matches whole lines only: "ssid=Lab" is not found in "ssid=Lab net". The newline put in
    // front lets the first line match; the last line matches only if the text ends in a newline.
    static bool has_line(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    // The daemon's options, for a fixture to change before SetUp.
    testsupport::PavoOptions options_;
    admintest::AppFiles files_;
    // Declared before the daemon, the tap and the environment setting, so it is destroyed after
    // them and the directories outlast their users.
    testsupport::TempDir dir_;
    std::string model_root_;
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
    std::unique_ptr<kxtest::QerlTap> tap_;
    std::unique_ptr<testsupport::ScopedEnv> env_;
    std::vector<std::string> committed_;
    int saves_ = 0;
};

}  // namespace admintest
