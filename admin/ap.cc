/*
 * Keeps what is known about the unit under the "AP" node of the request's page and answers
 * questions from it. The init handler loads the definition file there and adds names derived from
 * the radio, guest and VLAN settings; the getters then read the same node through g_page. It must
 * therefore run first: before it, the functions that return errors say so, and the others give 0
 * or null. Interface states are not kept but read from the device model at each call.
 */
#include "admin/ap.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "admin/vlan.h"
#include "framework/hdf_reader.h"
#include "framework/kxhdf.h"
#include "framework/neo.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/ap";
// Ending of the internal BSS names on units with a guest network, as in wlan0bssInternal.
constexpr const char* kInternalWord = "Internal";

// The page of the request, remembered by the init handler.
HDF* g_page = nullptr;

// Takes the caller's name so that the error points to the function that was called too early.
kx_err* not_initialized(const char* function) {
    return kx_err_raise(function, kUnit, __LINE__, "module has not been initialized.");
}

// AP.<key> read as an integer; 0 when absent or before the init handler.
int int_value(const char* key) {
    return g_page ? hdf_get_int_value(g_page, (std::string("AP.") + key).c_str(), 0) : 0;
}

kx_err* read_int(const char* function, const char* key, int* out) {
    *out = 0;
    // The output is 0 by now, so a caller that drops the error, as ap_init_handler does, goes on
    // with a defined value.
    if (!g_page) return not_initialized(function);
    *out = int_value(key);
    return nullptr;
}

// Callers make sure that g_page is set. A value that cannot be stored is dropped silently.
void set(const std::string& key, const std::string& value) {
    NEOERR* neo = hdf_set_value(g_page, ("AP." + key).c_str(), value.c_str());
    nerr_ignore(&neo);
}

// Takes an index from 0, while the keys count radios from 1, hence the i - 1 in the callers.
std::string wlan(int index) { return "wlan" + std::to_string(index); }

// The radios' BSS, service-set and bridge names (radio i is "wlan<i-1>").
void derive_radio_names(int radios, bool guest, bool vlan) {
    // Empty without a guest network, and stored that way under "INTERNAL".
    const std::string internal = guest ? kInternalWord : "";
    // With at most one radio there is nothing to share, so the setting is forced to "0".
    if (radios <= 1) set("RADIOS_SAME_SSID", "0");
    set("R1B1", guest ? "wlan0bss" + internal : "wlan0bssvap0");
    if (guest) {
        set("R1B2", "wlan0bssGuest");
        set("R1B2S1", "wlan0guest");
        set("IF_GUEST", "brguest");
    }
    set("INTERNAL", internal);
    // A count of 0, as after a failed read, is handled like one radio.
    if (radios <= 1) {
        set("RADIOS_1", "y");
        return;
    }
    set("R2", "wlan1");
    set("RADIOS_2", "y");
    set("R2B1S1", "wlan1");
    set("R2B1", guest ? "wlan1bss" + internal : "wlan1bssvap0");
    if (guest) {
        set("R2B2", "wlan1bssGuest");
        set("R2B2S1", "wlan1guest");
    }
    // Units with more radios than the two this program serves.
    for (int i = 3; i <= radios; ++i) {
        // Radio 3 gives R3 = wlan2; with a guest network it also gets R3B1 = wlan2bssInternal and
        // R3B2 = wlan2bssGuest.
        const std::string r = "R" + std::to_string(i);
        set(r, wlan(i - 1));
        set(r + "B1S1", wlan(i - 1));
        set(r + "B1", wlan(i - 1) + "bss" + internal);
        if (guest || vlan) {
            set(r + "B2", wlan(i - 1) + "bssGuest");
            set(r + "B2S1", wlan(i - 1) + "guest");
        }
    }
}

// Virtual wireless network j of radio i: its BSS and its service set.
void derive_network_names(int radios, int networks) {
    for (int j = 1; j <= networks; ++j) {
        for (int i = 1; i <= radios; ++i) {
            // Network 1 uses the radio's own interface as its service set, later ones a numbered
            // one: R1VWN1 is wlan0bssvap0 with R1VWN1S = wlan0, and R2VWN3 is wlan1bssvap2 with
            // R2VWN3S = wlan1vap2.
            const std::string key = "R" + std::to_string(i) + "VWN" + std::to_string(j);
            set(key, wlan(i - 1) + "bssvap" + std::to_string(j - 1));
            set(key + "S", j == 1 ? wlan(i - 1) : wlan(i - 1) + "vap" + std::to_string(j - 1));
        }
    }
}

// Whether a model value read at once is "up"; a failed read is not.
bool reads_up(const char* path) {
    char* value = nullptr;
    // Read with a null context, since the callers have none to pass on.
    kx_err* err = ui_get_data_value(nullptr, path, &value);
    bool up = !err && value && std::strcmp(value, "up") == 0;
    kx_err_free(err);
    std::free(value);
    return up;
}

}  // namespace

