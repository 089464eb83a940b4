/*
 * Fills in status values when the daemon refreshes its model: interface address and counters from
 * the device, addresses and DNS servers copied from their static settings, and log entries re-read
 * from the system log. setup_refresh() binds the callbacks and registers a provider for each
 * class. The interface callbacks hand text back through give(), which keeps it in one shared
 * string, while the others write straight into the instances.
 */
#include "platform/baseprov/baseprov.h"

#include "device/device.h"

#include <fstream>
#include <string>

namespace baseprov {

namespace {

// Values handed back to the daemon, which copies them at once.
std::string answer;

// An absent value becomes null and leaves the shared string as it was; otherwise the pointer is
// good until the next call overwrites the string.
const char* give(const std::optional<std::string>& value) {
    if (!value) return nullptr;
    answer = *value;
    return answer.c_str();
}

const char* interface_mac(pavo_instance_t* instance, const char*, pavo_refresh_info_t*) {
    const char* name = pavo_instance_get_name(instance);
    return name ? give(device::interface_mac(name)) : nullptr;
}

// "rx-bytes" is the kernel's "rx_bytes"; the kernel counts received
// multicast frames as "multicast".
const char* interface_counter(pavo_instance_t* instance, const char* property, pavo_refresh_info_t*) {
    const char* name = pavo_instance_get_name(instance);
    if (!name) return nullptr;
    std::string counter = property;
    for (char& c : counter) c = c == '-' ? '_' : c;
    // Compared after the hyphens are gone, so the test has to use the underscore spelling.
    if (counter == "rx_multicast") counter = "multicast";
    return give(device::interface_counter(name, counter));
}

// This stand-in has no DHCP client: the address in use is the static one.
void copy_value(pavo_instance_t* instance, const char* to, const char* from) {
    pavo_instance_set_value(instance, to, pavo_instance_get_value(instance, from));
}

void management_refresh(pavo_instance_t* management) {
    copy_value(management, "ip", "static-ip");
    copy_value(management, "mask", "static-mask");
}

void host_refresh(pavo_instance_t* host) {
    copy_value(host, "dns-1", "static-dns-1");
    copy_value(host, "dns-2", "static-dns-2");
}

// The log entries are the lines of the device's system log.
void log_refresh(pavo_refresh_info_t* info, void*) {
    if (!pavo_refresh_info_contains_class(info, "log-entry")) return;
    pavo_instances_t* set = pavo_refresh_info_get_instances(info);
    pavo_class_t* cls = pavo_classes_get("log-entry");
    // The old entries go first, or each refresh would add the whole log again. When the log can't
    // be opened, the loop reads nothing and the class stays empty.
    pavo_instances_delete_class(set, "log-entry");
    std::ifstream in(device::path("/var/log/messages"));
    std::string line;
    while (std::getline(in, line)) {
        pavo_instance_t* entry = pavo_instance_new(cls, nullptr);
        pavo_instance_set_value(entry, "message", line.c_str());
        pavo_instances_add(set, entry);
    }
}

// Non-zero means failure. The single | evaluates both calls, whatever the first one returns.
int add_refresher(pavo_refresher_t* refresher, const char* provider_name) {
    pavo_provider_t* provider = pavo_provider_new(provider_name);
    if (!refresher || !provider) return 1;
    return pavo_provider_set_refresh_fn(provider, pavo_refresher_fn, refresher) |
           pavo_providers_add(provider);
}

}  // namespace

int setup_refresh() {
    pavo_refresher_t* interfaces = pavo_refresher_new("interface");
    int rc = pavo_refresher_set_property_fn(interfaces, "mac", interface_mac);
    // One function serves these counters, as it is told the property's name and derives the
    // kernel's name from it.
    for (const char* counter : {"rx-bytes", "tx-bytes", "rx-packets", "tx-packets", "rx-errors", "tx-errors", "rx-multicast"})
        rc |= pavo_refresher_set_property_fn(interfaces, counter, interface_counter);
    rc |= add_refresher(interfaces, "interface-status");

    pavo_refresher_t* management = pavo_refresher_new("management");
    rc |= pavo_refresher_set_instance_fn(management, management_refresh);
    rc |= add_refresher(management, "management-address");

    pavo_refresher_t* host = pavo_refresher_new("host");
    rc |= pavo_refresher_set_instance_fn(host, host_refresh);
    rc |= add_refresher(host, "host-dns");

    pavo_provider_t* log = pavo_provider_new("log");
    rc |= pavo_provider_set_refresh_fn(log, log_refresh, nullptr) | pavo_providers_add(log);
    return rc;
}

}  // namespace baseprov
