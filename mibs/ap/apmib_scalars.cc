// apmib's 54 scalars as rows of one table: the object, the property it
// reads (and the one a SET writes, where they differ), the form of the
// property's text and the value check. One binding turns every row into a
// scalar of the engine. A value the model lacks (or that is no value of
// the object's form) answers noSuchInstance; a SET keeps the model's text
// for UNDO and writes it back verbatim.
#include <arpa/inet.h>

#include <algorithm>

#include <ctime>

#include "mibs/ap/apmib.h"
#include "mibs/ap/saved_texts.h"
#include "mibs/common/textconv.h"

namespace apmib {
namespace {

using mibtable::NoRow;

enum class Kind {
    text,            // OCTET STRING, the text as stored
    secret,          // OCTET STRING, written; GET answers zero length
    mac,             // OCTET STRING of 6 octets from a MAC text
    address,         // IpAddress from a dotted IPv4 text
    number,          // INTEGER, the leading decimal number
    gauge,           // Gauge32, an unsigned decimal text
    word,            // INTEGER: `on` 1, any other text `false_value`
    flag,            // INTEGER: a number above 0 is 1, else 2; writes "1" / "0"
    always_one,      // INTEGER 1, no property
    reset,           // INTEGER 0; a SET of 1 asks for a reboot at COMMIT
    country,         // INTEGER ISO 3166-1 numeric code of the two-letter code
    zone,            // INTEGER row of the time-zone table
    clock,           // OCTET STRING, the agent's local time
    trap_address,    // IpAddress of the trap host
    trap_community,  // OCTET STRING (secret) of the trap host
};

struct ScalarDef {
    const char* name;
    std::vector<oid> suffix;
    Kind kind;
    const char* cls = nullptr;
    const char* property = nullptr;
    std::optional<Check> check{};
    const char* writes = nullptr;    // the property a SET writes, when not `property`
    const char* instance = nullptr;  // nothing: the singleton
    const char* on = "up";
    const char* off = "down";
    int64_t false_value = 2;
};

Check sized_text(int64_t low, int64_t high) {
    Check c = Check::text(low, high);
    c.fail = SNMP_ERR_WRONGLENGTH;
    return c;
}
// Communities: no control octets and no blanks.
Check community() {
    Check c = sized_text(1, 31);
    c.no_blanks = true;
    return c;
}
Check secret_text() { return sized_text(0, 127); }
Check integer(int64_t low, int64_t high) { return Check::range(ASN_INTEGER, low, high); }
Check countries() {
    Check c = Check::any(ASN_INTEGER);
    c.kind = Check::Kind::one_of;
    c.fail = SNMP_ERR_WRONGVALUE;
    for (int n = 0; n < 1000; ++n) {
        if (country_code(n)) c.values.push_back(n);
    }
    return c;
}

const Check ip = Check::ip_address();
const Check truth = integer(1, 2);
const Check port = integer(0, 65535);

using K = Kind;
const char* const brvlan1 = "brvlan1";

const std::vector<ScalarDef>& scalar_table() {
    static const std::vector<ScalarDef> table = {
        {"apName", {1, 1}, K::text, "host", "id", sized_text(1, 32)},
        {"sysMacAddress", {1, 2}, K::mac, "interface", "mac", {}, nullptr, brvlan1},
        {"sysVersion", {1, 3}, K::text, "system", "version"},
        {"sysCountryRegion", {1, 4}, K::country, "system", "country", countries()},
        {"dhcpStatus", {1, 7}, K::word, "management", "dhcp-status", integer(0, 1), nullptr, nullptr, "up", "down", 0},
        {"ipAddr", {1, 8}, K::address, "management", "ip", ip, "static-ip"},
        {"netmaskAddr", {1, 9}, K::address, "management", "mask", ip, "static-mask"},
        {"gatewayAddr", {1, 10}, K::address, "ip-route", "gateway", ip},
        {"pridnsipAddr", {1, 11}, K::address, "host", "dns-1", ip, "static-dns-1"},
        {"snddnsipAddr", {1, 12}, K::address, "host", "dns-2", ip, "static-dns-2"},
        {"spantree", {1, 13}, K::word, "interface", "stp", truth, nullptr, brvlan1, "on", "off"},
        {"vlanEnable", {1, 14}, K::always_one},
        {"managementVlanID", {1, 15}, K::number, "management", "vlan-id"},
        {"untaggedVlanID", {1, 16}, K::number, "untagged-vlan", "vlan-id"},
        {"sshd", {4, 1}, K::word, "ssh", "status", truth},
        {"snmpenable", {4, 2}, K::word, "snmp", "status", {}, nullptr, nullptr, "up", "down", 0},
        {"trapServerIP", {4, 3}, K::trap_address, "traphost", "host", ip},
        {"trapServerCommunity", {4, 4}, K::trap_community, "traphost", "community", community()},
        {"readOnlyCommunity", {4, 5}, K::secret, "snmp", "ro-community", community()},
        {"readWriteCommunity", {4, 6}, K::secret, "snmp", "rw-community", community()},
        {"lanrecvpacket", {5, 1, 1}, K::gauge, "interface", "rx-packets", {}, nullptr, brvlan1},
        {"lantranspacket", {5, 1, 2}, K::gauge, "interface", "tx-packets", {}, nullptr, brvlan1},
        {"lanrecvbytes", {5, 1, 3}, K::gauge, "interface", "rx-bytes", {}, nullptr, brvlan1},
        {"lantransbytes", {5, 1, 4}, K::gauge, "interface", "tx-bytes", {}, nullptr, brvlan1},
        {"priradipaddr", {8, 1, 1}, K::address, "radius-client", "primary-authentication-server", ip},
        {"priradport", {8, 1, 2}, K::number, "radius-client", "primary-authentication-port", port},
        {"priradsharedsecret", {8, 1, 3}, K::secret, "radius-client", "primary-authentication-key", secret_text()},
        {"sndradipaddr", {8, 1, 4}, K::address, "radius-client", "secondary-authentication-server", ip},
        {"sndradport", {8, 1, 5}, K::number, "radius-client", "secondary-authentication-port", port},
        {"sndradsharedsecret", {8, 1, 6}, K::secret, "radius-client", "secondary-authentication-key", secret_text()},
        {"priacntipaddr", {8, 2, 1}, K::address, "radius-client", "primary-accounting-server", ip},
        {"priacntport", {8, 2, 2}, K::number, "radius-client", "primary-accounting-port", port},
        {"priacntsharedsecret", {8, 2, 3}, K::secret, "radius-client", "primary-accounting-key", secret_text()},
        {"sndacntipaddr", {8, 2, 4}, K::address, "radius-client", "secondary-accounting-server", ip},
        {"sndacntport", {8, 2, 5}, K::number, "radius-client", "secondary-accounting-port", port},
        {"sndacntsharedsecret", {8, 2, 6}, K::secret, "radius-client", "secondary-accounting-key", secret_text()},
        {"resetAP", {9, 1}, K::reset, "system", "reboot", Check::one_of({1})},
        {"currenttime", {10, 1}, K::clock},
        {"timezone", {10, 2}, K::zone, "time", "zone", integer(0, kZones - 1)},
        {"dhcpserver", {11, 1}, K::word, "dhcp-server", "status", truth},
        {"dhcpsipstart", {11, 2}, K::address, "dhcp-server", "ipstart", ip},
        {"dhcpsipend", {11, 3}, K::address, "dhcp-server", "ipend", ip},
        {"dhcpnetmask", {11, 4}, K::address, "dhcp-server", "netmask", ip},
        {"dhcpsgateway", {11, 5}, K::address, "dhcp-server", "gateway", ip},
        {"dhcpspridns", {11, 6}, K::address, "dhcp-server", "dns1", ip},
        {"dhcpspsnddns", {11, 7}, K::address, "dhcp-server", "dns2", ip},
        {"dhcpspriwins", {11, 8}, K::address, "dhcp-server", "wins1", ip},
        {"dhcpspsndwins", {11, 9}, K::address, "dhcp-server", "wins2", ip},
        {"dhcpsleasetime", {11, 10}, K::number, "dhcp-server", "lease", integer(15, 86400)},
        {"syslog", {12, 1}, K::flag, "log", "relay-enabled", truth},
        {"syslogsrvip", {12, 2}, K::address, "log", "relay-host", ip},
        {"syslogsrvport", {12, 3}, K::number, "log", "relay-port", port},
        {"httpRedirectEnable", {13, 1}, K::word, "http-redirect", "status", truth},
        {"httpRedirectURL", {13, 2}, K::text, "http-redirect", "url", sized_text(0, 119)},
    };
    return table;
}

std::optional<std::string> instance_of(const ScalarDef& d) {
    return d.instance ? std::optional<std::string>(d.instance) : std::nullopt;
}

std::string dotted(const Value& v) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, v.octets.data(), text, sizeof text);
    return text;
}

