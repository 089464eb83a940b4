#include "testsupport/snmpd.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "qerlquery.h"
#include "testsupport/wireless.h"

namespace testsupport {

std::string snmpd_config(int port, const SnmpdOptions& options) {
    std::ostringstream c;
    c << "agentaddress udp:127.0.0.1:" << port << "\n"
      << "com2sec readonly 127.0.0.1 public\n"
      << "com2sec readwrite 127.0.0.1 private\n"
      << "group readers v1 readonly\n"
      << "group readers v2c readonly\n"
      << "group writers v1 readwrite\n"
      << "group writers v2c readwrite\n"
      << "view all included .1\n";
    // No view line defines a view called none, so with an empty write_subtree the writers group
    // can still read everything but write nothing.
    std::string write_view = "none";
    if (!options.write_subtree.empty()) {
        c << "view writable included " << options.write_subtree << "\n";
        write_view = "writable";
    }
    c << "access readers \"\" any noauth exact all none none\n"
      << "access writers \"\" any noauth exact all " << write_view << " none\n";
    for (const SnmpdModule& m : options.modules) c << "dlmod " << m.name << " " << m.path << "\n";
    return c.str();
}

std::vector<Varbind> parse_varbinds(const std::string& output) {
    std::vector<Varbind> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find(" = ");
        // Text before the first varbind has nothing to attach to and is dropped, for instance a
        // tool's warning at the top.
        if (line.empty() || line[0] != '.' || eq == std::string::npos) {
            // A value printed over several lines goes on here.
            if (!out.empty() && !line.empty()) out.back().value += "\n" + line;
            continue;
        }
        Varbind vb;
        vb.oid = line.substr(0, eq);
        std::string rest = line.substr(eq + 3);
        auto colon = rest.find(':');
        // A type is an unbroken run of letters, digits and hyphens up to the first colon.
        // "Timeticks: (12) 0:00:00.12" has both positions at 9 and gives type Timeticks; in "No
        // Such Instance ..." the space comes first, so the type stays empty.
        bool typed = colon != std::string::npos && colon > 0 &&
                     rest.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") == colon;
        if (typed) {
            vb.type = rest.substr(0, colon);
            // Skips the colon and the space after it. The min covers a bare "STRING:", where colon
            // + 2 is 8 but the size is 7 and substr would throw.
            vb.value = rest.substr(std::min(rest.size(), colon + 2));
        } else if (rest == "\"\"") {
            vb.type = "STRING";
            vb.value = rest;
        } else {
            vb.value = rest;  // an exception: "No Such Instance ..."
        }
        out.push_back(std::move(vb));
    }
    return out;
}

std::string varbind_octets(const Varbind& vb) {
    std::string out;
    if (vb.type == "Hex-STRING") {
        // "00 1A 2B" becomes three bytes. Extraction skips any white space, so a dump continued
        // over several lines reads as one; a token that is not hexadecimal makes stoul throw.
        std::istringstream in(vb.value);
        std::string byte;
        while (in >> byte) out.push_back(static_cast<char>(std::stoul(byte, nullptr, 16)));
        return out;
    }
    std::string v = vb.value;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // A backslash is dropped and the character after it taken literally, so an escaped quote
    // yields just the quote. A backslash at the very end is kept.
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        out.push_back(v[i]);
    }
    return out;
}

Snmpd::Snmpd(std::string dir, SnmpdOptions options) : dir_(std::move(dir)), options_(std::move(options)) {}

// Gives a running snmpd the chance to end by itself; the Process member's own destructor would
// kill it outright.
Snmpd::~Snmpd() {
    if (process_.running()) stop();
}

std::string Snmpd::log() const {
    return file_exists(dir_ + "/snmpd.log") ? read_file(dir_ + "/snmpd.log") : std::string();
}

void Snmpd::start() {
    port_ = free_udp_port();
    make_dirs(dir_ + "/persist");
    write_file(dir_ + "/snmpd.conf", snmpd_config(port_, options_));
    // SMUX off, as make run has it: no TCP port 199.
    std::vector<std::string> argv{"/usr/sbin/snmpd", "-f", "-C", "-I", "-smux", "-c", dir_ + "/snmpd.conf",
                                  "-Lf", dir_ + "/snmpd.log"};
    if (!options_.debug_tokens.empty()) argv.push_back("-D" + options_.debug_tokens);
    ProcessOptions po;
    po.env = options_.env;
    po.env.push_back("SNMP_PERSISTENT_DIR=" + dir_ + "/persist");
    po.env.push_back("MIBS=");
    po.output_file = dir_ + "/snmpd.out";
    po.foreign = true;
    process_ = Process(argv, po);
    // A child that has died also ends the wait, so a bad configuration fails at once instead of
    // after 20 seconds; the check below tells the two outcomes apart. The short time-out without
    // retries keeps each probe quick.
    bool up = wait_until([&] {
        if (!process_.running()) return true;
        return tool("snmpget", {"-t", "0.3", "-r", "0"}, {".1.3.6.1.2.1.1.3.0"}).status == 0;
    }, std::chrono::seconds(20));
    if (!up || !process_.running()) throw std::runtime_error("snmpd did not come up; its log:\n" + log());
}

