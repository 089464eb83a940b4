// The engine of the form's writing half: every present field's row
// (compat_input_rows.h) is planned first — its value converted, its
// targets named, its checks made, reading the model where a row needs to —
// and the writes run only when the whole form passed.
#include "admin/compat/compat_inputs.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "admin/admin_common.h"
#include "admin/ap.h"
#include "admin/compat/compat_input_rows.h"
#include "admin/compat/compat_model.h"
#include "admin/compat/compat_outputs.h"
#include "admin/radio_rates.h"
#include "admin/settings.h"
#include "admin/vlan.h"
#include "framework/ui.h"

namespace compat {

namespace {

constexpr const char* kUnit = "src/apc_input";
// A posted key equal to this text is not written by the secret rows or by a link's WEP key row,
// and plan_security_mode falls back on the stored key when it sees it.
constexpr const char* kMask = "@unchanged@";
constexpr const char* kOnOffWords = "on=on|off=off|=off";
constexpr const char* kUpDownWords = "on=up|off=down|=down";

// One write of a plan: an update, insert or delete of the device model, or
// an operation of another module (VLAN roles).
struct Step {
    // The operation decides which members count: an update uses the class, instance, property,
    // value and condition; an insert has no condition; a delete has no property or value; a call
    // uses nothing but its function.
    enum Op { kUpdate, kInsert, kDelete, kCall } op = kUpdate;
    std::string cls;
    std::optional<std::string> instance;
    std::string property;
    std::string value;
    // Borrowed, not copied: it has to point at text that outlives the plan, such as a literal or a
    // member of the row table. Null means that there is no condition, whatever where_value holds.
    const char* where_field = nullptr;
    std::string where_value;
    // Runs after the planning function has returned, so it must capture its data by value.
    std::function<kx_err*(handler_context*)> call;
};

// A target of a row: an instance (none: a singleton, or class-wide) and
// the radio whose object it is (1, 2 ...; 0 for none).
struct Target {
    std::optional<std::string> instance;
    int radio = 0;
};

// Carries one request from planning to writing. The rows append steps, settle() reduces them, and
// run_plan hands the rest to the model in order. While rows are being planned, at and blame
// describe the current row and are read by naming() when that row fails.
struct Plan {
    handler_context* context = nullptr;
    std::vector<Step> steps;
    // Set by the reset row; from then on apc_compat_handler plans no further row but reboot.
    bool reset = false;
    // The target being planned: an error there names its radio.
    Target at;
    // The field an error of the row concerns, when not the row's own.
    std::string blame;

    // Whether the stored value of the property is the value (for a
    // class-wide update, in every instance).
    static bool stored(const Step& s) {
        const char* where_value = s.where_field ? s.where_value.c_str() : nullptr;
        // A class-wide update counts as stored when every instance already has the value. A class
        // that could not be read or has no instances counts as not stored, so the write still goes
        // out and the model can answer for it.
        if (!s.instance && !s.where_field) {
            const ClassData& data = snapshot(s.cls);
            if (data.failed || data.instances.empty()) return false;
            for (const Instance& i : data.instances) {
                const std::string* value = i.find(s.property);
                if (!value || *value != s.value) return false;
            }
            return true;
        }
        // A read that fails or finds nothing is not kValue and so counts as different, which keeps
        // the write in the plan.
        Read r = snapshot_read(s.cls, s.instance, s.property, s.where_field, where_value);
        return r.state == Read::kValue && r.text == s.value;
    }

    // The reference points into steps and is good until the next add, since a growing vector moves
    // its elements. Fill the step in before planning another one.
    Step& add(Step::Op op, const std::string& cls, const std::optional<std::string>& instance) {
        Step& s = steps.emplace_back();
        s.op = op;
        s.cls = cls;
        s.instance = instance;
        return s;
    }
    void update(const std::string& cls, const std::optional<std::string>& instance, const std::string& property,
                const std::string& value, const char* where_field = nullptr, const char* where_value = nullptr) {
        Step& s = add(Step::kUpdate, cls, instance);
        s.property = property;
        s.value = value;
        s.where_field = where_field;
        // A std::string must not be assigned a null pointer, so an absent condition becomes an
        // empty text; where_field alone tells whether there is one.
        s.where_value = where_value ? where_value : "";
    }
    void insert(const std::string& cls, const std::string& instance, const std::string& property,
                const std::string& value) {
        Step& s = add(Step::kInsert, cls, instance);
        s.property = property;
        s.value = value;
    }
    // Without a condition the delete names just the class and the instance. The rate rows plan
    // such a delete ahead of their inserts, so that the new list replaces the old one.
    void remove(const std::string& cls, const std::string& instance, const char* where_field = nullptr,
                const std::string& where_value = {}) {
        Step& s = add(Step::kDelete, cls, instance);
        s.where_field = where_field;
        s.where_value = where_value;
    }
    void call(std::function<kx_err*(handler_context*)> fn) { add(Step::kCall, {}, {}).call = std::move(fn); }

