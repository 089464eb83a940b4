// The daemon's side of dot11prov: classes, providers, commit and refresh
// functions. Everything runs in the daemon's callbacks, on its one thread.
#pragma once

#include <pavo.h>

#include <string>

#include "dot11prov/classes.h"
#include "dot11prov/pavo_model.h"

namespace dot11 {

// A class made from its table, not yet registered; null on failure.
pavo_class_t* build_class(const ClassSpec& spec);
bool register_class(pavo_class_t* cls, const char* name);
// Creates and registers a class from its table.
bool create_class(const ClassSpec& spec);
// A provider with a commit and a refresh function (either may be null).
bool add_provider(const char* name, pavo_commit_fn commit, void* commit_data, pavo_refresh_fn refresh,
                  void* refresh_data);

// The hostapd lifecycle (lifecycle.cc).
bool setup_dot11_provider();
bool setup_hostapd_vlan_stop_provider();
int hostapd_ping(const std::string& name);
bool radio_set_mac_address(Object radio);

// Providers of the classes (providers.cc).
bool setup_radio_provider();
bool setup_rates_provider();
bool setup_tx_queue_provider();
bool setup_wme_queue_provider();
bool setup_interface_wds_provider();
bool setup_bss_provider();
bool setup_radius_provider();
bool setup_mac_acl_provider();
bool setup_interface_service_set_class();
bool setup_interface_service_set_provider();

// Rewrites the radio's file; when it reads otherwise than before, the radio
// is reloaded once at the end of the commit (setup_hostapd_reload_provider),
// however many committers rewrote it.
void radio_change(pavo_instance_t* radio, pavo_instance_t* old, pavo_commit_info_t* info);
// Writes the radio's file; a file not written is the commit's failure and is
// written again by every later commit until it is. *changed (when given)
// tells whether the file now reads otherwise than before.
bool radio_write_reported(const Model& model, Object radio, pavo_commit_info_t* info, bool* changed = nullptr);
// The last provider of the plug-in: sends RELOAD (and PING) to each radio
// whose files changed in the commit, once, unless hostapd was started by
// it; a radio whose reload failed is reloaded by the next commit.
bool setup_hostapd_reload_provider();
void radio_mark_changed(pavo_commit_info_t* info);
int radio_reload_hostapd(const std::string& radio);
void interface_mark_bp_changed(pavo_commit_info_t* info, const char* interface);

// Detected, known and unknown APs and the known-AP list (ap_detect.cc).
bool setup_detected_ap_class();
bool setup_detected_ap_provider();
bool setup_detected_known_ap_classes();
bool know_ap_provider(const char* name);
bool setup_known_ap_config_provider();
// True when a known-ap-config instance of the set has the MAC as its name,
// compared without regard to case.
bool search_in_known_ap_list(const std::string& mac, pavo_instances_t* set);

// Import and export of the known-AP list (known_ap_list.cc).
bool setup_known_ap_list_provider();
// Adds a known-ap-config instance named by the MAC to the running configuration.
bool add_instance_to_known_ap(const std::string& mac);

// Stations associated with the service sets (associations.cc).
bool setup_association_class();
bool setup_association_provider();

// Bridges and VLAN interfaces that hostapd's files name (network_change.cc).
bool setup_network_change_provider();

// The checks of whole configurations (config_check.cc).
const char* dot11_config_check(pavo_instances_t* configuration);

}  // namespace dot11
