// The engine of the form's reading half: one function that turns a row
// (compat_rows.h) into the field's text, from the per-request snapshot of
// the model (compat_model.h).
#include "admin/compat/compat_outputs.h"

#include <arpa/inet.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "admin/ap.h"
#include "admin/compat/compat_model.h"
#include "admin/compat/compat_rows.h"
#include "admin/compat/compat_tables.h"
#include "admin/compat/compat_text.h"

namespace compat {

namespace {

using Text = std::optional<std::string>;

// Shown in place of a non-empty secret, so the page tells that one is set without carrying it.
constexpr const char* kMask = "@unchanged@";

// The words of the two-switch fields: both set, only the first, only the
// second, neither.
constexpr const char* kSwitchWords[][4] = {
    {"both", "open system", "shared key", "both"},
    {"both", "TKIP", "CCMP", "TKIP"},
    {"both", "WPA", "WPA2", "WPA"},
};

// Takes a converter of the form's text helpers (which own and free their
// argument) over a read's value.
Text convert(const Read& read, char* (*converter)(char*)) {
    // A failed read has text as well, so callers must deal with errors first or the converter
    // would be given the error's text.
    if (!read.has_text()) return std::nullopt;
    char* out = converter(strdup(read.text.c_str()));
    Text text = out ? Text(out) : std::nullopt;
    std::free(out);
    return text;
}

// A null instance or one without a status counts as not up, so callers can pass the result of a
// lookup unchecked.
bool status_up(const Instance* i) {
    const std::string* status = i ? i->find("status") : nullptr;
    return status && *status == "up";
}

// Whether the guest network runs on the Ethernet port: unless the second
// port is down while the guest VLAN is up.
bool guest_on_ethernet(const ClassData& interfaces) {
    const Instance* eth1 = nullptr;
    for (const Instance& i : interfaces.instances) {
        if (i.name == "eth1") eth1 = &i;
    }
    // With neither an eth1 instance nor a guest VLAN interface this is true. A failed interface
    // read has no instances and gives the same answer.
    return status_up(eth1) || !status_up(vlan_of_role(interfaces, "guest"));
}

// The wired interface of a role, as get_ethernet_interface_name names it.
std::optional<std::string> ethernet_interface(const std::string& role) {
    const ClassData& interfaces = snapshot("interface");
    // VLAN names are used only when the VLAN key is on and the guest network really runs over its
    // VLAN; otherwise the roles map to the fixed port names below.
    if (ap_get_bool_value("VLAN") && !guest_on_ethernet(interfaces)) {
        const Instance* vlan = vlan_of_role(interfaces, role);
        return vlan ? std::optional<std::string>(vlan->name) : std::nullopt;
    }
    if (role == "internal") return "eth0";
    if (role == "guest" && !ap_get_bool_value("GUEST")) return "eth1";
    return std::nullopt;
}

// The instance a row reads: nullopt for a class-wide read; *missing when
// the unit has no such instance, so the field shows nothing.
std::optional<std::string> instance_of(const Row& row, bool* missing) {
    *missing = false;
    // What row.instance holds depends on the source: the instance's name itself, an AP key whose
    // value is the name, or a role to resolve. An unset key or an unresolved role leaves the name
    // empty and sets *missing; a class-wide read returns no name without setting it.
    std::optional<std::string> name;
    switch (row.source) {
        case Source::kClass: return std::nullopt;
        case Source::kFixed: return std::string(row.instance);
        case Source::kApKey:
            if (const char* value = ap_get_value(row.instance)) name = value;
            break;
        case Source::kEthernet: name = ethernet_interface(row.instance.str()); break;
    }
    *missing = !name;
    return name;
}

Read read_of(const Row& row, const std::optional<std::string>& instance, const char* property) {
    return snapshot_read(row.class_name.str(), instance, property, row.where_field, row.where_value);
}

// The VLAN id of a role's VLAN interface; "" when the unit has none.
Text vlan_role_id(const std::string& role) {
    const ClassData& interfaces = snapshot("interface");
    // Three outcomes stay apart: a failed read gives its error text, a role without an interface
    // the empty text, and an interface without a vlan-id no text at all.
    if (interfaces.failed) return interfaces.error;
    const Instance* vlan = vlan_of_role(interfaces, role);
    if (!vlan) return "";
    const std::string* id = vlan->find("vlan-id");
    return id ? Text(*id) : std::nullopt;
}

Text lan_vlan_id() {
    const ClassData& interfaces = snapshot("interface");
    if (interfaces.failed) return interfaces.error;
    // While the guest network is on the Ethernet port, the internal VLAN id is shown only if the
    // interface named by VWN1BR is up. An unset key finds no interface and gives the empty text.
    if (guest_on_ethernet(interfaces)) {
        const char* bridge = ap_get_value("VWN1BR");
        const Instance* vwn = nullptr;
        for (const Instance& i : interfaces.instances) {
            if (bridge && i.name == bridge) vwn = &i;
        }
        if (!status_up(vwn)) return "";
    }
    return vlan_role_id("internal");
}

Text guest_vlan_id() {
    const ClassData& interfaces = snapshot("interface");
    if (interfaces.failed) return interfaces.error;
    if (guest_on_ethernet(interfaces)) return "";
    return vlan_role_id("guest");
}

std::optional<in_addr> address(const std::string& text) {
    // Accepts only a full dotted IPv4 address; "192.168.1" or an empty text gives none.
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return a;
}

Text guest_subnet(const Row& row, const std::string& instance) {
    Read ip = read_of(row, instance, "ip");
    if (ip.error()) return ip.text;
    if (ip.none() || ip.text.empty()) return "n/a";
    Read mask = read_of(row, instance, "mask");
    if (mask.error()) return mask.text;
    std::optional<in_addr> a = address(ip.text);
    std::optional<in_addr> m = mask.none() ? std::nullopt : address(mask.text);
    if (!a || !m) return "n/a";
    in_addr net{a->s_addr & m->s_addr};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &net, text, sizeof text);
    return std::string(text);
}

Text load_balancing(const Row& row, const std::string& instance) {
    for (const char* property : {"load-balance-disassociation-utilization", "load-balance-disassociation-stations",
                                 "load-balance-no-association-utilization"}) {
        Read r = read_of(row, instance, property);
        if (r.error()) return r.text;
        // One property that is neither empty nor "0" is enough for "on", and the remaining ones
        // are then not read.
        if (r.has_text() && !r.text.empty() && r.text != "0") return "on";
    }
    return "off";
}

Text two_switch(const Row& row, const std::string& instance) {
    Read first = read_of(row, instance, row.property);
    if (first.error()) return first.text;
    Read second = read_of(row, instance, row.a);
    if (second.error()) return second.text;
    bool a = first.has_text() && first.text == "on";
    bool b = second.has_text() && second.text == "on";
    // row.n picks the line of kSwitchWords and must be 0 to 2. With n = 1, only the second switch
    // on gives "CCMP", while both off gives "TKIP", the same word as the first alone.
    const char* const* words = kSwitchWords[row.n];
    return std::string(a && b ? words[0] : a ? words[1] : b ? words[2] : words[3]);
}

// "Guest" or "Internal" for a link that is a port of that bridge; the
// empty text for a link in neither (as the WDS page leaves a new link).
Text wds_bridge(const Row& row, const std::string& link) {
    // The guest bridge is asked first, so it wins if a link is a port of both. Finding a matching
    // port decides, whatever its value, even an empty one.
    Read guest = snapshot_read(row.class_name.str(), std::string("brguest"), row.property.str(), "interface", link.c_str());
    if (guest.error()) return guest.text;
    if (guest.has_text()) return "Guest";
    std::optional<std::string> internal = internal_bridge();
    if (!internal) return "";
    Read port = snapshot_read(row.class_name.str(), *internal, row.property.str(), "interface", link.c_str());
    if (port.error()) return port.text;
    return std::string(port.has_text() ? "Internal" : "");
}

Text wds_radio(const Row& row, const std::string& link) {
    Read radio = read_of(row, link, row.property);
    if (radio.error()) return radio.text;
    const char* second = ap_get_value("R2");
    // Anything but a match with the R2 key's value counts as the first radio, including a link
    // without a radio and a unit without that key.
    return std::string(radio.has_text() && second && radio.text == second ? "2" : "1");
}

// Shapes that read one property and convert its value.
Text convert_value(const Row& row, const Read& r) {
    // Expects a read that did not fail, as run_row returns errors before calling this. row.a is
    // the text for a missing value in the default shapes; kUpOn and kYesOn may leave it null, and
    // the field then has no text.
    switch (row.shape) {
        case Shape::kValue: return r.shown();
        case Shape::kDefault: return r.none() ? Text(row.a) : r.shown();
        case Shape::kDefaultOrEmpty: return r.none() || r.text.empty() ? Text(row.a) : r.shown();
        case Shape::kThreshold:
            // A value equal to row.b is treated like a missing one and shows as row.a.
            return r.none() || r.text.empty() || r.text == row.b.str() ? Text(row.a) : r.shown();
        case Shape::kOctet: {
            if (r.none()) return std::nullopt;
            char* octet = get_token(r.text.c_str(), '.', row.n);
            Text text(octet);
            std::free(octet);
            return text;
        }
        case Shape::kUpOn:
            return r.none() ? (row.a ? Text(row.a) : std::nullopt) : convert(r, up_to_on_off);
        case Shape::kYesOn:
            return r.none() ? (row.a ? Text(row.a) : std::nullopt) : convert(r, yes_to_on_off);
        // A missing value counts as unequal and gives row.c.
        case Shape::kEquals: return std::string(r.has_text() && r.text == row.a.str() ? row.b : row.c);
        case Shape::kNonEmptyOn: return std::string(r.has_text() && !r.text.empty() ? "on" : "off");
        case Shape::kRadioStatus:
            return r.none() || r.text.empty() ? Text("on") : convert(r, up_to_on_off);
        case Shape::kModeLabel: return convert(r, radio_mode_label);
        default: return std::nullopt;
    }
}

Text run_row(const Row& row) {
    // These shapes find their own data, so they are settled before an instance is looked up, and a
    // missing instance cannot blank them.
    switch (row.shape) {
        case Shape::kNothing: return std::nullopt;
        case Shape::kApTable: return ap_detection_table();
        case Shape::kBlockedUrlTable: return blocked_url_table();
        case Shape::kLanVlanId: return lan_vlan_id();
        case Shape::kGuestVlanId: return guest_vlan_id();
        case Shape::kVlanRoleId: return vlan_role_id(row.a.str());
        default: break;
    }
    bool missing = false;
    std::optional<std::string> instance = instance_of(row, &missing);
    if (missing) return "";
    // These shapes read several properties and take the instance by value, so their rows must name
    // one: a kClass source would leave nothing to dereference.
    switch (row.shape) {
        case Shape::kGuestSubnet: return guest_subnet(row, *instance);
        case Shape::kLoadBalancing: return load_balancing(row, *instance);
        case Shape::kTwoSwitch: return two_switch(row, *instance);
        case Shape::kWdsBridge: return wds_bridge(row, *instance);
        case Shape::kWdsRadio: return wds_radio(row, *instance);
        default: break;
    }
    Read r = read_of(row, instance, row.property);
    // Settled before the error check, so that neither the secret nor any other text of the read is
    // returned.
    if (row.shape == Shape::kSecret) return std::string(r.has_text() && !r.text.empty() ? kMask : "");
    // A failed read shows as itself: a converted form would read like a
    // setting, and a post-back of the form would store it.
    if (r.error()) return r.text;
    if (row.shape == Shape::kChannel) {
        // Only "best" is shown as "Auto"; otherwise, even without a value, the field shows the
        // property named by row.a.
        if (r.has_text() && r.text == "best") return "Auto";
        return read_of(row, instance, row.a).shown();
    }
    return convert_value(row, r);
}

}  // namespace

