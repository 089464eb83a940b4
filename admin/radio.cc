#include "admin/radio.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "admin/ap.h"
#include "admin/instances.h"
#include "admin/radio_rates.h"
#include "admin/request_names.h"
#include "framework/config.h"
#include "framework/action.h"
#include "framework/kxhdf.h"
#include "framework/model_services.h"
#include "framework/neo.h"
#include "framework/qerl_statement.h"
#include "framework/ui.h"

namespace {

constexpr const char* kUnit = "src/radio";

struct ModeLabel {
    const char* label;
    const char* keyword;
};

// Labels of the page and the mode keywords of the model, compared exactly
// in this order.
constexpr ModeLabel kModeLabels[] = {
    {"IEEE 802.11a", "a"},
    {"Atheros Turbo 5 GHz", "turbo-a"},
    {"IEEE 802.11b", "b"},
    {"IEEE 802.11g", "g"},
    {"Atheros Dynamic Turbo 5 GHz", "dynamic-turbo-a"},
    {"Atheros Turbo 2.4 GHz", "turbo-g"},
    {"Atheros Dynamic Turbo 2.4 GHz", "dynamic-turbo-g"},
};
constexpr const char* kBadMode = "bad mode";

HDF* first_child(HDF* node) { return node ? hdf_obj_child(node) : nullptr; }

bool is_known_label(const char* label) {
    for (const ModeLabel& m : kModeLabels) {
        if (std::strcmp(m.label, label) == 0) return true;
    }
    return false;
}

// Everything of the request that becomes a name or a mode, checked before
// the first write.
kx_err* check_radio_request(HDF* radios, HDF* basic, HDF* supported) {
    for (HDF* rates : {basic, supported}) {
        if (HDF* first = first_child(rates)) {
            if (kx_err* err = admin::check_request_name(hdf_obj_name(first), "radio_handler")) return err;
        }
    }
    for (HDF* r = first_child(radios); r; r = hdf_obj_next(r)) {
        const char* name = hdf_obj_name(r);
        if (!name) continue;
        if (kx_err* err = admin::check_request_name(name, "radio_handler")) return err;
        const char* label = hdf_get_value(r, "mode", nullptr);
        if (label && !is_known_label(label)) {
            return kx_err_raise("radio_handler", kUnit, __LINE__, "radio_handler, unknown mode %s for radio %s", label,
                                name);
        }
    }
    return nullptr;
}

// The radios as the model holds them before the request's writes: what a
// posted value is compared with, so that a form posted back as shown writes
// nothing (and so commits and saves nothing).
class HeldRadios {
public:
    // Reads the page's data ahead when a radio's setting is posted:
    // the radios come from that answer, and so does the page when nothing
    // is written (a write drops it, and the page reads the model anew).
    // The values are copied: the answer does not outlive a write.
    HeldRadios(handler_context* context, HDF* radios) {
        bool compared = false;
        for (HDF* r = first_child(radios); r && !compared; r = hdf_obj_next(r)) {
            compared = hdf_get_value(r, "mode", nullptr) || hdf_get_value(r, "channel", nullptr) ||
                       hdf_get_value(r, "status", nullptr) || hdf_obj_child(r);
        }
        if (!compared) return;
        if (context->request && context->request->actions) ahead_.emplace(context->request->actions->data);
        for (HDF* r = first_child(radios); r; r = hdf_obj_next(r)) {
            const char* name = hdf_obj_name(r);
            if (!name) continue;
            std::optional<std::map<std::string, std::string>> held = kx::read_ahead_properties("radio", name);
            if (!held) held = read_radio(context, name);
            if (held && !held->empty()) radios_.emplace(name, std::move(*held));
        }
    }

    // Whether the read gave the radio.
    bool holds(const char* radio) const { return radios_.count(radio) != 0; }
    // Whether the posted value is the one held (model property names): a
    // write of it would change nothing.
    bool same(const char* radio, const char* property, std::string_view posted) const {
        auto r = radios_.find(radio);
        if (r == radios_.end()) return false;
        auto v = r->second.find(property);
        return v != r->second.end() && v->second == posted;
    }

private:
    // The radio's values from a read of the class converted into HDF, for
    // an answer the common read does not serve plainly.
    static std::optional<std::map<std::string, std::string>> read_radio(handler_context* context, const char* radio) {
        HDF* read = nullptr;
        kx_err_free(ui_get_data_object(context, "device.radio", &read));
        kx::HdfPtr owned(read);
        HDF* list = read ? hdf_get_obj(read, "radio_s") : nullptr;
        for (HDF* r = first_child(list); r; r = hdf_obj_next(r)) {
            const char* name = hdf_get_value(r, "name", nullptr);
            if (!name || std::strcmp(name, radio) != 0) continue;
            std::map<std::string, std::string> values;
            for (const char* property : kComparedProperties) {
                if (const char* v = hdf_get_value(r, admin::node_name(property).c_str(), nullptr))
                    values.emplace(property, v);
            }
            return values;
        }
        return std::nullopt;
    }

