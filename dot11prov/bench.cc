// Benchmark driver of dot11prov (run by bench/dot11prov.sh):
//   dot11prov_bench writer [n]   writes wlan0's hostapd file of an 8-BSS
//                                configuration n times under $DEVICE_ROOT
//   dot11prov_bench reload [n]   against a running daemon with dot11prov and
//                                the hostapd stand-in under $DEVICE_ROOT: n
//                                channel changes, each timed from the start of
//                                its commit to the RELOAD the stand-in logs
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "device/device.h"
#include "dot11prov/hostapd_conf.h"
#include "dot11prov/test_fixture.h"
#include "platform/qerlquery/include/qerlquery.h"

namespace {

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool eval(const std::string& statement) {
    std::string document = "<?xml version=\"1.0\"?><qerl>" + statement + "</qerl>";
    char* result = nullptr;
    int length = 0;
    if (qerlquery_qerl_eval(document.c_str(), &result, &length) != 0) return false;
    bool ok = result && std::string(result).find("<rc>0</rc>") != std::string::npos;
    std::free(result);
    return ok;
}

// Time stamp of the last RELOAD on wlan0's socket in the stand-in's log.
double last_reload() {
    std::ifstream in(device::path("/var/log/hostapd.commands"));
    double last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\twlan0\tRELOAD") != std::string::npos) last = std::atof(line.c_str());
    }
    return last;
}

int reload(int n) {
    const std::string radio = "<update><radio name=\"wlan0\">";
    if (!eval(radio + "<channel-policy>static</channel-policy></radio></update>")) return 1;
    const char* channels[] = {"1", "6", "11"};
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        double before = now_seconds();
        if (!eval(radio + "<static-channel>" + channels[i % 3] + "</static-channel></radio></update>")) return 1;
        double at = last_reload();
        if (at < before) {
            std::fprintf(stderr, "no RELOAD after commit %d\n", i);
            return 1;
        }
        ms.push_back((at - before) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("commit to RELOAD: min %.3f ms, median %.3f ms, max %.3f ms over %d changes\n", ms.front(),
                ms[ms.size() / 2], ms.back(), n);
    return 0;
}

int writer(int n) {
    dot11::PlainModel model = dot11::testing::office_configuration(6);   // 8 BSSes on wlan0
    dot11::Object radio = model.get("radio", "wlan0");
    for (int i = 0; i < n; ++i) {
        if (dot11::radio_write_one_conf(model, radio) != 0) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    int n = argc > 2 ? std::atoi(argv[2]) : 1;
    if (mode == "writer") return writer(n);
    if (mode == "reload") return reload(n);
    std::fprintf(stderr, "usage: dot11prov_bench writer|reload [n]\n");
    return 2;
}
