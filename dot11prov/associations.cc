// The stations associated with the service sets: a refresh-only list
// rebuilt from the STATION table of every service set hostapd serves, with
// each station's IPv4 address from the ARP table and its signal and error
// counters from the driver's per-station files.
#include <cstring>

#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"
#include "dot11prov/plugin.h"
#include "dot11prov/status_records.h"

namespace dot11 {

namespace {

constexpr size_t station_room = 1024;

bool association_add_entry(pavo_instances_t* set, const std::string& interface, std::string_view record,
                           const ArpTable& arp) {
    std::optional<StationRecord> station = parse_station_record(record, interface);
    if (!station) return true;
    pavo_instance_t* instance = pavo_instance_new(pavo_classes_get("association"), nullptr);
    if (!instance) return false;
    for (const auto& [property, value] : station->properties) {
        pavo_instance_set_value(instance, property.c_str(), value.c_str());
    }
    if (std::optional<std::string> ip = ip_of_mac(station->mac, arp)) pavo_instance_set_value(instance, "ipAddress", ip->c_str());
    std::vector<std::string_view> keys;
    for (const StationFileValue& file : station_file_values) keys.push_back(file.key);
    std::vector<std::optional<std::string>> values = station_values(station->mac, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (values[i]) pavo_instance_set_value(instance, station_file_values[i].property, values[i]->c_str());
    }
    return pavo_instances_add(set, instance) == 0;
}

void association_add_entries(pavo_instances_t* set, const std::string& interface, const ArpTable& arp) {
    int n = walk_hostapd_records(interface, "STATION-FIRST", "STATION-NEXT-", station_room, [&](std::string_view record) {
        return association_add_entry(set, interface, record, arp);
    });
    if (n < 0) eprintf("%s: %s api connection failed.\n", "association_add_entries", ("hostapd-" + interface).c_str());
}

// Service sets hostapd has a control socket for: in use, named, in a BSS
// that is up on a radio that is up. The others are skipped quietly.
std::vector<std::string> served_service_sets(const PavoModel& model) {
    std::vector<std::string> names;
    for (Object set : model.all("service-set")) {
        const std::string bss_name = set.str("bss");
        Object bss = bss_name.empty() ? Object() : model.get("bss", bss_name.c_str());
        if (!bss || !bss.in_use() || !bss.is("status", "up") || !service_set_is_match(set, bss_name)) continue;
        Object radio = model.get("radio", bss.str("radio").c_str());
        if (!radio || !radio.is("status", "up")) continue;
        names.push_back(set.name_str());
    }
    return names;
}

void association_refresh(pavo_refresh_info_t* info, void*) {
    if (!pavo_refresh_info_contains_class(info, "association")) return;
    pavo_instances_t* set = pavo_refresh_info_get_instances(info);
    pavo_instances_delete_class(set, "association");
    const ArpTable arp = read_arp_table();
    for (const std::string& name : served_service_sets(PavoModel(set))) association_add_entries(set, name, arp);
}

}  // namespace

bool setup_association_class() {
    const ClassSpec* spec = find_class_spec("association");
    return spec && create_class(*spec);
}

bool setup_association_provider() { return add_provider("association", nullptr, nullptr, association_refresh, nullptr); }

}  // namespace dot11

extern "C" {

// The IPv4 address of a station in the ARP table, in new memory the caller
// frees, or NULL.
char* getIpFromMac(const char* mac) {
    if (!mac) return nullptr;
    std::optional<std::string> ip = dot11::ip_of_mac(mac);
    return ip ? strdup(ip->c_str()) : nullptr;
}

}  // extern "C"
