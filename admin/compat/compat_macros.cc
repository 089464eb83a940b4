/*
 * Gives the page templates a field's text, the form rows of a settings section, and the checked or
 * selected word of a control. Each of these starts in field_text, which finds the field's row and
 * takes the text its getter returns. Comparisons go through compare, whose result codes the
 * plug-in macros turn into returned texts, while the template functions turn them into the word,
 * or into an empty text with an entry in the page's error list. compat_register_template_functions
 * belongs at the start of a request, because it drops the model snapshot that the getters may read
 * from.
 */
#include "admin/compat/compat_macros.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/compat/compat_inputs.h"
#include "admin/compat/compat_model.h"
#include "admin/compat/compat_outputs.h"
#include "admin/compat/compat_text.h"
#include "framework/kxcgi.h"

namespace {

constexpr const char* kUnit = "src/apc_output";

// The field's text, or none without a row or a value.
std::optional<std::string> field_text(const char* field) {
    // A null or unknown name finds no row and ends here, so callers can pass a template's argument
    // straight through.
    const output_record* record = compat::find_record(field);
    if (!record) return std::nullopt;
    char* value = record->getter();
    if (!value) return std::nullopt;
    // The getter hands over heap text, so it is copied before it is freed.
    std::string text = value;
    std::free(value);
    return text;
}

// "<field>, <value>": leading commas skipped, the field up to the next
// comma, the value everything after it; both without blanks and tabs at
// either end. -1 when there is no value; otherwise the comparison.
int compare(const char* argument, std::string* field_out) {
    // A null argument is read as an empty one, which has no comma and therefore ends as -1.
    std::string_view s(argument ? argument : "");
    size_t start = s.find_first_not_of(',');
    // An argument of commas alone has no start, and substr with npos would throw, so it becomes
    // the empty text.
    s = start == std::string_view::npos ? std::string_view() : s.substr(start);
    // Only the first comma separates, so a value may itself hold commas: ",, r1Mode , a,b " gives
    // the field "r1Mode" and the value "a,b". Without a comma, substr(0, npos) takes the whole
    // text as the field.
    size_t comma = s.find(',');
    std::string field(s.substr(0, comma));
    char* trimmed_field = trim_blanks(field.c_str());
    std::string name = trimmed_field ? trimmed_field : "";
    std::free(trimmed_field);
    if (field_out) *field_out = name;
    // The missing value is reported before the field is looked up, so an unknown field without a
    // comma gives -1, not -2.
    if (comma == std::string_view::npos) return -1;
    char* value = trim_blanks(std::string(s.substr(comma + 1)).c_str());
    if (!value) return -1;
    std::string compare_value = value;
    std::free(value);
    // An empty name skips the lookup and ends as -2, the same as a field without a row or a value.
    std::optional<std::string> text = name.empty() ? std::nullopt : field_text(name.c_str());
    if (!text) return -2;
    // The match is exact: "On" differs from "on", and blanks around the field's own text count,
    // since only the argument was trimmed.
    return *text == compare_value ? 1 : 0;
}

// Maps the comparison to new heap text that the caller frees. Both failures come back as text in
// the word's place, where attribute_function reports them apart from its result.
char* attribute_macro(const char* argument, const char* word, const char* null_text, const char* no_value_text) {
    switch (compare_macro_argument(argument)) {
        case 1: return strdup(word);
        case 0: return strdup("");
        case -2: return strdup(null_text);
        default: return strdup(no_value_text);
    }
}

// The copy passes to whoever receives *out. A failed copy is the one way the template functions
// below return an error.
NEOERR* out_text(const std::string& text, char** out) {
    *out = strdup(text.c_str());
    return *out ? STATUS_OK : nerr_raise(NERR_NOMEM, "out of memory");
}

// The attribute word, or "" with the reason listed under KX.err: an
// error's text in the attribute would read as the word itself.
NEOERR* attribute_function(const char* in, char** out, const char* word) {
    // 1 gives the word and 0 falls through to the empty text without a report; the negative
    // results are reported first and then give the empty text too.
    int result = compare_macro_argument(in);
    if (result == 1) return out_text(word, out);
    if (result < 0) {
        // The word's first letter tells the two callers apart, so a third word would need a
        // function name of its own here.
        kx_err* err = kx_err_raise(word[0] == 'c' ? "compat_checked_function" : "compat_selected_function", kUnit,
                                   __LINE__, "%s macro error: %s for macro %s", word,
                                   result == -1 ? "no compare value supplied" : "null value returned", in ? in : "");
        // The error still belongs to this function after it is added to the request's data, so it
        // is freed here.
        _add_errors(kxcgi_request_hdf(), err);
        kx_err_free(err);
    }
    return out_text("", out);
}

// The settings page's sections: the fields of each, in the page's order.
struct Section {
    const char* name;
    const char* fields;  // separated by blanks
};

// Neighbouring literals join without a gap, so the blank that ends a line keeps two names apart:
// without it "dnsTwo0 " and "dnsTwo1" would become the single name "dnsTwo0dnsTwo1". Exactly one
// blank must part the names, because a second one would yield a row with an empty name.
constexpr Section kSections[] = {
    {"system",
        "accessPointName relayEnabled relayHost relayPort contentFilter dnsOne0 dnsOne1 dnsOne2 dnsOne3 dnsTwo0 "
        "dnsTwo1 dnsTwo2 dnsTwo3 dynamicDns firmwareVersion model platform gateway0 gateway1 gateway2 gateway3 "
        "ipsecPassthroughEnabled ipsecPassthroughIp0 ipsecPassthroughIp1 ipsecPassthroughIp2 "
        "ipsecPassthroughIp3 showLastXEvents showLastXUrls splashScreenEnabled splashScreenText "
        "vpnPassthroughEnabled vpnPassthroughIp0 vpnPassthroughIp1 vpnPassthroughIp2 vpnPassthroughIp3 "
        "locallyModified clusterSize"},
    {"lan",
        "actualLanIpAddress actualLanNetmask guestMacAddress guestSubnet guestTotalBytesReceived "
        "guestTotalBytesTransmitted guestTotalErrorsOnReception guestTotalErrorsOnTransmission "
        "guestTotalPacketsReceived guestTotalPacketsTransmitted guestVlanId lanConnectionType lanIp0 lanIp1 "
        "lanIp2 lanIp3 actualLanIp0 actualLanIp1 actualLanIp2 actualLanIp3 lanMacAddress lanNetmask0 "
        "lanNetmask1 lanNetmask2 lanNetmask3 actualLanNetmask0 actualLanNetmask1 actualLanNetmask2 "
        "actualLanNetmask3 lanTotalBytesReceived lanTotalBytesTransmitted lanTotalErrorsOnReception "
        "lanTotalErrorsOnTransmission lanTotalPacketsReceived lanTotalPacketsTransmitted lanVlanId stpEnabled "
        "stpHello stpFd stpPriority"},
    {"radios",
        "apDetectionEnabled loadBalancingEnabled loadBalancingAdmissionControlUtilizationThreshold "
        "loadBalancingDisassociationStationThreshold loadBalancingDisassociationUtilizationThreshold r1SuperAG "
        "r1ActualChannel r1BeaconInterval r1Channel r1FragmThreshold r1Freq r1Mode r1RadioStatus r1RtsThreshold "
        "r1TxPowerAdjustment r1b1DtimPeriod r1b1MacAddress r1b1MaxStations r1b1s1Ssid r1b1s1TotalBytesReceived "
        "r1b1s1TotalBytesTransmitted r1b1s1TotalErrorsOnReception r1b1s1TotalErrorsOnTransmission "
        "r1b1s1TotalPacketsReceived r1b1s1TotalPacketsTransmitted r1b2DtimPeriod r1b2MacAddress r1b2MaxStations "
        "r1b2s1Ssid r1b2s1TotalBytesReceived r1b2s1TotalBytesTransmitted r1b2s1TotalErrorsOnReception "
        "r1b2s1TotalErrorsOnTransmission r1b2s1TotalPacketsReceived r1b2s1TotalPacketsTransmitted r2SuperAG "
        "r2ActualChannel r2BeaconInterval r2Channel r2FragmThreshold r2Freq r2Mode r2RadioStatus r2RtsThreshold "
        "r2TxPowerAdjustment r2b1DtimPeriod r2b1MacAddress r2b1MaxStations r2b1s1Ssid r2b1s1TotalBytesReceived "
        "r2b1s1TotalBytesTransmitted r2b1s1TotalErrorsOnReception r2b1s1TotalErrorsOnTransmission "
        "r2b1s1TotalPacketsReceived r2b1s1TotalPacketsTransmitted r2b2DtimPeriod r2b2MacAddress r2b2MaxStations "
        "r2b2s1Ssid r2b2s1TotalBytesReceived r2b2s1TotalBytesTransmitted r2b2s1TotalErrorsOnReception "
        "r2b2s1TotalErrorsOnTransmission r2b2s1TotalPacketsReceived r2b2s1TotalPacketsTransmitted "
        "ieee80211aChannels ieee80211bChannels ieee80211gChannels AtherosTurboChannels AtherosDynTurboChannels "
        "AtherosTurboGChannels AtherosDynTurboGChannels dot11dEnabled stationIsolationEnabled"},
    {"queues",
        "txQueueData0Aifs txQueueData0Burst txQueueData0Cwmax txQueueData0Cwmin txQueueData1Aifs "
        "txQueueData1Burst txQueueData1Cwmax txQueueData1Cwmin txQueueData2Aifs txQueueData2Burst "
        "txQueueData2Cwmax txQueueData2Cwmin txQueueData3Aifs txQueueData3Burst txQueueData3Cwmax "
        "txQueueData3Cwmin wmeEnabled wmeQueueData0Aifs wmeQueueData0Cwmax wmeQueueData0Cwmin "
        "wmeQueueData0TxopLimit wmeQueueData0Acm wmeQueueData1Acm wmeQueueData2Acm wmeQueueData3Acm "
        "wmeQueueData1Aifs wmeQueueData1Cwmax wmeQueueData1Cwmin wmeQueueData1TxopLimit wmeQueueData2Aifs "
        "wmeQueueData2Cwmax wmeQueueData2Cwmin wmeQueueData2TxopLimit wmeQueueData3Aifs wmeQueueData3Cwmax "
        "wmeQueueData3Cwmin wmeQueueData3TxopLimit wmeWifiNoackTestEnabled"},
    {"security",
        "macFilterEnabled internalBlockBroadcasts securityMode wepTransferKeyIndex wepKeyLength useAsciiWepKeys "
        "wepKey1 wepKey2 wepKey3 wepKey4 authAlgs wpaPairwiseCipher wpaPskKey wpa2Clients wpa2PreAuth "
        "authServer radiusIp0 radiusIp1 radiusIp2 radiusIp3 radiusKey radiusAcctEnabled allowNonWpaClients"},
    {"vwn",
        "virtualWirelessNetworksEnabled vwn1Status vwn1Ssid vwn1VlanId vwn1BlockBroadcasts vwn1securityMode "
        "vwn1wepTransferKeyIndex vwn1wepKeyLength vwn1useAsciiWepKeys vwn1wepKey1 vwn1wepKey2 vwn1wepKey3 "
        "vwn1wepKey4 vwn1authAlgs vwn1wpaPairwiseCipher vwn1wpaPskKey vwn1wpa2Clients vwn1wpa2PreAuth "
        "vwn1authServer vwn1radiusIp0 vwn1radiusIp1 vwn1radiusIp2 vwn1radiusIp3 vwn1radiusKey "
        "vwn1radiusAcctEnabled vwn1allowNonWpaClients vwn2Status vwn2Ssid vwn2VlanId vwn2BlockBroadcasts "
        "vwn2securityMode vwn2wepTransferKeyIndex vwn2wepKeyLength vwn2useAsciiWepKeys vwn2wepKey1 vwn2wepKey2 "
        "vwn2wepKey3 vwn2wepKey4 vwn2authAlgs vwn2wpaPairwiseCipher vwn2wpaPskKey vwn2wpa2Clients "
        "vwn2wpa2PreAuth vwn2authServer vwn2radiusIp0 vwn2radiusIp1 vwn2radiusIp2 vwn2radiusIp3 vwn2radiusKey "
        "vwn2radiusAcctEnabled vwn2allowNonWpaClients"},
    {"wds",
        "r1wdsLocalAddress r2wdsLocalAddress wdswlan0wds0Radio wdswlan0wds0RemoteAddress wdswlan0wds0Bridge "
        "wdswlan0wds0useAsciiWepKeys wdswlan0wds0WepEnabled wdswlan0wds0wepKeyLength wdswlan0wds0wepKey "
        "wdswlan0wds1Radio wdswlan0wds1RemoteAddress wdswlan0wds1Bridge wdswlan0wds1useAsciiWepKeys "
        "wdswlan0wds1WepEnabled wdswlan0wds1wepKeyLength wdswlan0wds1wepKey wdswlan0wds2Radio "
        "wdswlan0wds2RemoteAddress wdswlan0wds2Bridge wdswlan0wds2useAsciiWepKeys wdswlan0wds2WepEnabled "
        "wdswlan0wds2wepKeyLength wdswlan0wds2wepKey wdswlan0wds3Radio wdswlan0wds3RemoteAddress "
        "wdswlan0wds3Bridge wdswlan0wds3useAsciiWepKeys wdswlan0wds3WepEnabled wdswlan0wds3wepKeyLength "
        "wdswlan0wds3wepKey"},
};

// One row of the settings form: the field's name and its control (whose id
// is the field's name), holding the field's text as shown. A field no post takes is read-only; one that
// takes words is a list of them, offering the shown text first when it is
// none of them, so the form posted back as shown carries it.
void append_form_row(const std::string& field, std::string* out) {
    // Escaped once here, because the text goes both into attributes and between tags. A field
    // without a row or a value shows as empty.
    const std::string shown = kx::html_escape(field_text(field.c_str()).value_or(""));
    // Three cases follow: no list means a read-only box, an empty list a box for free text, and a
    // filled list a choice of its words.
    const std::optional<std::vector<std::string>> words = compat::field_words(field);
    // The parts are views, some into temporaries of the call, so they are copied into the output
    // before the call ends.
    auto add = [out](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) out->append(part);
    };
    // Field names go in unescaped: they come from kSections and hold only letters and digits.
    add({"<tr><th><label for=\"", field, "\">", field, "</label></th><td>"});
    if (!words || words->empty()) {
        add({words ? "<input id=\"" : "<input readonly id=\"", field, "\" name=\"", field, "\" value=\"", shown,
             "\"></td></tr>\n"});
        return;
    }
    add({"<select id=\"", field, "\" name=\"", field, "\">"});
    // Without this extra option a browser would preselect the first word, and posting the
    // untouched form would change the setting. A field with no text and the words "on" and "off"
    // gets an empty option, marked selected, ahead of the two.
    if (std::find(words->begin(), words->end(), shown) == words->end()) {
        add({"<option value=\"", shown, "\" selected>", shown, "</option>"});
    }
    for (const std::string& w : *words) {
        add({"<option value=\"", w, w == shown ? "\" selected>" : "\">", w, "</option>"});
    }
    out->append("</select></td></tr>\n");
}


}  // namespace

