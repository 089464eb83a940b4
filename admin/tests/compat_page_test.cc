// The legacy form's fields against the device-model daemon with dot11prov
// and the hostapd stand-in: the page that shows every field, what it asks
// the model, and that no stored key and no markup stored in the model
// reaches the page. A tap on the daemon's socket shows what webadmin sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "admin/compat/compat_outputs.h"
#include "admin/compat/compat_rows.h"
#include "admin/tests/compat_form.h"
#include "admin/tests/model_page.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

class CompatPage : public admintest::ModelPage {
protected:
    // The page; what it asked the model is in requests_.
    std::string page() {
        tap_->clear();
        admintest::Response r = admintest::get("action=apc_compat");
        EXPECT_FALSE(r.failed) << r.error;
        requests_ = tap_->requests();
        return r.text;
    }

    // The text the page shows for a field (its control's value; a table's markup).
    static std::string cell(const std::string& page, const std::string& field) {
        if (compat::field_is_markup(field.c_str())) {
            return admintest::between(page, "<td id=\"field-" + field + "\">", "</td></tr>\n");
        }
        std::map<std::string, std::string> shown = admintest::compat_shown(page);
        auto found = shown.find(field);
        return found == shown.end() ? "(no control " + field + ")" : found->second;
    }

    // Whether the model takes the statement (rc 0).
    static bool write(const std::string& statement) {
        std::string result = testsupport::qerl("<write-transaction>" + statement + "</write-transaction>");
        return result.find("<rc>0</rc>") != std::string::npos;
    }
    static std::string update(const std::string& cls, const std::string& name, const std::string& property,
                              const std::string& value) {
        std::string open = name.empty() ? "<" + cls + ">" : "<" + cls + " name=\"" + name + "\">";
        return "<update>" + open + "<" + property + ">" + value + "</" + property + "></" + cls + "></update>";
    }

    std::vector<std::string> requests_;
};

// The shipped unit's names (ap-def.hdf): what a row reads where.
std::string instance_on_shipped_unit(const compat::Row& row) {
    using compat::Source;
    static const std::map<std::string, std::string> keys = {
        {"R1", "wlan0"}, {"R2", "wlan1"}, {"R1B1", "wlan0bssvap0"}, {"R2B1", "wlan1bssvap0"},
        {"R1B1S1", "wlan0"}, {"R2B1S1", "wlan1"}, {"IF_LAN", "brvlan1"},
    };
    switch (row.source) {
        case Source::kClass: return "";
        case Source::kFixed: return row.instance.str();
        case Source::kEthernet: return "eth0";
        case Source::kApKey: {
            auto found = keys.find(row.instance.str());
            return found == keys.end() ? "-" : found->second;
        }
    }
    return "-";
}

TEST_F(CompatPage, ShowsEveryFieldFromOneReadOfItsClasses) {
    std::string text = page();
    // Every field but the two tables is a control of the one form.
    const std::map<std::string, std::string> shown = admintest::compat_shown(text);
    for (const output_record* r = output_records; r->field; ++r) {
        if (compat::field_is_markup(r->field)) {
            EXPECT_NE(text.find("<td id=\"field-" + std::string(r->field) + "\">"), std::string::npos) << r->field;
        } else {
            EXPECT_EQ(shown.count(r->field), 1u) << r->field;
        }
    }
    EXPECT_EQ(shown.size(), OUTPUT_RECORD_COUNT - 2 + 1u);   // and the action
    // The factory default of the project's model.
    EXPECT_EQ(cell(text, "r1Mode"), "IEEE 802.11g");
    EXPECT_EQ(cell(text, "r2Mode"), "IEEE 802.11a");
    EXPECT_EQ(cell(text, "r1Channel"), "Auto");
    EXPECT_EQ(cell(text, "r1b1s1Ssid"), "accesspoint");
    EXPECT_EQ(cell(text, "firmwareVersion"), "2.1.0");
    EXPECT_EQ(cell(text, "lanIp0"), "192");
    EXPECT_EQ(cell(text, "gateway3"), "1");
    EXPECT_EQ(cell(text, "txQueueData3Cwmax"), "1023");
    EXPECT_EQ(cell(text, "wmeQueueData1TxopLimit"), "94");
    EXPECT_EQ(cell(text, "apsTable"), "AP detection is disabled.");
    EXPECT_EQ(cell(text, "vwn1Ssid"), "");
    // Switches are lists of their words, so off posts "off".
    EXPECT_EQ(cell(text, "dynamicDns"), "on");
    EXPECT_NE(text.find("<option value=\"on\" selected>on</option><option value=\"off\">off</option>"), std::string::npos);
    EXPECT_EQ(cell(text, "lanConnectionType"), "dhcp");
    EXPECT_NE(text.find("<option value=\"dhcp\" selected>dhcp</option><option value=\"staticIp\">staticIp</option>"),
              std::string::npos);
    EXPECT_EQ(admintest::page_errors(text), "");

    // One select per class the page shows (per BSS of the unit: the
    // BSSes are read by name), all in one model request.
    std::set<std::string> classes;
    std::regex select("<select><([a-z0-9-]+(?: name=\"[^\"]*\")?)");
    int reading = 0;
    for (const std::string& request : requests_) {
        bool reads = false;
        for (std::sregex_iterator m(request.begin(), request.end(), select), end; m != end; ++m) {
            EXPECT_TRUE(classes.insert((*m)[1]).second) << "read twice: " << (*m)[1];
            reads = true;
        }
        reading += reads;
    }
    EXPECT_EQ(reading, 1);
    EXPECT_GE(classes.size(), 15u);
}

