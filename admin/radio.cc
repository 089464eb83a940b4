#include "admin/radio.h"

#include <charconv>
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

// The channel lists of the dot11 class ("'Auto', '36', '40'") as the
// numbers the channel <select> offers, ascending and each once, under
// radio_page.channel_numbers.<list>; the page walks these instead of
// trying every number. Only plain decimal numbers 1 to 200 are channels.
void place_channel_numbers(HDF* page) {
    HDF* dot11 = hdf_get_obj(page, "device.dot11");
    for (HDF* list = dot11 ? hdf_obj_child(dot11) : nullptr; list; list = hdf_obj_next(list)) {
        const char* name = hdf_obj_name(list);
        const char* value = hdf_obj_value(list);
        std::string_view n = name ? name : "";
        if (!value || n.size() < 9 || n.substr(n.size() - 9) != "_channels") continue;
        std::set<int> numbers;
        std::string_view text = value;
        for (size_t open = text.find('\''); open != std::string_view::npos; open = text.find('\'', open)) {
            size_t close = text.find('\'', open + 1);
            if (close == std::string_view::npos) break;
            std::string_view word = text.substr(open + 1, close - open - 1);
            open = close + 1;
            bool plain = !word.empty() && word.size() <= 3 && word[0] != '0' &&
                         word.find_first_not_of("0123456789") == std::string_view::npos;
            int number = plain ? std::stoi(std::string(word)) : 0;
            if (number >= 1 && number <= 200) numbers.insert(number);
        }
        // Set under the list's node, not by a path from the page's root.
        HDF* node = nullptr;
        NEOERR* neo = hdf_get_node(page, (std::string("radio_page.channel_numbers.") + name).c_str(), &node);
        if (neo) {
            nerr_ignore(&neo);
            continue;
        }
        // A new list's numbers are appended, without a search for each.
        const bool fresh = !hdf_obj_child(node);
        int i = 0;
        for (int number : numbers) {
            char index[12] = {}, text[12] = {};
            std::to_chars(index, index + sizeof index - 1, i++);
            std::to_chars(text, text + sizeof text - 1, number);
            if (fresh) {
                kx::append_child(node, index, text);
                continue;
            }
            neo = hdf_set_value(node, index, text);
            nerr_ignore(&neo);
        }
    }
    NEOERR* neo = hdf_set_value(page, "radio_page.channel_numbers_ready", "1");
    nerr_ignore(&neo);
}

// Marks the rates each radio holds, as the rate boxes would find them by
// walking every held rate per box: radio_page.held.<class>.<radio>.<rate>
// (the rate's dots nest, as a template's name made of it does).
void place_held_rates(HDF* page) {
    for (const char* rate_class : {"basic-rate", "supported-rate"}) {
        std::string list = std::string("device.") + rate_class + "_s";
        list[list.find('-')] = '_';
        HDF* held = hdf_get_obj(page, list.c_str());
        HDF* marks = nullptr;   // radio_page.held.<class>, made at its first mark
        for (HDF* r = held ? hdf_obj_child(held) : nullptr; r; r = hdf_obj_next(r)) {
            const char* radio = hdf_obj_name(r);
            const char* rate = hdf_get_value(r, "rate", nullptr);
            if (!radio || !rate) continue;
            NEOERR* neo = marks ? STATUS_OK : hdf_get_node(page, (std::string("radio_page.held.") + rate_class).c_str(), &marks);
            if (!neo) neo = hdf_set_value(marks, (std::string(radio) + "." + rate).c_str(), "1");
            nerr_ignore(&neo);
        }
    }
    NEOERR* neo = hdf_set_value(page, "radio_page.held_ready", "1");
    nerr_ignore(&neo);
}

}  // namespace

namespace admin {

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
    admin::RadioInputs inputs;
    if (kx_err* err = admin::get_radio_inputs(context, &inputs)) return err;
    auto [radios, basic, supported] = inputs;
    if (kx_err* err = check_radio_request(radios, basic, supported)) return err;

    HeldRadios held(context, radios);
    if (kx_err* err = admin::replace_posted_rates(context, basic, "basic-rate")) return err;
    if (kx_err* err = admin::replace_posted_rates(context, supported, "supported-rate")) return err;
    const bool rate_inputs = basic || supported;
    for (HDF* r = first_child(radios); r; r = hdf_obj_next(r)) {
        const char* name = hdf_obj_name(r);
        if (!name) continue;
        if (kx_err* err = apply_radio(context, held, r, name, rate_inputs)) return err;
    }

    if (kx_err* err = ui_execute_action_paths(context)) return err;
    if (HDF* list = hdf_get_obj(context->page, "device.radio_s")) kx_err_free(kxhdf_sort(list, 0, _compare_by_name));
    place_channel_numbers(context->page);
    place_held_rates(context->page);
    return nullptr;
}

kx_err* radio_interface_update_handler(handler_context* context) {
    HDF* object = nullptr;
    if (kx_err* err = ui_get_input_object(context, "radio_interface", &object)) return err;
    if (!object) return nullptr;
    // The radio names are cut to 15 characters, as interface names are.
    std::vector<std::pair<std::string, HDF*>> radios;
    for (HDF* r = hdf_obj_child(object); r && hdf_obj_name(r); r = hdf_obj_next(r)) {
        std::string radio = std::string(hdf_obj_name(r)).substr(0, 15);
        if (kx_err* err = admin::check_request_name(radio.c_str(), __func__)) return err;
        for (HDF* c = hdf_obj_child(r); c && hdf_obj_name(c); c = hdf_obj_next(c)) {
            if (kx_err* err = admin::check_request_name(hdf_obj_name(c), __func__)) return err;
            if (kx_err* err = admin::check_subtree_names(c, __func__)) return err;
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
