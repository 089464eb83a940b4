// The fields of the legacy settings form that a post may carry, as data:
// one row per field, in the order a posted form is applied.
#include "admin/compat/compat_input_rows.h"

#include <cstdlib>
#include <cstring>

#include "admin/compat/compat_inputs.h"

namespace compat {

namespace {

// Switches: "on" and "off"; an empty text counts as off.
constexpr const char* kUpDown = "on=up|off=down|=down";
// A switch the form shows in the model's own words.
constexpr const char* kUpDownAsStored = "on=up|off=down|up=up|down=down|=down";
// The pair with nothing before "=" catches an empty post, so a field sent without text is stored
// as "no". Without that pair map_word would find no match and the row would fail as an unknown
// word.
constexpr const char* kYesNo = "on=yes|off=no|=no";
constexpr const char* kOnOff = "on=on|off=off|=off";
// Takes the switch words and the stored digits alike: "on" and "1" both become "1", while "off",
// "0" and an empty text become "0". Because some of its words are digits, row_words offers no
// choices for rows that use it.
constexpr const char* kAcm = "on=1|1=1|off=0|0=0|=0";
// The switch picks one of two list modes: "on" stores accept-list, while "off" or an empty text
// stores deny-list.
constexpr const char* kMacMode = "on=accept-list|off=deny-list|=deny-list";

// Entries are written in list order, so a unit with RADIOS_2 gets the object named by AP.R2 first
// and then that of AP.R1. Without the flag the first entry drops out and AP.R1 is the one target.
constexpr const char* kEachRadio = "R2?RADIOS_2,R1";
// This list and kDefaultSet must name the same radios, in the same order and under the same flags.
// plan_security_mode pairs them by position, so with two radios R2B1 goes with R2B1S1 and R1B1
// with R1B1S1; a change to one list alone would set the mode on the wrong service set.
constexpr const char* kDefaultBss = "R2B1?RADIOS_2,R1B1";
constexpr const char* kDefaultSet = "R2B1S1?RADIOS_2,R1B1S1";
// The Bss and Set lists of each virtual network are paired by position in the same way as the
// default ones, so they have to change together.
constexpr const char* kVwn1Bss = "R2VWN1?RADIOS_2,R1VWN1";
constexpr const char* kVwn1Set = "R2VWN1S?RADIOS_2,R1VWN1S";
constexpr const char* kVwn2Bss = "R2VWN2?RADIOS_2,R1VWN2";
constexpr const char* kVwn2Set = "R2VWN2S?RADIOS_2,R1VWN2S";
// Flags joined with "+" must all be set for an entry to count. A unit with RADIOS_2 and GUEST but
// without VIRTUAL_WIRELESS_NETWORKS writes R1B2, R2B1, R2B2 and R1B1, in that order.
constexpr const char* kMacFilterBsses =
    "R1B2?GUEST,R2B1?RADIOS_2,R2B2?RADIOS_2+GUEST,R1VWN1?VIRTUAL_WIRELESS_NETWORKS,"
    "R1VWN2?VIRTUAL_WIRELESS_NETWORKS,R2VWN1?VIRTUAL_WIRELESS_NETWORKS+RADIOS_2,"
    "R2VWN2?VIRTUAL_WIRELESS_NETWORKS+RADIOS_2,R1B1";

}  // namespace

// P is the prefix of the form fields and R the AP key of the radio. The Mode row carries the names
// of its two rate fields in a and b, so that plan_mode can leave a posted list alone; the
// threshold rows carry in b the number written for "Auto", which is why a is filled with nullptr
// there. Each use adds ten rows, which count towards INPUT_RECORD_COUNT.
#define RADIO_ROWS(P, R, R_B1, R_B2)                                                                  \
    {P "SuperAG", In::kWords, "radio", R, "super-ag", kYesNo},                                      \
    {P "BasicRate", In::kRates, "basic-rate", R, "rate"},                                           \
    {P "BeaconInterval", In::kText, "radio", R, "beacon-interval"},                                 \
    {P "Channel", In::kChannel, "radio", R, "static-channel"},                                      \
    {P "FragmThreshold", In::kThreshold, "radio", R, "fragmentation-threshold", nullptr, "2346"},   \
    {P "Mode", In::kMode, "radio", R, "mode", P "BasicRate", P "SupportedRate"},                    \
    {P "RadioStatus", In::kWords, "radio", R, "tx-rx-status", kUpDown},                             \
    {P "RtsThreshold", In::kThreshold, "radio", R, "rts-threshold", nullptr, "2347"},               \
    {P "SupportedRate", In::kRates, "supported-rate", R, "rate"},                                   \
    {P "TxPowerAdjustment", In::kText, "radio", R, "tx-power"}

// Q is pasted into both the field name and the condition: TX_QUEUE_ROWS(2) makes
// "txQueueData2Aifs" and its siblings, each limited to the instance rows where queue is "data2".
// The two nullptr and the 0 only fill a, b and n, since the initializers are positional and
// where_field comes after them.
#define TX_QUEUE_ROWS(Q)                                                                                        \
    {"txQueueData" #Q "Aifs", In::kText, "tx-queue", kEachRadio, "aifs", nullptr, nullptr, 0, "queue", "data" #Q},   \
    {"txQueueData" #Q "Burst", In::kText, "tx-queue", kEachRadio, "burst", nullptr, nullptr, 0, "queue", "data" #Q}, \
    {"txQueueData" #Q "Cwmax", In::kText, "tx-queue", kEachRadio, "cwmax", nullptr, nullptr, 0, "queue", "data" #Q}, \
    {"txQueueData" #Q "Cwmin", In::kText, "tx-queue", kEachRadio, "cwmin", nullptr, nullptr, 0, "queue", "data" #Q}

// The form numbers these queues while the model names them, so the name is passed in as AC. The
// pairing is made where the macro is used: 0 is "vo", 1 "vi", 2 "be" and 3 "bk", and WME_ACM_ROW
// has to be given the same pairs.
#define WME_QUEUE_ROWS(Q, AC)                                                                                         \
    {"wmeQueueData" #Q "Aifs", In::kText, "wme-queue", kEachRadio, "aifs", nullptr, nullptr, 0, "queue", AC},          \
    {"wmeQueueData" #Q "Cwmax", In::kText, "wme-queue", kEachRadio, "cwmax", nullptr, nullptr, 0, "queue", AC},        \
    {"wmeQueueData" #Q "Cwmin", In::kText, "wme-queue", kEachRadio, "cwmin", nullptr, nullptr, 0, "queue", AC},        \
    {"wmeQueueData" #Q "TxopLimit", In::kText, "wme-queue", kEachRadio, "txop-limit", nullptr, nullptr, 0, "queue", AC}

// Kept apart from WME_QUEUE_ROWS because the table lists the four acm rows together, right after
// the other rows of queue 0, and the order of the table is the order of planning.
#define WME_ACM_ROW(Q, AC) {"wmeQueueData" #Q "Acm", In::kWords, "wme-queue", kEachRadio, "acm", kAcm, nullptr, 0, "queue", AC}

// The engine reads the link name as targets + 1, so these targets must stay a single "=<name>"
// entry. It also builds field names from that link: "wds" + "wlan0wds0" + "Bridge" has to equal
// the field made here for K = 0. WepEnabled and wepKey both write wep-key, and the later row's
// value would win, so the wepKey row looks at the switch itself.
#define WDS_ROWS(K)                                                                                   \
    {"wdswlan0wds" #K "Radio", In::kWdsRadio, "interface", "=wlan0wds" #K, "radio"},                \
    {"wdswlan0wds" #K "RemoteAddress", In::kWdsRemote, "interface", "=wlan0wds" #K, "remote-mac"},  \
    {"wdswlan0wds" #K "Bridge", In::kWdsBridge, "bridge-port", "=wlan0wds" #K, "interface"},        \
    {"wdswlan0wds" #K "useAsciiWepKeys", In::kWords, "interface", "=wlan0wds" #K, "wep-key-ascii", kYesNo}, \
    {"wdswlan0wds" #K "WepEnabled", In::kWdsWepEnabled, "interface", "=wlan0wds" #K, "wep-key"},    \
    {"wdswlan0wds" #K "wepKeyLength", In::kWdsWepKeyLength, "interface", "=wlan0wds" #K, "wep-key-length"}, \
    {"wdswlan0wds" #K "wepKey", In::kWdsWepKey, "interface", "=wlan0wds" #K, "wep-key"}

// The security fields of one network: P is the fields' prefix, B its BSSes
// and S their service sets.
#define SECURITY_ROWS(P, B, S)                                                                               \
    {P "securityMode", In::kSecurityMode, "interface", B, "security", S, P},                              \
    {P "wepTransferKeyIndex", In::kText, "interface", S, "wep-default-key"},                               \
    {P "wepKeyLength", In::kText, "interface", S, "wep-key-length"},                                       \
    {P "useAsciiWepKeys", In::kWords, "interface", S, "wep-key-ascii", kYesNo},                            \
    {P "wepKey1", In::kSecret, "interface", S, "wep-key-1"},                                               \
    {P "wepKey2", In::kSecret, "interface", S, "wep-key-2"},                                               \
    {P "wepKey3", In::kSecret, "interface", S, "wep-key-3"},                                               \
    {P "wepKey4", In::kSecret, "interface", S, "wep-key-4"},                                               \
    {P "authAlgs", In::kFlagPair, "bss", B, nullptr, nullptr, nullptr, 0},                                 \
    {P "wpaPairwiseCipher", In::kFlagPair, "bss", B, nullptr, nullptr, nullptr, 1},                        \
    {P "wpaPskKey", In::kSecret, "interface", S, "wpa-personal-key"},                                      \
    {P "wpa2Clients", In::kFlagPair, "bss", B, nullptr, nullptr, nullptr, 2},                              \
    {P "wpa2PreAuth", In::kWords, "bss", B, "rsn-preauthentication", kOnOff},                              \
    {P "authServer", In::kAuthServer, "bss", B, "radius-ip"},                                              \
    {P "radiusIp3", In::kRadiusAddress, "bss", B, "radius-ip", nullptr, nullptr, 0, nullptr, nullptr, P "authServer"}, \
    {P "radiusKey", In::kSecret, "bss", B, "radius-key", nullptr, nullptr, 0, nullptr, nullptr, P "authServer"},       \
    {P "radiusAcctEnabled", In::kWords, "bss", B, "radius-accounting", kOnOff, nullptr, 0, nullptr, nullptr, P "authServer"}, \
    {P "allowNonWpaClients", In::kWords, "bss", B, "wpa-allow-non-wpa-stations", kOnOff}

// N is used twice: as text in the field names and as the number n. The Status and VlanId rows have
// no targets because plan_row derives their BSSes, VLAN role and bridge from n. SECURITY_ROWS gets
// "vwn1" or "vwn2" as prefix, which makes fields such as "vwn1wpaPskKey".
#define VWN_ROWS(N, B, S)                                                                   \
    {"vwn" #N "Status", In::kVwnStatus, "bss", nullptr, "status", nullptr, nullptr, N},     \
    {"vwn" #N "Ssid", In::kText, "interface", S, "ssid"},                                  \
    {"vwn" #N "VlanId", In::kVwnVlan, "interface", nullptr, "vlan-id", nullptr, nullptr, N}, \
    {"vwn" #N "BlockBroadcasts", In::kText, "bss", B, "ignore-broadcast-ssid"},            \
    SECURITY_ROWS("vwn" #N, B, S)

// The position of a row is also its index in input_records, and it decides who wins when two rows
// set one property: the later value is kept. With RADIOS_SAME_SSID set, r1b1s1Ssid also writes
// R2B1S1, yet a changed r2b1s1Ssid further down overrides it there. Once resetConfiguration is
// planned, the rows below it are skipped, except reboot. Field names should stay unique, as
// input_row finds just the first row of a name.
constexpr InputRow kInputRowTable[] = {
    {"accessPointName", In::kText, "host", "", "id"},
    {"apDetectionEnabled", In::kWords, "radio", "", "ap-detection", kOnOff},
    {"contentFilter", In::kWords, "tinyproxy", "", "status", kUpDown},
    {"dhcpServerEnabled", In::kWords, "dhcp-server", "", "status", kUpDown},
    {"dhcpServerEndIp3", In::kAddress, "dhcp-server", "", "endIp"},
    {"dhcpServerLeaseTime", In::kText, "dhcp-server", "", "leaseTime"},
    {"dhcpServerStartIp3", In::kAddress, "dhcp-server", "", "startIp"},
    {"dhcpWinsIp3", In::kAddress, "dhcp-server", "", "wins"},
    {"dnsOne3", In::kAddress, "host", "", "static-dns-1"},
    {"dnsTwo3", In::kAddress, "host", "", "static-dns-2"},
    {"dynamicDns", In::kWords, "host", "", "dns-via-dhcp", kUpDown},
    {"firewallEnabled", In::kWords, "firewall", "", "status", kUpDown},
    {"gateway3", In::kAddress, "static-ip-route", "", "gateway", nullptr, nullptr, 0, "mask", "0.0.0.0"},
    {"intrusionDetectionSystemEnabled", In::kWords, "firewall", "", "ids-status", kUpDown},
    {"ipsecPassthroughEnabled", In::kWords, "firewall", "", "ipsec-pass-through-status", kUpDown},
    {"ipsecPassthroughIp3", In::kAddress, "firewall", "", "ipsec-pass-through-destination"},
    {"lanConnectionType", In::kWords, "management", "", "dhcp-status", "dhcp=up|staticIp=down"},
    {"lanIp3", In::kAddress, "management", "", "static-ip"},
    {"lanNetmask3", In::kAddress, "management", "", "static-mask"},
    {"loadBalancingEnabled", In::kLoadBalancing, "radio", kEachRadio, nullptr},
    {"loadBalancingAdmissionControlUtilizationThreshold", In::kLoadThreshold, "radio", kEachRadio,
     "load-balance-no-association-utilization"},
    {"loadBalancingDisassociationStationThreshold", In::kLoadThreshold, "radio", kEachRadio,
     "load-balance-disassociation-stations"},
    {"loadBalancingDisassociationUtilizationThreshold", In::kLoadThreshold, "radio", kEachRadio,
     "load-balance-disassociation-utilization"},
    {"stpEnabled", In::kText, "interface", "IF_LAN", "stp"},
    {"stpHello", In::kText, "interface", "IF_LAN", "hello"},
    {"stpFd", In::kText, "interface", "IF_LAN", "fd"},
    {"stpPriority", In::kText, "interface", "IF_LAN", "priority"},
    {"newAdminPassword", In::kAdminPassword, "system", "", "password"},
    {"portForwardFtpEnabled", In::kWords, "firewall", "", "ftp-port-forward-status", kUpDown},
    {"portForwardFtpIp3", In::kAddress, "firewall", "", "ftp-port-forward-destination"},
    {"portForwardOtherEnabled", In::kWords, "firewall", "", "other-port-forward-status", kUpDown},
    {"portForwardOtherIp3", In::kAddress, "firewall", "", "other-port-forward-destination"},
    {"portForwardOtherPort", In::kText, "firewall", "", "other-port-forward-port"},
    {"portForwardSshEnabled", In::kWords, "firewall", "", "ssh-port-forward-status", kUpDown},
    {"portForwardSshIp3", In::kAddress, "firewall", "", "ssh-port-forward-destination"},
    {"portForwardWebEnabled", In::kWords, "firewall", "", "web-port-forward-status", kUpDown},
    {"portForwardWebIp3", In::kAddress, "firewall", "", "web-port-forward-destination"},
    {"pppPassword", In::kSecret, "interface", "IF_PPP", "password"},
    {"pppUsername", In::kText, "interface", "IF_PPP", "username"},
    {"pptpServerIp3", In::kAddress, "interface", "IF_PPP", "server"},
    {"dot11dEnabled", In::kWords, "dot11", "", "dot11d", kUpDownAsStored},
    RADIO_ROWS("r1", "R1", "R1B1", "R1B2"),
    {"r1b1DtimPeriod", In::kText, "bss", "R1B2?BSSES_SAME_DTIM,R1B1", "dtim-period"},
    {"r1b1MaxStations", In::kText, "bss", "R1B2?BSSES_SAME_MAX_STATIONS,R1B1", "max-stations"},
    {"r1b1s1Ssid", In::kText, "interface", "R2B1S1?RADIOS_SAME_SSID,R1B1S1", "ssid"},
    {"r1b2DtimPeriod", In::kText, "bss", "R1B2", "dtim-period"},
    {"r1b2MaxStations", In::kText, "bss", "R1B2", "max-stations"},
    {"r1b2s1Ssid", In::kText, "interface", "R2B2S1?RADIOS_SAME_SSID,R1B2S1", "ssid"},
    RADIO_ROWS("r2", "R2", "R2B1", "R2B2"),
    {"r2b1DtimPeriod", In::kText, "bss", "R2B2?BSSES_SAME_DTIM,R2B1", "dtim-period"},
    {"r2b1MaxStations", In::kText, "bss", "R2B2?BSSES_SAME_MAX_STATIONS,R2B1", "max-stations"},
    {"r2b1s1Ssid", In::kText, "interface", "R2B1S1", "ssid"},
    {"r2b2DtimPeriod", In::kText, "bss", "R2B2", "dtim-period"},
    {"r2b2MaxStations", In::kText, "bss", "R2B2", "max-stations"},
    {"r2b2s1Ssid", In::kText, "interface", "R2B2S1", "ssid"},
    {"splashScreenEnabled", In::kText, "portal", "", "welcome-screen"},
    {"splashScreenText", In::kWelcomeText, "portal", "", "welcome-screen-text"},
    TX_QUEUE_ROWS(0),
    TX_QUEUE_ROWS(1),
    TX_QUEUE_ROWS(2),
    TX_QUEUE_ROWS(3),
    {"wmeEnabled", In::kText, "radio", kEachRadio, "wme"},
    WME_QUEUE_ROWS(0, "vo"),
    WME_ACM_ROW(0, "vo"),
    WME_ACM_ROW(1, "vi"),
    WME_ACM_ROW(2, "be"),
    WME_ACM_ROW(3, "bk"),
    WME_QUEUE_ROWS(1, "vi"),
    WME_QUEUE_ROWS(2, "be"),
    WME_QUEUE_ROWS(3, "bk"),
    {"wmeWifiNoackTestEnabled", In::kText, "radio", kEachRadio, "wme_wifi_noack_test"},
    {"vpnPassthroughEnabled", In::kWords, "firewall", "", "vpn-pass-through-status", kUpDown},
    {"vpnPassthroughIp3", In::kAddress, "firewall", "", "vpn-pass-through-destination"},
    WDS_ROWS(0),
    WDS_ROWS(1),
    WDS_ROWS(2),
    WDS_ROWS(3),
    {"internalBlockBroadcasts", In::kText, "bss", kDefaultBss, "ignore-broadcast-ssid"},
    SECURITY_ROWS("", kDefaultBss, kDefaultSet),
    {"macFilterEnabled", In::kWords, "bss", kMacFilterBsses, "mac-acl-mode", kMacMode},
    {"resetConfiguration", In::kReset, "config", "", "startup"},
    {"relayHost", In::kText, "log", "", "relay-host"},
    {"relayPort", In::kText, "log", "", "relay-port"},
    {"relayEnabled", In::kText, "log", "", "relay-enabled"},
    {"stationIsolationEnabled", In::kStationIsolation, "radio", nullptr, "station-isolation"},
    VWN_ROWS(1, kVwn1Bss, kVwn1Set),
    VWN_ROWS(2, kVwn2Bss, kVwn2Set),
    {"reboot", In::kConstant, "system", "", "reboot", "yes"},
};

// The table has internal linkage, so the engine reaches it through this pointer and the count
// below. Both are const at namespace scope and get external linkage from the extern declarations
// in the header included above.
const InputRow* const kInputRows = kInputRowTable;
const int kInputRowCount = static_cast<int>(sizeof kInputRowTable / sizeof kInputRowTable[0]);
// Stops the build when a row is added or removed without adjusting INPUT_RECORD_COUNT, which also
// sizes input_records below. The macros expand to many rows, so a count made by eye is easily
// wrong.
static_assert(sizeof kInputRowTable / sizeof kInputRowTable[0] == INPUT_RECORD_COUNT);

// Defined in compat_inputs.cc. The declaration must stay outside the unnamed namespaces, or
// row_setter would refer to a different function, local to this file and without a body.
kx_err* apply_input_row(handler_context* context, int row);

namespace {

// A record holds a plain function pointer with no room for a row number, so the number becomes a
// template argument and each row gets a function of its own. The text argument is ignored: the
// engine reads the posted value from the context, because many rows need other fields as well.
template <int I>
kx_err* row_setter(handler_context* context, const char*) {
    return apply_input_row(context, I);
}

}  // namespace
}  // namespace compat

// Name and setter come from the same index, so they cannot drift apart. The index is a template
// argument and therefore has to be a constant expression.
#define INPUT_RECORD(i) {compat::kInputRowTable[i].field, &compat::row_setter<i>}
// Covers ten consecutive rows starting at t * 10: t = 12 gives the records 120 to 129.
#define INPUT_RECORDS_10(t)                                                                   \
    INPUT_RECORD(t * 10 + 0), INPUT_RECORD(t * 10 + 1), INPUT_RECORD(t * 10 + 2),             \
        INPUT_RECORD(t * 10 + 3), INPUT_RECORD(t * 10 + 4), INPUT_RECORD(t * 10 + 5),         \
        INPUT_RECORD(t * 10 + 6), INPUT_RECORD(t * 10 + 7), INPUT_RECORD(t * 10 + 8),         \
        INPUT_RECORD(t * 10 + 9)

extern "C" {

// Record i belongs to row i. The tens 0 to 20 cover the rows 0 to 209 and three single records
// cover 210 to 212, 213 in all; the extra element is a null pair that marks the end for a reader
// without the count. After adding a row, add its record here too: with a larger INPUT_RECORD_COUNT
// and no new record, the null pair would take the place of the last row.
const input_record input_records[INPUT_RECORD_COUNT + 1] = {
    INPUT_RECORDS_10(0),  INPUT_RECORDS_10(1),  INPUT_RECORDS_10(2),  INPUT_RECORDS_10(3),
    INPUT_RECORDS_10(4),  INPUT_RECORDS_10(5),  INPUT_RECORDS_10(6),  INPUT_RECORDS_10(7),
    INPUT_RECORDS_10(8),  INPUT_RECORDS_10(9),  INPUT_RECORDS_10(10), INPUT_RECORDS_10(11),
    INPUT_RECORDS_10(12), INPUT_RECORDS_10(13), INPUT_RECORDS_10(14), INPUT_RECORDS_10(15),
    INPUT_RECORDS_10(16), INPUT_RECORDS_10(17), INPUT_RECORDS_10(18), INPUT_RECORDS_10(19),
    INPUT_RECORDS_10(20),
    INPUT_RECORD(210), INPUT_RECORD(211), INPUT_RECORD(212),
    {nullptr, nullptr},
};

}  // extern "C"
