/* What the wireless driver understands beyond the kernel's own requests:
 * its private requests and the record of its hostapd request. C, since the
 * station and key API hands these records across a C boundary.
 *
 * Private requests travel in the kernel's `struct iwreq` (device.h,
 * driver_request): the interface name in its first 16 bytes, then
 *   parameter set (0x8BE0) and get (0x8BE1): parameter id and value, two
 *     native 32-bit words at the start of the request data (u.name);
 *   hostapd request (0x8BE3): u.data points at a vesk_hostapd_request of
 *     u.data.length bytes, which the driver fills for a get.
 */
#ifndef DEVICE_WIRELESS_DRIVER_H
#define DEVICE_WIRELESS_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    WIRELESS_DRIVER_SET_PARAM = 0x8BE0,
    WIRELESS_DRIVER_GET_PARAM = 0x8BE1,
    WIRELESS_DRIVER_HOSTAPD = 0x8BE3
};

enum { VESK_SET_KEY = 6, VESK_GET_KEY = 7 };

/* In the unit's byte order. A set-key record is 92 + key length bytes; a
 * get-key record is 124, room for at most 76 key bytes. */
typedef struct vesk_hostapd_request {
    uint32_t cmd;
    uint8_t sta_addr[6];   /* ff:ff:ff:ff:ff:ff when no station is given */
    uint8_t pad[2];
    char alg[16];          /* "none", "WEP", "TKIP" or "CCMP", NUL-filled */
    uint32_t flags;
    uint32_t err;          /* filled by the driver */
    uint8_t idx;
    uint8_t seq[8];        /* the key's transmit sequence counter */
    uint8_t pad2;
    uint16_t key_len;
    uint8_t key[];
} vesk_hostapd_request;

#define VESK_SET_KEY_RECORD_SIZE(n) (92 + (size_t)(n))
#define VESK_GET_KEY_RECORD_SIZE 124
#define VESK_MAX_KEY_LEN (VESK_GET_KEY_RECORD_SIZE - 48)

#ifdef __cplusplus
}
static_assert(offsetof(vesk_hostapd_request, alg) == 12);
static_assert(offsetof(vesk_hostapd_request, flags) == 28);
static_assert(offsetof(vesk_hostapd_request, idx) == 36);
static_assert(offsetof(vesk_hostapd_request, seq) == 37);
static_assert(offsetof(vesk_hostapd_request, key_len) == 46);
static_assert(offsetof(vesk_hostapd_request, key) == 48);

namespace device {

// On a development machine driver requests travel as datagrams to the
// abstract socket "wireless-driver" (qualified by the device root), which
// the stand-in of the driver serves: the header, the iwreq block, then
// data_length bytes of data; the reply is the reply header, the block and
// the data.
inline constexpr const char* driver_socket_name = "wireless-driver";
struct DriverRequestHeader {
    uint32_t request;
    uint32_t data_length;
};
struct DriverReplyHeader {
    int32_t result;
    int32_t error;   // errno of a failed request
    uint32_t data_length;
};

}  // namespace device
#endif

#endif
