// The rows behind output_records: per field, the shape of its text and
// where in the model it is read. One engine (compat_outputs.cc) runs them.
#pragma once

#include "admin/compat/inline_text.h"

namespace compat {

enum class Shape {
    kValue,            // the value as read
    kDefault,          // the value; `a` when there is none
    kDefaultOrEmpty,   // the value; `a` when there is none or it is empty
    kThreshold,        // as kDefaultOrEmpty, and `a` for the largest value `b` too
    kOctet,            // the n-th dotted part of the value
    kUpOn,             // "on" for "up", else "off"; `a` (may be null) when none
    kYesOn,            // "on" for "yes", else "off"; `a` when none
    kSecret,           // "@unchanged@" when a key is stored, else ""
    kEquals,           // `b` when the value is exactly `a`, else `c` (also when none)
    kNonEmptyOn,       // "on" for a non-empty value, else "off"
    kTwoSwitch,        // `property` and `a` as switches, words of set n
    kRadioStatus,      // up→on; "on" when none or empty
    kModeLabel,        // the radio mode's display label
    kChannel,          // "Auto" for channel-policy "best", else static-channel
    kLoadBalancing,    // "on" when one of three thresholds is set
    kGuestSubnet,      // ip AND mask of the guest interface
    kLanVlanId,
    kGuestVlanId,
    kVlanRoleId,       // vlan-id of the VLAN interface of role `a`
    kWdsRadio,         // "2" when the link is on radio R2, else "1"
    kWdsBridge,        // "Guest" when the link is a port of brguest
    kApTable,
    kBlockedUrlTable,
    kNothing,          // a field with no model value behind it
};

// Where the instance name comes from.
enum class Source {
    kClass,      // none: class-wide (singletons and rows class-wide by design)
    kApKey,      // AP.<instance>; a unit without that key shows ""
    kFixed,      // the instance name itself
    kEthernet,   // the wired interface of role <instance>
};

// Its texts sit in the row (InlineText), so the table needs no fixing up
// when the program starts.
struct Row {
    InlineText<52> field;
    Shape shape;
    InlineText<20> class_name;
    Source source;
    InlineText<12> instance;
    InlineText<40> property;
    InlineText<28> a = nullptr;
    InlineText<12> b = nullptr;
    InlineText<12> c = nullptr;
    int n = 0;
    InlineText<8> where_field = nullptr;
    InlineText<8> where_value = nullptr;
};

extern const Row* const kRows;
extern const int kRowCount;

}  // namespace compat
