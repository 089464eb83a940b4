/*
 * Builds the sample configuration and the message capture that the writers' tests run against. The
 * configuration is a flat set of rows, each with a kind, a name and text values, and the rows
 * refer to one another by name: a service set names its BSS, and a BSS names its radio and beacon
 * interface. Renaming a row therefore means changing the rows that mention it. The capture
 * installs itself as the diagnostic sink for as long as it lives, so it has to exist before the
 * code whose messages a test checks.
 */
#include "dot11prov/test_fixture.h"

namespace dot11::testing {

PlainModel office_configuration(int extra_bsses) {
    PlainModel m;
    m.add("dot11", "", {{"status", "up"}, {"debug", "0"}, {"dot11d", "up"}});
    m.add("system", "", {{"country", "us"}, {"base-mac", "00:0b:6b:aa:bb:cc"}, {"base-mac-status", "on"}});
    m.add("managed-ap", "", {{"ap-state", "Up"}});
    m.add("interface", "eth0", {{"type", "ethernet"}, {"status", "up"}, {"ip", "192.168.1.10"}});
    m.add("interface", "brtrunk", {{"type", "bridge"}, {"status", "up"}});
    m.add("interface", "brguest", {{"type", "bridge"}, {"status", "up"}});
    m.add("interface", "brvlan1", {{"type", "bridge"}, {"status", "down"}});
    m.add("radio", "wlan0",
          {{"status", "up"}, {"mode", "dynamic-turbo-g"}, {"super-ag", "yes"}, {"atheros-xr", "no"},
           {"channel-policy", "static"}, {"static-channel", "6"}, {"antenna", "primary"}, {"dot11h", "off"},
           {"radar-detection", "off"}, {"block-time", ""}, {"quiet-duration", "10"}, {"tx-mitigation", "3"},
           {"tx-power", "100"}, {"tx-rx-status", "up"}, {"beacon-interval", "100"}, {"rts-threshold", "2347"},
           {"fragmentation-threshold", "2346"}, {"station-isolation", "on"},
           {"load-balance-disassociation-stations", "20"}, {"rate-limit-enable", "on"}, {"rate-limit", "50"},
           {"rate-limit-burst", "75"}, {"ap-detection", "on"}, {"sentry-mode", "off"}, {"wme", "on"},
           {"max-bss", "4"}});
    // Rows of a repeated kind share the radio's name and differ only in their values, so kind and
    // name together do not identify one row. The four basic rates appear again in the supported
    // list, which adds the eight from 6 to 54.
    for (const char* rate : {"1", "2", "5.5", "11"}) m.add("basic-rate", "wlan0", {{"rate", rate}});
    for (const char* rate : {"1", "2", "5.5", "11", "6", "9", "12", "18", "24", "36", "48", "54"}) {
        m.add("supported-rate", "wlan0", {{"rate", rate}});
    }
    m.add("tx-queue", "wlan0", {{"queue", "data0"}, {"aifs", "2"}, {"cwmin", "15"}, {"cwmax", "1023"}, {"burst", "0"}});
    m.add("tx-queue", "wlan0", {{"queue", "data1"}, {"aifs", "3"}, {"cwmin", "7"}, {"cwmax", "15"}, {"burst", "1.5"}});
    m.add("wme-queue", "wlan0", {{"queue", "vo"}, {"aifs", "2"}, {"cwmin", "3"}, {"cwmax", "7"}, {"txop-limit", "47"}});
    m.add("wme-queue", "wlan0", {{"queue", "be"}, {"aifs", "3"}, {"cwmin", "15"}, {"cwmax", "1023"}, {"txop-limit", "0"}});
    m.add("wds", "wlan0wds0",
          {{"type", "wds"}, {"radio", "wlan0"}, {"status", "up"}, {"remote-mac", "00:11:22:33:44:55"},
           {"wep-key", "abcde"}, {"wep-key-ascii", "yes"}, {"wds-ssid", "bridge"},
           {"wds-security-policy", "static-wep"}, {"wds-assoc", "yes"}, {"wds-ap", "auto"}});
    // The second link is down and carries no key or security policy, so a writer meets a WDS row
    // with those values absent.
    m.add("wds", "wlan0wds1", {{"type", "wds"}, {"radio", "wlan0"}, {"status", "down"}, {"remote-mac", "00:11:22:33:44:66"}});
    m.add("radius-client", "",
          {{"primary-authentication-server", "10.0.0.5"}, {"primary-authentication-port", "1812"},
           {"primary-authentication-key", "s3cret"}, {"secondary-authentication-server", "10.0.0.6"},
           {"secondary-authentication-port", ""}, {"secondary-authentication-key", ""},
           {"primary-accounting-server", "0.0.0.0"}, {"secondary-accounting-server", "10.0.0.7"},
           {"timeout", "30"}, {"retransmits", "3"}});
    // Both entries belong to one list: the shared name acceptList0 is what the first BSS gives as
    // its mac-acl-name.
    m.add("mac-acl", "acceptList0", {{"mac", "00:1b:63:01:02:03"}});
    m.add("mac-acl", "acceptList0", {{"mac", "00:1c:b3:04:05:06"}});
    m.add("bss", "wlan0bssvap0",
          {{"status", "up"}, {"radio", "wlan0"}, {"beacon-interface", "wlan0"}, {"dtim-period", "2"},
           {"max-stations", "64"}, {"ignore-broadcast-ssid", "off"}, {"mac-acl-mode", "accept-list"},
           {"mac-acl-auth-type", "local"}, {"mac-acl-name", "acceptList0"}, {"open-system-authentication", "on"},
           {"shared-key-authentication", "off"}, {"wpa-cipher-tkip", "on"}, {"wpa-cipher-ccmp", "on"},
           {"wpa-allowed", "on"}, {"wpa2-allowed", "on"}, {"rsn-preauthentication", "on"},
           {"radius-own-ip-interface", "eth0"}, {"vlan-tagged-interface", "brtrunk"}});
    m.add("service-set", "wlan0",
          {{"bss", "wlan0bssvap0"}, {"ssid", "office"}, {"security", "wpa-personal"},
           {"wpa-personal-key", "correct horse battery"}, {"type", "service-set"}});
    // Second service set on the same BSS as "office"; the BSS beacons on wlan0, which is the first
    // set.
    m.add("service-set", "wlan0vap1",
          {{"bss", "wlan0bssvap0"}, {"ssid", "visitors"}, {"security", "plain-text"}, {"type", "service-set"}});
    m.add("bss", "wlan0bssvap1",
          {{"status", "up"}, {"radio", "wlan0"}, {"beacon-interface", "wlan0vap2"}, {"dtim-period", "1"},
           {"open-system-authentication", "on"}, {"shared-key-authentication", "on"}});
    // Default key 2 selects wep-key-2 with 26 hexadecimal digits (13 bytes); wep-key-1 has 10
    // digits (5 bytes), so both lengths occur.
    m.add("service-set", "wlan0vap2",
          {{"bss", "wlan0bssvap1"}, {"ssid", "legacy"}, {"security", "static-wep"}, {"wep-default-key", "2"},
           {"wep-key-ascii", "no"}, {"wep-key-1", "0102030405"}, {"wep-key-2", "a1b2c3d4e5f60718293a4b5c6d"},
           {"type", "service-set"}});
    for (int i = 0; i < extra_bsses; ++i) {
        // Numbering continues after the fixed rows, which use BSS numbers 0 and 1 and service sets
        // up to wlan0vap2: i = 0 gives wlan0bssvap2 with wlan0vap3.
        std::string bss = "wlan0bssvap" + std::to_string(i + 2);
        std::string set = "wlan0vap" + std::to_string(i + 3);
        m.add("bss", bss,
              {{"status", "up"}, {"radio", "wlan0"}, {"beacon-interface", set}, {"dtim-period", "2"},
               {"open-system-authentication", "on"}, {"wpa-cipher-ccmp", "on"}, {"wpa2-allowed", "on"}});
        m.add("service-set", set,
              {{"bss", bss}, {"ssid", "net" + std::to_string(i)}, {"security", "wpa-personal"},
               {"wpa-personal-key", "passphrase-" + std::to_string(i)}, {"type", "service-set"}});
    }
    // The radio row starts with max-bss 4, enough for the two fixed BSSes and two extra ones. With
    // three extra the limit becomes 3 + 2 = 5.
    if (extra_bsses > 2) m.find("radio", "wlan0")->values["max-bss"] = std::to_string(extra_bsses + 2);
    return m;
}

// The members are initialised before the body runs, so the sink is complete when it is registered.
CaptureSink::CaptureSink(int level) : debug(level) { set_diag_sink(this); }

// Unregisters before the vectors are destroyed. It sets no sink at all rather than an earlier one,
// so the lifetimes of two captures must not overlap.
CaptureSink::~CaptureSink() { set_diag_sink(nullptr); }

// Looks for the part anywhere in an error text, case-sensitively; level messages and printed text
// are not searched. An empty part matches as soon as one error exists.
bool CaptureSink::has_error(const std::string& part) const {
    for (const std::string& e : errors) {
        if (e.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace dot11::testing
