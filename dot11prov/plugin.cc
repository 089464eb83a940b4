// Entry of the plug-in and the engine that turns class tables into classes.
#include "dot11prov/plugin.h"

#include <array>
#include <utility>

#include "dot11prov/checks.h"
#include "dot11prov/diag.h"

namespace dot11 {

namespace {

// The daemon's debug output.
class PavoSink : public DiagSink {
public:
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    void error(const std::string& text) override { pavo_debug_eprintf("%s", text.c_str()); }
    void level(int level, const std::string& text) override { pavo_debug_lprintf(level, "%s", text.c_str()); }
    void print(const std::string& text) override { pavo_debug_printf("%s", text.c_str()); }
    int debug_level() override { return pavo_debug_get(); }
};

// Needs static lifetime, because pavo_plugin_init hands out its address and the sink is used after
// that call returns.
PavoSink pavo_sink;

// The country of the write being checked (a write may change the country
// and a static channel together), else of the running configuration.
std::optional<std::string> written_country() {
    pavo_instances_t* pending = pavo_config_get_pending();
    PavoModel model(pending ? pending : pavo_config_get_running());
    const char* country = model.singleton("system").get("country");
    if (!country) return std::nullopt;
    // Copied, so the result does not depend on the daemon's instance staying unchanged.
    return std::string(country);
}

// A validator is a plain function of the value; every property gets its own
// slot, whose function runs the property's check.
constexpr size_t kValidatorSlots = 160;
// Entry K is the check that validate_slot<K> runs. Entries are filled from 0 upwards as properties
// are added, and are not given back.
std::array<const Check*, kValidatorSlots> slot_checks{};
size_t slots_used = 0;

// The daemon's callback receives the value alone, with nothing to say which property it belongs
// to. The slot number is therefore fixed at compile time, which gives each slot a function of its
// own. A null value is not valid.
template <size_t K>
int validate_slot(const char* value) {
    return value && accepts(*slot_checks[K], value) ? 1 : 0;
}

template <size_t... K>
constexpr std::array<pavo_is_valid_fn, sizeof...(K)> make_validators(std::index_sequence<K...>) {
    // Expands to the addresses of validate_slot<0> to validate_slot<159>, in order, so that an
    // index known only at run time can pick one.
    return {&validate_slot<K>...};
}

constexpr auto validators = make_validators(std::make_index_sequence<kValidatorSlots>{});

bool add_property(pavo_class_t* cls, const PropertySpec& spec) {
    pavo_property_t* property = pavo_property_new(spec.name);
    if (!property) return false;
    int rc = 0;
    // The setters' results are gathered in rc and judged once at the end, so one failed setter
    // makes the whole property fail.
    if (spec.flags & kReadOnly) {
        rc |= pavo_property_set_writable(property, 0);
        rc |= pavo_property_set_persistence(property, 0);
    }
    if (spec.flags & kNotStored) rc |= pavo_property_set_persistence(property, 0);
    // Not writable, yet required on insert: the value is given when the instance is created and
    // stays fixed from then on.
    if (spec.flags & kInsertOnly) {
        rc |= pavo_property_set_writable(property, 0);
        rc |= pavo_property_set_required_on_insert(property, 1);
    }
    // Properties that take any text use no slot. When all 160 slots are taken, the next property
    // with a check fails its class instead of going unchecked.
    if (spec.check.form != Form::Any) {
        if (slots_used == kValidatorSlots) return false;
        // Only the address is kept, so the class table must live as long as the daemon can
        // validate values.
        slot_checks[slots_used] = &spec.check;
        // The same index picks the check and the function, then moves on: the first checked
        // property pairs slot_checks[0] with validators[0].
        rc |= pavo_property_set_is_valid_fn(property, validators[slots_used++]);
    }
    return rc == 0 && pavo_class_add_property(cls, property) == 0;
}

}  // namespace

pavo_class_t* build_class(const ClassSpec& spec) {
    // A clone takes everything but its name from the source class, and the other fields of the
    // spec are not read. The source is looked up in the daemon, so it has to be registered before.
    if (spec.clone_of) return pavo_class_clone(pavo_classes_get(spec.clone_of), spec.name);
    pavo_class_t* cls = pavo_class_new(spec.name);
    if (!cls) return nullptr;
    // The single | makes both calls run even when one of them fails.
    int rc = pavo_class_set_type(cls, spec.type) | pavo_class_set_persistence(cls, spec.stored ? 1 : 0);
    if (spec.superclass) rc |= pavo_class_set_superclass(cls, spec.superclass);
    if (rc != 0) return nullptr;
    // Properties are added in table order, and the first failure gives up the class.
    for (size_t i = 0; i < spec.count; ++i) {
        if (!add_property(cls, spec.properties[i])) return nullptr;
    }
    return cls;
}

bool register_class(pavo_class_t* cls, const char* name) {
    if (pavo_classes_add(cls) != 0) {
        lprintf(1, "%s Failed to add class %s\n", "register_class", name);
        return false;
    }
    return true;
}

bool create_class(const ClassSpec& spec) {
    pavo_class_t* cls = build_class(spec);
    if (!cls) {
        eprintf("%s: cannot create class %s\n", "create_class", spec.name);
        return false;
    }
    return register_class(cls, spec.name);
}

namespace {

bool setup(const char* class_name) {
    const ClassSpec* spec = find_class_spec(class_name);
    // A name without a table counts as a failed setup, which ends the chain in pavo_plugin_init.
    return spec && create_class(*spec);
}

}  // namespace

bool add_provider(const char* name, pavo_commit_fn commit, void* commit_data, pavo_refresh_fn refresh,
                  void* refresh_data) {
    pavo_provider_t* provider = pavo_provider_new(name);
    if (!provider) return false;
    int rc = 0;
    // A null function is left unset, so a provider may serve commits only, as network-change does.
    if (commit) rc |= pavo_provider_set_commit_fn(provider, commit, commit_data);
    if (refresh) rc |= pavo_provider_set_refresh_fn(provider, refresh, refresh_data);
    return rc == 0 && pavo_providers_add(provider) == 0;
}

}  // namespace dot11

