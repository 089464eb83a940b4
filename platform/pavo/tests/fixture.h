// What the daemon's end-to-end tests share: a private device root with the
// daemon running the base plug-in and the test plug-in on a small factory
// default configuration.
#pragma once

#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace pavotest {

// A dual-radio unit in miniature.
inline const char* kFactory = R"(<?xml version="1.0"?>
<config>
<system><country>us</country><version>1.0</version></system>
<host><id>ap</id></host>
<interface name="eth0"><type>ethernet</type><status>up</status></interface>
<interface name="brvlan1"><type>bridge</type><status>up</status><role>internal</role><stp>off</stp></interface>
<interface name="brguest"><type>bridge</type><status>down</status><role>guest</role></interface>
<interface name="vlan10"><type>vlan</type><status>up</status><role>guest</role><vlan-id>10</vlan-id></interface>
<bridge-port name="brvlan1"><interface>eth0</interface></bridge-port>
<bridge-port name="brvlan1"><interface>wlan0</interface></bridge-port>
<bridge-port name="brguest"><interface>vlan10</interface></bridge-port>
<vap name="vap0"><radio>wlan0</radio><status>up</status></vap>
<vap name="vap0"><radio>wlan1</radio><status>down</status></vap>
<dot11><status>down</status></dot11>
<radio name="wlan0"><status>up</status><channel>6</channel><mode>11g</mode><super-ag>no</super-ag></radio>
<radio name="wlan1"><status>up</status><channel>36</channel><mode>11a</mode><super-ag>no</super-ag></radio>
<bss name="wlan0bssvap0"><radio>wlan0</radio><status>up</status><dtim-period>2</dtim-period></bss>
<bss name="wlan1bssvap0"><radio>wlan1</radio><status>up</status><dtim-period>2</dtim-period></bss>
<service-set name="wlan0"><type>service-set</type><status>up</status><ssid>one</ssid><bss>wlan0bssvap0</bss><security>plain-text</security></service-set>
<service-set name="wlan1"><type>service-set</type><status>up</status><ssid>two</ssid><bss>wlan1bssvap0</bss><security>plain-text</security></service-set>
<wds name="wlan0wds0"><type>wds</type><status>down</status><radio>wlan0</radio><remote-mac></remote-mac></wds>
<basic-rate name="wlan0"><rate>1</rate></basic-rate>
<basic-rate name="wlan0"><rate>2</rate></basic-rate>
<basic-rate name="wlan1"><rate>6</rate></basic-rate>
</config>
)";

inline std::string test_plugin() { return testsupport::binary_dir() + "/platform/pavo/tests/test_plugin.so"; }

class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start(testsupport::PavoOptions options = {}) {
        if (options.factory_default.empty()) options.factory_default = kFactory;
        if (options.plugins.empty()) options.plugins = {test_plugin()};
        daemon_ = std::make_unique<testsupport::PavoDaemon>(dir_.path(), options);
        daemon_->start();
    }

    // Statements in, result out.
    std::string q(const std::string& statements) { return testsupport::qerl(statements); }

    std::string plugin_log() const {
        std::string file = dir_.path() + "/var/log/test-plugin.log";
        return testsupport::file_exists(file) ? testsupport::read_file(file) : std::string();
    }
    void clear_plugin_log() { std::remove((dir_.path() + "/var/log/test-plugin.log").c_str()); }

    const std::string& root() const { return dir_.path(); }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"DEVICE_ROOT", dir_.path()};
    testsupport::ScopedEnv timeout_{"QERLQUERY_TIMEOUT", "20"};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
};

// The result's rc, or -1 when it has none.
inline int rc_of(const std::string& result) {
    auto at = result.find("<rc>");
    return at == std::string::npos ? -1 : std::atoi(result.c_str() + at + 4);
}

inline std::string ok(const std::string& dataset, int counter) {
    return "<qerl_result><rc>0</rc><counter>" + std::to_string(counter) + "</counter>" +
           (dataset.empty() ? "<dataset/>" : "<dataset>" + dataset + "</dataset>") + "</qerl_result>";
}

}  // namespace pavotest
