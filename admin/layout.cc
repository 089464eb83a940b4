// The layout rebuild works on one snapshot of the model, read before any
// write (its own writes are committed only with the request), and keeps the
// snapshot current as it writes, so it only ever updates or deletes what
// the unit has. A failing write cuts the transaction back to where the
// rebuild began: the layout is rebuilt whole or not at all.
#include "admin/layout.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "admin/console.h"
#include "admin/radio.h"
#include "admin/vlan.h"
#include "framework/kxhdf.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

// The highest n of a "brvwn<n>" bridge; vwn_number and the loops over these bridges and their
// BSSes share this bound.
constexpr int kVwnCount = 14;

struct Interface {
    std::string type;
    std::string vlan_id;
};

// One bridge port row. The row's name is the bridge, so several rows may carry the same name and
// they are kept in a vector, not in a map.
struct Port {
    std::string bridge;
    std::string interface;
};

std::string child_value(HDF* node, const char* name) {
    const char* value = hdf_get_value(node, name, nullptr);
    return value ? value : "";
}

// The snapshot together with the writes that change it. The first error is kept, and later reads
// and writes then do nothing, so callers can issue a long series of steps and test failed() once
// at the end.
class Layout {
public:
    explicit Layout(handler_context* context) : context_(context) {}
    // The kept error belongs to this object and is freed with it, so it must not be handed out.
    ~Layout() { kx_err_free(failure_); }

    bool failed() const { return failure_ != nullptr; }

    // Reads the layout: interfaces, bridge ports and BSSes. false when a
    // read failed.
    bool load() {
        // A failed read makes the ones after it return at once, so the snapshot may be partial;
        // failed() then also blocks the writes.
        read("device.interface", "interface_s", [&](HDF* i) {
            interfaces_[name_of(i)] = {child_value(i, "type"), child_value(i, "vlan_id")};
        });
        read("device.bridge-port", "bridge_port_s", [&](HDF* p) {
            std::string interface = child_value(p, "interface");
            if (!interface.empty()) ports_.push_back({name_of(p), interface});
        });
        read("device.bss", "bss_s", [&](HDF* b) { bsses_.insert(name_of(b)); });
        return !failed();
    }

    bool has_interface(const std::string& name) const { return interfaces_.count(name) != 0; }
    bool has_bss(const std::string& name) const { return bsses_.count(name) != 0; }
    bool any_bss() const { return !bsses_.empty(); }
    const std::map<std::string, Interface>& interfaces() const { return interfaces_; }
    const std::vector<Port>& ports() const { return ports_; }

    // A null value is used for deletes, which take none.
    void exec(const std::string& path, const char* value) {
        if (failed()) return;
        console_write("excute path value: path=%s, value=%s\n", path.c_str(), value ? value : "(null)");
        keep(ui_execute_path_value(context_, path.c_str(), value));
    }

    // An update of a property of a named interface or BSS the unit has.
    void set_interface(const std::string& name, const char* property, const char* value) {
        // A name absent from the snapshot is passed over silently, so callers can name interfaces
        // that not every unit has.
        if (has_interface(name)) exec("update.device.interface[" + name + "]." + property, value);
    }
    void set_bss(const std::string& name, const char* value) {
        if (has_bss(name)) exec("update.device.bss[" + name + "].status", value);
    }

    // Removes the interface from whatever bridges hold it. The snapshot loses all its rows, but
    // the model gets one delete with a condition on the interface, and none when no row matched.
    void delete_ports_of(const std::string& interface) {
        bool any = false;
        for (auto it = ports_.begin(); it != ports_.end();) {
            bool match = it->interface == interface;
            any = any || match;
            it = match ? ports_.erase(it) : it + 1;
        }
        if (any) exec("delete.device.bridge-port(interface=" + interface + ")", nullptr);
    }
    // Removes just this pair; other ports of the bridge and other uses of the interface stay.
    void delete_port(const std::string& bridge, const std::string& interface) {
        for (auto it = ports_.begin(); it != ports_.end(); ++it) {
            if (it->bridge == bridge && it->interface == interface) {
                ports_.erase(it);
                exec("delete.device.bridge-port[" + bridge + "](interface=" + interface + ")", nullptr);
                // The erase has invalidated the iterator, so the loop must not go on.
                return;
            }
        }
    }
    void delete_bridge(const std::string& bridge) {
        bool any = false;
        for (auto it = ports_.begin(); it != ports_.end();) {
            bool match = it->bridge == bridge;
            any = any || match;
            it = match ? ports_.erase(it) : it + 1;
        }
        if (any) exec("delete.device.bridge-port[" + bridge + "]", nullptr);
        // The bridge's ports are deleted before the bridge itself, so no port row is left naming a
        // bridge that is gone.
        delete_interface(bridge);
    }
    void delete_interface(const std::string& name) {
        // erase returns 0 for an unknown name, so a delete is issued only for an interface in the
        // snapshot, and a second call does nothing.
        if (interfaces_.erase(name)) exec("delete.device.interface[" + name + "]", nullptr);
    }

