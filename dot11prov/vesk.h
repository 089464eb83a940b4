/* The station and key API for the unit's other programs: text commands to
 * hostapd's control socket of one wireless interface ("hostapd-<if>") and
 * private requests to the wireless driver (device/wireless_driver.h).
 *
 * Each text operation comes twice: vesk_<op>_fd works on a socket opened
 * with vesk_api_connect, vesk_<op> connects, runs it and closes (or returns
 * the negative connect result). A set command succeeds only when hostapd
 * answers exactly "OK". Station addresses are 6 bytes. Interface names
 * have at most 15 characters; longer ones are refused (-1).
 */
#ifndef DOT11PROV_VESK_H
#define DOT11PROV_VESK_H

#include <stddef.h>

#include "device/wireless_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { VESK_ALG_NONE = 0, VESK_ALG_WEP = 1, VESK_ALG_TKIP = 2, VESK_ALG_CCMP = 3 };

/* At most this many bytes of an information element. */
#define VESK_MAX_INFO_ELEM 1024

int vesk_api_connect(const char *ifname);

int vesk_set_generic_info_elem(const char *ifname, const unsigned char *bytes, size_t length);
int vesk_set_generic_info_elem_fd(int sock, const unsigned char *bytes, size_t length);
/* The number of bytes decoded into buffer; -1 no or a bad reply, -2 more than room. */
int vesk_get_generic_info_elem(const char *ifname, unsigned char *buffer, size_t room);
int vesk_get_generic_info_elem_fd(int sock, unsigned char *buffer, size_t room);
int vesk_michael_mic_failure_req(const char *ifname, const unsigned char *addr);
int vesk_michael_mic_failure_req_fd(int sock, const unsigned char *addr);
int vesk_get_sta_rsn_ie(const char *ifname, const unsigned char *addr, unsigned char *buffer, size_t room);
int vesk_get_sta_rsn_ie_fd(int sock, const unsigned char *addr, unsigned char *buffer, size_t room);
int vesk_get_sta_ssid(const char *ifname, const unsigned char *addr, unsigned char *buffer, size_t room);
int vesk_get_sta_ssid_fd(int sock, const unsigned char *addr, unsigned char *buffer, size_t room);
int vesk_deauthenticate(const char *ifname, const unsigned char *addr, int reason);
int vesk_deauthenticate_fd(int sock, const unsigned char *addr, int reason);
int vesk_disassociate(const char *ifname, const unsigned char *addr, int reason);
int vesk_disassociate_fd(int sock, const unsigned char *addr, int reason);
int vesk_set_auth_algs(const char *ifname, int n);
int vesk_set_auth_algs_fd(int sock, int n);
int vesk_ignore_mgmt_stype(const char *ifname, const unsigned char *addr, int n);
int vesk_ignore_mgmt_stype_fd(int sock, const unsigned char *addr, int n);
int vesk_set_privacy(const char *ifname, int n);
int vesk_set_privacy_fd(int sock, int n);

/* The open socket on "OK" to REGISTER (the caller owns it), else -1 (or the
 * negative connect result). */
int vesk_register_monitor(const char *ifname);
/* Sends UNREGISTER and closes the handle in any case; 0 for "OK". */
int vesk_unregister_monitor(int handle);

/* Driver parameters: 0, or -1 on failure. The get stores the value only
 * when the request succeeded. */
int vesk_ioctl_param(const char *ifname, int id, int value);
int vesk_ioctl_get_param(const char *ifname, int id, int *value);
int vesk_set_key_usage_threshold(const char *ifname, int n);
/* The threshold, or -1 when the request fails. */
int vesk_get_key_usage_threshold(const char *ifname);
int vesk_set_tx_keyid(const char *ifname, int keyid);
int vesk_ioctl_hostapd(const char *ifname, vesk_hostapd_request *record, size_t length);

/* addr NULL: the group key. Set: -1 a bad algorithm, index or key length,
 * -2 no memory, -3 the request failed. Get: -1 no memory or bad arguments,
 * -2 the request failed, -3 a key longer than *key_len or than the record
 * holds (buffer and *key_len then stay as they were). */
int vesk_set_encryption_key(const char *ifname, const unsigned char *addr, int idx, int alg,
                            const unsigned char *key, size_t key_len);
int vesk_get_encryption_key(const char *ifname, const unsigned char *addr, int idx, int *alg,
                            unsigned char *key, size_t *key_len);
/* The key's 8-byte transmit sequence counter into counter. */
int vesk_get_transmit_counter(const char *ifname, const unsigned char *addr, int idx, unsigned char *counter);

#ifdef __cplusplus
}
#endif

#endif
