// The device-model daemon for the framework's tests: a private device root
// holding a small dual-radio configuration, the daemon running the base
// plug-in and the daemon's test plug-in (radios, BSSes, service sets), and
// DEVICE_ROOT pointing this process at it.
#pragma once

#include <memory>
#include <string>

#include "testsupport/pavo_daemon.h"
#include "testsupport/testsupport.h"

namespace kxtest {

inline const char* kModelFactory = R"(<?xml version="1.0"?>
<config>
<system><country>us</country><version>1.0</version></system>
<host><id>ap</id></host>
<snmp><status>up</status><ro-community>public</ro-community><rw-community>private</rw-community></snmp>
<snmp-view name="view-all"><type>included</type><oid>.1</oid></snmp-view>
<snmp-view name="view-none"><type>excluded</type><oid>.1</oid></snmp-view>
<interface name="eth0"><type>ethernet</type><status>up</status></interface>
<interface name="brvlan1"><type>bridge</type><status>up</status><role>internal</role></interface>
<interface name="vlan10"><type>vlan</type><status>up</status><role>guest</role><vlan-id>10</vlan-id></interface>
<bridge-port name="brvlan1"><interface>eth0</interface></bridge-port>
<bridge-port name="brvlan1"><interface>wlan0</interface></bridge-port>
<static-ip-route><destination>0.0.0.0</destination><mask>0.0.0.0</mask><gateway>192.168.1.1</gateway></static-ip-route>
<static-ip-route><destination>10.0.0.0</destination><mask>255.0.0.0</mask><gateway>192.168.1.2</gateway></static-ip-route>
<dot11><status>down</status></dot11>
<radio name="wlan0"><status>up</status><channel>6</channel><mode>11g</mode><super-ag>no</super-ag></radio>
<radio name="wlan1"><status>up</status><channel>36</channel><mode>11a</mode><super-ag>no</super-ag></radio>
<bss name="wlan0bssvap0"><radio>wlan0</radio><status>up</status><dtim-period>2</dtim-period></bss>
<service-set name="wlan0"><type>service-set</type><status>up</status><ssid>one</ssid><bss>wlan0bssvap0</bss><security>wpa-personal</security><wpa-personal-key>sesame-open-42</wpa-personal-key></service-set>
<basic-rate name="wlan0"><rate>1</rate></basic-rate>
<basic-rate name="wlan0"><rate>2</rate></basic-rate>
</config>
)";

inline std::string daemon_test_plugin() { return testsupport::binary_dir() + "/platform/pavo/tests/test_plugin.so"; }

// Starts the daemon under root (which must exist) and points this process's
// query library at it while it lives.
class ModelDaemon {
public:
    explicit ModelDaemon(const std::string& root) : env_("DEVICE_ROOT", root) {
        testsupport::PavoOptions options;
        options.factory_default = kModelFactory;
        options.plugins = {daemon_test_plugin()};
        daemon_ = std::make_unique<testsupport::PavoDaemon>(root, options);
        daemon_->start();
    }

    testsupport::PavoDaemon& daemon() { return *daemon_; }
    std::string startup_file() const { return daemon_->root() + "/etc/pavo/startup-config.xml"; }

private:
    testsupport::ScopedEnv env_;
    testsupport::ScopedEnv timeout_{"QERLQUERY_TIMEOUT", "20"};
    std::unique_ptr<testsupport::PavoDaemon> daemon_;
};

}  // namespace kxtest