    void add_port(const std::string& bridge, const std::string& interface) {
        if (failed()) return;
        const std::string path = "insert.device.bridge-port[" + bridge + "]";
        const std::string values = "interface = " + interface + "\n";
        console_write("creating bridge port.\npath = %s\nvalues = %s", path.c_str(), values.c_str());
        // The snapshot is changed before the write is known to succeed. This does no harm: after a
        // failure no more writes follow and the caller rolls back.
        ports_.push_back({bridge, interface});
        keep(ui_execute_path_values(context_, path.c_str(), values.c_str()));
    }
    void create_bridge(const std::string& name, const char* description) {
        if (failed()) return;
        const std::string values = std::string("status = up\ntype = bridge\nstp = off\ndescription = ") + description + "\n";
        // Entering the bridge here lets later set_interface calls for it pass their check, such as
        // the one that turns stp on for "brtrunk".
        interfaces_[name] = {"bridge", ""};
        keep(ui_execute_path_values(context_, ("insert.device.interface[" + name + "]").c_str(), values.c_str()));
        // This goes through exec, so it is skipped if the insert above failed.
        exec("update.device.interface[" + name + "].port-isolation", "off");
    }
    void create_vlan(const std::string& parent, const std::string& id, const std::string& description,
                     const std::string& role) {
        if (failed()) return;
        // The interface name comes from the id: id 20 gives "vlan20", the name the caller then
        // uses to add it to a bridge.
        const std::string name = "vlan" + id;
        kx::HdfPtr properties = kx::new_hdf();
        const std::pair<const char*, std::string> values[] = {
            {"role", role}, {"description", description}, {"type", "vlan"},
            {"status", "up"}, {"vlan-id", id},              {"vlan-interface", parent},
        };
        for (const auto& [property, value] : values) kxhdf_append_child(properties.get(), property, value.c_str());
        interfaces_[name] = {"vlan", id};
        keep(ui_execute_path_object(context_, ("insert.device.interface[" + name + "]").c_str(), properties.get()));
    }

private:
    template <typename Each>
    void read(const char* path, const char* list, Each each) {
        if (failed()) return;
        console_write("calling va_start\n");
        console_write("calling va_get_data_object\n");
        console_write("calling vasprintf to assemble template\n");
        HDF* result = nullptr;
        console_write("calling ui_get_data_object with event=%d, path=%s, hdf=%d\n", context_ ? 1 : 0, path, 0);
        kx_err* err = ui_get_data_object(context_, path, &result);
        // The tree is owned before the error is looked at, so each way out frees it. The visitors
        // copy their strings out of it.
        kx::HdfPtr owned(result);
        if (err) {
            keep(err);
            return;
        }
        HDF* instances = result ? kxhdf_find_child(result, list) : nullptr;
        for (HDF* node = instances ? kxhdf_raw_child(instances) : nullptr; node; node = hdf_obj_next(node)) each(node);
    }
    static std::string name_of(HDF* node) {
        std::string name = child_value(node, "name");
        return name.empty() ? hdf_obj_name(node) : name;
    }
    // Takes ownership of the error. Callers test failed() before they make a write or read, so a
    // kept error is not overwritten and lost.
    void keep(kx_err* err) {
        if (!err) return;
        report_error(err);
        failure_ = err;
    }

    handler_context* context_;
    kx_err* failure_ = nullptr;
    std::map<std::string, Interface> interfaces_;
    std::vector<Port> ports_;
    std::set<std::string> bsses_;
};

bool valid_id(const char* text) {
    // This starts at 0, so a check that itself fails and leaves it unset counts as an invalid id.
    int valid = 0;
    kx_err_free(vlan_is_valid_id(text, &valid));
    return valid != 0;
}

// Only ids that will be used are checked. With virtual networks on and the guest VLAN off, for
// example, the management id must be valid and the guest id is ignored.
int validate(bool vlans, bool guest_vlan, const char* mgmt, const char* guest) {
    if (vlans && !valid_id(mgmt)) return LAYOUT_BAD_MGMT_VLAN;
    if (guest_vlan && !valid_id(guest)) return LAYOUT_BAD_GUEST_VLAN;
    if (guest_vlan && vlans && std::strcmp(mgmt, guest) == 0) return LAYOUT_SAME_VLAN;
    return LAYOUT_OK;
}

