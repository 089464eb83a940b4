// The virtual wireless network and WDS pages against the daemon with
// dot11prov and the hostapd stand-in: posted forms as the statements
// webadmin commits, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/tests/model_page.h"
#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"

namespace {

using admintest::bss;
using admintest::Form;
using admintest::iface;

// Expected update of a class addressed without a name or a where clause, as the global RADIUS
// server is. With "global-settings" and "off" the class element holds just
// <global-settings>off</global-settings>. The value goes in as given, so a caller must pass it
// already escaped.
std::string single(const std::string& cls, const std::string& property, const std::string& value) {
    return "<update><" + cls + "><" + property + ">" + value + "</" + property + "></" + cls + "></update>";
}

// One VAP row of the page, as the page posts it.
Form vap_row(const std::string& radio, const std::string& n, Form fields) {
    // Each field gets the radio and row number in front: radio "wlan0", row "2" and field
    // "bss.row" give "wlan0vlans.2.bss.row".
    Form form;
    for (auto& [name, value] : fields) form.emplace_back(radio + "vlans." + n + "." + name, value);
    return form;
}
// Joins the rows, in the order given, behind the action and the selected radio; fields that belong
// to no row come last through extra.
Form vwn(const std::string& radio, std::vector<Form> rows, Form extra = {}) {
    Form form{{"action", "vwn"}, {"radios.myselected-radio", radio}};
    for (const Form& r : rows) form.insert(form.end(), r.begin(), r.end());
    form.insert(form.end(), extra.begin(), extra.end());
    return form;
}
// A row with the fields the handler needs to take it as a full edit: bss.status, bss.row and a
// VLAN id. Since the MAC ACL type is included too, it appears among the expected statements even
// where a test does not mention it. The fields in more follow these.
Form up_row(const std::string& radio, const std::string& n, const std::string& vlan, Form more = {}) {
    Form fields{{"bss.hstatus", "up"}, {"bss.status", "1"}, {"bss.row", n}, {"interface.vlan-id", vlan},
                {"bss.mac-acl-auth-type", "disable"}};
    fields.insert(fields.end(), more.begin(), more.end());
    return vap_row(radio, n, fields);
}

// Adds lookups that the VAP tests need to the page fixture. After each post, committed_ holds the
// statements of that request alone, so it has to be checked before the next post.
class VwnPage : public admintest::ModelPage {
protected:
    // Both radios have VAPs of the same name, so the name alone does not pick one. The pattern
    // requires the radio directly after the name and then takes the first matching property. The
    // value is returned as it stands in the reply, entities included; no match gives "(none)".
    static std::string vap_property(const std::string& radio, const std::string& name, const std::string& prop) {
        std::string result = select("<vap name=\"" + name + "\"/>");
        std::smatch m;
        std::regex re("<vap name=\"" + name + "\"><radio>" + radio + "</radio>.*?<" + prop + ">([^<]*)</" + prop + ">");
        if (!std::regex_search(result, m, re)) return "(none)";
        return m[1];
    }
    // Starts of the hostapd stand-in, each reading the radios' files anew.
    size_t starts() const {
        size_t n = 0;
        // rfind with position 0 is a test for the prefix, and its result adds 0 or 1 to the count.
        for (const std::string& c : testsupport::hostapd_commands(model_root_, "-")) n += c.rfind("start ", 0) == 0;
        return n;
    }
};

TEST_F(VwnPage, AVapWithWpaPersonal) {
    std::string page = post(vwn("wlan0", {up_row("wlan0", "2", "20", {{"interface.ssid", "Guest <2>"},
                                                                        {"bss.ignore-broadcast-ssid", "off"},
                                                                        {"security", "wpa-personal"},
                                                                        {"wpa-personal-key", "vap-two-key"},
                                                                        {"wpa2-allowed", "on"}})}));
    // Everything the row causes is committed as one string: the VAP's update first, then those of
    // its BSS and its service set.
    ASSERT_EQ(committed_.size(), 1u);
    // The 8 is the length of "</where>", so the cut keeps the closing tag and the rest starts with
    // the first BSS statement.
    const std::string vap = committed_[0].substr(0, committed_[0].find("</where>") + 8);
    // The where clause names the radio because vap2 exists on wlan1 as well; the check of wlan1's
    // VLAN id below depends on it.
    EXPECT_EQ(vap, "<update><vap name=\"vap2\"><vlan-id>20</vlan-id><status>up</status></vap></update>"
                   "<where><eq><property>radio</property><value>wlan0</value></eq></where>");
    // The form leaves some choices open and the handler fills them in: wpa-allowed was not posted
    // and is written as off, and with no cipher posted CCMP is on and TKIP off. The SSID is
    // escaped.
    EXPECT_EQ(committed_[0].substr(vap.size()),
              bss("wlan0bssvap2", "open-system-authentication", "on") + bss("wlan0bssvap2", "shared-key-authentication", "off") +
                  iface("wlan0vap2", "wpa-personal-key", "vap-two-key") + iface("wlan0vap2", "security", "wpa-personal") +
                  bss("wlan0bssvap2", "ignore-broadcast-ssid", "off") + iface("wlan0vap2", "ssid", "Guest &lt;2&gt;") +
                  bss("wlan0bssvap2", "mac-acl-auth-type", "disable") + bss("wlan0bssvap2", "wpa-allowed", "off") +
                  bss("wlan0bssvap2", "wpa2-allowed", "on") + bss("wlan0bssvap2", "wpa-cipher-ccmp", "on") +
                  bss("wlan0bssvap2", "wpa-cipher-tkip", "off"));
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(admintest::page_errors(page), "");
    EXPECT_EQ(vap_property("wlan0", "vap2", "vlan-id"), "20");
    EXPECT_EQ(vap_property("wlan1", "vap2", "vlan-id"), "1");
    EXPECT_EQ(property("service-set", "wlan0vap2", "ssid"), "Guest &lt;2&gt;");
    // The page shows the row again, escaped, with the key masked.
    EXPECT_NE(page.find("id=\"ssid-wlan0-2\" name=\"wlan0vlans.2.interface.ssid\" maxlength=\"32\" value=\"Guest &lt;2&gt;\""),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("id=\"key-wlan0-2\" name=\"wlan0vlans.2.wpa-personal-key\" autocomplete=\"off\" value=\"@unchanged@\""),
              std::string::npos);
    // The key must not occur anywhere on the page, not just be absent from its input. The mask
    // shown instead is what an unedited form posts back.
    EXPECT_EQ(page.find("vap-two-key"), std::string::npos);
    // Where no key is stored, none is shown.
    EXPECT_NE(page.find("id=\"key-wlan0-3\" name=\"wlan0vlans.3.wpa-personal-key\" autocomplete=\"off\" value=\"\""),
              std::string::npos)
        << admintest::between(page, "id=\"key-wlan0-3\"", ">");
    EXPECT_NE(page.find("id=\"grs-radius-key\" name=\"grs.radius-key\" autocomplete=\"off\" value=\"\""), std::string::npos);

    // The mask keeps the key; VAP 0 is the radio's own interface; no SSID
    // input keeps the SSID; neither box ticked: WPA2 and CCMP.
    post(vwn("wlan0", {up_row("wlan0", "2", "20", {{"security", "wpa-personal"}, {"wpa-personal-key", "@unchanged@"}}),
                       up_row("wlan0", "0", "1", {{"interface.ssid", "Main"}})}));
    ASSERT_EQ(committed_.size(), 1u);
    // There is no key statement at all; the mask text itself must not be stored as a key.
    EXPECT_EQ(committed_[0].find("wpa-personal-key"), std::string::npos);
    EXPECT_NE(committed_[0].find(iface("wlan0", "ssid", "Main")), std::string::npos) << committed_[0];
    // The three statements are joined into one search text, so this also fixes their order.
    EXPECT_NE(committed_[0].find(bss("wlan0bssvap2", "wpa-allowed", "off") + bss("wlan0bssvap2", "wpa2-allowed", "on") +
                                 bss("wlan0bssvap2", "wpa-cipher-ccmp", "on")),
              std::string::npos);
    EXPECT_EQ(property("service-set", "wlan0vap2", "wpa-personal-key"), "vap-two-key");
    EXPECT_EQ(property("service-set", "wlan0", "ssid"), "Main");
}

TEST_F(VwnPage, DownSkippedAndGlobalRadius) {
    // Down: only the state, whatever its VLAN id; rows without an id,
    // status or row are left alone.
    post(vwn("wlan1", {vap_row("wlan1", "3", {{"bss.hstatus", "down"}, {"interface.vlan-id", "junk"}}),
                       vap_row("wlan1", "4", {{"bss.hstatus", "up"}, {"bss.status", "1"}, {"bss.row", "4"}, {"interface.vlan-id", "  "}}),
                       vap_row("wlan1", "5", {{"bss.hstatus", "up"}, {"bss.row", "5"}, {"interface.vlan-id", "7"}})}));
    ASSERT_EQ(committed_.size(), 1u);
    // Row 3 lacks bss.status and bss.row, so only its state is written and "junk" is not checked
    // as a VLAN id. Row 4 has a blank id and row 5 no bss.status, and neither leaves a statement.
    EXPECT_NE(committed_[0].find("<vap name=\"vap3\"><status>down</status></vap>"), std::string::npos) << committed_[0];
    EXPECT_EQ(committed_[0].find("vap4"), std::string::npos);
    EXPECT_EQ(committed_[0].find("vap5"), std::string::npos);
    EXPECT_EQ(vap_property("wlan1", "vap3", "status"), "down");

    // A row of the page set down keeps its other edits: they are there
    // when the network is on again.
    post(vwn("wlan1", {vap_row("wlan1", "3", {{"bss.hstatus", "down"}, {"bss.status", "1"}, {"bss.row", "3"},
                                              {"interface.vlan-id", "33"}, {"interface.ssid", "later"},
                                              {"bss.mac-acl-auth-type", "disable"}})}));
    EXPECT_EQ(vap_property("wlan1", "vap3", "status"), "down");
    EXPECT_EQ(vap_property("wlan1", "vap3", "vlan-id"), "33");
    EXPECT_EQ(property("service-set", "wlan1vap3", "ssid"), "later");
    // The same "junk" as in the first post, but now with bss.status and bss.row. That makes it a
    // full edit, so the id is checked even though the network is set down, and the stored 33
    // stays.
    std::string refused = post(vwn("wlan1", {vap_row("wlan1", "3", {{"bss.hstatus", "down"}, {"bss.status", "1"},
                                                                    {"bss.row", "3"}, {"interface.vlan-id", "junk"}})}));
    EXPECT_NE(admintest::page_errors(refused).find("invalid vlan id"), std::string::npos) << refused;
    EXPECT_EQ(vap_property("wlan1", "vap3", "vlan-id"), "33");

    // The global RADIUS server: off writes only that.
    post({{"action", "vwn"}, {"grs.global-settings", "off"}, {"grs.radius-ip", "10.0.0.9"}, {"grs.radius-key", "k"}});
    // The address and key posted next to "off" are dropped.
    expect_committed({single("global-radius-server", "global-settings", "off")});
    post({{"action", "vwn"}, {"grs.global-settings", "on"}, {"grs.radius-ip", "10.0.0.9"}, {"grs.radius-key", "sharedkey"},
          {"grs.radius-accounting", "on"}});
    // Unlike the fields of a VAP row, each setting is a statement of its own, with global-settings
    // first.
    expect_committed({single("global-radius-server", "global-settings", "on"), single("global-radius-server", "radius-ip", "10.0.0.9"),
                      single("global-radius-server", "radius-key", "sharedkey"),
                      single("global-radius-server", "radius-accounting", "on")});
    // The mask keeps the stored key.
    post({{"action", "vwn"}, {"grs.global-settings", "on"}, {"grs.radius-key", "@unchanged@"}});
    // Neither the masked key nor the fields missing from this form produce a statement, so
    // accounting is not switched off by being left out.
    expect_committed({single("global-radius-server", "global-settings", "on")});
    EXPECT_EQ(property("global-radius-server", "", "radius-key"), "(none)");
    // Read from the whole object, which still holds the key of the post before.
    std::string result = select("<global-radius-server/>");
    EXPECT_NE(result.find("<radius-key>sharedkey</radius-key>"), std::string::npos) << result;
}

// A VAP brought up on the page reaches hostapd: its BSS follows the VAP's
// status, so wlan0's file gets the VAP's section with its SSID, and hostapd
// starts anew (a VAP's status change restarts it) on that file; set down,
// the section goes again. The other radio's VAP of the same number stays as
// it was.
TEST_F(VwnPage, AVapBroughtUpReachesHostapd) {
    // The line breaks on both sides make this match a complete line, so a longer interface name
    // beginning with wlan0vap1 is not mistaken for it.
    const std::string section = "\nbss=wlan0vap1\n";
    ASSERT_EQ(hostapd_file("wlan0").find(section), std::string::npos) << hostapd_file("wlan0");
    // Only differences from this count are checked, so starts that happened before the first post
    // do not matter.
    const size_t starts_before = starts();

    std::string page = post(vwn("wlan0", {up_row("wlan0", "1", "10", {{"interface.ssid", "Lobby"}})}));
    EXPECT_EQ(admintest::page_errors(page), "");
    EXPECT_EQ(property("bss", "wlan0bssvap1", "status"), "up");
    EXPECT_EQ(property("bss", "wlan1bssvap1", "status"), "down");
    EXPECT_EQ(vap_property("wlan0", "vap1", "vlan-id"), "10");
    std::string conf = hostapd_file("wlan0");
    const size_t at = conf.find(section);
    ASSERT_NE(at, std::string::npos) << conf;
    // Cuts out the lines from this bss= up to the next one. Searching from at + 1 keeps it from
    // finding its own start. If this is the last section, find returns npos, the length becomes
    // larger than what is left, and substr stops at the end of the file.
    const std::string vap_section = conf.substr(at, conf.find("\nbss=", at + 1) - at);
    EXPECT_TRUE(has_line(vap_section, "ssid=Lobby")) << vap_section;
    EXPECT_TRUE(has_line(vap_section, "vlan_file=/var/hostapd.vlan.wlan0bssvap1")) << vap_section;
    EXPECT_EQ(hostapd_file("wlan1").find("\nbss=wlan1vap1\n"), std::string::npos);
    // The post changes the status and the VLAN id in one commit, and hostapd starts once for all
    // of it.
    EXPECT_EQ(starts(), starts_before + 1);

    // A VLAN change alone leaves hostapd running.
    post(vwn("wlan0", {up_row("wlan0", "1", "11", {{"interface.ssid", "Lobby"}})}));
    EXPECT_EQ(vap_property("wlan0", "vap1", "vlan-id"), "11");
    EXPECT_EQ(property("bss", "wlan0bssvap1", "status"), "up");
    // The posted status and SSID repeat what is stored, so the step from id 10 to 11 is the only
    // difference and the count stays.
    EXPECT_EQ(starts(), starts_before + 1);

    page = post(vwn("wlan0", {vap_row("wlan0", "1", {{"bss.hstatus", "down"}})}));
    EXPECT_EQ(admintest::page_errors(page), "");
    EXPECT_EQ(property("bss", "wlan0bssvap1", "status"), "down");
    conf = hostapd_file("wlan0");
    EXPECT_EQ(conf.find(section), std::string::npos) << conf;
    EXPECT_EQ(conf.find("ssid=Lobby"), std::string::npos);
    // The radio's own SSID is still there: only the VAP's section has left the file.
    EXPECT_TRUE(has_line(conf, "ssid=accesspoint")) << conf;
    // Setting the VAP down is a status change too, so it brings the second start.
    EXPECT_EQ(starts(), starts_before + 2);
}

// A form and a part of the error expected on the page. It is searched for, not compared, so for a
// refusal by the model the name of the property is enough.
struct RefusedCase {
    Form form;
    const char* message;
};

TEST_F(VwnPage, RefusedRequestsWriteNothing) {
    // Where a second row is at fault, the first is a good one that would give vap1 the id 10, so a
    // refusal has to hold back the rows before it as well. The key cases show that WPA personal
    // needs a key, and that the mask counts only where there is a stored key to keep.
    const RefusedCase cases[] = {
        {vwn("wlan0", {up_row("wlan0", "1", "10"), up_row("wlan0", "2", "4095")}), "invalid vlan id 4095"},
        {vwn("wlan0", {up_row("wlan0", "1", "10"), up_row("wlan0", "2", "0x1")}), "invalid vlan id 0x1"},
        {vwn("wlan0", {up_row("wlan0", "1", "10"), up_row("wlan0", "9", "10")}), "vwn_handler, illegal name in request: 9"},
        {vwn("wlan0", {up_row("wlan0", "1", "10"), up_row("wlan0", "1x", "10")}), "vwn_handler, illegal name in request: 1x"},
        {vwn("wl]an0", {}), "vwn_handler, illegal name in request: wl]an0"},
        {vwn("wlan0", {up_row("wlan0", "1", "10", {{"security", "wpa-personal"}})}), "set_security_mode, invalid key"},
        {vwn("wlan0", {up_row("wlan0", "1", "10", {{"security", "wpa-personal"}, {"wpa-personal-key", "@unchanged@"}})}),
         "set_security_mode, invalid key"},
        {{{"action", "vwn"}, {"grs.global-settings", "on"}, {"grs.radius-ip", "10.0.0.1"}, {"grs.radius-key", "@unchanged@"}},
         "vwn_handler, invalid key"},
        // Values the model refuses refuse the commit.
        {{{"action", "vwn"}, {"grs.global-settings", "maybe"}}, "global-settings"},
        {vwn("wlan0", {up_row("wlan0", "1", "10", {{"bss.ignore-broadcast-ssid", "sometimes"}})}), "ignore-broadcast-ssid"},
    };
    for (const RefusedCase& c : cases) {
        std::string page = post(c.form);
        // The last two cases pass the handler and fail in the commit, so what must hold for every
        // case is that nothing is saved.
        EXPECT_EQ(saves_, 0) << c.message;
        EXPECT_NE(admintest::page_errors(page).find(c.message), std::string::npos) << c.message << "\n"
                                                                                     << admintest::page_errors(page);
    }
    // Still 1 and not 10, although most of the forms carried a good row for this VAP.
    EXPECT_EQ(vap_property("wlan0", "vap1", "vlan-id"), "1");
    std::string result = select("<global-radius-server/>");
    EXPECT_NE(result.find("<global-settings>off</global-settings>"), std::string::npos) << result;
}

TEST_F(VwnPage, WdsLinks) {
    std::string page = post({{"action", "wds"}, {"wds.wlan0wds1.status", "up"}, {"wds.wlan0wds1.remote-mac", "00:11:22:33:44:01"},
                             {"wds.wlan0wds1.wds-security-policy", "wpa-personal"}, {"wds.wlan0wds1.wds-wpa-psk-key", "link-key-1"},
                             {"wds.wlan0wds1.wds-ssid", "backhaul"}});
    // Form names are wds, link, property. All properties of a link go into one update, in the
    // order they were posted, unlike the separate statements of a VAP row.
    expect_committed({"<update><interface name=\"wlan0wds1\"><status>up</status><remote-mac>00:11:22:33:44:01</remote-mac>"
                      "<wds-security-policy>wpa-personal</wds-security-policy><wds-wpa-psk-key>link-key-1</wds-wpa-psk-key>"
                      "<wds-ssid>backhaul</wds-ssid></interface></update>"});
    EXPECT_EQ(admintest::page_errors(page), "");
    // The key reaches hostapd's file in plain text, while the page shows only the mask for it.
    EXPECT_TRUE(has_line(hostapd_file("wlan0"), "wds_wpa_psk_ascii=link-key-1")) << hostapd_file("wlan0");
    EXPECT_NE(page.find("id=\"key-wlan0wds1\" name=\"wds.wlan0wds1.wds-wpa-psk-key\" autocomplete=\"off\" value=\"@unchanged@\""),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("link-key-1"), std::string::npos);

    // The mask, or an empty key, keeps the key.
    post({{"action", "wds"}, {"wds.wlan0wds1.wds-wpa-psk-key", "@unchanged@"}, {"wds.wlan0wds1.wds-ap", "yes"},
          {"wds.wlan0wds2.wds-wpa-psk-key", ""}, {"wds.wlan0wds2.wep-key", ""}, {"wds.wlan0wds2.status", "down"}});
    // There is one update for each link. The first loses its masked key and keeps wds-ap; the
    // second loses both empty keys and keeps the status.
    expect_committed({"<update><interface name=\"wlan0wds1\"><wds-ap>yes</wds-ap></interface></update>",
                      "<update><interface name=\"wlan0wds2\"><status>down</status></interface></update>"});
    EXPECT_TRUE(has_line(hostapd_file("wlan0"), "wds_wpa_psk_ascii=link-key-1"));

    // The walk ends at the first plain value.
    post({{"action", "wds"}, {"wds.first", "x"}, {"wds.wlan0wds1.status", "down"}});
    // "wds.first" has a value where a link would have properties, so the walk stops there and the
    // status posted after it is not written.
    EXPECT_TRUE(committed_.empty());

    // Most of these forms begin with a good change to wlan0wds1, which must not be written when a
    // later field is refused. Names are checked at each level: wlan9wds0 looks like a link and is
    // refused, radio and type cannot be set from this page, and remote-mac, valid by itself, is
    // refused when another level follows it.
    const RefusedCase cases[] = {
        {{{"action", "wds"}, {"wds.wlan0wds1.status", "down"}, {"wds.wlan0.ssid", "x"}}, "wds_handler, not a WDS link: wlan0"},
        {{{"action", "wds"}, {"wds.wlan0wds1.status", "down"}, {"wds.wlan9wds0.status", "up"}}, "wds_handler, not a WDS link: wlan9wds0"},
        {{{"action", "wds"}, {"wds.wlan0wds1.radio", "wlan1"}}, "wds_handler, not a WDS link property: radio"},
        {{{"action", "wds"}, {"wds.wlan0wds1.status", "down"}, {"wds.wlan1wds0.type", "bridge"}},
         "wds_handler, not a WDS link property: type"},
        {{{"action", "wds"}, {"wds.wlan0wds1.remote-mac.x", "1"}}, "wds_handler, not a WDS link property: remote-mac"},
    };
    for (const RefusedCase& c : cases) {
        page = post(c.form);
        // These refusals come from the handler before it commits, so not even a statement may
        // appear, which is stricter than the check for saves on the VAP page.
        EXPECT_TRUE(committed_.empty()) << c.message;
        EXPECT_NE(admintest::page_errors(page).find(c.message), std::string::npos) << c.message << "\n"
                                                                                     << admintest::page_errors(page);
    }
    // Several of the posts above asked for "down" and one for radio wlan1. The link keeps the
    // status of the first post and its own radio.
    EXPECT_EQ(property("wds", "wlan0wds1", "status"), "up");
    EXPECT_EQ(property("wds", "wlan0wds1", "radio"), "wlan0");
}

}  // namespace