// Creates the 802.11 classes and their providers, "hostapd" first. Any
// failure is returned to the daemon; the plug-in never ends the process.
extern "C" int pavo_plugin_init(void) {
    using namespace dot11;
    if (!pavo_plugin_new("1.0")) return 1;
    // Installed before any class is made, so that failures during setup reach the daemon's output.
    set_diag_sink(&pavo_sink);
    set_country_source(written_country);
    // The chain stops at the first failure, and what was registered up to then is not undone here.
    // Keep the order: the reload provider follows all the others because it acts on the radios
    // they mark as changed, and the configuration check is added only once every class and
    // provider exists.
    const bool ok = setup("dot11") && setup_dot11_provider() && setup_hostapd_vlan_stop_provider() &&
                    setup("radio") && setup_radio_provider() &&
                    setup("basic-rate") && setup("supported-rate") && setup_rates_provider() &&
                    setup("tx-queue") && setup_tx_queue_provider() &&
                    setup("wme-queue") && setup_wme_queue_provider() &&
                    setup_detected_ap_class() && setup_detected_ap_provider() && setup_detected_known_ap_classes() &&
                    setup("wds") && setup_interface_wds_provider() &&
                    setup("bss") && setup("radius-client") && setup_bss_provider() && setup_radius_provider() &&
                    setup("mac-acl") && setup_mac_acl_provider() &&
                    setup_interface_service_set_class() && setup_interface_service_set_provider() &&
                    setup_association_class() && setup_association_provider() && setup_network_change_provider() &&
                    setup_hostapd_reload_provider() &&
                    pavo_config_add_check_fn(dot11_config_check) == 0;
    if (!ok) {
        eprintf("%s: setting up the 802.11 classes failed.\n", "pavo_plugin_init");
        return 1;
    }
    return 0;
}
