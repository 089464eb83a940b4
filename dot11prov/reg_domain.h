// Regulatory domains: the channels a country allows per radio mode, loaded
// from "/etc/reg_domains.conf" into process-wide data that other programs
// of the unit may read too (hence the C interface).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Radio modes of the file ("11A" ... "PRIMEG"). */
enum {
    REG_MODE_11A = 0,
    REG_MODE_11B = 1,
    REG_MODE_TURBO = 2,
    REG_MODE_11G = 3,
    REG_MODE_TURBOG = 4,
    REG_MODE_PRIME = 5,
    REG_MODE_PRIMEG = 6
};

/* One channel range of a loaded domain: channels first + k * step(mode). */
typedef struct reg_domain_entry {
    char environment;          /* ' ' both, 'I' indoor, 'O' outdoor */
    int16_t mode;
    int16_t first_channel;
    int16_t channel_count;
    int16_t max_power;         /* sixth field of the line */
    int16_t dfs;               /* seventh field of the line */
    struct reg_domain_entry *next;
} reg_domain_entry;

/* Atheros code of the loaded country; -1 when nothing is loaded. */
extern int32_t regulatory_domain;
/* The loaded ranges, in load order. */
extern reg_domain_entry *reg_domains;

/* Loads the country's domains from the file (a device path); 0 or -1. */
int reg_domain_initialize(const char *country, const char *path);
/* Writes the channels of the mode; their number, or -1 when more than room. */
int reg_domain_channel_list(int mode, int16_t *channels, int room);
int reg_domain_channel_step(int mode);
/* The first loaded range holding the channel in that mode (PRIME counts as
 * TURBO, PRIMEG as TURBOG), or NULL. */
reg_domain_entry *hostapd_get_rd_entry(int mode, int channel);
/* 0 when the country is two characters long and listed in the file. */
int reg_domain_validate_country(const char *country, const char *path);
void reg_domain_cleanup(void);
/* Code of an Atheros regulatory domain name, or -1. */
int get_atheros_reg_domain(const char *name);

#ifdef __cplusplus
}

namespace dot11 {
inline constexpr const char* reg_domains_path = "/etc/reg_domains.conf";
inline constexpr int reg_mode_count = 7;
}  // namespace dot11
#endif
