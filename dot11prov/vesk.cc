/*
 * Carries out station and key operations over two routes: text commands on hostapd's control
 * socket and binary requests to the wireless driver. A text operation formats its command, passes
 * it through exchange and either compares the reply with "OK" or decodes hexadecimal from it; the
 * variants taking an interface name wrap the socket variants in on_interface. Key operations build
 * a zeroed record, fill it and send it through vesk_ioctl_hostapd, while parameters travel inside
 * the request block itself. No state is kept between calls, so a socket left open belongs to the
 * caller.
 */
#include "dot11prov/vesk.h"

#include <linux/wireless.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "dot11prov/hostapd_ctrl.h"

namespace {

constexpr int command_timeout_s = 10;
// Room for the reply to a set command, of which only an exact "OK" matters.
constexpr size_t short_room = 128;
constexpr size_t sta_room = 1023;

// Indexed by the VESK_ALG_ codes, so the order must follow that enum; the driver record carries
// the name, not the code.
const char* const alg_names[] = {"none", "WEP", "TKIP", "CCMP"};

// IFNAMSIZ counts the terminating zero, hence the strict comparison. Null and empty names are
// refused too.
bool ifname_ok(const char* ifname) { return ifname && *ifname && std::strlen(ifname) < IFNAMSIZ; }

std::string mac_text(const unsigned char* a) {
    // Six pairs of digits and five colons make 17 characters, plus the terminating zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

// One exchange; the reply of at most room - 1 bytes, or nothing.
std::optional<std::string> exchange(int sock, const std::string& command, size_t room) {
    std::vector<char> buffer(room, 0);
    // One byte of the buffer is held back, so the text stays terminated when the reply fills the
    // rest.
    int n = hostapd_api_cmd(sock, command.c_str(), buffer.data(), room - 1, command_timeout_s);
    if (n < 0) return std::nullopt;
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Turns a failed exchange and any reply other than "OK" into the same -1; "OK" followed by a
// newline fails as well.
int ok_command(int sock, const std::string& command) {
    std::optional<std::string> reply = exchange(sock, command, short_room);
    return reply && *reply == "OK" ? 0 : -1;
}

// Connects to the interface, runs the operation on the socket, closes it.
template <typename Operation>
int on_interface(const char* ifname, Operation operation) {
    int sock = vesk_api_connect(ifname);
    // No socket was opened, so there is nothing to close and the operation is not run.
    if (sock < 0) return sock;
    int rc = operation(sock);
    hostapd_api_close(sock);
    return rc;
}

// Hexadecimal text into at most room bytes: the number of bytes, -1 for an
// odd length or a bad digit, -2 when they do not fit.
int decode_hex(const std::string& text, unsigned char* buffer, size_t room) {
    if (text.size() % 2) return -1;
    const size_t length = text.size() / 2;
    // Checked before the digits are, so text that is both too long and malformed gives -2.
    if (length > room) return -2;
    // Decoding goes to a scratch buffer first, so a bad digit leaves the caller's buffer
    // untouched. The extra byte keeps the vector from being empty when the text is.
    std::vector<unsigned char> bytes(length + 1);
    if (hex_to_bin(text.c_str(), bytes.data()) != static_cast<int>(length)) return -1;
    if (length) std::memcpy(buffer, bytes.data(), length);
    return static_cast<int>(length);
}

// Asks hostapd for a station's "name=value" lines and decodes the value of the first line that
// starts with key. The key includes its equals sign, so "ssid=" cannot match a longer name.
// Returns the byte count, -1 without a usable reply or matching line, or -2 when the value exceeds
// room.
int sta_value(int sock, const unsigned char* addr, const char* key, unsigned char* buffer, size_t room) {
    if (!addr || (!buffer && room)) return -1;
    std::optional<std::string> reply = exchange(sock, "STA-" + mac_text(addr), sta_room + 1);
    if (!reply || reply->empty()) return -1;
    reply->resize(std::strlen(reply->c_str()));   // ended as text
    const std::string prefix = key;
    size_t start = 0;
    while (start < reply->size()) {
        size_t end = reply->find('\n', start);
        if (end == std::string::npos) end = reply->size();
        // The prefix is compared only at the start of a line. For "wpa_ie=00\nssid=616263" and
        // "ssid=", the second line starts at 10 and ends at 21, leaving 21 - 10 - 5 = 6 digits, or
        // 3 bytes.
        if (reply->compare(start, prefix.size(), prefix) == 0) {
            return decode_hex(reply->substr(start + prefix.size(), end - start - prefix.size()), buffer, room);
        }
        start = end + 1;
    }
    return -1;
}

// Common path of all driver requests: a refused interface name returns -1 before the driver is
// called.
int driver(const char* ifname, unsigned request, iwreq* block, bool data) {
    if (!ifname_ok(ifname)) return -1;
    // Copies no terminating zero, so callers must pass a zero-initialised block. The length check
    // in ifname_ok leaves at least one zero byte after the name.
    std::memcpy(block->ifr_name, ifname, std::strlen(ifname));
    return device::driver_request(request, block, data);
}

// Records come from calloc because their size varies with the key, so they must go back through
// free, not delete.
struct FreeRecord {
    void operator()(vesk_hostapd_request* record) const { std::free(record); }
};
using Record = std::unique_ptr<vesk_hostapd_request, FreeRecord>;

// The size must cover the fixed fields and whatever key bytes the caller will use. Zeroing
// matters: the algorithm name is later written without a terminator and compared with its padding.
Record new_record(size_t size, uint32_t cmd, const unsigned char* addr, int idx) {
    Record record(static_cast<vesk_hostapd_request*>(std::calloc(1, size)));
    if (!record) return record;
    record->cmd = cmd;
    if (addr) {
        std::memcpy(record->sta_addr, addr, sizeof record->sta_addr);
    } else {
        // Without a station address the record carries ff:ff:ff:ff:ff:ff, which stands for the
        // group key.
        std::memset(record->sta_addr, 0xff, sizeof record->sta_addr);
    }
    record->idx = static_cast<uint8_t>(idx);
    return record;
}

// A get-key request: the filled record, or the error code for the caller.
int get_key(const char* ifname, const unsigned char* addr, int idx, Record* out) {
    // The record holds the index in one byte; without this check 256 would become 0 and address
    // another key.
    if (idx < 0 || idx > 255) return -1;
    Record record = new_record(VESK_GET_KEY_RECORD_SIZE, VESK_GET_KEY, addr, idx);
    if (!record) return -1;
    // The field goes in with the maximum and is read after the request as the length of the
    // returned key.
    record->key_len = VESK_MAX_KEY_LEN;
    if (vesk_ioctl_hostapd(ifname, record.get(), VESK_GET_KEY_RECORD_SIZE) != 0) return -2;
    *out = std::move(record);
    return 0;
}

}  // namespace

extern "C" {

int vesk_api_connect(const char* ifname) {
    if (!ifname_ok(ifname)) return -1;
    return hostapd_api_connect(("hostapd-" + std::string(ifname)).c_str());
}

// Sends the bytes as lower-case digits, high half first: dd 05 becomes "SET-GEN_INFO_ELEM dd05".
// Zero bytes are allowed and leave nothing after the space.
int vesk_set_generic_info_elem_fd(int sock, const unsigned char* bytes, size_t length) {
    if (!bytes || length > VESK_MAX_INFO_ELEM) return -1;
    static const char digits[] = "0123456789abcdef";
    std::string command = "SET-GEN_INFO_ELEM ";
    for (size_t i = 0; i < length; ++i) {
        command += digits[bytes[i] >> 4];
        command += digits[bytes[i] & 15];
    }
    std::optional<std::string> reply = exchange(sock, command, 2 * length + 32);
    return reply && *reply == "OK" ? 0 : -1;
}

int vesk_set_generic_info_elem(const char* ifname, const unsigned char* bytes, size_t length) {
    return on_interface(ifname, [&](int sock) { return vesk_set_generic_info_elem_fd(sock, bytes, length); });
}

int vesk_get_generic_info_elem_fd(int sock, unsigned char* buffer, size_t room) {
    if (!buffer && room) return -1;
    // Two digits per byte plus 32 spare, so an element slightly larger than room still arrives
    // whole and is reported as -2. With room 2 the buffer is 36, enough for the six digits of a
    // 3-byte element.
    const size_t reply_room = 2 * std::min<size_t>(room, VESK_MAX_INFO_ELEM) + 32;
    std::optional<std::string> reply = exchange(sock, "GET-GEN_INFO_ELEM", reply_room);
    if (!reply || reply->empty()) return -1;
    return decode_hex(*reply, buffer, room);
}

int vesk_get_generic_info_elem(const char* ifname, unsigned char* buffer, size_t room) {
    return on_interface(ifname, [&](int sock) { return vesk_get_generic_info_elem_fd(sock, buffer, room); });
}

int vesk_michael_mic_failure_req_fd(int sock, const unsigned char* addr) {
    if (!addr) return -1;
    return ok_command(sock, "MLME-MICHAELMICFAILURE-REQUEST " + mac_text(addr));
}

int vesk_michael_mic_failure_req(const char* ifname, const unsigned char* addr) {
    return on_interface(ifname, [&](int sock) { return vesk_michael_mic_failure_req_fd(sock, addr); });
}

int vesk_get_sta_rsn_ie_fd(int sock, const unsigned char* addr, unsigned char* buffer, size_t room) {
    return sta_value(sock, addr, "wpa_ie=", buffer, room);
}

int vesk_get_sta_rsn_ie(const char* ifname, const unsigned char* addr, unsigned char* buffer, size_t room) {
    return on_interface(ifname, [&](int sock) { return vesk_get_sta_rsn_ie_fd(sock, addr, buffer, room); });
}

int vesk_get_sta_ssid_fd(int sock, const unsigned char* addr, unsigned char* buffer, size_t room) {
    return sta_value(sock, addr, "ssid=", buffer, room);
}

int vesk_get_sta_ssid(const char* ifname, const unsigned char* addr, unsigned char* buffer, size_t room) {
    return on_interface(ifname, [&](int sock) { return vesk_get_sta_ssid_fd(sock, addr, buffer, room); });
}

int vesk_deauthenticate_fd(int sock, const unsigned char* addr, int reason) {
    if (!addr) return -1;
    // Only the low 16 bits of the reason are sent: 65539 goes out as 3.
    return ok_command(sock, "MLME-DEAUTHENTICATE-REQUEST " + mac_text(addr) + " " +
                                std::to_string(static_cast<uint16_t>(reason)));
}

int vesk_deauthenticate(const char* ifname, const unsigned char* addr, int reason) {
    return on_interface(ifname, [&](int sock) { return vesk_deauthenticate_fd(sock, addr, reason); });
}

int vesk_disassociate_fd(int sock, const unsigned char* addr, int reason) {
    if (!addr) return -1;
    return ok_command(sock, "MLME-DISASSOCIATE-REQUEST " + mac_text(addr) + " " +
                                std::to_string(static_cast<uint16_t>(reason)));
}

int vesk_disassociate(const char* ifname, const unsigned char* addr, int reason) {
    return on_interface(ifname, [&](int sock) { return vesk_disassociate_fd(sock, addr, reason); });
}

int vesk_set_auth_algs_fd(int sock, int n) { return ok_command(sock, "SET-AUTH_ALGS " + std::to_string(n)); }

int vesk_set_auth_algs(const char* ifname, int n) {
    return on_interface(ifname, [&](int sock) { return vesk_set_auth_algs_fd(sock, n); });
}

int vesk_ignore_mgmt_stype_fd(int sock, const unsigned char* addr, int n) {
    if (!addr) return -1;
    return ok_command(sock, "SET-STA-IGNORE_MGMT_STYPE " + mac_text(addr) + " " + std::to_string(n));
}

int vesk_ignore_mgmt_stype(const char* ifname, const unsigned char* addr, int n) {
    return on_interface(ifname, [&](int sock) { return vesk_ignore_mgmt_stype_fd(sock, addr, n); });
}

int vesk_set_privacy_fd(int sock, int n) { return ok_command(sock, "SET-PRIVACY " + std::to_string(n)); }

int vesk_set_privacy(const char* ifname, int n) {
    return on_interface(ifname, [&](int sock) { return vesk_set_privacy_fd(sock, n); });
}

// Unlike the other operations this one cannot use on_interface, because on success the socket has
// to stay open.
int vesk_register_monitor(const char* ifname) {
    int sock = vesk_api_connect(ifname);
    if (sock < 0) return sock;
    if (ok_command(sock, "REGISTER") == 0) return sock;
    hostapd_api_close(sock);
    return -1;
}

int vesk_unregister_monitor(int handle) {
    if (handle < 0) return -1;
    int rc = ok_command(handle, "UNREGISTER");
    hostapd_api_close(handle);
    return rc;
}

int vesk_ioctl_param(const char* ifname, int id, int value) {
    iwreq block{};
    // The number and the value lie side by side as two 32-bit words in the block itself, so no
    // pointer is passed.
    const int32_t words[2] = {id, value};
    std::memcpy(block.u.name, words, sizeof words);
    return driver(ifname, WIRELESS_DRIVER_SET_PARAM, &block, false);
}

int vesk_ioctl_get_param(const char* ifname, int id, int* value) {
    iwreq block{};
    int32_t words[2] = {id, 0};
    std::memcpy(block.u.name, words, sizeof words);
    int rc = driver(ifname, WIRELESS_DRIVER_GET_PARAM, &block, false);
    // The second word is read back as the answer. A null value pointer is accepted: the request is
    // still made and its answer dropped.
    if (rc == 0 && value) {
        std::memcpy(words, block.u.name, sizeof words);
        *value = words[1];
    }
    return rc;
}

int vesk_set_key_usage_threshold(const char* ifname, int n) { return vesk_ioctl_param(ifname, 1024, n); }

int vesk_get_key_usage_threshold(const char* ifname) {
    int value = 0;
    return vesk_ioctl_get_param(ifname, 1024, &value) == 0 ? value : -1;
}

int vesk_set_tx_keyid(const char* ifname, int keyid) { return vesk_ioctl_param(ifname, 1025, keyid); }

int vesk_ioctl_hostapd(const char* ifname, vesk_hostapd_request* record, size_t length) {
    // The record must reach at least to its key field, and its length must fit the 16-bit length
    // of the block.
    if (!record || length < offsetof(vesk_hostapd_request, key) || length > UINT16_MAX) return -1;
    iwreq block{};
    block.u.data.pointer = record;
    block.u.data.length = static_cast<uint16_t>(length);
    // Any driver failure becomes -1 here; the key functions map it on to their own codes.
    return driver(ifname, WIRELESS_DRIVER_HOSTAPD, &block, true) == 0 ? 0 : -1;
}

int vesk_set_encryption_key(const char* ifname, const unsigned char* addr, int idx, int alg,
                            const unsigned char* key, size_t key_len) {
    // The range check on alg also guards the index into alg_names below. A null key is accepted
    // only with length 0.
    if (alg < VESK_ALG_NONE || alg > VESK_ALG_CCMP || idx < 0 || idx > 255 || key_len > VESK_MAX_KEY_LEN ||
        (!key && key_len)) {
        return -1;
    }
    // The set record is sized for this key alone, while a get uses the fixed largest size.
    const size_t size = VESK_SET_KEY_RECORD_SIZE(key_len);
    Record record = new_record(size, VESK_SET_KEY, addr, idx);
    if (!record) return -2;
    std::memcpy(record->alg, alg_names[alg], std::strlen(alg_names[alg]));
    record->key_len = static_cast<uint16_t>(key_len);
    if (key_len) std::memcpy(record->key, key, key_len);
    return vesk_ioctl_hostapd(ifname, record.get(), size) == 0 ? 0 : -3;
}

int vesk_get_encryption_key(const char* ifname, const unsigned char* addr, int idx, int* alg, unsigned char* key,
                            size_t* key_len) {
    if (!alg || !key || !key_len) return -1;
    Record record;
    if (int rc = get_key(ifname, addr, idx, &record); rc != 0) return rc;
    // Translates the driver's name back to a code by comparing the whole field, padding included.
    // A name outside the table leaves *alg as it was.
    for (int code = VESK_ALG_NONE; code <= VESK_ALG_CCMP; ++code) {
        char name[sizeof record->alg] = {};
        std::memcpy(name, alg_names[code], std::strlen(alg_names[code]));
        if (std::memcmp(name, record->alg, sizeof name) == 0) *alg = code;
    }
    // A length beyond the record is the driver's error, not a key.
    if (record->key_len > VESK_MAX_KEY_LEN || record->key_len > *key_len) return -3;
    *key_len = record->key_len;
    std::memcpy(key, record->key, record->key_len);
    return 0;
}

// Issues a get-key request and takes only the sequence field, so it fails with the codes of
// get_key. The counter buffer must hold the full field.
int vesk_get_transmit_counter(const char* ifname, const unsigned char* addr, int idx, unsigned char* counter) {
    if (!counter) return -1;
    Record record;
    if (int rc = get_key(ifname, addr, idx, &record); rc != 0) return rc;
    std::memcpy(counter, record->seq, sizeof record->seq);
    return 0;
}

}  // extern "C"