// The local time as ctime writes it: 24 characters and a line feed.
std::optional<Value> local_time() {
    time_t now = time(nullptr);
    char text[32];
    if (!ctime_r(&now, text)) return std::nullopt;
    return Value::octet_string(text);
}

// The trap host scalars serve the first "traphost" (a list: its members
// have no names); a SET updates the only one, or inserts one when there is
// none.
class TrapHost {
public:
    explicit TrapHost(Model& model) : model_(model) {}
    std::optional<std::string> text(const std::string& property) {
        auto rows = members();
        if (rows.empty()) return std::nullopt;
        return rows.front().text(property);
    }
    bool any() { return !members().empty(); }
    int write(const std::string& property, const std::string& text) {
        auto rows = members();
        if (rows.size() > 1) return SNMP_ERR_INCONSISTENTVALUE;
        bool ok = rows.empty() ? model_.insert("traphost", std::nullopt, {{property, text}})
                               : model_.update("traphost", std::nullopt, {{property, text}});
        return ok ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
    }

private:
    // The library answers no grid for a class without instances.
    std::vector<mibtable::ModelRow> members() {
        return model_.grid("traphost", {"host", "community"}, std::nullopt, 1).value_or(std::vector<mibtable::ModelRow>{});
    }
    Model& model_;
};