// The page's own texts (title, introduction, headings, the button) are
// there in German as in English, and a German request shows them.
TEST_F(CompatPage, ItsOwnTextsComeInGermanToo) {
    auto texts = [&](const std::string& file) {
        std::map<std::string, std::string> out;
        const std::string text = testsupport::read_file(files_.dir() + "/resources/" + file);
        std::regex line("\n  ([a-z]+) = ([^\n]*)");
        for (std::sregex_iterator m(text.begin(), text.end(), line), end; m != end; ++m) out[(*m)[1]] = (*m)[2];
        return out;
    };
    const std::map<std::string, std::string> english = texts("compat.hdf");
    const std::map<std::string, std::string> german = texts("compat_de.hdf");
    ASSERT_GE(english.size(), 10u);
    std::vector<std::string> english_keys, german_keys;
    for (const auto& [key, text] : english) english_keys.push_back(key);
    for (const auto& [key, text] : german) german_keys.push_back(key);
    EXPECT_EQ(german_keys, english_keys);

    admintest::Response r = admintest::get("action=apc_compat&locale=de");
    ASSERT_FALSE(r.failed) << r.error;
    for (const auto& [key, text] : german) {
        EXPECT_NE(r.text.find(">" + text + "<"), std::string::npos) << key;
        if (text != english.at(key)) {
            EXPECT_EQ(r.text.find(">" + english.at(key) + "<"), std::string::npos) << key;
        }
    }
}

TEST_F(CompatPage, TheDetectionTableListsWhatTheRadiosHear) {
    ASSERT_TRUE(write(update("radio", "wlan0", "ap-detection", "on")));
    ASSERT_TRUE(write(update("radio", "wlan1", "ap-detection", "on")));
    std::string text = page();
    std::string table = cell(text, "apsTable");
    ASSERT_EQ(table.rfind("<table class=\"sectioned\"", 0), 0u) << table;
    // The sample scenario: lobby on both radios, an open printer network.
    for (const char* heard : {"00:0a:95:9d:68:16", "00:0a:95:9d:68:17", "lobby-5g", "printer", "wlan1"}) {
        EXPECT_NE(table.find(std::string(">") + heard + "<"), std::string::npos) << heard;
    }
    EXPECT_NE(table.find("<b>1</b>, <b>2</b>, <b>5.5</b>, <b>11</b>"), std::string::npos);
    EXPECT_NE(table.find("signal-"), std::string::npos);
    EXPECT_NE(table.find(">Radio</td>"), std::string::npos);
    EXPECT_EQ(table.find("suppressed"), std::string::npos);
}

