// Debian's snmpd for a test: a private configuration on a free loopback
// port (communities "public" read-only and "private" read-write, both for
// 127.0.0.1 only, writes limited to one subtree), the modules a test loads
// with `dlmod`, its persistent files in the test's directory. The net-snmp
// tools run against it with numeric OIDs. Target `snmpd_testsupport`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"

namespace testsupport {

struct SnmpdModule {
    std::string name;  // dlmod name: the entry is init_<name>
    std::string path;  // the shared object
};

struct SnmpdOptions {
    std::vector<SnmpdModule> modules;
    // The subtree "private" may write (numeric, ".1.2.840.10036"); empty:
    // no write access at all.
    std::string write_subtree;
    // Extra environment of snmpd ("DEVICE_ROOT=...").
    std::vector<std::string> env;
    // Debug tokens for -D ("dot11mib:model"); empty: none.
    std::string debug_tokens;
};

// The configuration text for a port: listening on 127.0.0.1 only.
std::string snmpd_config(int port, const SnmpdOptions& options);

struct SnmpResult {
    int status = -1;     // the tool's exit status
    std::string output;  // standard output and error
};

// One "OID = TYPE: value" line of a tool's output.
struct Varbind {
    std::string oid;    // numeric, with its leading dot
    std::string type;   // "INTEGER", "STRING", "Hex-STRING", "Counter32", ...; empty for an exception
    std::string value;  // as printed; for an exception the whole text after "= "
};
std::vector<Varbind> parse_varbinds(const std::string& output);
// The octets of a STRING or Hex-STRING value.
std::string varbind_octets(const Varbind& vb);

class Snmpd {
public:
    // dir: a private directory for the configuration, log and persistent files.
    Snmpd(std::string dir, SnmpdOptions options);
    ~Snmpd();
    Snmpd(const Snmpd&) = delete;
    Snmpd& operator=(const Snmpd&) = delete;

    // Starts snmpd in the foreground and waits until it answers; throws
    // std::runtime_error with its log when it does not.
    void start();
    int stop();
    bool running() { return process_.running(); }
    int port() const { return port_; }
    std::string log() const;

    SnmpResult get(const std::vector<std::string>& oids, const std::string& community = "public");
    SnmpResult getnext(const std::vector<std::string>& oids, const std::string& community = "public");
    SnmpResult walk(const std::string& oid, const std::string& community = "public");
    SnmpResult bulkwalk(const std::string& oid, const std::string& community = "public");
    // Triples of OID, type letter ("i", "u", "s", "x", ...) and value; sent
    // once, with a long time-out.
    SnmpResult set(const std::vector<std::string>& oid_type_values, const std::string& community = "private");
    // Any net-snmp tool: the common options ("-v2c -c <community> -On"),
    // its own options, the agent's address, then the operands.
    SnmpResult tool(const std::string& program, const std::vector<std::string>& options,
                    const std::vector<std::string>& operands, const std::string& community = "public");

private:
    std::string dir_;
    SnmpdOptions options_;
    int port_ = 0;
    Process process_;
};

// A MIB module's test against the real system, all under <dir>/root: the
// device-model daemon with the base plug-in and dot11prov on the factory
// default, the hostapd stand-in answering, the test's statements committed
// as one write transaction, then snmpd with the module. The caller keeps
// DEVICE_ROOT pointing at <dir>/root for the model helpers below.
class ModuleOnModel {
public:
    // debug_tokens: snmpd's -D tokens ("apmib:model"); empty: none.
    ModuleOnModel(std::string dir, SnmpdModule module, std::string write_subtree, std::string debug_tokens = {});
    // Throws std::runtime_error (with the logs) when a step fails.
    void start(const std::vector<std::string>& setup_statements,
               const std::optional<std::string>& scenario = std::nullopt);

    const std::string& root() const { return root_; }
    PavoDaemon& daemon() { return *daemon_; }
    Snmpd& snmpd() { return *snmpd_; }
    std::string logs() const;

private:
    std::string dir_;
    std::string root_;
    SnmpdModule module_;
    std::string write_subtree_;
    std::string debug_tokens_;
    std::unique_ptr<PavoDaemon> daemon_;
    std::unique_ptr<Snmpd> snmpd_;
};

// A property of the model as the query library reads it now; nothing when
// the instance has no value for it.
std::optional<std::string> model_property(const std::string& cls, const std::string& instance,
                                          const std::string& property);
// Writes one property through the query library (a singleton's with an
// empty instance); false when refused.
bool set_model_property(const std::string& cls, const std::string& instance, const std::string& property,
                        const std::string& value);

}  // namespace testsupport
