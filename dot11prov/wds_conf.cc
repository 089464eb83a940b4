// WDS sections of a radio's file.
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

// The radio, type and status tests come first, so the message about a missing name appears just
// for an object that would otherwise match. An object without a remote-mac is dropped without a
// message.
bool wds_is_match(Object wds, const std::string& radio) {
    if (!wds.is("type", "wds") || !wds.is("radio", radio) || !wds.is("status", "up")) return false;
    const char* name = wds.name();
    if (!name || !*name) {
        eprintf("wds has no name.\n");
        return false;
    }
    return wds.filled("remote-mac");
}

void wds_write_conf(ConfText& out, const std::string& radio, const Model& model) {
    for (Object wds : model.all("wds")) {
        if (!wds_is_match(wds, radio)) continue;
        out.text("\n");
        out.line("wds", wds.name_str());
        out.line("wds_remote_addr", wds.str("remote-mac"));
        // The key goes out with a flag that is true only if wep-key-ascii is yes; an absent or
        // different setting counts as not ASCII.
        write_wep_key(out, "wds_wep_key", wds.get("wep-key"), wds.is("wep-key-ascii", "yes"));
        if (wds.filled("wds-ssid")) out.line("wds_ssid", wds.str("wds-ssid"));
        if (wds.filled("wds-security-policy")) {
            out.line("wds_security_policy", std::to_string(sec_policy(wds.get("wds-security-policy"))));
        }
        if (wds.filled("wds-wpa-psk-key")) out.line("wds_wpa_psk_ascii", wds.str("wds-wpa-psk-key"));
        if (wds.is("wds-assoc", "yes")) out.text("wds_assoc=1\n");
        if (wds.is("wds-ap", "yes")) out.text("wds_ap=1\n");
        // A wds-ap that is neither yes nor no writes no line.
        if (wds.is("wds-ap", "no")) out.text("wds_ap=0\n");
    }
}

}  // namespace dot11