    // Each property is written once, where it was first planned, with the
    // last value planned for it, and only when that differs from the stored
    // one: rows that set a property and later rows that set it back cancel
    // out, and a form posted back as shown writes nothing.
    void settle() {
        std::map<std::string, size_t> first;
        std::vector<Step> kept;
        for (Step& s : steps) {
            if (s.op == Step::kUpdate) {
                // The condition is part of the key, because the same property of one instance
                // exists once per queue: aifs under queue=data0 and aifs under queue=data1 are two
                // writes and must not be merged.
                std::string key = s.cls + '\n' + s.instance.value_or("") + '\n' + (s.where_field ? s.where_field : "") +
                                  '=' + s.where_value + '\n' + s.property;
                // kept.size() is the position this step will take if it is the first with its key;
                // emplace leaves an existing entry alone and then returns the position of the
                // earlier step.
                auto [at, added] = first.emplace(std::move(key), kept.size());
                if (!added) {
                    // Example: securityMode "dot1x" plans open-system-authentication "on", and
                    // authAlgs "shared key" further down plans it "off". One write remains, at the
                    // place of the first, with the value "off".
                    kept[at->second].value = std::move(s.value);
                    continue;
                }
            }
            // Inserts, deletes and calls are not merged and keep their order, both among
            // themselves and relative to the first planning of each update.
            kept.push_back(std::move(s));
        }
        steps.clear();
        // The comparison with the model has to wait until the values are merged. With "on" stored
        // and "off" then "on" planned, the merged "on" is dropped; comparing step by step would
        // drop the last one and write "off". It also runs before any step does, so it sees the
        // values from before this plan's writes.
        for (Step& s : kept) {
            if (s.op != Step::kUpdate || !stored(s)) steps.push_back(std::move(s));
        }
    }
};

const char* input(handler_context* context, const std::string& name) {
    // The callers tell two cases apart: NULL is a field that was not posted, "" is one posted
    // empty.
    return ui_get_input_value(context, name.c_str());
}

// The parts of a text between separators ("" gives one empty part).
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The value of a word in a table "word=value|word=value"; nullopt when
// the table has no such word.
std::optional<std::string> map_word(const char* table, const std::string& word) {
    for (const std::string& pair : split(table, '|')) {
        // Comparing the position of "=" with the length of the word makes the whole word count,
        // not a prefix. In "on=up|off=down|=down" the word "o" finds nothing, and the empty word
        // matches the last pair, whose "=" is at 0, giving "down". A pair without "=" matches no
        // word.
        size_t eq = pair.find('=');
        if (eq == word.size() && pair.compare(0, eq, word) == 0) return pair.substr(eq + 1);
    }
    return std::nullopt;
}

kx_err* unknown_word(const std::string& posted) {
    return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "the value \"%s\" is not allowed", posted.c_str());
}

// On an unknown word *out keeps its old content, so callers must return the error before they use
// it.
kx_err* converted(const char* table, const std::string& posted, std::string* out) {
    std::optional<std::string> value = map_word(table, posted);
    if (!value) return unknown_word(posted);
    *out = *value;
    return nullptr;
}

bool flag_counts(const std::string& flags) {
    // The flags are joined by "+" and one that is unset is enough to rule the target out:
    // "RADIOS_2+GUEST" needs both.
    for (const std::string& flag : split(flags, '+')) {
        if (!ap_get_bool_value(flag.c_str())) return false;
    }
    return true;
}

kx_err* missing_key(const std::string& key) {
    return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "this unit has no AP.%s to write", key.c_str());
}

// The radio of an AP key ("R2B1S1" is radio 2); 0 for a key of no radio.
int radio_of_key(const std::string& key) {
    // One digit is read: "R2VWN1S" gives 2, and "IF_LAN" gives 0, which leaves the radio out of an
    // error text.
    return key.size() > 1 && key[0] == 'R' && key[1] >= '1' && key[1] <= '9' ? key[1] - '0' : 0;
}

// The targets a target list names on this unit, in order; an empty list
// for a row without targets is one class-wide (or singleton) target.
kx_err* targets_of(const char* list, std::vector<Target>* out) {
    out->clear();
    // A null list and an empty one both give a single target without an instance, so a caller's
    // loop still runs once. Code that dereferences the instance therefore needs a row with a real
    // list.
    if (!list || !*list) {
        out->push_back({});
        return nullptr;
    }
    for (std::string entry : split(list, ',')) {
        // A fixed name is used as it stands, without looking in the AP description, and belongs to
        // no radio.
        if (entry[0] == '=') {
            out->push_back({entry.substr(1)});
            continue;
        }
        size_t q = entry.find('?');
        if (q != std::string::npos) {
            // A target the unit lacks is passed over without an error, so the result can be
            // shorter than the list or even empty. Once the flags hold, though, a missing AP name
            // is an error.
            if (!flag_counts(entry.substr(q + 1))) continue;
            entry.resize(q);
        }
        const char* name = ap_get_value(entry.c_str());
        if (!name) return missing_key(entry);
        out->push_back({std::string(name), radio_of_key(entry)});
    }
    return nullptr;
}

// Plans fn for every target of the list; an error names the target's radio.
kx_err* each_target(Plan* plan, const char* list, const std::function<kx_err*(const std::optional<std::string>&)>& fn) {
    // All names are resolved before fn plans anything, so a name missing at the end of the list
    // fails before the first target is planned.
    std::vector<Target> targets;
    if (kx_err* err = targets_of(list, &targets)) return err;
    for (const Target& t : targets) {
        // If fn fails, the return leaves the failing target in at, and naming() takes the radio
        // from there. Only a complete run clears it.
        plan->at = t;
        if (kx_err* err = fn(t.instance)) return err;
    }
    plan->at = {};
    return nullptr;
}

kx_err* ap_name(const char* key, std::string* out) {
    const char* name = ap_get_value(key);
    if (!name) return missing_key(key);
    *out = name;
    return nullptr;
}

bool stored_text(const std::string& cls, const std::string& instance, const std::string& property) {
    // A failed read, a missing value and an empty text all count as nothing stored.
    Read r = snapshot_read(cls, instance, property);
    return r.state == Read::kValue && !r.text.empty();
}

// The prefix of an address row: the field without its final "3".
std::string address_prefix(const char* field) {
    // "lanIp3" becomes "lanIp", to which ip_input adds the digits 0 to 3. The field must not be
    // empty, which holds for the rows that come here since each ends in "3".
    std::string f(field);
    return f.substr(0, f.size() - 1);
}

// Raised under the name of the writer, so an address with missing parts gives the same message
// during planning as a null value gives in _set_value_where.
kx_err* null_value(const char* cls, const char* property) {
    return kx_err_raise("_set_value_where", kUnit, __LINE__, "_set_value_where, value cannot be null for %s property %s",
                        cls, property);
}

// One word of the form and the two flags it sets, in the order they are planned. Both flags are
// named for every word, so choosing one also settles the flag that an earlier choice may have left
// on.
struct FlagWord {
    const char* word;
    const char* first;
    const char* first_value;
    const char* second;
    const char* second_value;
};

