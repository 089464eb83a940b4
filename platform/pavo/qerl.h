// QERL evaluation: a request document in, a result document out.
//
// Requests: "<qerl>" holding one statement (select, update, insert, delete,
// each optionally followed by a sibling "<where>") or one
// "<write-transaction>" of such statements; or "<get_conf/>", answered with
// the configuration document. Results: "<qerl_result>" with rc, error (when
// rc is not 0), counter and dataset. A request whose writes end with a save
// is answered once the file is written, or, as `<qerl save="queued">`, once
// the save is queued (a stop still finishes it; a failure is only logged;
// writes that stand but failed are not saved).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pavo {

// Result codes.
enum Rc {
    kOk = 0,
    kMalformed = 1,       // not a QERL document, or a statement or where clause out of shape
    kNoClass = 2,         // no such class
    kBadProperty = 3,     // unknown, read-only, or required and missing
    kBadValue = 4,        // refused by the property's check
    kBadInstance = 5,     // no such instance, exists already, name missing or malformed
    kTooLarge = 6,        // request beyond the daemon's limits
    kActionFailed = 7,    // committed, but a provider or a daemon action (save, reset, reboot) failed
};

// Longest value and instance name accepted in a write.
inline constexpr size_t kMaxValue = 64 * 1024;
inline constexpr size_t kMaxName = 64;

std::string evaluate_request(std::string_view request);

// What a request is answered with. When it ends with a save of the running
// configuration, the save may still be under way (save != 0): text is the
// answer once it is done; a failed save answers answer_after_save instead.
struct Answer {
    std::string text;
    std::uint64_t save = 0;
    std::string failures_before_save;   // what failed before the save
    bool writes = false;   // reads_only, and the request writes: nothing was done
};
// reads_only: a request that writes is not evaluated (Answer::writes).
// refresh: selects run the providers' refresh functions first.
Answer evaluate_request_deferred(std::string_view request, bool reads_only = false, bool refresh = true);
// The answer once the save ended; save_failure: "" when it was saved.
std::string answer_after_save(const Answer& answer, const std::string& save_failure);
std::string error_result(int rc, const std::string& message);

// A name usable for an instance or group: 1..64 characters, letters, digits
// and "-_.:@+".
bool is_instance_name(std::string_view name);

}  // namespace pavo