u_char asn_type(Kind kind) {
    switch (kind) {
    case K::address:
    case K::trap_address:
        return ASN_IPADDRESS;
    case K::gauge:
        return ASN_GAUGE;
    case K::text:
    case K::secret:
    case K::mac:
    case K::clock:
    case K::trap_community:
        return ASN_OCTET_STR;
    default:
        return ASN_INTEGER;
    }
}

std::optional<Value> read(const ScalarDef& d, Model& model) {
    auto text = [&] { return model.text(d.cls, instance_of(d), d.property); };
    auto value = [&] { return model.value(d.cls, instance_of(d), d.property); };
    switch (d.kind) {
    case K::text:
    case K::secret: {
        auto t = text();
        if (!t) return std::nullopt;
        return Value::octet_string(*t);
    }
    case K::mac: {
        auto t = value();
        auto octets = t ? mibtable::strict_mac_text_to_octets(*t) : std::nullopt;
        if (!octets) return std::nullopt;
        return Value::octet_string(*octets);
    }
    case K::address:
        return ipv4_value(value());
    case K::number: {
        auto t = value();
        if (!t) return std::nullopt;
        return Value::integer(mibtable::atoi_like(*t));
    }
    case K::gauge: {
        auto t = value();
        auto n = t ? mibtable::parse_unsigned32(*t) : std::nullopt;
        if (!n) return std::nullopt;
        return Value::unsigned32(*n);
    }
    case K::word: {
        auto t = text();
        if (!t) return std::nullopt;
        return Value::integer(*t == d.on ? 1 : d.false_value);
    }
    case K::flag: {
        auto t = text();
        if (!t) return std::nullopt;
        return Value::integer(mibtable::atoi_like(*t) > 0 ? 1 : 2);
    }
    case K::always_one:
        return Value::integer(1);
    case K::reset:
        return Value::integer(0);
    case K::country: {
        auto t = value();
        auto n = t ? country_number(*t) : std::nullopt;
        if (!n) return std::nullopt;
        return Value::integer(*n);
    }
    case K::zone: {
        auto t = value();
        auto n = t ? zone_index(*t) : std::nullopt;
        if (!n) return std::nullopt;
        return Value::integer(*n);
    }
    case K::clock:
        return local_time();
    case K::trap_address:
        return ipv4_value(TrapHost(model).text(d.property));
    case K::trap_community: {
        auto t = TrapHost(model).text(d.property);
        if (!t) return std::nullopt;
        return Value::octet_string(*t);
    }
    }
    return std::nullopt;
}