// The first index is the n of the row: SECURITY_ROWS uses 0 for authAlgs, 1 for wpaPairwiseCipher
// and 2 for wpa2Clients. The cases of flag_word_error follow the same numbers.
constexpr FlagWord kFlagWords[3][3] = {
    {{"both", "open-system-authentication", "on", "shared-key-authentication", "on"},
     {"open system", "open-system-authentication", "on", "shared-key-authentication", "off"},
     {"shared key", "shared-key-authentication", "on", "open-system-authentication", "off"}},
    {{"both", "wpa-cipher-tkip", "on", "wpa-cipher-ccmp", "on"},
     {"TKIP", "wpa-cipher-tkip", "on", "wpa-cipher-ccmp", "off"},
     {"CCMP", "wpa-cipher-ccmp", "on", "wpa-cipher-tkip", "off"}},
    {{"both", "wpa-allowed", "on", "wpa2-allowed", "on"},
     {"WPA", "wpa-allowed", "on", "wpa2-allowed", "off"},
     {"WPA2", "wpa-allowed", "off", "wpa2-allowed", "on"}},
};

kx_err* flag_word_error(int table, const std::string& posted) {
    switch (table) {
        case 0:
            return kx_err_raise("set_auth_algs", kUnit, __LINE__,
                                "set_auth_algs, unknown authentication setting for open system/shared key");
        case 1:
            return kx_err_raise("set_wpa_pairwise_cipher", kUnit, __LINE__,
                                "set_wpa_pairwise_cipher, unknown cipher suite: %s", posted.c_str());
        default:
            return kx_err_raise("set_radio_wpa2_clients", kUnit, __LINE__,
                                "set_radio_wpa2_clients, unknown clients indicator: %s", posted.c_str());
    }
}

// Whether a switch input is posted and off ("off" or empty).
bool posted_off(handler_context* context, const std::string& field) {
    // A field that was not posted is neither on nor off, so the answer is false for it.
    const char* v = input(context, field);
    return v && (!*v || std::strcmp(v, "off") == 0);
}

kx_err* plan_security_mode(Plan* plan, const InputRow& row, const std::string& mode) {
    std::vector<Target> bsses, sets;
    // The row supplies two lists: targets names the BSSes and a the service sets. Both are
    // resolved before any step is planned.
    if (kx_err* err = targets_of(row.targets, &bsses)) return err;
    if (kx_err* err = targets_of(row.a, &sets)) return err;
    // The key comes from the network's own field, whatever its service set is named.
    const std::string key_field = std::string(row.b) + "wpaPskKey";
    const char* key = input(plan->context, key_field);
    // Entry i of one list belongs with entry i of the other, which holds because the lists of a
    // network are written in parallel. The dereferences below need named targets; an empty list
    // would give a target without an instance.
    for (size_t i = 0; i < bsses.size() && i < sets.size(); ++i) {
        plan->at = sets[i];
        const std::string& b = *bsses[i].instance;
        const std::string& s = *sets[i].instance;
        // Modes other than static-wep go back to open system authentication. The authAlgs row
        // comes later in the table, so if that field was changed in the same post, its values
        // replace these two in settle().
        if (mode != "static-wep") {
            plan->update("bss", b, "open-system-authentication", "on");
            plan->update("bss", b, "shared-key-authentication", "off");
        }
        if (mode == "wpa-personal") {
            // A personal key can come from this post or from the model. An empty text or the mask
            // is no new key, so a stored one must exist; otherwise the form fails here, before
            // anything is written.
            if (key && *key && std::strcmp(key, kMask) != 0) {
                // The wpaPskKey row plans the same property, but after this row. Planning it here
                // as well puts the key ahead of the security mode in the plan, and settle() merges
                // the two into one write at this place.
                plan->update("interface", s, "wpa-personal-key", key);
            } else if (!stored_text("interface", s, "wpa-personal-key")) {
                return kx_err_raise("set_security_mode", kUnit, __LINE__, "set_security_mode, invalid key");
            }
        }
        plan->update("interface", s, "security", mode);
    }
    plan->at = {};
    return nullptr;
}

kx_err* plan_mode(Plan* plan, const InputRow& row, const std::string& posted, const std::string& radio) {
    std::optional<std::string> keyword = mode_of_label(posted);
    if (!keyword) {
        return kx_err_raise("set_default_rates", kUnit, __LINE__, "set_default_rates, null mode not allowed.");
    }
    // A mode that cannot be read is an error, while a radio without a stored mode goes on and
    // counts as a change of mode.
    Read current = snapshot_read("radio", radio, "mode");
    if (current.error()) return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "%s", current.text.c_str());
    // The default rates are put in only when the mode really changes; planning them each time
    // would overwrite a list the user had chosen for the same mode.
    if (current.none() || current.text != *keyword) {
        const admin::RateSets& sets = admin::default_rates(*keyword);
        const std::pair<const char*, const std::vector<std::string>*> lists[] = {
            {"basic-rate", &sets.basic}, {"supported-rate", &sets.supported}};
        // Goes with lists by index: row.a is the field of the basic rates and row.b that of the
        // supported rates, as RADIO_ROWS fills them.
        const char* rate_fields[] = {row.a, row.b};
        for (int i = 0; i < 2; ++i) {
            // A posted rate list wins over the mode's defaults.
            if (input(plan->context, rate_fields[i])) continue;
            // The old list is deleted before the new rates are inserted one by one, since each
            // rate is a value of its own and the old ones would otherwise remain.
            plan->remove(lists[i].first, radio);
            for (const std::string& rate : *lists[i].second) plan->insert(lists[i].first, radio, "rate", rate);
        }
    }
    plan->update("radio", radio, "mode", *keyword);
    return nullptr;
}