    static constexpr const char* kComparedProperties[] = {"mode", "status", "channel-policy", "static-channel",
                                                          "super-ag", "atheros-xr"};
    std::optional<kx::ReadAhead> ahead_;
    std::map<std::string, std::map<std::string, std::string>, std::less<>> radios_;
};

kx_err* apply_mode(handler_context* context, const HeldRadios& held, const char* radio, const char* label,
                   bool rate_inputs) {
    const char* keyword = _radio_mode_of_label(label);
    bool same = held.same(radio, "mode", keyword);
    if (!held.holds(radio)) {
        char* current = nullptr;
        kx_err_free(ui_get_data_valuef(context, "device.radio[%s].mode", &current, radio));
        same = current && std::strcmp(current, keyword) == 0;
        std::free(current);
    }
    if (same) return nullptr;
    if (!rate_inputs) {
        if (kx_err* err = radio_set_default_rates(context, radio, keyword)) return err;
    }
    return ui_execute_path_valuef(context, "update.device.radio[%s].mode", keyword, radio);
}

// "Auto" (in any case: a static channel "auto" is no channel the model
// takes) lets the radio pick its channel; anything else is a fixed channel.
// A channel the radio already has is not written again.
kx_err* apply_channel(handler_context* context, const HeldRadios& held, const char* radio, const char* channel) {
    if (strcasecmp(channel, "Auto") == 0) {
        if (held.same(radio, "channel-policy", "best")) return nullptr;
        return ui_execute_path_valuef(context, "update.device.radio[%s].channel-policy", "best", radio);
    }
    if (held.same(radio, "channel-policy", "static") && held.same(radio, "static-channel", channel)) return nullptr;
    if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].channel-policy", "static", radio)) return err;
    return ui_execute_path_valuef(context, "update.device.radio[%s].static-channel", channel, radio);
}

// The first `super-ag` and the first `atheros-xr` one level below the
// radio's input node.
kx_err* apply_vendor_options(handler_context* context, const HeldRadios& held, HDF* input, const char* radio) {
    const char* super_ag = nullptr;
    const char* xr = nullptr;
    for (HDF* c = hdf_obj_child(input); c && !(super_ag && xr); c = hdf_obj_next(c)) {
        if (!super_ag) super_ag = hdf_get_value(c, "super-ag", nullptr);
        if (!xr) xr = hdf_get_value(c, "atheros-xr", nullptr);
    }
    if (super_ag && !held.same(radio, "super-ag", super_ag)) {
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].super-ag", super_ag, radio)) return err;
    }
    if (xr && !held.same(radio, "atheros-xr", xr)) return ui_execute_path_valuef(context, "update.device.radio[%s].atheros-xr", xr, radio);
    return nullptr;
}

kx_err* apply_radio(handler_context* context, const HeldRadios& held, HDF* input, const char* radio, bool rate_inputs) {
    if (const char* label = hdf_get_value(input, "mode", nullptr)) {
        if (kx_err* err = apply_mode(context, held, radio, label, rate_inputs)) return err;
    }
    const char* status = hdf_get_value(input, "status", nullptr);
    if (status && !held.same(radio, "status", status)) {
        if (kx_err* err = ui_execute_path_valuef(context, "update.device.radio[%s].status", status, radio)) return err;
    }
    if (const char* channel = hdf_get_value(input, "channel", nullptr)) {
        if (kx_err* err = apply_channel(context, held, radio, channel)) return err;
    }
    return apply_vendor_options(context, held, input, radio);
}

kx_err* insert_rates(handler_context* context, const char* rate_class, const char* radio,
                     const std::vector<std::string>& rates) {
    for (const std::string& rate : rates) {
        if (kx_err* err = ui_execute_path_valuef(context, "insert.device.%s[%s].rate", rate.c_str(), rate_class, radio)) {
            return err;
        }
    }
    return nullptr;
}

// A property's text, or null where the node lacks it.
const char* value_of(HDF* node, const char* name) { return node ? hdf_get_value(node, name, nullptr) : nullptr; }