// Returns the first match, or null. The pointer leads into the given class data, so it must not be
// kept beyond the snapshot that holds it.
const Instance* vlan_of_role(const ClassData& interfaces, const std::string& role) {
    for (const Instance& i : interfaces.instances) {
        const std::string* type = i.find("type");
        const std::string* r = i.find("role");
        if (type && *type == "vlan" && r && *r == role) return &i;
    }
    return nullptr;
}

std::optional<std::string> internal_bridge() {
    // With VLANs on the bridge has a fixed name; otherwise it is the IF_LAN key's value, and none
    // if that is unset.
    if (ap_get_bool_value("VLAN")) return "brtrunk";
    const char* lan = ap_get_value("IF_LAN");
    return lan ? std::optional<std::string>(lan) : std::nullopt;
}

const output_record* find_record(const char* field) {
    if (!field) return nullptr;
    // The first row of each name.
    static const std::unordered_map<std::string_view, const output_record*> records = [] {
        // Built on the first call and kept for the process. emplace ignores a name already
        // present, which is what lets the first row win, and the loop relies on a closing row with
        // a null field. The keys are views into output_records, not copies.
        std::unordered_map<std::string_view, const output_record*> by_field;
        for (const output_record* r = output_records; r->field; ++r) by_field.emplace(r->field, r);
        return by_field;
    }();
    auto found = records.find(field);
    return found == records.end() ? nullptr : found->second;
}

// A name listed here is put into the page unescaped by compat_sub_function, so its text must
// already be HTML.
bool field_is_markup(const char* field) {
    return field && (std::strcmp(field, "apsTable") == 0 || std::strcmp(field, "blockedUrlLogTable") == 0);
}

std::optional<std::string> run_output_row(int i) {
    // An index outside kRows gives no text, like a field without a value.
    if (i < 0 || i >= kRowCount) return std::nullopt;
    return run_row(kRows[i]);
}

}  // namespace compat