// A link's address with its bridge word: "Internal" or "Guest" make the
// link a member of that bridge only (while it has an address), the empty
// text leaves its membership as it is, and without the word nothing is
// written.
kx_err* plan_wds_remote(Plan* plan, const std::string& link, const std::string& address) {
    // For the link "wlan0wds0" this is "wdswlan0wds0Bridge", the name WDS_ROWS gives the field.
    const std::string bridge_field = "wds" + link + "Bridge";
    const char* word = input(plan->context, bridge_field);
    if (!word) return nullptr;
    std::string bridge, other;
    if (*word) {
        // What goes wrong with the bridge is the bridge field's.
        plan->blame = bridge_field;
        // The internal bridge is looked up because its name depends on the unit; the guest bridge
        // has a fixed name. Both are needed whichever word was posted, as the link may have to
        // leave the other one.
        std::optional<std::string> internal = internal_bridge();
        if (!internal) return missing_key("IF_LAN");
        if (std::strcmp(word, "Internal") == 0) {
            bridge = *internal;
            other = "brguest";
        } else if (std::strcmp(word, "Guest") == 0) {
            bridge = "brguest";
            other = *internal;
        } else {
            return unknown_word(word);
        }
        // Reading the type of the interface serves as a test that the bridge exists. A choice of
        // "Guest" on a unit without that bridge so fails during planning and not halfway through
        // the writes.
        Read exists = snapshot_read("interface", bridge, "type");
        if (exists.error()) return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "%s", exists.text.c_str());
        if (exists.none()) {
            return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "the bridge %s does not exist", bridge.c_str());
        }
        // The bridge has passed, so later errors are named after the address field again.
        plan->blame.clear();
    }
    // The status follows from the address: an empty one puts the link down, any other puts it up.
    // It is not a field of the form.
    plan->update("interface", link, "status", address.empty() ? "down" : "up");
    plan->update("interface", link, "remote-mac", address);
    if (bridge.empty()) return nullptr;
    auto member = [&](const std::string& b, bool* is) -> kx_err* {
        // Asks for the bridge's port entry whose interface is this link; an answer with text means
        // that the link is a member.
        Read port = snapshot_read("bridge-port", b, "interface", "interface", link.c_str());
        if (port.error()) return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "%s", port.text.c_str());
        *is = port.has_text();
        return nullptr;
    };
    bool in_bridge = false, in_other = false;
    if (kx_err* err = member(bridge, &in_bridge)) return err;
    if (kx_err* err = member(other, &in_other)) return err;
    // Example: a link now in brguest, posted with an address and "Internal", is deleted from
    // brguest and inserted into the internal bridge. Both memberships are read first, so an entry
    // that exists is not inserted again and one that does not exist is not deleted. Without an
    // address the entry in the chosen bridge is dropped.
    if (!address.empty()) {
        if (in_other) plan->remove("bridge-port", other, "interface", link);
        if (!in_bridge) plan->insert("bridge-port", bridge, "interface", link);
    } else if (in_bridge) {
        plan->remove("bridge-port", bridge, "interface", link);
    }
    return nullptr;
}

kx_err* plan_vwn_vlan(Plan* plan, const InputRow& row, const std::string& id) {
    const std::string n = std::to_string(row.n);
    const std::string role = "vwn" + n;
    if (id.empty()) {
        // A disabled network keeps no VLAN to set.
        const std::string status_field = role + "Status";
        // A posted switch counts before the stored status, because the same form may be changing
        // it. Without one, the status of the network's BSS on the first radio decides. An empty id
        // passes without a write for a disabled network; for an enabled one it goes on to the
        // checks below.
        const char* status = input(plan->context, status_field);
        bool enabled = false;
        if (status) {
            enabled = std::strcmp(status, "on") == 0;
        } else if (const char* bss = ap_get_value(("R1VWN" + n).c_str())) {
            Read r = snapshot_read("bss", std::string(bss), "status");
            enabled = r.state == Read::kValue && r.text == "up";
        }
        if (!enabled) return nullptr;
    }
    // The id the role has already needs no write.
    for (const Instance& i : snapshot("interface").instances) {
        // All three must agree: the interface is a VLAN, has this network's role and carries this
        // very id. Otherwise the id is checked and set through the VLAN module.
        const std::string* type = i.find("type");
        const std::string* r = i.find("role");
        const std::string* current = i.find("vlan-id");
        if (type && *type == "vlan" && r && *r == role && current && *current == id) return nullptr;
    }
    int valid = 0;
    // An error of the check itself is dropped: valid then keeps its 0 and the id is refused like
    // an invalid one.
    kx_err_free(vlan_is_valid_id(id.c_str(), &valid));
    if (!valid) {
        return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "\"%s\" is no VLAN id (1 to 4094)", id.c_str());
    }
    std::string bridge;
    if (kx_err* err = ap_name(("VWN" + n + "BR").c_str(), &bridge)) return err;
    const std::string description = "VLAN - Virtual Wireless Network " + n;
    // The role of the other of the two virtual networks: for network 1 it is "vwn2", for network 2
    // "vwn1".
    const std::string other = row.n == 1 ? "vwn2" : "vwn1";
    // The lambda copies id, role, description, bridge and other, because these locals are gone by
    // the time run_plan calls it.
    plan->call([=](handler_context* context) {
        return vlan_set_id(context, id.c_str(), role.c_str(), description.c_str(), "eth0", bridge.c_str(), other.c_str());
    });
    return nullptr;
}

kx_err* plan_admin_password(Plan* plan, const std::string& password) {
    char* stored = nullptr;
    // The stored text is the caller's to free; it is released right after the comparison, before
    // either way out.
    if (kx_err* err = ui_get_data_value(plan->context, "device.system.encrypted-password", &stored)) return err;
    const char* current = input(plan->context, "adminPassword");
    if (!current) current = "";
    // With a stored password the posted current one must match it. On a unit without one, the
    // current password must be empty or missing, so a wrong guess is refused there too.
    const bool accepted = stored && *stored ? admin::password_matches(current, stored) : !*current;
    std::free(stored);
    if (!accepted) {
        return kx_err_raise("set_new_admin_password", kUnit, __LINE__, "current and given passwords do not match");
    }
    int valid = 0;
    char* message = nullptr;
    // As with the VLAN id, a failing check leaves valid at 0. The message belongs to this
    // function, and the raised error has formatted it into its own text before it is freed.
    kx_err_free(password_valid(password.c_str(), &valid, &message));
    if (!valid) {
        kx_err* err = kx_err_raise("set_new_admin_password", kUnit, __LINE__, "%s", message ? message : "invalid password");
        std::free(message);
        return err;
    }
    plan->update("system", std::nullopt, "password", password);
    return nullptr;
}