extern "C" {

kx_err* ap_init_handler(handler_context* context) {
    // Set before anything else because every helper below works through it. A null context also
    // clears the page of an earlier request.
    g_page = context ? context->page : nullptr;
    if (!g_page) return not_initialized(__func__);
    // The file is read into a separate tree, so the page gets nothing from a file that fails to
    // load.
    kx::HdfPtr definition = kx::new_hdf();
    if (NEOERR* neo = kx::read_hdf_file(definition.get(), "ap-def.hdf")) {
        char* text = nullptr;
        format_neo_error(neo, "error while loading data", &text);
        nerr_ignore(&neo);
        kx_err* err = KX_RAISE(kUnit, "error occured while loading ap definition file: %s", text ? text : "");
        std::free(text);
        return err;
    }
    // Must come before the calls below, which read their values from this "AP" node.
    if (NEOERR* neo = hdf_copy(g_page, "AP", definition.get())) {
        return KX_NEO_RAISE(neo, kUnit, "error occured while copying the ap definition");
    }
    int guest = 0;
    int vlan = 0;
    int radios = 0;
    int networks = 0;
    kx_err_free(ap_has_guest(&guest));
    kx_err_free(ap_has_vlan(&vlan));
    // A failed count does not stop the page: the names are then derived as for a single radio.
    kx_err* err = ap_get_num_radios(&radios);
    if (err) {
        kx_err_free(err);
        radios = 0;
    }
    derive_radio_names(radios, guest != 0, vlan != 0);
    kx_err_free(ap_get_num_vwns(&networks));
    // Runs after derive_radio_names and only on units with VLANs and at least one virtual network.
    if (vlan && networks > 0) derive_network_names(radios, networks);
    return nullptr;
}

kx_err* ap_has_guest(int* guest) { return read_int(__func__, "GUEST", guest); }

kx_err* ap_has_vlan(int* vlan) { return read_int(__func__, "VLAN", vlan); }

kx_err* ap_get_num_vwns(int* count) { return read_int(__func__, "VWN_COUNT", count); }

kx_err* ap_get_lan_interface(const char** name) {
    *name = nullptr;
    if (!g_page) return not_initialized(__func__);
    *name = hdf_get_value(g_page, "AP.IF_LAN", nullptr);
    return nullptr;
}

kx_err* ap_get_num_radios(int* count) {
    // The _kx_i node marks a count that is already known, and only then is the stored number used.
    // Otherwise the radios are counted in the device model and the result is stored with the mark,
    // so later calls on this page need no new read.
    if (g_page && hdf_get_obj(g_page, "AP.RADIO_COUNT._kx_i")) {
        *count = hdf_get_int_value(g_page, "AP.RADIO_COUNT", 0);
        return nullptr;
    }
    HDF* result = nullptr;
    if (kx_err* err = ui_get_data_object(nullptr, "device.radio", &result)) return err;
    // Takes ownership so that the result is freed on return.
    kx::HdfPtr owned(result);
    int n = 0;
    HDF* list = result ? kxhdf_find_child(result, "radio_s") : nullptr;
    for (HDF* r = list ? kxhdf_raw_child(list) : nullptr; r; r = hdf_obj_next(r)) ++n;
    *count = n;
    // Without a page the count is still returned, but the next call has to read the device again.
    if (g_page) {
        set("RADIO_COUNT", std::to_string(n));
        set("RADIO_COUNT._kx_i", "1");
    }
    return nullptr;
}

const char* ap_get_value(const char* key) {
    if (!g_page || !key) return nullptr;
    return hdf_get_value(g_page, (std::string("AP.") + key).c_str(), nullptr);
}

// Only an absent value or exactly "0" is false; any other text, even an empty one, gives 1.
int ap_get_bool_value(const char* key) {
    const char* value = ap_get_value(key);
    return value && std::strcmp(value, "0") != 0 ? 1 : 0;
}

int connection_type_ethernet(void) { return reads_up("device.interface[eth1].status") ? 1 : 0; }

// Selects the interface by type and role, so the VLAN's name need not be known.
int guest_vlan_up(void) { return reads_up("device.interface(type=vlan and role=guest).status") ? 1 : 0; }

int is_guest_connection_type_ethernet(void) {
    int ethernet = connection_type_ethernet();
    int vlan = guest_vlan_up();
    // 0 only when eth1 is not up and the guest VLAN is. If neither is up, the answer is 1.
    return ethernet == 0 && vlan == 1 ? 0 : 1;
}

char* get_ethernet_interface_name(const char* role) {
    if (!role) return nullptr;
    // The VLAN's name is looked up only if the unit has VLANs and the guest network really runs
    // over one; a failed lookup gives null.
    if (int_value("VLAN") != 0 && is_guest_connection_type_ethernet() == 0) {
        char* name = nullptr;
        kx_err_free(vlan_get_name(role, &name));
        return name;
    }
    // A new text, like the one for eth1 below, so the caller has to free it. A role other than
    // "internal" or "guest" gets null.
    if (std::strcmp(role, "internal") == 0) return strdup("eth0");
    // Units with a guest network carry it on a bridge, not on a port.
    if (std::strcmp(role, "guest") == 0 && int_value("GUEST") == 0) return strdup("eth1");
    return nullptr;
}

}  // extern "C"

namespace admin {
// Only forgets the page, which is not owned here. Afterwards the getters behave as they do before
// the init handler.
void ap_reset() { g_page = nullptr; }
}  // namespace admin
