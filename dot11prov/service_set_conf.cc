// Service-set lines that close each BSS section: the primary service set
// (the BSS's beacon interface) with plain keys, the others with "multi_" keys.
#include <cstdlib>
#include <cstring>

#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

// The index is the policy number used throughout: 0 open, 1 static WEP, 2 dot1x, 3 and 4 the WPA
// modes, and 5 for any other text. Reordering would change the security_policy values written and
// the tests in write_one.
const char* const security_texts[] = {"plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise"};

// What a BSS gives its service sets.
struct BssSecurity {
    std::string name;
    std::string beacon;
    bool shared_key;
    bool wpa;
    bool wpa2;
    // The policy number of the beacon interface's service set, which the other sets are compared
    // with.
    int beacon_policy;
    // 0 when the beacon policy is plain-text, otherwise 1.
    int privacy;
};

// Text for messages only. Policy 5 has no name of its own, so the configured text is shown
// instead.
std::string policy_name(int policy, Object set) {
    const char* text = security_text(policy);
    if (text) return text;
    return set.filled("security") ? set.str("security") : "(none)";
}

void write_wep_keys(ConfText& out, Object set, const std::string& prefix) {
    bool ascii = set.is("wep-key-ascii", "yes");
    static const char* const properties[] = {"wep-key-1", "wep-key-2", "wep-key-3", "wep-key-4"};
    // Properties count from 1 and the written keys from 0: wep-key-1 becomes wep_key0.
    for (int i = 0; i < 4; ++i) {
        write_wep_key(out, (prefix + "wep_key" + std::to_string(i)).c_str(), set.get(properties[i]), ascii);
    }
}

// Writes the lines of one service set. A refusal returns early with part of the section already
// written, so the caller has to check for it.
void write_one(ConfText& out, Object set, const BssSecurity& bss) {
    const std::string name = set.name_str();
    const bool primary = name == bss.beacon;
    const std::string prefix = primary ? "" : "multi_";
    out.text("\n");
    out.line(prefix + "ssid", set.str("ssid"));
    if (!primary) out.line("vlan", name);

    const int policy = sec_policy(set.get("security"));
    const std::string policy_text = policy_name(policy, set);
    if (policy == 5) {
        eprintf("service-set interface %s has unknown security mode %s.\n", name.c_str(), set.str("security").c_str());
    }
    // This mismatch is only reported; the lines of the set are still written.
    if (bss.shared_key && policy != 1) {
        eprintf("service-set interface %s security mode of %s may not be used with %s bss using shared key "
                "authentication.\n",
                name.c_str(), policy_text.c_str(), bss.name.c_str());
    }
    if (primary) {
        // A primary service set never falls back to an open network.
        if (policy == 5) {
            out.refuse("service-set " + name + " has unknown security mode " + set.str("security"));
            return;
        }
        if (policy == 2 || policy == 4) out.text("ieee8021x=1\n");
        if (policy == 3 || policy == 4) {
            // Bit 0 stands for WPA and bit 1 for WPA2, so allowing both writes wpa=3 and WPA2
            // alone writes wpa=2.
            int versions = (bss.wpa ? 1 : 0) + (bss.wpa2 ? 2 : 0);
            if (versions == 0) {
                eprintf("service-set interface %s security mode of %s uses WPA, but no WPA versions are allowed in "
                        "bss %s.\n",
                        name.c_str(), policy_text.c_str(), bss.name.c_str());
                if (policy == 3) {
                    out.refuse("service-set " + name + " uses wpa-personal, but bss " + bss.name +
                               " allows no WPA version");
                    return;
                }
            }
            out.line("wpa", std::to_string(versions));
        } else {
            out.text("wpa=0\n");
        }
    } else {
        // All sets share the beacon's privacy bit: a plain-text set beside a wpa-personal beacon
        // set has policy 0 against privacy 1 and is reported.
        if ((bss.privacy == 1 && policy == 0) || (bss.privacy == 0 && policy != 0)) {
            eprintf("service-set interface %s security mode of %s is incompatible with %s bss beacon interface %s "
                    "privacy bit of %d.\n",
                    name.c_str(), policy_text.c_str(), bss.name.c_str(), bss.beacon.c_str(), bss.privacy);
        }
        if ((policy == 3 || policy == 4) && bss.beacon_policy != 3 && bss.beacon_policy != 4) {
            eprintf("serviceset interface %s security mode of %s uses WPA, but bss %s beacon interface %s is not "
                    "using WPA.\n",
                    name.c_str(), policy_text.c_str(), bss.name.c_str(), bss.beacon.c_str());
        }
        out.line("security_policy", std::to_string(policy));
    }
    if (policy == 1) {
        if (set.filled("wep-default-key")) {
            // The configured index counts from 1, the written one from 0, so "1" becomes 0 and
            // matches the renumbered keys.
            out.line(prefix + "wep_default_key", std::to_string(std::atoi(set.get("wep-default-key")) - 1));
        }
        write_wep_keys(out, set, prefix);
    }
    if (policy == 3 && set.filled("wpa-personal-key")) {
        // Only a primary set needs this switch; the others state their mode through
        // security_policy.
        if (primary) out.text("wpa_use_psk=1\n");
        out.line(prefix + "wpa_psk_ascii", set.str("wpa-personal-key"));
    }
}

}  // namespace

// An absent mode counts as plain-text (0), while an empty or unlisted text gives 5. The comparison
// is case-sensitive.
int sec_policy(const char* security) {
    if (!security) return 0;
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(security, security_texts[i]) == 0) return i;
    }
    return 5;
}

// Gives null for 5 and any other number out of range, so callers must test the result.
const char* security_text(int policy) { return policy >= 0 && policy < 5 ? security_texts[policy] : nullptr; }

// Selects the sets in use that belong to this BSS. A set without a name is reported and left out,
// since the name decides between primary and "multi_" keys.
bool service_set_is_match(Object set, const std::string& bss) {
    if (!set.is("bss", bss) || !set.in_use()) return false;
    const char* name = set.name();
    if (!name || !*name) {
        eprintf("service-set has no name.\n");
        return false;
    }
    return true;
}

void service_set_write_conf(ConfText& out, Object bss, const Model& model) {
    BssSecurity security;
    security.name = bss.name_str();
    security.beacon = bss.str("beacon-interface");
    security.shared_key = bss.is("shared-key-authentication", "on");
    security.wpa = bss.is("wpa-allowed", "on");
    security.wpa2 = bss.is("wpa2-allowed", "on");
    // Worked out before the loop because the other sets are checked against it, and they may come
    // before the beacon's own set.
    security.beacon_policy = sec_policy(model.get("service-set", security.beacon.c_str()).get("security"));
    security.privacy = security.beacon_policy != 0 ? 1 : 0;
    for (Object set : model.all("service-set")) {
        if (!service_set_is_match(set, security.name)) continue;
        write_one(out, set, security);
        // After a refusal no further sets are written.
        if (out.refused()) return;
    }
}

}  // namespace dot11
