// BSS sections of a radio's file: which BSSes the file carries, in which
// order, and the keys of one section.
#include <cstdio>

#include "dot11prov/checks.h"
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

const char* const vlan_file_prefix = "/var/hostapd.vlan.";

// "wlan<N>bss<S>" gives the VLAN interface template "wlan<N><S, at most 5 characters>.#".
std::optional<std::string> vlan_template(const std::string& bss) {
    int n = 0;
    char suffix[64] = {};
    int consumed = 0;
    // The size limit keeps the suffix well inside its 64 bytes. %n is not counted in sscanf's
    // result, hence 2, and comparing it with the length refuses names where %s stopped early at
    // white space.
    if (bss.size() >= 48 || std::sscanf(bss.c_str(), "wlan%dbss%63s%n", &n, suffix, &consumed) != 2 ||
        consumed != static_cast<int>(bss.size())) {
        return std::nullopt;
    }
    // "wlan0bssguest01" gives "wlan0guest.#". hostapd puts the VLAN ID in place of "#", and
    // "wlan0guest.4094" has exactly the 15 characters that Linux allows an interface name.
    return "wlan" + std::to_string(n) + std::string(suffix).substr(0, 5) + ".#";
}

// Writes the file before the keys that refer to it: after an unusable name or a failed write the
// section gets no VLAN key at all, so hostapd is not sent to a file that this call could not
// write.
void write_vlan_lines(ConfText& out, Object bss) {
    const std::string name = bss.name_str();
    std::optional<std::string> vlan = vlan_template(name);
    if (!vlan) {
        eprintf("%s: bss %s is not named wlan<n>bss<suffix>; no VLAN file.\n", "bss_write_one_conf", name.c_str());
        return;
    }
    if (!write_device_file(vlan_file_prefix + name, "*\t" + *vlan + "\n")) return;
    out.text("dynamic_vlan=1\n");
    out.line("vlan_file", vlan_file_prefix + name);
    if (bss.has("vlan-tagged-interface")) out.line("vlan_tagged_interface", bss.str("vlan-tagged-interface"));
}

// Falls back to loopback both when the bss names no interface and when the named one has no
// address, so the caller needs no case for a missing address.
std::string own_ip_address(Object bss, const Model& model) {
    if (bss.has("radius-own-ip-interface")) {
        Object interface = model.get("interface", bss.get("radius-own-ip-interface"));
        if (interface.has("ip")) return interface.str("ip");
    }
    return "127.0.0.1";
}

}  // namespace

// Decides whether a bss belongs in this radio's file. Another radio or a status other than "up" is
// an ordinary case and returns silently; the later failures are configuration mistakes and are
// logged. The tests go from the bss to its service set and back, each relying on the one before.
bool bss_is_match(Object bss, const std::string& radio, const Model& model) {
    if (!bss.is("radio", radio) || !bss.is("status", "up")) return false;
    const char* name = bss.name();
    if (!name || !*name) {
        eprintf("bss has missing or empty name.");
        return false;
    }
    if (!bss.filled("beacon-interface")) {
        eprintf("bss %s has missing or empty beacon-interface.\n", name);
        return false;
    }
    const std::string beacon = bss.str("beacon-interface");
    Object set = model.get("service-set", beacon.c_str());
    if (!set) {
        eprintf("bss %s has unknown (or non-service-set) beacon interface %s.\n", name, beacon.c_str());
        return false;
    }
    if (!set.has("bss")) {
        eprintf("bss %s has beacon interface %s with no bss.\n", name, beacon.c_str());
        return false;
    }
    // The link must hold in both directions: if bss A names service set S but S names bss B, A is
    // left out. This also keeps two differently named bsses from sharing one beacon interface in
    // the file.
    if (!set.is("bss", name)) {
        eprintf("bss %s has beacon interface with bss %s.\n", name, set.get("bss"));
        return false;
    }
    if (!set.has("ssid")) {
        eprintf("bss %s has beacon interface %s with no ssid.\n", name, beacon.c_str());
        return false;
    }
    return true;
}

// Appends to *names without clearing it, so the caller passes an empty string; NULL asks for the
// count alone. With "br0" and "br1" up, the result is "br0 br1" and 2.
int write_up_bridges(std::string* names, const Model& model) {
    int count = 0;
    for (Object interface : model.all("interface")) {
        if (!interface.is("type", "bridge") || !interface.is("status", "up")) continue;
        if (names) *names += (count ? " " : "") + interface.name_str();
        ++count;
    }
    return count;
}

void write_mac_acl_conf(ConfText& out, Object bss, const Model& model) {
    if (!bss.filled("mac-acl-mode")) return;
    const std::string mode = bss.str("mac-acl-mode");
    if (mode == "accept-list") {
        out.text("macaddr_acl=1\n");
    } else if (mode == "deny-list") {
        out.text("macaddr_acl=0\n");
    } else {
        eprintf("%s: bad mac-acl-mode value \"%s\"\n", "write_mac_acl_conf", mode.c_str());
    }
    if (!bss.filled("mac-acl-auth-type")) return;
    const std::string auth = bss.str("mac-acl-auth-type");
    if (auth == "disable") {
        out.text("macaddr_authtype=0\n");
    } else if (auth == "local") {
        out.text("macaddr_authtype=1\n");
    } else if (auth == "radius") {
        out.text("macaddr_authtype=2\n");
    } else {
        eprintf("%s: bad mac-acl-auth-type value \"%s\"\n", "write_mac_acl_conf", auth.c_str());
    }
    if (!bss.filled("mac-acl-name")) return;
    std::optional<std::string> file = mac_acl_filename(model, bss.str("mac-acl-name"));
    if (!file) return;
    // After a bad mode neither test holds, so no list file is named in the section.
    if (mode == "accept-list") out.line("accept_mac_file", *file);
    if (mode == "deny-list") out.line("deny_mac_file", *file);
}