// "brvwn<n>" for n of 1 to 14: n, else 0.
int vwn_number(const std::string& bridge) {
    // A length of 6 or 7 leaves one or two digits, and a leading 0 is refused. "brvwn14" gives 1 *
    // 10 + 4 = 14, while "brvwn15" is over the bound and "brvwn07" is refused here, so both give
    // 0.
    if (bridge.compare(0, 5, "brvwn") != 0 || bridge.size() < 6 || bridge.size() > 7 || bridge[5] == '0') return 0;
    int n = 0;
    for (size_t i = 5; i < bridge.size(); ++i) {
        if (bridge[i] < '0' || bridge[i] > '9') return 0;
        n = n * 10 + (bridge[i] - '0');
    }
    return n <= kVwnCount ? n : 0;
}

// Radio 0 with "bssGuest" gives "wlan0bssGuest".
std::string radio_bss(int radio, const std::string& suffix) { return "wlan" + std::to_string(radio) + suffix; }

}  // namespace

// Remembers what must survive, takes the old layout down, and builds the new one from the
// management side outwards to WDS links, guest network and virtual networks. The order matters:
// names recorded first are needed after their interfaces are deleted, and the trunk must exist
// before VLANs are put on it. Bad ids return their code before any write.
extern "C" int setup_bridge_layout(handler_context* context, int guest_on, int guest_vlan_on, int vwn_on,
                                   char* mgmt_vlan_id, char* guest_vlan_id) {
    char* status = nullptr;
    kx_err* err = ui_get_data_value(context, "device.dot11.status", &status);
    // A status that cannot be read counts as not active; dot11 is then neither taken down nor
    // brought up here.
    const bool hostapd_active = !err && status && std::strcmp(status, "up") == 0;
    kx_err_free(err);
    std::free(status);
    // The trunk is needed as soon as one network uses a VLAN. A guest network without its own VLAN
    // and no virtual networks leaves this false, and the guest side then uses eth1.
    const bool vlans = (guest_on && guest_vlan_on) || vwn_on;
    const bool guest_vlan = guest_on && guest_vlan_on;
    console_write("hostapd_active: %d\n", hostapd_active ? 1 : 0);
    console_write("vlans_active: %d\n", vlans ? 1 : 0);
    int code = validate(vlans, guest_vlan, mgmt_vlan_id, guest_vlan_id);
    console_write("result of input validation: %d\n", code);
    if (code != LAYOUT_OK) return code;
    // The id pointers are read only when their VLAN is in use; otherwise the strings stay empty
    // and are not used below.
    const std::string mgmt = vlans ? mgmt_vlan_id : "";
    const std::string guest = guest_vlan ? guest_vlan_id : "";
    int radios = 0;
    radio_get_num(context, &radios);

    // Taken before the first write, so a rollback undoes the rebuild but keeps what the request
    // wrote earlier.
    const kx::WriteSavepoint savepoint = kx::write_transaction_savepoint();
    Layout layout(context);
    console_write("getting vwn bridges\n");
    // The result can be ignored: after a failed read the writes below do nothing and the end of
    // the function reports the failure.
    layout.load();
    // The virtual wireless networks' bridges and their VLAN ids, and the WDS
    // links, as they are before the rebuild.
    std::vector<std::pair<int, std::string>> vwns;
    for (const Port& port : layout.ports()) {
        auto it = layout.interfaces().find(port.interface);
        int n = vwn_number(port.bridge);
        // The id is stored only on the VLAN interface, which the teardown deletes, so it is saved
        // here with the bridge number. A port of "brvwn3" on "vlan30" with id 30 is kept as {3,
        // "30"}.
        if (n && it != layout.interfaces().end() && it->second.type == "vlan" && !it->second.vlan_id.empty()) {
            vwns.push_back({n, it->second.vlan_id});
        }
    }
    console_write("got vwn bridges\n");
    console_write("getting wds links\n");
    std::vector<std::string> wds_links;
    std::vector<std::string> vlan_interfaces;
    // Names are copied into their own lists because the deletes below erase entries from this map,
    // which would break a loop running over it.
    for (const auto& [name, interface] : layout.interfaces()) {
        if (interface.type.find("wds") != std::string::npos) wds_links.push_back(name);
        if (interface.type == "vlan") vlan_interfaces.push_back(name);
    }
    console_write("got wds bridges\n");

    if (hostapd_active) {
        layout.exec("update.device.dot11.status", "down");
        console_write("disabled hostapd\n");
    }

    // Tear down everything but the management bridge.
    for (const std::string& name : vlan_interfaces) layout.delete_ports_of(name);
    // A second loop, so that all the VLANs have left their bridges before the first of them is
    // deleted.
    for (const std::string& name : vlan_interfaces) layout.delete_interface(name);
    for (const std::string& name : wds_links) layout.delete_ports_of(name);
    // These ports belong to one layout or the other; those the snapshot does not hold are passed
    // over.
    layout.delete_port("brguest", "eth1");
    layout.delete_port("brtrunk", "eth0");
    layout.delete_port("brvlan1", "eth0");
    layout.set_interface("eth1", "status", "down");
    for (int r = 0; r < radios; ++r) layout.set_bss(radio_bss(r, "bssGuest"), "down");
    layout.set_interface("brvlan1", "stp", "off");
    layout.set_interface("brtrunk", "stp", "off");
    layout.delete_bridge("brtrunk");
    for (int n = 1; n <= kVwnCount; ++n) {
        // The virtual networks' bridges are only set down, not deleted, so they can be brought up
        // again below without being created.
        layout.set_interface("brvwn" + std::to_string(n), "status", "down");
        for (int r = 0; r < radios; ++r) layout.set_bss(radio_bss(r, "bssvwn" + std::to_string(n)), "down");
    }
    console_write("setup dismantled\n");

    // The management side: eth0 on the trunk with the management VLAN in
    // the management bridge, or eth0 in the management bridge itself.
    if (vlans) {
        // Each step relies on the one before: the bridge, then its port, then the VLAN on top.
        // With id 10, eth0 joins "brtrunk", "vlan10" is created on "brtrunk", and "vlan10" joins
        // "brvlan1".
        layout.create_bridge("brtrunk", "trunk");
        layout.add_port("brtrunk", "eth0");
        layout.set_interface("brtrunk", "stp", "on");
        layout.create_vlan("brtrunk", mgmt, "internal vlan", "internal");
        layout.add_port("brvlan1", "vlan" + mgmt);
    } else {
        layout.set_interface("brvlan1", "stp", "on");
        layout.add_port("brvlan1", "eth0");
    }
    console_write("admin interface setup\n");

    // The links lost their ports in the teardown but not their interfaces, so a new port is
    // enough. They go to the bridge that now holds eth0.
    for (const std::string& link : wds_links) layout.add_port(vlans ? "brtrunk" : "brvlan1", link);
    console_write("restore wds links\n");

    // With the guest network off, its BSSes and eth1 simply stay down as the teardown left them.
    if (guest_on) {
        for (int r = 0; r < radios; ++r) layout.set_bss(radio_bss(r, "bssGuest"), "up");
        layout.set_interface("brguest", "status", "up");
        if (guest_vlan) {
            // "brtrunk" exists at this point, because a guest VLAN also makes vlans true.
            layout.create_vlan("brtrunk", guest, "guest vlan", "guest");
            layout.add_port("brguest", "vlan" + guest);
        } else {
            layout.add_port("brguest", "eth1");
            layout.set_interface("eth1", "status", "up");
        }
        console_write("setup guest\n");
    }

    if (vwn_on) {
        for (int n = 1; n <= kVwnCount; ++n) layout.set_interface("brvwn" + std::to_string(n), "status", "up");
        // Only networks that had a VLAN before the rebuild get it back, with the same id; the
        // other bridges come up without one.
        for (const auto& [n, id] : vwns) {
            const std::string number = std::to_string(n);
            layout.create_vlan("brtrunk", id, "virtual wirless network " + number, "vwn" + number);
            layout.add_port("brvwn" + number, "vlan" + id);
            for (int r = 0; r < radios; ++r) layout.set_bss(radio_bss(r, "bssvwn" + number), "up");
        }
        console_write("vwns restored\n");
    }

    // This update names no single BSS, so it is left out when the unit has none.
    if (layout.any_bss()) layout.exec("update.device.bss.vlan-tagged-interface", vlans ? "brtrunk" : "brvlan1");
    console_write("dynamic vlans\n");
    if (hostapd_active) {
        // Done last, so the radios' service comes back only once bridges, ports and BSSes are in
        // place.
        layout.exec("update.device.dot11.status", "up");
        console_write("hostapd reenabled\n");
    }
    // One test covers all the steps above, since the first error was kept. The caller gets only a
    // code; the error's text has already gone to the console.
    if (!layout.failed()) return LAYOUT_OK;
    kx::write_transaction_rollback(savepoint);
    return LAYOUT_WRITE_FAILED;
}