// The input row of a field, or NULL.
const InputRow* input_row(std::string_view field) {
    // Built once, on first use. The keys are views of the field names, which is sound because the
    // table and its literals last as long as the program. emplace keeps the first row of a name.
    static const std::unordered_map<std::string_view, const InputRow*> rows = [] {
        std::unordered_map<std::string_view, const InputRow*> by_field;
        for (int i = 0; i < kInputRowCount; ++i) by_field.emplace(kInputRows[i].field, &kInputRows[i]);
        return by_field;
    }();
    auto found = rows.find(field);
    return found == rows.end() ? nullptr : found->second;
}

// The security modes the form offers; the model decides which it takes.
constexpr const char* kSecurityModes[] = {"plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise"};

// The words a row takes, for the form to offer; empty for any text (and
// for a word table of numbers, such as acm's).
std::vector<std::string> row_words(const InputRow& row) {
    std::vector<std::string> words;
    switch (row.shape) {
        case In::kWords:
            for (const std::string& pair : split(row.a, '|')) {
                std::string word = pair.substr(0, pair.find('='));
                // One word with a digit empties the whole answer: kAcm contains "1" and "0", so
                // its fields are reported as taking any text. The empty word of a table is a
                // fallback and is not offered; kUpDown therefore gives "on" and "off".
                if (word.find_first_of("0123456789") != std::string::npos) return {};
                if (!word.empty()) words.push_back(word);
            }
            return words;
        case In::kFlagPair:
            for (const FlagWord& w : kFlagWords[row.n]) words.emplace_back(w.word);
            return words;
        case In::kSecurityMode: return {std::begin(kSecurityModes), std::end(kSecurityModes)};
        case In::kWdsRadio: return {"1", "2"};
        case In::kWdsBridge: return {"Internal", "Guest"};
        case In::kAuthServer: return {"builtIn", "external"};
        case In::kVwnStatus:
        case In::kLoadBalancing:
        case In::kWdsWepEnabled: return {"on", "off"};
        default: return {};
    }
}

// How a field came in the post.
enum class Posted { kAbsent, kAsShown, kChanged };

// The fields the form shows for a row: the four parts of an address, a
// WDS link's address with its bridge, else the field itself.
std::vector<std::string> shown_fields(const InputRow& row) {
    // "lanIp3" stands for lanIp0 to lanIp3, so a change of the first part alone is enough to have
    // the address planned.
    if (row.shape == In::kAddress || row.shape == In::kRadiusAddress) {
        const std::string prefix = address_prefix(row.field);
        return {prefix + "0", prefix + "1", prefix + "2", prefix + "3"};
    }
    // The bridge is listed too because the address row writes the membership. A post that changes
    // the bridge alone would otherwise leave this row as shown, and the choice would have no
    // effect. The + 1 skips the "=" of the target.
    if (row.shape == In::kWdsRemote) return {row.field, "wds" + std::string(row.targets + 1) + "Bridge"};
    return {row.field};
}

// A posted field whose every shown field came back as the form shows it
// now changes nothing and is not planned. A field the form does not show
// (no output row), or one missing part, counts as changed.
Posted posted_state(handler_context* context, const InputRow& row) {
    // Only the row's own field decides whether it is present. For an address that is the part
    // ending in "3".
    if (!input(context, row.field)) return Posted::kAbsent;
    for (const std::string& field : shown_fields(row)) {
        const char* posted = input(context, field);
        const output_record* record = find_record(field.c_str());
        if (!posted || !record) return Posted::kChanged;
        // The record lies inside output_records, so the difference of the two pointers is its row
        // number.
        std::optional<std::string> shown = run_output_row(static_cast<int>(record - output_records));
        // An output without a value is compared as an empty text, so an empty field posted back
        // counts as shown.
        if (shown.value_or("") != posted) return Posted::kChanged;
    }
    return Posted::kAsShown;
}

// For callers that have just a name. Without an input row there is nothing to compare with, so a
// posted field counts as changed.
Posted posted_state(handler_context* context, const char* field) {
    if (const InputRow* row = input_row(field)) return posted_state(context, *row);
    return input(context, field) ? Posted::kChanged : Posted::kAbsent;
}

// Whether a switch is posted off ("off" or empty) where the form shows it on.
bool switched_off(handler_context* context, const char* field) {
    return posted_off(context, field) && posted_state(context, field) == Posted::kChanged;
}