// Texts compared as the page's templates compare them: an absent text
// equals only another absent one.
bool same_text(const char* a, const char* b) { return a && b ? std::strcmp(a, b) == 0 : a == b; }

// The channel numbers of a channel list of the dot11 class ("'Auto', '36',
// '40'"): ascending and each once; only plain decimal numbers 1 to 200 are
// channels.
std::set<int> channel_numbers(const char* list) {
    std::set<int> numbers;
    std::string_view text = list ? list : "";
    for (size_t open = text.find('\''); open != std::string_view::npos; open = text.find('\'', open)) {
        size_t close = text.find('\'', open + 1);
        if (close == std::string_view::npos) break;
        std::string_view word = text.substr(open + 1, close - open - 1);
        open = close + 1;
        bool plain = !word.empty() && word.size() <= 3 && word[0] != '0' &&
                     word.find_first_not_of("0123456789") == std::string_view::npos;
        int number = plain ? std::atoi(std::string(word).c_str()) : 0;
        if (number >= 1 && number <= 200) numbers.insert(number);
    }
    return numbers;
}

// An entry of a list the page walks: named by its place, its text as the
// page shows it, and the mark ("selected", "checked") where it applies.
void add_entry(HDF* list, const char* name, const std::string& html, const char* mark) {
    HDF* entry = kx::append_child(list, name, std::string_view(html));
    if (entry && mark) kx::append_child(entry, mark, std::string_view("1"));
}

// The static channel options of a radio: its mode's channels, the one in use
// selected where the policy is static, and a stored channel the list lacks
// after them.
void place_channels(HDF* view, HDF* page, HDF* radio, HDF* mode) {
    HDF* list = kx::append_child(view, "channels", std::nullopt);
    const char* stored = value_of(radio, "static_channel");
    const int static_channel = std::atoi(stored ? stored : "");
    const bool static_policy = !same_text(value_of(radio, "channel_policy"), "best");
    bool shown = false;
    int i = 0;
    if (const char* channels = mode ? value_of(mode, "channels") : nullptr) {
        HDF* dot11 = hdf_get_obj(page, "device.dot11");
        for (int number : channel_numbers(value_of(dot11, channels))) {
            shown = shown || number == static_channel;
            add_entry(list, std::to_string(i++).c_str(), std::to_string(number),
                      static_policy && number == static_channel ? "selected" : nullptr);
        }
    }
    if (!shown && stored && *stored) add_entry(list, std::to_string(i).c_str(), kx::html_escape(stored), static_policy ? "selected" : nullptr);
}

// The rate boxes of a radio for a rate class: its mode's rates by their own
// names, checked where the radio holds the rate.
void place_rates(HDF* rates, HDF* page, const char* radio, HDF* mode, const char* rate_class) {
    std::set<std::string> held;
    HDF* held_rates = hdf_get_obj(page, ("device." + admin::node_name(rate_class) + "_s").c_str());
    for (HDF* h = held_rates ? hdf_obj_child(held_rates) : nullptr; h; h = hdf_obj_next(h)) {
        const char* rate = value_of(h, "rate");
        if (rate && same_text(hdf_obj_name(h), radio)) held.insert(rate);
    }
    HDF* boxes = kx::append_child(rates, rate_class, std::nullopt);
    HDF* offered = hdf_get_obj(mode, "rates");
    for (HDF* rate = offered ? hdf_obj_child(offered) : nullptr; rate; rate = hdf_obj_next(rate)) {
        const char* text = hdf_obj_value(rate);
        add_entry(boxes, hdf_obj_name(rate), kx::html_escape(text ? text : ""), text && held.count(text) ? "checked" : nullptr);
    }
}