// A switch whose field or compare value is missing renders as unticked;
// why is listed under KX.err, which a template can show after it.
TEST_F(CompatPage, SwitchErrorsGoToTheErrorListNotTheAttribute) {
    files_.write("ui/actions/probe.hdf", "actions.probe.targets.probe = templates/probe.cs\n");
    files_.write("ui/templates/probe.cs",
                 "<p id=\"probe\">[<?cs var:compat_checked(\"noSuchField, on\") ?>]"
                 "[<?cs var:compat_selected(\"r1Channel\") ?>][<?cs var:compat_checked(\"r1Channel, Auto\") ?>]</p>"
                 "<pre id=\"errors\"><?cs var:KX.err ?>|<?cs each:e = KX.err ?><?cs var:e ?>|<?cs /each ?></pre>");
    admintest::Response r = admintest::get("action=probe");
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_NE(r.text.find("<p id=\"probe\">[][][checked]</p>"), std::string::npos) << r.text;
    std::string errors = admintest::between(r.text, "<pre id=\"errors\">", "</pre>");
    EXPECT_NE(errors.find("checked macro error: null value returned for macro noSuchField, on"), std::string::npos) << errors;
    EXPECT_NE(errors.find("selected macro error: no compare value supplied for macro r1Channel"), std::string::npos) << errors;
}

// Distinct keys in every secret property the model takes, on every
// instance that could hold one: none appears anywhere in the page.
TEST_F(CompatPage, NoStoredKeyReachesThePage) {
    std::vector<std::string> keys;
    int n = 0;
    auto hex_key = [&n]() {
        char text[32];
        std::snprintf(text, sizeof text, "c0ffee%020x", 0x5eed00 + ++n);
        return std::string(text);
    };
    const std::vector<std::string> interfaces = {"wlan0", "wlan1", "wlan0wds0", "wlan0wds1", "wlan0wds2", "wlan0wds3"};
    for (const std::string& i : interfaces) {
        for (const char* p : {"wep-key-1", "wep-key-2", "wep-key-3", "wep-key-4", "wep-key"}) {
            std::string key = hex_key();
            if (write(update("interface", i, p, key))) keys.push_back(key);
        }
        std::string psk = "psk-secret-" + std::to_string(++n) + "-phrase";
        if (write(update("interface", i, "wpa-personal-key", psk))) keys.push_back(psk);
    }
    for (const char* bss : {"wlan0bssvap0", "wlan1bssvap0"}) {
        std::string key = "radius-secret-" + std::to_string(++n);
        if (write(update("bss", bss, "radius-key", key))) keys.push_back(key);
    }
    ASSERT_GE(keys.size(), 8u) << "the model took too few keys to scan for";
    std::string text = page();
    for (const std::string& key : keys) EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_EQ(cell(text, "wepKey1"), "@unchanged@");
    EXPECT_EQ(cell(text, "wpaPskKey"), "@unchanged@");
    EXPECT_EQ(cell(text, "radiusKey"), "@unchanged@");
}

// "<x>" in every property the page reads that the model accepts it in:
// none comes back raw.
TEST_F(CompatPage, MarkupStoredInTheModelIsShownAsText) {
    std::set<std::tuple<std::string, std::string, std::string>> targets;
    for (int i = 0; i < compat::kRowCount; ++i) {
        const compat::Row& row = compat::kRows[i];
        std::string instance = instance_on_shipped_unit(row);
        if (!row.class_name || instance == "-") continue;
        // A second property: the channel's static channel, a two-switch field's second switch.
        bool second = row.shape == compat::Shape::kChannel || row.shape == compat::Shape::kTwoSwitch;
        for (const char* p : {static_cast<const char*>(row.property), second ? static_cast<const char*>(row.a) : nullptr}) {
            if (p) targets.emplace(row.class_name, instance, p);
        }
    }
    int accepted = 0;
    for (const auto& [cls, instance, property] : targets) {
        if (write(update(cls, instance, property, "&lt;x&gt;"))) ++accepted;
    }
    ASSERT_GE(accepted, 10) << "the model took too few texts to scan for";
    std::string text = page();
    EXPECT_EQ(text.find("<x>"), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"accessPointName\" value=\"&lt;x&gt;\""), std::string::npos);
    EXPECT_EQ(cell(text, "accessPointName"), "<x>");
}

}  // namespace