// Plans one present row.
kx_err* plan_row(Plan* plan, const InputRow& row) {
    handler_context* context = plan->context;
    // Needs a field that was posted, as a std::string cannot be built from a null pointer;
    // plan_changed_row makes sure by letting through changed rows only.
    const std::string posted = input(context, row.field);
    // A network's RADIUS server switched to the built-in one sets the
    // address, key and accounting itself.
    if (row.unless_builtin) {
        // These rows come after authServer in the table. If they were planned, the posted address,
        // key and accounting would be the later values and would replace the built-in ones in
        // settle().
        const char* server = input(context, row.unless_builtin);
        if (server && std::strcmp(server, "builtIn") == 0 &&
            posted_state(context, row.unless_builtin) == Posted::kChanged) {
            return nullptr;
        }
    }
    // Plans one value for all targets of the row, with the row's condition. Shapes that write
    // several properties, or need the target's name, call each_target themselves.
    auto each = [&](const std::string& value) -> kx_err* {
        return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
            // An empty text where the model holds no value changes nothing.
            if (value.empty() && (row.shape == In::kText || row.shape == In::kSecret) &&
                snapshot_read(row.class_name, t, row.property, row.where_field, row.where_value).none()) {
                return nullptr;
            }
            plan->update(row.class_name, t, row.property, value, row.where_field, row.where_value);
            return nullptr;
        });
    };
    std::string value;
    switch (row.shape) {
        case In::kText: return each(posted);
        case In::kSecret:
            // The mask, or no key at all, keeps the stored key (as on the security page).
            return posted == kMask || posted.empty() ? nullptr : each(posted);
        case In::kWords:
            if (kx_err* err = converted(row.a, posted, &value)) return err;
            return each(value);
        case In::kConstant: return each(row.a);
        case In::kAddress:
        case In::kRadiusAddress: {
            // No address at all means a missing or partly empty input and is an error. Four empty
            // inputs give an empty text, which an address row writes to clear the value and a
            // RADIUS row ignores.
            std::optional<std::string> address = ip_input(context, address_prefix(row.field));
            if (!address) return null_value(row.class_name, row.property);
            if (address->empty() && row.shape == In::kRadiusAddress) return nullptr;
            return each(*address);
        }
        case In::kWelcomeText:
            if (posted.find_first_of("\r\n") != std::string::npos) {
                return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "the welcome text must be a single line");
            }
            return each(posted);
        case In::kFlagPair: {
            // Points into the static word table, so it stays good inside the lambda below.
            const FlagWord* word = nullptr;
            for (const FlagWord& w : kFlagWords[row.n]) {
                if (posted == w.word) word = &w;
            }
            if (!word) return flag_word_error(row.n, posted);
            return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
                plan->update(row.class_name, t, word->first, word->first_value);
                plan->update(row.class_name, t, word->second, word->second_value);
                return nullptr;
            });
        }
        case In::kWdsBridge:
            // The link's address row makes the membership.
            return posted == "Internal" || posted == "Guest" || posted.empty() ? nullptr : unknown_word(posted);
        case In::kWdsRadio: {
            if (posted != "1" && posted != "2") return unknown_word(posted);
            if (kx_err* err = ap_name(posted == "2" ? "R2" : "R1", &value)) return err;
            return each(value);
        }
        case In::kWdsRemote: return plan_wds_remote(plan, row.targets + 1, posted);
        case In::kWdsWepEnabled:
            if (kx_err* err = converted(kOnOffWords, posted, &value)) return err;
            // Switching on writes nothing, because the key itself is what turns WEP on for a link.
            // Switching off plans an empty key, and only where one is stored.
            return value == "off" && stored_text(row.class_name, row.targets + 1, row.property) ? each("") : nullptr;
        case In::kWdsWepKeyLength: return posted.empty() ? nullptr : each(posted);
        case In::kWdsWepKey: {
            const std::string link = row.targets + 1;
            // This row comes after WepEnabled and writes the same property, so its value would win
            // in settle(). With WEP posted off it must plan the empty key as well, or a key still
            // in the form would undo the clearing.
            if (posted_off(context, "wds" + link + "WepEnabled")) {
                return stored_text(row.class_name, link, row.property) ? each("") : nullptr;
            }
            return posted == kMask ? nullptr : each(posted);
        }
        case In::kChannel:
            // "Auto" sets the policy to best and leaves the stored static channel untouched; a
            // posted "6" sets the policy to static and static-channel to "6".
            return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
                plan->update("radio", t, "channel-policy", posted == "Auto" ? "best" : "static");
                if (posted != "Auto") plan->update("radio", t, "static-channel", posted);
                return nullptr;
            });
        // For r1RtsThreshold "Auto" becomes "2347", the b of its row; other texts go on as posted.
        case In::kThreshold: return each(posted == "Auto" ? row.b : posted);
        case In::kMode:
            return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
                return plan_mode(plan, row, posted, *t);
            });
        case In::kRates: {
            std::vector<std::string> rates = posted_list(context, row.field);
            // The list is replaced as a whole, so an empty one would take all rates from the radio
            // and is refused.
            if (rates.empty()) return kx_err_raise("apc_compat_handler", kUnit, __LINE__, "no rate given");
            return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
                // settle() does not compare deletes and inserts with the model, so these run
                // whenever the row is planned. What keeps an untouched list from being rewritten
                // is the posted_state test before plan_row.
                plan->remove(row.class_name, *t);
                for (const std::string& rate : rates) plan->insert(row.class_name, *t, row.property, rate);
                return nullptr;
            });
        }
        case In::kLoadBalancing:
            if (kx_err* err = converted(kOnOffWords, posted, &value)) return err;
            // "on" needs no write of its own: load balancing has no stored switch here, just the
            // three thresholds, which have their own rows.
            if (value != "off") return nullptr;
            return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
                for (const char* p : {"load-balance-no-association-utilization", "load-balance-disassociation-stations",
                                      "load-balance-disassociation-utilization"}) {
                    plan->update("radio", t, p, "0");
                }
                return nullptr;
            });
        // The threshold rows follow loadBalancingEnabled in the table, so a posted number would
        // replace the zero planned there. They plan "0" themselves when the switch went from on to
        // off; otherwise the posted number is written.
        case In::kLoadThreshold:
            // Switching load balancing off zeroes every threshold.
            return each(switched_off(context, "loadBalancingEnabled") ? "0" : posted);
        case In::kStationIsolation: {
            // The row has no targets of its own, as it spans two classes. The trunk bridge is
            // written on units with two radios, the guest bridge when GUEST is set as well, and
            // then the radios follow, R1 first.
            const bool two = ap_get_bool_value("RADIOS_2");
            if (two) plan->update("interface", std::string("brtrunk"), "port-isolation", posted);
            if (two && ap_get_bool_value("GUEST")) plan->update("interface", std::string("brguest"), "port-isolation", posted);
            return each_target(plan, "R1,R2?RADIOS_2", [&](const std::optional<std::string>& t) -> kx_err* {
                plan->update("radio", t, "station-isolation", posted);
                return nullptr;
            });
        }
        case In::kAdminPassword: return plan_admin_password(plan, posted);
        case In::kSecurityMode: return plan_security_mode(plan, row, posted);
        case In::kAuthServer:
            // For an external server the address, key and accounting come from their own rows, so
            // there is nothing to plan here.
            if (posted == "external" || posted.empty()) return nullptr;
            if (posted != "builtIn") return unknown_word(posted);
            return each_target(plan, row.targets, [&](const std::optional<std::string>& t) -> kx_err* {
                plan->update("bss", t, "radius-ip", "127.0.0.1");
                plan->update("bss", t, "radius-key", admin_internal_radius_key());
                plan->update("bss", t, "radius-accounting", "off");
                return nullptr;
            });
        case In::kVwnStatus: {
            if (kx_err* err = converted(kUpDownWords, posted, &value)) return err;
            const std::string n = std::to_string(row.n);
            std::string bss;
            if (ap_get_bool_value("RADIOS_2")) {
                // With two radios the BSS of radio 2 is planned first; bss is then reused for the
                // one of radio 1.
                if (kx_err* err = ap_name(("R2VWN" + n).c_str(), &bss)) return err;
                plan->update("bss", bss, "status", value);
            }
            if (kx_err* err = ap_name(("R1VWN" + n).c_str(), &bss)) return err;
            // A network switched off gives its VLAN back, when it still has one.
            const std::string role = "vwn" + n;
            // The lookup avoids planning a removal for a role without a VLAN. The removal is
            // planned ahead of the status of the first radio's BSS and runs in that order.
            if (value != "up" && vlan_of_role(snapshot("interface"), role)) {
                plan->call([role](handler_context* c) { return vlan_remove(c, role.c_str()); });
            }
            plan->update("bss", bss, "status", value);
            return nullptr;
        }
        case In::kVwnVlan: return plan_vwn_vlan(plan, row, posted);
        case In::kReset:
            // The posted text plays no part. The reboot planned here and the one of the reboot row
            // are the same property, so settle() makes one write of them.
            plan->update("config", std::nullopt, "startup", "default");
            plan->update("system", std::nullopt, "reboot", "yes");
            plan->reset = true;
            return nullptr;
    }
    return nullptr;
}

