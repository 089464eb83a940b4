#include "testsupport/lighttpd.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string lighttpd_config(const LighttpdOptions& options, int port, const std::string& state_dir) {
    std::vector<std::string> env = {"DEVICE_ROOT=" + options.device_root};
    // Sanitizer reports of the CGI program reach the same place as the test's.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    env.insert(env.end(), options.cgi_env.begin(), options.cgi_env.end());

    std::string c;
    c += "server.modules = ( \"mod_access\", \"mod_auth\", \"mod_authn_file\", \"mod_setenv\", \"mod_cgi\" )\n";
    c += "server.document-root = " + quoted(options.document_root) + "\n";
    c += "server.bind = \"127.0.0.1\"\n";
    c += "server.port = " + std::to_string(port) + "\n";
    c += "server.errorlog = " + quoted(state_dir + "/error.log") + "\n";
    c += "server.upload-dirs = ( " + quoted(state_dir) + " )\n";
    // The largest form: a 32 MiB firmware image, and room for its fields (KiB).
    c += "server.max-request-size = 32832\n";
    c += "index-file.names = ( \"index.html\" )\n";
    c += "mimetype.assign = ( \".html\" => \"text/html\", \".css\" => \"text/css\", \".js\" => \"text/javascript\" )\n";
    // Configuration, templates and resources are not served as files.
    c += "url.access-deny = ( \".hdf\", \".cs\", \".so\" )\n";
    c += "cgi.assign = ( ";
    for (size_t i = 0; i < options.cgi_programs.size(); ++i) {
        c += (i ? ", " : "") + quoted("/" + options.cgi_programs[i]) + " => \"\"";
    }
    c += " )\n";
    c += "setenv.add-environment = ( ";
    for (size_t i = 0; i < env.size(); ++i) {
        auto eq = env[i].find('=');
        c += (i ? ", " : "") + quoted(env[i].substr(0, eq)) + " => " + quoted(env[i].substr(eq + 1));
    }
    c += " )\n";
    if (!options.password_file.empty()) {
        // As the device's server: checked passwords kept, and the pid where
        // the daemon finds the server to tell of a new password file.
        c += "server.pid-file = " + quoted(options.device_root + "/var/run/lighttpd.pid") + "\n";
        c += "auth.backend = \"htpasswd\"\n";
        c += "auth.backend.htpasswd.userfile = " + quoted(options.password_file) + "\n";
        c += "auth.cache = ( \"max-age\" => \"600\" )\n";
        c += "$HTTP[\"url\"] !~ \"^/(style\\.css|favicon\\.ico)$\" {\n";
        c += "  auth.require = ( \"/\" => ( \"method\" => \"basic\", \"realm\" => \"Access point\", "
             "\"require\" => \"user=admin\" ) )\n}\n";
    }
    return c;
}

Lighttpd::Lighttpd(const LighttpdOptions& options) {
    port_ = free_tcp_port();
    config_ = dir_.path() + "/lighttpd.conf";
    if (!options.password_file.empty()) make_dirs(options.device_root + "/var/run");
    write_file(config_, lighttpd_config(options, port_, dir_.path()));
    ProcessOptions p;
    p.foreign = true;
    p.output_file = dir_.path() + "/lighttpd.out";
    process_ = Process({"/usr/sbin/lighttpd", "-D", "-f", config_}, p);
    if (!wait_until([this] { return tcp_port_open(port_); })) {
        throw std::runtime_error("lighttpd did not start: " + read_file(p.output_file) + error_log());
    }
}

Lighttpd::~Lighttpd() { process_.stop(); }

HttpResponse Lighttpd::request(const std::string& method, const std::string& target,
                               const std::map<std::string, std::string>& headers,
                               const std::string& body) const {
    return http_request(port_, method, target, headers, body);
}

// In the foreground lighttpd leaves its standard error (and so the CGI
// programs') on its output; a daemon lighttpd puts it into the error log.
std::string Lighttpd::error_log() const {
    const std::string output = dir_.path() + "/lighttpd.out";
    return read_file(dir_.path() + "/error.log") + (file_exists(output) ? read_file(output) : std::string());
}

}  // namespace testsupport
