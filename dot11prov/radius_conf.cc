// RADIUS server lines of every BSS section, from the `radius-client` singleton.
#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

struct ServerKeys {
    const char* server;
    const char* port;
    const char* key;
};

// One server's lines; false when it has no usable address. An empty address
// or port is left out rather than written as an empty value.
bool write_server(ConfText& out, Object client, const ServerKeys& from, const char* prefix) {
    const char* server = client.get(from.server);
    if (!server || !*server || std::string_view(server) == "0.0.0.0") return false;
    const std::string p = prefix;
    out.line(p + "_server_addr", server);
    if (client.filled(from.port)) out.line(p + "_server_port", client.str(from.port));
    if (client.filled(from.key)) out.line(p + "_server_shared_secret", client.str(from.key));
    return true;
}

const ServerKeys primary_auth{"primary-authentication-server", "primary-authentication-port",
                              "primary-authentication-key"};
const ServerKeys secondary_auth{"secondary-authentication-server", "secondary-authentication-port",
                                "secondary-authentication-key"};
const ServerKeys primary_acct{"primary-accounting-server", "primary-accounting-port", "primary-accounting-key"};
const ServerKeys secondary_acct{"secondary-accounting-server", "secondary-accounting-port",
                                "secondary-accounting-key"};

}  // namespace

// The servers come from the configuration the file is written from (the
// commit's new one), so a commit's own RADIUS change reaches hostapd at once.
void update_radius_client(ConfText& out, const Model& model) {
    Object client = model.singleton("radius-client");
    if (!client) {
        eprintf("Error func %s pavo_instances_get_singleton() failed\n", "update_radius_client");
        return;
    }
    if (write_server(out, client, primary_auth, "auth")) write_server(out, client, secondary_auth, "auth");
    if (write_server(out, client, primary_acct, "acct")) write_server(out, client, secondary_acct, "acct");
    if (client.has("timeout")) out.line("radius_retry_primary_interval", client.str("timeout"));
    if (client.has("retransmits")) out.line("radius_failover_limit", client.str("retransmits"));
}

}  // namespace dot11
