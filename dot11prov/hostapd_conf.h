// hostapd's configuration file of a radio, "/tmp/hostapd.conf.<radio>", and
// the writers of its sections, each over a configuration (model.h):
//   radio keys, rate lines, an empty line, transmit and WME queue lines
//   (radio_conf.cc, rates_conf.cc), WDS sections (wds_conf.cc), BSS sections
//   (bss_conf.cc) each closed by its service-set lines (service_set_conf.cc)
//   and carrying the RADIUS and MAC access list lines (radius_conf.cc,
//   mac_acl.cc).
// A file's text is built whole in memory, then written atomically, so
// hostapd never reads half a file; a file with an unusable value is refused
// whole and the old file stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dot11prov/model.h"

namespace dot11 {

inline constexpr const char* hostapd_conf_prefix = "/tmp/hostapd.conf.";

// The text of one configuration file under construction.
class ConfText {
public:
    // "<key>=<value>\n"; a value with a control character would begin a line
    // of its own in the file, so it refuses the whole file instead.
    void line(std::string_view key, std::string_view value);
    void text(std::string_view raw) { text_ += raw; }
    void refuse(const std::string& reason);

    bool refused() const { return refused_; }
    const std::string& reason() const { return reason_; }
    const std::string& str() const { return text_; }
    // The text with the values of keys, pre-shared keys and RADIUS secrets masked.
    std::string masked() const;

private:
    std::string text_;
    bool refused_ = false;
    std::string reason_;
};

// Writes a device file atomically (temporary file in the same directory,
// mode 0600, then rename, which replaces a symbolic link rather than
// following it). False when it cannot be written; *error (when given) then
// holds the system's reason. *changed (when given) tells whether the file
// was written: it held other bytes, none, or another mode before.
bool write_device_file(const std::string& device_path, const std::string& content,
                       std::string* error = nullptr, bool* changed = nullptr);

// Key "<key>" with the value, quoted when ascii; nothing for an absent or empty value.
void write_wep_key(ConfText& out, const char* key, const char* value, bool ascii);

// A radio that hostapd runs: status "up" and a name.
bool radio_is_match(Object radio);

// The radio's whole file; false when refused (the reason is reported).
bool radio_conf_text(const Model& model, Object radio, ConfText* out);
// 0 written, 1 not written (*reason, when given, says why, naming no value;
// *changed, when given, whether the file now reads otherwise than before).
int radio_write_one_conf(const Model& model, Object radio, std::string* reason = nullptr, bool* changed = nullptr);

// Rates in units of 100 kbit/s ("5.5" gives 55, "11" gives 110).
long rate_in_100kbps(std::string_view rate);
void rate_write_set(ConfText& out, const std::string& radio, const char* class_name, const char* key,
                    const Model& model);
void tx_queue_write_conf(ConfText& out, const std::string& radio, const Model& model);
void wme_queue_write_conf(ConfText& out, const std::string& radio, const Model& model);

bool wds_is_match(Object wds, const std::string& radio);
void wds_write_conf(ConfText& out, const std::string& radio, const Model& model);

bool bss_is_match(Object bss, const std::string& radio, const Model& model);
// The number of bridges that are up; their names into *names, blank-separated.
int write_up_bridges(std::string* names, const Model& model);
void bss_write_conf(ConfText& out, const std::string& radio, int max_bss, const Model& model);
// 0 written, 1 refused.
int bss_write_one_conf(ConfText& out, const std::string& radio, bool first, Object bss, const Model& model);
void write_mac_acl_conf(ConfText& out, Object bss, const Model& model);
void update_radius_client(ConfText& out, const Model& model);

// Security policy codes: missing or "plain-text" 0, "static-wep" 1, "dot1x"
// 2, "wpa-personal" 3, "wpa-enterprise" 4, anything else 5.
int sec_policy(const char* security);
const char* security_text(int policy);
bool service_set_is_match(Object service_set, const std::string& bss);
void service_set_write_conf(ConfText& out, Object bss, const Model& model);

// "/tmp/mac_acl.<name>" when the list has a member, else nothing.
std::optional<std::string> mac_acl_filename(const Model& model, const std::string& name);
// Writes the list's file, or removes it when the list has no member left;
// false when it cannot. *changed (when given) tells whether the file changed.
bool mac_acl_write_file(const Model& model, const char* group, bool* changed = nullptr);

}  // namespace dot11
