// The rows behind input_records: per field, what its posted value becomes
// and where it is written. One engine (compat_inputs.cc) plans and writes
// them.
#pragma once

namespace compat {

enum class In {
    kText,            // the posted text
    kSecret,          // the posted key; "@unchanged@" keeps the stored one
    kWords,           // the posted word through the table `a` ("word=value|...")
    kConstant,        // `a`, whatever was posted
    kAddress,         // the address of the inputs <field without "3">0..3
    kRadiusAddress,   // the same; four empty inputs write nothing
    kFlagPair,        // one of three words to two flags (table n)
    kWdsBridge,       // "Internal" or "Guest"; read by the link's address row
    kWdsRadio,        // "1" or "2": the name of that radio
    kWdsRemote,       // status, remote address and bridge membership
    kWdsWepEnabled,   // "off" clears a stored key
    kWdsWepKeyLength, // an empty text writes nothing
    kWdsWepKey,       // the key; cleared when the link's WEP is posted "off"
    kChannel,         // "Auto": channel-policy best; else a static channel
    kThreshold,       // "Auto": the largest value `b`
    kMode,            // mode label; default rates when the mode changes
    kRates,           // the rate list of one radio
    kLoadBalancing,   // "off": the three thresholds of every radio to 0
    kLoadThreshold,   // 0 when load balancing is posted off, else posted
    kStationIsolation,
    kAdminPassword,
    kSecurityMode,    // pairs of `targets` (BSS) and `a` (service set); key prefix `b`
    kAuthServer,      // "builtIn": the internal RADIUS server
    kVwnStatus,       // network n
    kVwnVlan,         // network n
    kWelcomeText,     // one line of text
    kReset,
};

struct InputRow {
    const char* field;
    In shape;
    const char* class_name;
    // The targets: "" for none (a singleton, or class-wide where the form
    // means every instance), "=<name>" for a fixed instance, else AP keys
    // "KEY" or "KEY?FLAG[+FLAG]" (only when the unit has those flags), in
    // the order written, separated by commas.
    const char* targets;
    const char* property;
    const char* a = nullptr;
    const char* b = nullptr;
    int n = 0;
    const char* where_field = nullptr;
    const char* where_value = nullptr;
    // The network's RADIUS server field: "builtIn" there skips this row.
    const char* unless_builtin = nullptr;
};

extern const InputRow* const kInputRows;
extern const int kInputRowCount;

}  // namespace compat