// The row's error, naming the field it concerns and the radio whose object failed.
kx_err* naming(kx_err* err, const Plan& plan, const InputRow& row) {
    if (!err) return nullptr;
    // The blamed field, if set, replaces the row's own. A failure of r2Channel on its radio reads
    // "r2Channel (radio 2): " followed by the original message.
    std::string text = plan.blame.empty() ? row.field : plan.blame;
    if (plan.at.radio) text += " (radio " + std::to_string(plan.at.radio) + ")";
    text += std::string(": ") + (err->message ? err->message : "");
    // The new text is complete before the old message is freed, since it contains a copy of it.
    // The message is heap memory owned by the error, hence free and strdup.
    std::free(err->message);
    err->message = strdup(text.c_str());
    return err;
}

// Plans a present row that the post changed; an error names the field.
kx_err* plan_changed_row(Plan* plan, const InputRow& row) {
    if (posted_state(plan->context, row) != Posted::kChanged) return nullptr;
    // Cleared for each row, so an error is not named after the target or field of an earlier one.
    plan->at = {};
    plan->blame.clear();
    return naming(plan_row(plan, row), *plan, row);
}

kx_err* run_step(handler_context* context, const Step& s) {
    const char* instance = s.instance ? s.instance->c_str() : nullptr;
    switch (s.op) {
        case Step::kUpdate:
            // The condition's value is passed only together with its field; the writer refuses a
            // field without a value.
            return _set_value_where(context, s.cls.c_str(), instance, s.property.c_str(), s.value.c_str(), s.where_field,
                                    s.where_field ? s.where_value.c_str() : nullptr);
        case Step::kInsert: return _insert_value(context, s.cls.c_str(), instance, s.property.c_str(), s.value.c_str());
        case Step::kDelete:
            return _delete_value(context, s.cls.c_str(), instance, s.where_field,
                                 s.where_field ? s.where_value.c_str() : nullptr);
        case Step::kCall: return s.call(context);
    }
    return nullptr;
}

// Settles the plan and writes it into the request's transaction.
kx_err* run_plan(Plan& plan) {
    // Must come first, because it compares with the model as it was before these writes. The loop
    // ends at the first failing step and does not itself undo the ones already run.
    plan.settle();
    for (const Step& s : plan.steps) {
        if (kx_err* err = run_step(plan.context, s)) return err;
    }
    return nullptr;
}

}  // namespace

kx_err* _set_value_where(handler_context* context, const char* cls, const char* instance, const char* property,
                         const char* value, const char* where_field, const char* where_value) {
    if (!value) return null_value(cls ? cls : "(null)", property ? property : "(null)");
    // Checked before the path is built, as appending a null pointer to a string is undefined.
    if (where_field && !where_value) {
        return KX_RAISE(kUnit, "where field %s provided without corresponding value", where_field);
    }
    std::string path = std::string("update.device.") + cls;
    if (instance) path += std::string("[") + instance + "]";
    if (where_field) path += std::string("(") + where_field + "=" + where_value + ")";
    path += std::string(".") + property;
    return ui_execute_path_value(context, path.c_str(), value);
}

kx_err* _set_value(handler_context* context, const char* cls, const char* instance, const char* property,
                   const char* value) {
    return _set_value_where(context, cls, instance, property, value, nullptr, nullptr);
}

kx_err* _insert_value(handler_context* context, const char* cls, const char* instance, const char* property,
                      const char* value) {
    if (!context || !cls || !property || !value) {
        // The value appears in the message just as given or null, which keeps a key or password
        // out of the error text.
        return KX_RAISE(kUnit, "_insert_value, cannot insert with null parameter: event: %p class: %s property: %s value: %s",
                        static_cast<void*>(context), cls ? cls : "(null)", property ? property : "(null)",
                        value ? "(given)" : "(null)");
    }
    // A basic rate of the instance wlan0 goes to "insert.device.basic-rate[wlan0].rate", one call
    // for each rate.
    std::string path = std::string("insert.device.") + cls;
    if (instance) path += std::string("[") + instance + "]";
    path += std::string(".") + property;
    return ui_execute_path_value(context, path.c_str(), value);
}