// Returns the exit status, or -1 when snmpd was never started or had to be killed.
int Snmpd::stop() { return process_.stop(15); }

SnmpResult Snmpd::tool(const std::string& program, const std::vector<std::string>& options,
                       const std::vector<std::string>& operands, const std::string& community) {
    // The caller's options are appended after these defaults, so a later -t or -r replaces the one
    // given here; start() and set() depend on that order.
    std::vector<std::string> argv{"/usr/bin/" + program, "-v2c", "-c", community, "-On", "-m", "", "-t", "3", "-r", "1"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("127.0.0.1:" + std::to_string(port_));
    argv.insert(argv.end(), operands.begin(), operands.end());
    ProcessOptions po;
    po.env = {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist", "MIBS="};
    SnmpResult r;
    r.status = run(argv, &r.output, po);
    return r;
}

SnmpResult Snmpd::get(const std::vector<std::string>& oids, const std::string& community) {
    return tool("snmpget", {}, oids, community);
}

SnmpResult Snmpd::getnext(const std::vector<std::string>& oids, const std::string& community) {
    return tool("snmpgetnext", {}, oids, community);
}

SnmpResult Snmpd::walk(const std::string& oid, const std::string& community) {
    return tool("snmpwalk", {}, {oid}, community);
}

SnmpResult Snmpd::bulkwalk(const std::string& oid, const std::string& community) {
    return tool("snmpbulkwalk", {}, {oid}, community);
}

SnmpResult Snmpd::set(const std::vector<std::string>& oid_type_values, const std::string& community) {
    // Sent once: a SET repeated after a slow commit would write the model twice.
    return tool("snmpset", {"-t", "10", "-r", "0"}, oid_type_values, community);
}

// root_ is built from the member dir_, not from the moved-from parameter, which works because dir_
// is declared first in the class.
ModuleOnModel::ModuleOnModel(std::string dir, SnmpdModule module, std::string write_subtree, std::string debug_tokens)
    : dir_(std::move(dir)), root_(dir_ + "/root"), module_(std::move(module)),
      write_subtree_(std::move(write_subtree)), debug_tokens_(std::move(debug_tokens)) {}

void ModuleOnModel::start(const std::vector<std::string>& setup_statements,
                          const std::optional<std::string>& scenario) {
    make_dirs(root_);
    install_wireless_standins(root_, scenario);
    PavoOptions po;
    po.plugins = {binary_dir() + "/dot11prov/dot11prov.so"};
    daemon_ = std::make_unique<PavoDaemon>(root_, po);
    daemon_->start();
    if (!wait_until([] { return hostapd_command("all", "PING", 200) == "PONG"; }))
        throw std::runtime_error("the hostapd stand-in does not answer:\n" + logs());
    // All statements travel in one transaction, so the module meets the finished set-up and not a
    // half-written one. Success is read from the return code element in the reply.
    if (!setup_statements.empty()) {
        std::string transaction = "<write-transaction>";
        for (const std::string& statement : setup_statements) transaction += statement;
        std::string result = qerl(transaction + "</write-transaction>");
        if (result.find("<rc>0</rc>") == std::string::npos)
            throw std::runtime_error("the model refused the set-up: " + result);
    }
    SnmpdOptions so;
    so.modules = {module_};
    so.write_subtree = write_subtree_;
    so.env = {"DEVICE_ROOT=" + root_};
    so.debug_tokens = debug_tokens_;
    // snmpd_ is declared after daemon_ and so is destroyed first: snmpd ends while the model
    // daemon it talks to is still up.
    snmpd_ = std::make_unique<Snmpd>(dir_ + "/snmp", so);
    snmpd_->start();
}

std::string ModuleOnModel::logs() const {
    return (daemon_ ? daemon_->log() : std::string()) + (snmpd_ ? snmpd_->log() : std::string());
}

// An empty instance is passed as a null pointer, the form used for a singleton. The text is copied
// out before the result is destroyed, as the pointer must not be used afterwards.
std::optional<std::string> model_property(const std::string& cls, const std::string& instance,
                                          const std::string& property) {
    query_pv* pv = qerlquery_get_pv(cls.c_str(), instance.empty() ? nullptr : instance.c_str(), property.c_str());
    std::optional<std::string> value;
    if (pv && pv->value) value = pv->value;
    qerlquery_destroy_pv(pv);
    return value;
}

// The list holds this one property and is destroyed whether or not the write succeeds; only a zero
// result counts as accepted.
bool set_model_property(const std::string& cls, const std::string& instance, const std::string& property,
                        const std::string& value) {
    query_pv* list = qerlquery_new_pv_solo(property.c_str(), value.c_str());
    bool ok = qerlquery_set_pv(cls.c_str(), instance.empty() ? nullptr : instance.c_str(), list, nullptr) == 0;
    qerlquery_destroy_pv(list);
    return ok;
}

}  // namespace testsupport
