// Rate lines, transmit queue lines and WME queue lines of a radio's file.
#include <cctype>

#include "dot11prov/diag.h"
#include "dot11prov/hostapd_conf.h"

namespace dot11 {

namespace {

// Entry i is 2^(i+1) - 1, so the ascending order is what makes the position plus one equal the
// exponent: "15" sits at index 3 and gives 4. window_exponent loops over exactly ten entries, so a
// change in length must be made there too.
const char* const contention_windows[] = {"1", "3", "7", "15", "31", "63", "127", "255", "511", "1023"};

// 1 + the position of the window size in the list (its exponent), 0 when unlisted.
int window_exponent(const std::string& value) {
    for (int i = 0; i < 10; ++i) {
        if (value == contention_windows[i]) return i + 1;
    }
    return 0;
}

struct QueueKey {
    const char* suffix;
    const char* property;
};

const QueueKey tx_queue_keys[] = {{"aifs", "aifs"}, {"cwmin", "cwmin"}, {"cwmax", "cwmax"}, {"burst", "burst"}};

// Values go out exactly as configured, so cwmin and cwmax stay window sizes here, while the WME
// lines carry exponents. A property that is not filled gives no line.
void tx_queue_write_one(ConfText& out, const std::string& queue, Object member) {
    for (const QueueKey& k : tx_queue_keys) {
        if (member.filled(k.property)) out.line("tx_queue_" + queue + "_" + k.suffix, member.get(k.property));
    }
}

}  // namespace

// Parsing stops at the first character that does not fit, so "54" gives 540, and text without a
// leading digit gives 0.
long rate_in_100kbps(std::string_view rate) {
    long whole = 0;
    size_t i = 0;
    for (; i < rate.size() && std::isdigit(static_cast<unsigned char>(rate[i])); ++i) {
        whole = whole * 10 + (rate[i] - '0');
        // Testing after each digit keeps the next multiplication, and the final one by ten, within
        // a 32-bit long.
        if (whole > 100000000) return 0;
    }
    long tenths = 0;
    if (i < rate.size() && rate[i] == '.') {
        // Tenths, rounded on the hundredths: "5.5", "5.50" and "5.49" all give 55.
        auto digit = [&](size_t k) {
            return k < rate.size() && std::isdigit(static_cast<unsigned char>(rate[k])) ? rate[k] - '0' : 0;
        };
        // The carry may make this 10, which the sum below absorbs: "5.95" gives 50 + 10 = 60.
        tenths = digit(i + 1) + (digit(i + 2) >= 5 ? 1 : 0);
    }
    return whole * 10 + tenths;
}

// The line is written even when the group has no members, as the key with nothing after the equals
// sign.
void rate_write_set(ConfText& out, const std::string& radio, const char* class_name, const char* key,
                    const Model& model) {
    std::string line = std::string(key) + "=";
    bool first = true;
    for (Object member : model.group(class_name, radio.c_str())) {
        if (!first) line += ' ';
        first = false;
        if (member.filled("rate")) line += std::to_string(rate_in_100kbps(member.str("rate")));
    }
    out.text(line + "\n");
}

void tx_queue_write_conf(ConfText& out, const std::string& radio, const Model& model) {
    for (Object member : model.group("tx-queue", radio.c_str())) {
        if (!member.has("queue")) {
            eprintf("tx-queue does not have a queue member");
            continue;
        }
        std::string queue = member.str("queue");
        tx_queue_write_one(out, queue, member);
        // The beacon queue has no member of its own in this loop; it repeats the settings of
        // data0.
        if (queue == "data0") tx_queue_write_one(out, "beacon", member);
    }
}

void wme_queue_write_conf(ConfText& out, const std::string& radio, const Model& model) {
    for (Object member : model.group("wme-queue", radio.c_str())) {
        if (!member.has("queue")) {
            eprintf("wme_queue does not have a queue member");
            continue;
        }
        const std::string prefix = "wme_ac_" + member.str("queue") + "_";
        if (member.filled("aifs")) out.line(prefix + "aifs", member.str("aifs"));
        // The window size is turned into its exponent: "15" is written as 4, and a size outside
        // the list as 0.
        if (member.filled("cwmin")) out.line(prefix + "cwmin", std::to_string(window_exponent(member.str("cwmin"))));
        if (member.filled("cwmax")) out.line(prefix + "cwmax", std::to_string(window_exponent(member.str("cwmax"))));
        if (member.filled("txop-limit")) out.line(prefix + "txop_limit", member.str("txop-limit"));
        out.line(prefix + "acm", "0");
    }
}

}  // namespace dot11