// Both refusals come before the first output, so a return of 1 leaves out as it was. After that
// the order counts: hostapd applies these keys to the section opened by the last interface= or
// bss= line.
int bss_write_one_conf(ConfText& out, const std::string& radio, bool first, Object bss, const Model& model) {
    const std::string name = bss.name_str();
    const std::string beacon = bss.str("beacon-interface");
    if (first && beacon != radio) {
        eprintf("The name of the beacon-interface of the first bss must be the same as the name of the radio, "
                "but radio %s has a first bss %s with beacon-interface %s.\n",
                radio.c_str(), name.c_str(), beacon.c_str());
        return 1;
    }
    // The name ends the paths of the VLAN file and the state dump; a "/" in it would lead to
    // another directory.
    if (!is_file_name(name)) {
        eprintf("%s: bss name \"%s\" is not usable in a file name.\n", "bss_write_one_conf", name.c_str());
        return 1;
    }
    out.text("\n");
    out.line(first ? "interface" : "bss", beacon);
    if (bss.filled("dtim-period")) out.line("dtim_period", bss.str("dtim-period"));
    if (bss.filled("max-stations")) out.line("max_num_sta", bss.str("max-stations"));
    out.line("ignore_broadcast_ssid", bss.is("ignore-broadcast-ssid", "on") ? "1" : "0");
    write_mac_acl_conf(out, bss, model);
    update_radius_client(out, model);
    // Bit mask: open system is 1, shared key 2, both 3. With neither, the key is omitted instead
    // of written as 0.
    int algs = (bss.is("open-system-authentication", "on") ? 1 : 0) + (bss.is("shared-key-authentication", "on") ? 2 : 0);
    if (algs) out.line("auth_algs", std::to_string(algs));
    int policy = sec_policy(model.get("interface", beacon.c_str()).get("security"));
    if (policy == 2 || policy == 3 || policy == 4) {
        out.text("wep_key_len_broadcast=13\nwep_key_len_unicast=13\nwep_rekey_period=300\n");
    }
    // Also a mask, TKIP 1 and CCMP 2, but here 0 is written out when neither is on.
    int ciphers = (bss.is("wpa-cipher-tkip", "on") ? 1 : 0) + (bss.is("wpa-cipher-ccmp", "on") ? 2 : 0);
    out.line("wpa_pairwise_cipher", std::to_string(ciphers));
    out.text("wpa_tkip_ccmp_workaround=1\n");
    if (bss.is("wpa-allow-non-wpa-stations", "on")) out.text("allow_non_wpa=1\n");
    out.text("wpa_group_rekey=86400\nwpa_gmk_rekey=864000\nwpa_poll_interval=60\n");
    std::string bridges;
    // One call serves both preauthentication and IAPP; with no bridge up, the keys that need an
    // interface are left out.
    int up_bridges = write_up_bridges(&bridges, model);
    if (bss.is("rsn-preauthentication", "on")) {
        out.text("rsn_preauth=1\n");
        if (up_bridges) out.line("rsn_preauth_interfaces", bridges);
    }
    out.text("key_tx_rx_threshold=1000000\n");
    out.line("wme_enabled", model.get("radio", radio.c_str()).is("wme", "on") ? "1" : "0");
    if (up_bridges) {
        out.line("iapp_interface", bridges);
        out.text("layer2_update=1\n");
    }
    write_vlan_lines(out, bss);
    out.text("debug=0\n");
    out.line("dump_file", "/tmp/hostapd.state." + name);
    out.text("minimal_eap=0\neap_message=hello\neapol_key_index_workaround=0\n");
    out.line("own_ip_addr", own_ip_address(bss, model));
    out.text("framed_mtu=1400\n");
    service_set_write_conf(out, bss, model);
    return 0;
}

// Makes two passes over the same list, since interface= must come ahead of the bss= sections while
// the model may hold the bsses in another order. The beacon-interface test sends each bss to just
// one pass and runs first, so bss_is_match logs a faulty bss once. Sections finished before an
// error stay in out.
void bss_write_conf(ConfText& out, const std::string& radio, int max_bss, const Model& model) {
    std::vector<Object> bsses = model.all("bss");
    int count = 0;
    for (Object bss : bsses) {
        // At most one bss name gets through here, as the service set named like the radio points
        // back to a single bss.
        if (!bss.is("beacon-interface", radio) || !bss_is_match(bss, radio, model)) continue;
        ++count;
        if (bss_write_one_conf(out, radio, true, bss, model) != 0) {
            eprintf("Problem while writing first bss %s configuration.\n", bss.name_str().c_str());
            return;
        }
    }
    if (count == 0) {
        eprintf("Unable to find bss with beacon-interface that is the same as the radio (%s).\n", radio.c_str());
        return;
    }
    for (Object bss : bsses) {
        if (bss.is("beacon-interface", radio) || !bss_is_match(bss, radio, model)) continue;
        // count already includes the main BSS: with max_bss 4, three more are written and the next
        // one stops the loop.
        if (++count > max_bss) {
            eprintf("Radio %s has more than %d bsses; extras will be ignored.\n", radio.c_str(), max_bss);
            return;
        }
        if (bss_write_one_conf(out, radio, false, bss, model) != 0) {
            eprintf("Problem while writing bss %s configuration.\n", bss.name_str().c_str());
            return;
        }
    }
}

}  // namespace dot11