// The text a SET writes for a value that passed the check.
std::string text_of(const ScalarDef& d, const Value& v) {
    switch (d.kind) {
    case K::address:
    case K::trap_address:
        return dotted(v);
    case K::number:
        return std::to_string(v.number);
    case K::word:
        return v.number == 1 ? d.on : d.off;
    case K::flag:
        return v.number == 1 ? "1" : "0";
    case K::country:
        return country_code(v.number).value_or("");
    case K::zone:
        return zone_name(v.number).value_or("");
    default:
        return v.octets;
    }
}

mibtable::ScalarSpec bind(const ScalarDef& d, Model& model, const std::vector<oid>& prefix) {
    mibtable::ScalarSpec spec;
    spec.name = d.name;
    spec.scalar_oid = prefix;
    spec.scalar_oid.insert(spec.scalar_oid.end(), d.suffix.begin(), d.suffix.end());
    mibtable::Column<NoRow>& col = spec.column;
    col.name = d.name;
    col.type = asn_type(d.kind);
    col.secret = d.kind == K::secret || d.kind == K::trap_community;
    col.get = [&d, &model](const NoRow&) { return read(d, model); };
    col.check = d.check;
    if (!d.check) return spec;
    const char* writes = d.writes ? d.writes : d.property;
    const bool trap = d.kind == K::trap_address || d.kind == K::trap_community;
    if (d.kind == K::reset) {
        // Nothing is written before every varbind of the request passed.
        col.set = [](NoRow&, const Value&) { return SNMP_ERR_NOERROR; };
        col.save = [](const NoRow&) -> std::optional<Value> { return std::nullopt; };
        spec.commit = [&model] {
            return model.set("system", std::nullopt, "reboot", "yes") ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
        };
        return spec;
    }
    spec.saves = &model;
    col.set = [&d, &model, writes, trap](NoRow&, const Value& v) {
        if (trap) return TrapHost(model).write(writes, text_of(d, v));
        return model.set(d.cls, instance_of(d), writes, text_of(d, v)) ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
    };
    col.save = [&d, &model, writes, trap](const NoRow&) -> std::optional<Value> {
        // No trap host before: the one a SET inserts goes again.
        if (trap && !TrapHost(model).any()) {
            Value none;
            none.present = false;
            return none;
        }
        return save_texts(model, {Place{d.cls, instance_of(d), writes, {}}});
    };
    col.restore = [&model](NoRow&, const Value& saved) {
        bool ok = saved.present ? restore_texts(model, saved) : model.remove("traphost", std::nullopt);
        return ok ? SNMP_ERR_NOERROR : SNMP_ERR_UNDOFAILED;
    };
    return spec;
}

}  // namespace

std::optional<Value> ipv4_value(const std::optional<std::string>& text) {
    in_addr addr{};
    if (!text || inet_pton(AF_INET, text->c_str(), &addr) != 1) return std::nullopt;
    Value v = Value::octet_string(std::string(reinterpret_cast<const char*>(&addr), 4));
    v.type = ASN_IPADDRESS;
    return v;
}

std::vector<std::pair<std::vector<oid>, mibtable::Selector>> scalar_reads() {
    std::vector<std::pair<std::vector<oid>, mibtable::Selector>> out;
    for (const ScalarDef& d : scalar_table()) {
        // The reset and the clock read nothing.
        if (!d.cls || d.kind == K::reset) continue;
        out.emplace_back(d.suffix, mibtable::Selector{d.cls, instance_of(d), {d.property}});
    }
    return out;
}

std::vector<std::unique_ptr<mibtable::Scalar>> make_scalars(Model& model, bool dual_radio) {
    std::vector<std::unique_ptr<mibtable::Scalar>> out;
    const std::vector<oid> prefix = oid_prefix(dual_radio);
    for (const ScalarDef& d : scalar_table()) out.push_back(std::make_unique<mibtable::Scalar>(bind(d, model, prefix)));
    return out;
}

}  // namespace apmib