kx_err* _delete_value(handler_context* context, const char* cls, const char* instance, const char* where_field,
                      const char* where_value) {
    if (!context || !cls) {
        return KX_RAISE(kUnit, "_delete_value, cannot insert with null parameter: event: %p class: %s.",
                        static_cast<void*>(context), cls ? cls : "(null)");
    }
    if (where_field && !where_value) {
        return KX_RAISE(kUnit, "where field %s provided without corresponding value", where_field);
    }
    // A delete names no property, so the path ends with the instance or the condition, as in
    // "delete.device.bridge-port[brguest](interface=wlan0wds0)", and it carries no value.
    std::string path = std::string("delete.device.") + cls;
    if (instance) path += std::string("[") + instance + "]";
    if (where_field) path += std::string("(") + where_field + "=" + where_value + ")";
    return ui_execute_path_value(context, path.c_str(), nullptr);
}

std::optional<std::string> ip_input(handler_context* context, const std::string& prefix) {
    // Three outcomes: four texts give the dotted address, four empty ones an empty text, and
    // anything between gives nullopt. "192", "168", "1" and "" is thus no address, and the same
    // goes for a part that was not posted.
    std::string parts[4];
    int empty = 0;
    for (int i = 0; i < 4; ++i) {
        const char* v = input(context, prefix + std::to_string(i));
        if (!v) return std::nullopt;
        parts[i] = v;
        if (!*v) ++empty;
    }
    if (empty == 4) return std::string();
    if (empty) return std::nullopt;
    return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
}

std::vector<std::string> posted_list(handler_context* context, const char* field) {
    std::vector<std::string> values;
    // A field posted several times has its values as children, in posted order; a field posted
    // once has its value on the node itself. The node's own value is used only when no child gave
    // one, so it is not listed in addition to them. Empty values are left out.
    HDF* node = _get_input_values(context, field);
    if (!node) return values;
    for (HDF* child = hdf_obj_child(node); child; child = hdf_obj_next(child)) {
        const char* v = hdf_obj_value(child);
        if (v && *v) values.emplace_back(v);
    }
    const char* own = hdf_obj_value(node);
    if (values.empty() && own && *own) values.emplace_back(own);
    return values;
}

std::optional<std::string> mode_of_label(const std::string& label) {
    // The match is exact, so these texts must equal the labels the form posts: "IEEE 802.11g"
    // gives "g". A label that is not listed gives nullopt, which plan_mode turns into an error.
    static const std::pair<const char*, const char*> kLabels[] = {
        {"IEEE 802.11a", "a"},
        {"IEEE 802.11b", "b"},
        {"IEEE 802.11g", "g"},
        {"Atheros Turbo 5 GHz", "turbo-a"},
        {"Atheros Dynamic Turbo 5 GHz", "dynamic-turbo-a"},
        {"Atheros Turbo 2.4 GHz", "turbo-g"},
        {"Atheros Dynamic Turbo 2.4 GHz", "dynamic-turbo-g"},
    };
    for (const auto& [text, keyword] : kLabels) {
        if (label == text) return std::string(keyword);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> field_words(const std::string& field) {
    // The caller can tell three answers apart: nullopt for a field unknown here, an empty list for
    // one that takes any text, and otherwise the words to choose from.
    if (const InputRow* row = input_row(field)) return row_words(*row);
    // The four parts of an address take any text.
    if (!field.empty() && field.back() >= '0' && field.back() <= '3') {
        // Just the part ending in "3" has a row, so "lanIp1" is looked up as "lanIp3". The shape
        // must be tested too: "wepKey0" would turn into "wepKey3", which has a row but is a key
        // and no address.
        std::string row_field = field;
        row_field.back() = '3';
        const InputRow* row = input_row(row_field);
        if (row && (row->shape == In::kAddress || row->shape == In::kRadiusAddress)) return std::vector<std::string>{};
    }
    return std::nullopt;
}

kx_err* apply_input_row(handler_context* context, int row) {
    // The setters of input_records end up here. One row is planned, settled and written at once,
    // without the check of the whole form that apc_compat_handler makes; a field that was not
    // posted is a success without a write.
    if (row < 0 || row >= kInputRowCount) return KX_RAISE(kUnit, "apply_input_row, no row %d", row);
    if (!input(context, kInputRows[row].field)) return nullptr;
    Plan plan{};
    plan.context = context;
    if (kx_err* err = plan_changed_row(&plan, kInputRows[row])) return err;
    return run_plan(plan);
}

}  // namespace compat

extern "C" {

kx_err* apc_compat_handler(handler_context* context) {
    const char* method = hdf_get_value(context->page, "CGI.RequestMethod", "");
    if (std::strcmp(method, "POST") != 0) return nullptr;
    compat::Plan plan{};
    plan.context = context;
    // This loop plans and writes nothing, so an error in any row returns with the model as it was.
    // The order of the table decides which error is reported first and which value wins for a
    // property planned twice.
    for (int i = 0; i < compat::kInputRowCount; ++i) {
        const compat::InputRow& row = compat::kInputRows[i];
        if (!ui_get_input_value(context, row.field)) continue;
        // After a reset to the factory configuration only the reboot applies.
        if (plan.reset && std::strcmp(row.field, "reboot") != 0) continue;
        if (kx_err* err = compat::plan_changed_row(&plan, row)) return err;
    }
    return compat::run_plan(plan);
}

char* _get_cgi_up_down_value(handler_context* context, const char* field) {
    const char* v = ui_get_input_value(context, field);
    if (!v) return nullptr;
    // Any text but "on" counts as down, including an empty one. The result is a copy that the
    // caller frees; NULL means that the field was not posted.
    return strdup(std::strcmp(v, "on") == 0 ? "up" : "down");
}

char* _get_cgi_yes_no_value(handler_context* context, const char* field) {
    const char* v = ui_get_input_value(context, field);
    if (!v) return nullptr;
    return strdup(std::strcmp(v, "on") == 0 ? "yes" : "no");
}

HDF* _get_input_values(handler_context* context, const char* field) {
    HDF* node = nullptr;
    // An error of the lookup is dropped. The node starts as NULL, which posted_list takes for a
    // field without values.
    kx_err_free(ui_get_input_object(context, field, &node));
    return node;
}

}  // extern "C"