// What the radio page shows of each radio, worked out here once instead of
// by the template walking the modes, channel lists and held rates for every
// radio: radio_page.radio.<radio> with
//   mode         the name of the radio's entry under Features.radio.modes ("" for none)
//   mode_label   the label of that mode
//   modes.<i>    the mode options (HTML text), "selected" on the radio's own
//   channels.<i> the static channel options (HTML text), "selected" on the one in use
//   rates.<class>.<name>  the mode's rates (HTML text), "checked" on those held
void place_radio_views(HDF* page) {
    HDF* radios = hdf_get_obj(page, "device.radio_s");
    HDF* modes = hdf_get_obj(page, "Features.radio.modes");
    HDF* bands = hdf_get_obj(page, "AP.RADIO_BAND");
    HDF* views = nullptr;
    NEOERR* neo = hdf_get_node(page, "radio_page.radio", &views);
    if (neo) return nerr_ignore(&neo);
    for (HDF* r = radios ? hdf_obj_child(radios) : nullptr; r; r = hdf_obj_next(r)) {
        const char* radio = hdf_obj_name(r);
        if (!radio || kxhdf_find_child(views, radio)) continue;
        HDF* view = kx::append_child(views, radio, std::nullopt);
        if (!view) continue;
        const char* keyword = value_of(r, "mode");
        const char* band = value_of(bands, radio);
        if (!band) band = "";
        HDF* mode = nullptr;
        std::string label;
        HDF* options = kx::append_child(view, "modes", std::nullopt);
        int i = 0;
        for (HDF* m = modes ? hdf_obj_child(modes) : nullptr; m; m = hdf_obj_next(m)) {
            const char* mode_label = value_of(m, "label");
            const bool own = same_text(value_of(m, "keyword"), keyword);
            if (own) {
                mode = m;
                label += mode_label ? mode_label : "";
            }
            if (own || same_text(value_of(m, "band"), band))
                add_entry(options, std::to_string(i++).c_str(), kx::html_escape(mode_label ? mode_label : ""), own ? "selected" : nullptr);
        }
        kx::append_child(view, "mode", std::string_view(mode ? hdf_obj_name(mode) : ""));
        kx::append_child(view, "mode_label", std::string_view(label));
        place_channels(view, page, r, mode);
        if (!mode) continue;
        HDF* rates = kx::append_child(view, "rates", std::nullopt);
        for (const char* rate_class : {"basic-rate", "supported-rate"}) place_rates(rates, page, radio, mode, rate_class);
    }
}

// The request's writes; *held keeps the radios as read before them (and
// the read-ahead of the page's data, which serves the page when nothing is
// written).
kx_err* apply_radio_post(handler_context* context, std::optional<HeldRadios>* held_radios) {
    admin::RadioInputs inputs;
    if (kx_err* err = admin::get_radio_inputs(context, &inputs)) return err;
    auto [radios, basic, supported] = inputs;
    if (kx_err* err = check_radio_request(radios, basic, supported)) return err;

    const HeldRadios& held = held_radios->emplace(context, radios);
    if (kx_err* err = admin::replace_posted_rates(context, basic, "basic-rate")) return err;
    if (kx_err* err = admin::replace_posted_rates(context, supported, "supported-rate")) return err;
    const bool rate_inputs = basic || supported;
    for (HDF* r = first_child(radios); r; r = hdf_obj_next(r)) {
        const char* name = hdf_obj_name(r);
        if (!name) continue;
        if (kx_err* err = apply_radio(context, held, r, name, rate_inputs)) return err;
    }

    return nullptr;
}

// The handler's name, which its errors give.
constexpr const char* kInterfaceHandler = "radio_interface_update_handler";

