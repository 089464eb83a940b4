// The stand-in also plays the wireless driver: for the interfaces a radio
// brings up it keeps the files that the driver and the kernel keep on the
// device, under the device root:
//   /proc/net/ieee80211/<radio>/config           channel=, freq=, hw_mode=
//   /proc/net/ieee80211/<radio>/iface/<if>       drop_unencrypted=
//   /proc/net/ieee80211/<if>/counters            the 802.11 counters, Key=value
//   /proc/net/ieee80211/<if>/sta/<mac>           a station's driver values
//   /proc/net/mirv/<if>.11/info                  the interface's information
//                                                file (the scenario's lines)
//   /sys/class/net/<if>/address, ifindex         hardware address and index
// and what the network holds (network()):
//   /proc/net/arp                                the ARP table
//   /sys/class/net/<if>/statistics/<name>        an interface's statistics
//   /sys/class/net/<bridge>/bridge/, brif/<port> a LAN bridge and its ports
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/hostapd/hostapd_conf.h"
#include "platform/hostapd/scenario.h"

namespace standin {

class Driver {
public:
    // Writes the files of every interface of the radio, and removes those of
    // interfaces the radio had before and has no longer.
    void bring_up(const RadioConf& radio, const Scenario& scenario);

    // The ARP table, interface statistics and bridges of the scenario.
    void network(const Scenario& scenario);

    // Channel and frequency the radio runs on.
    static int channel_of(const RadioConf& radio, const Scenario& scenario);
    static int frequency_of(int channel);

private:
    void write_sysfs(const std::string& interface, const Scenario& scenario);
    unsigned index_of(const std::string& interface);

    std::map<std::string, unsigned> indexes_;
    unsigned next_index_ = 100;
    bool seeded_ = false;
    std::map<std::string, std::set<std::string>> interfaces_;  // by radio
};

// Writes a whole file atomically (temporary file, then rename), creating
// its directory.
void write_whole_file(const std::string& path, const std::string& content);

}  // namespace standin
