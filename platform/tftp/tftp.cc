// TFTP client stand-in, in the device's client syntax:
//
//   tftp -g|-p -r <remote file> [-l <local file>] <host> [<port>]
//
// "-g" gets the remote file into the local one, "-p" puts the local file
// there (the local file defaults to the remote file's last name). The
// servers are directories of the device root: a host's files live under
// <root>/srv/tftp/<host>/. The local file is a path of this machine, as the
// device's own tools get them. Exit status 0 on success; 1 when the host
// has no directory, the file is missing or cannot be written, or the
// arguments are wrong. Every call is appended to /var/log/tftp.log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "device/device.h"

namespace {

int usage() {
    std::cerr << "usage: tftp -g|-p -r <remote file> [-l <local file>] <host> [<port>]\n";
    return 1;
}

bool plain_host(const std::string& host) {
    if (host.empty() || host == "." || host == ".." || host[0] == '-') return false;
    return host.find('/') == std::string::npos;
}

bool safe_remote(const std::string& remote) {
    return !remote.empty() && remote.find("..") == std::string::npos;
}

bool copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::cerr << "tftp: cannot read " << from << "\n";
        return false;
    }
    std::ostringstream data;
    data << in.rdbuf();
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << data.str();
    out.close();
    if (!out) {
        std::cerr << "tftp: cannot write " << to << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode, remote, local, host;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-g" || arg == "-p") {
            mode = arg;
        } else if ((arg == "-r" || arg == "-l") && i + 1 < argc) {
            (arg == "-r" ? remote : local) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else if (host.empty()) {
            host = arg;
        }
    }
    {
        std::ofstream log(device::path("/var/log/tftp.log"), std::ios::app);
        log << mode << "\t" << remote << "\t" << local << "\t" << host << "\n";
    }
    if (mode.empty() || remote.empty() || host.empty()) return usage();
    if (local.empty()) local = remote.substr(remote.rfind('/') + 1);
    if (!plain_host(host) || !safe_remote(remote)) {
        std::cerr << "tftp: bad host or file name\n";
        return 1;
    }
    const std::string server = device::path("/srv/tftp/" + host);
    struct stat st {};
    if (stat(server.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "tftp: " << host << ": no such server\n";
        return 1;
    }
    const std::string remote_path = server + "/" + (remote[0] == '/' ? remote.substr(1) : remote);
    return copy(mode == "-g" ? remote_path : local, mode == "-g" ? local : remote_path) ? 0 : 1;
}