kx_err* apply_interface_post(handler_context* context) {
    HDF* object = nullptr;
    if (kx_err* err = ui_get_input_object(context, "radio_interface", &object)) return err;
    if (!object) return nullptr;
    // The radio names are cut to 15 characters, as interface names are.
    std::vector<std::pair<std::string, HDF*>> radios;
    for (HDF* r = hdf_obj_child(object); r && hdf_obj_name(r); r = hdf_obj_next(r)) {
        std::string radio = std::string(hdf_obj_name(r)).substr(0, 15);
        if (kx_err* err = admin::check_request_name(radio.c_str(), kInterfaceHandler)) return err;
        for (HDF* c = hdf_obj_child(r); c && hdf_obj_name(c); c = hdf_obj_next(c)) {
            if (kx_err* err = admin::check_request_name(hdf_obj_name(c), kInterfaceHandler)) return err;
            if (kx_err* err = admin::check_subtree_names(c, kInterfaceHandler)) return err;
        }
        radios.emplace_back(std::move(radio), r);
    }
    for (const auto& [radio, r] : radios) {
        for (HDF* c = hdf_obj_child(r); c && hdf_obj_name(c); c = hdf_obj_next(c)) {
            const char* suffix = hdf_obj_name(c);
            if (hdf_obj_child(c)) {
                // The suffix's children, and only they, are the properties.
                kx::HdfPtr properties = kx::new_hdf();
                for (HDF* p = hdf_obj_child(c); p; p = hdf_obj_next(p)) kxhdf_copy_tree(properties.get(), p);
                if (kx_err* err = ui_execute_path_objectf(context, "update.device.interface[%s%s]", properties.get(),
                                                          radio.c_str(), suffix)) {
                    return err;
                }
            } else if (const char* value = hdf_obj_value(c)) {
                if (kx_err* err = ui_execute_path_valuef(context, "update.device.interface[%s].%s", value, radio.c_str(), suffix)) {
                    return err;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

namespace admin {

kx_err* show_radio_page(handler_context* context, kx_err* outcome) {
    kx_err* read = ui_execute_action_paths(context);
    if (HDF* list = hdf_get_obj(context->page, "device.radio_s")) kx_err_free(kxhdf_sort(list, 0, _compare_by_name));
    place_radio_views(context->page);
    if (!outcome) return read;
    kx_err_free(read);
    return outcome;
}

kx_err* get_radio_inputs(handler_context* context, RadioInputs* inputs) {
    if (kx_err* err = ui_get_input_object(context, "radio", &inputs->radios)) return err;
    if (kx_err* err = ui_get_input_object(context, "basic-rate", &inputs->basic)) return err;
    return ui_get_input_object(context, "supported-rate", &inputs->supported);
}

// Replaces the rates of the first radio named under a rate input object
// ("basic-rate", "supported-rate") with the values of its children.
kx_err* replace_posted_rates(handler_context* context, HDF* object, const char* rate_class) {
    HDF* radio = first_child(object);
    if (!radio) return nullptr;
    const char* name = hdf_obj_name(radio);
    std::vector<std::string> wanted;
    for (HDF* rate = hdf_obj_child(radio); rate; rate = hdf_obj_next(rate)) {
        if (const char* value = hdf_obj_value(rate)) wanted.push_back(value);
    }
    // The rates posted as shown are not written again.
    std::vector<std::string> stored;
    if (kx_err* err = group_values(context, rate_class, name, "rate", &stored)) return err;
    if (same_members(stored, wanted)) return nullptr;
    if (kx_err* err = ui_execute_path_valuef(context, "delete.device.%s[%s]", nullptr, rate_class, name)) return err;
    for (const std::string& value : wanted) {
        if (kx_err* err = ui_execute_path_valuef(context, "insert.device.%s[%s].rate", value.c_str(), rate_class, name)) return err;
    }
    return nullptr;
}

}  // namespace admin

extern "C" {

kx_err* radio_handler(handler_context* context) {
    std::optional<HeldRadios> held;
    kx_err* outcome = apply_radio_post(context, &held);
    return admin::show_radio_page(context, outcome);
}

kx_err* radio_interface_update_handler(handler_context* context) {
    return admin::show_radio_page(context, apply_interface_post(context));
}

kx_err* radio_set_default_rates(handler_context* context, const char* radio, const char* mode) {
    if (!mode) return KX_RAISE(kUnit, "set_default_rates, null mode not allowed.");
    if (!radio || !kx_path_instance_ok(radio)) return KX_RAISE(kUnit, "set_default_rates, illegal radio name: %s", radio ? radio : "(null)");
    const admin::RateSets& sets = admin::default_rates(mode);
    if (kx_err* err = ui_execute_path_valuef(context, "delete.device.basic-rate[%s]", nullptr, radio)) return err;
    if (kx_err* err = ui_execute_path_valuef(context, "delete.device.supported-rate[%s]", nullptr, radio)) return err;
    if (kx_err* err = insert_rates(context, "basic-rate", radio, sets.basic)) return err;
    return insert_rates(context, "supported-rate", radio, sets.supported);
}

kx_err* radio_set_ssid(handler_context* context, const char* interface, const char* ssid) {
    if (!interface || !kx_path_instance_ok(interface)) {
        return KX_RAISE(kUnit, "radio_set_ssid, illegal interface name: %s", interface ? interface : "(null)");
    }
    return ui_execute_path_valuef(context, "update.device.interface[%s].ssid", ssid, interface);
}

kx_err* radio_get_num(handler_context*, int* count) {
    int n = 0;
    kx_err* err = ap_get_num_radios(&n);
    if (err) {
        kx_err_free(err);
        return nullptr;
    }
    *count = n;
    return nullptr;
}

int _compare_by_name(HDF* a, HDF* b) { return std::strcmp(hdf_obj_name(a), hdf_obj_name(b)); }

const char* _radio_mode_of_label(const char* label) {
    for (const ModeLabel& m : kModeLabels) {
        if (label && std::strcmp(m.label, label) == 0) return m.keyword;
    }
    return kBadMode;
}

}  // extern "C"