extern "C" {

char* apc_sub_macro(const char* field) {
    // Unlike compat_sub_function, this gives the text unescaped and keeps a missing value (NULL)
    // apart from an empty one.
    std::optional<std::string> text = field_text(field);
    return text ? strdup(text->c_str()) : nullptr;
}

int compare_macro_argument(const char* argument) { return compare(argument, nullptr); }

char* apc_checked_macro(const char* argument) {
    return attribute_macro(argument, "checked", "checked macro error: null value returned",
                           "checked macro error: no compare value supplied");
}

char* apc_selected_macro(const char* argument) {
    std::string whole = argument ? argument : "";
    // The joined messages are temporaries that last until attribute_macro has returned, which is
    // long enough because it copies the text it picks.
    return attribute_macro(argument, "selected", ("selected macro error: null value returned for macro " + whole).c_str(),
                           ("selected macro error: no compare value supplied for macro " + whole).c_str());
}

NEOERR* compat_sub_function(const char* in, char** out) {
    std::optional<std::string> text = field_text(in);
    // A field with nothing to show gives the empty text instead of an error, so the template
    // carries on.
    if (!text) return out_text("", out);
    // Every field is shown as text, except the two tables, whose cells are
    // escaped one by one.
    return out_text(compat::field_is_markup(in) ? *text : kx::html_escape(*text), out);
}

NEOERR* compat_fields_function(const char* in, char** out) {
    std::string rows;
    rows.reserve(16384);
    for (const Section& section : kSections) {
        // An unknown or null section name matches nothing, and the result is then the empty text.
        if (!in || std::strcmp(section.name, in) != 0) continue;
        std::string_view fields = section.fields;
        while (!fields.empty()) {
            size_t blank = fields.find(' ');
            append_form_row(std::string(fields.substr(0, blank)), &rows);
            // Drops the name and its blank: "a b" leaves "b". At the last name no blank is found,
            // and dropping the whole rest ends the loop.
            fields.remove_prefix(blank == std::string_view::npos ? fields.size() : blank + 1);
        }
    }
    return out_text(rows, out);
}

NEOERR* compat_checked_function(const char* in, char** out) { return attribute_function(in, out, "checked"); }

NEOERR* compat_selected_function(const char* in, char** out) { return attribute_function(in, out, "selected"); }

kx_err* compat_register_template_functions(void) {
    // Snapshots last as long as the process, so they are dropped before a template of this request
    // can read through them.
    compat::forget_snapshots();
    // The first failure ends the registration and goes to the caller; names registered before it
    // are not withdrawn here.
    if (kx_err* err = kxcgi_register_template_function("compat_sub", compat_sub_function)) return err;
    if (kx_err* err = kxcgi_register_template_function("compat_fields", compat_fields_function)) return err;
    if (kx_err* err = kxcgi_register_template_function("compat_checked", compat_checked_function)) return err;
    return kxcgi_register_template_function("compat_selected", compat_selected_function);
}

}  // extern "C"
