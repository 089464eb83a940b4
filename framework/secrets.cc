/*
 * Replaces secret values with a fixed mask in HDF trees, request strings and XML text. Whether a
 * value is secret is decided by name: is_secret_name looks it up in one constant table, and the
 * maskers ask it. masked_dump copies the data set, masks the copy by node name, then masks the
 * query strings, which repeat the same values in another form, and dumps the result.
 * mask_secret_elements works on text, one tag at a time, without building a tree.
 */
#include "framework/secrets.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "framework/kxhdf.h"
#include "framework/neo.h"

// Written by the maskers and compared by is_unchanged_secret, so a form that was filled with the
// mask and posted back is recognised as carrying no new value.
extern "C" const char kx_secret_mask[] = "@unchanged@";

namespace {

// A suffix entry also matches the bare name: "wepKey" covers both "wepKey" and
// "wdswlan0wds0wepKey". An entry such as "key" has to be exact, or a name like "monkey" would
// count as secret.
enum class Match { exact, suffix };

struct SecretName {
    const char* name;   // compared with "-" and "_" taken as equal, letters case-insensitive
    Match match;
};

// Model properties, legacy form fields (which carry prefixes such as
// "vwn1" or "wdswlan0wds0" in front of the suffix entries) and page inputs.
constexpr std::array kSecretNames{
    // passwords and the password hash
    SecretName{"password", Match::exact},
    SecretName{"encrypted-password", Match::exact},
    SecretName{"adminPassword", Match::exact},
    SecretName{"newAdminPassword", Match::exact},
    SecretName{"confirmAdminPassword", Match::exact},
    SecretName{"oldAdminPassword", Match::exact},
    SecretName{"currentpassword", Match::exact},
    SecretName{"adminpassword", Match::exact},
    SecretName{"adminpasswordconfirm", Match::exact},
    SecretName{"pppPassword", Match::exact},
    SecretName{"DumpPassword", Match::exact},
    SecretName{"DebugPassword", Match::exact},
    // WEP keys
    SecretName{"wep-key", Match::exact},
    SecretName{"wep-key-1", Match::exact},
    SecretName{"wep-key-2", Match::exact},
    SecretName{"wep-key-3", Match::exact},
    SecretName{"wep-key-4", Match::exact},
    SecretName{"key", Match::exact},
    SecretName{"key1", Match::exact},
    SecretName{"key2", Match::exact},
    SecretName{"key3", Match::exact},
    SecretName{"key4", Match::exact},
    SecretName{"wepKey", Match::suffix},
    SecretName{"wepKey1", Match::suffix},
    SecretName{"wepKey2", Match::suffix},
    SecretName{"wepKey3", Match::suffix},
    SecretName{"wepKey4", Match::suffix},
    SecretName{"wepPassPhrase", Match::suffix},
    SecretName{"dot11WEPDefaultKeyValue", Match::exact},
    SecretName{"dot11WEPKeyMappingValue", Match::exact},
    // pre-shared keys
    SecretName{"wpa-personal-key", Match::exact},
    SecretName{"wds-wpa-psk-key", Match::exact},
    SecretName{"wpaPskKey", Match::suffix},
    SecretName{"presharekey", Match::exact},
    // RADIUS secrets
    SecretName{"radius-key", Match::exact},
    SecretName{"primary-authentication-key", Match::exact},
    SecretName{"secondary-authentication-key", Match::exact},
    SecretName{"primary-accounting-key", Match::exact},
    SecretName{"secondary-accounting-key", Match::exact},
    SecretName{"radiusKey", Match::suffix},
    SecretName{"priradsharedsecret", Match::exact},
    SecretName{"sndradsharedsecret", Match::exact},
    SecretName{"priacntsharedsecret", Match::exact},
    SecretName{"sndacntsharedsecret", Match::exact},
    SecretName{"kxBssRadiusKey", Match::exact},
    // SNMP communities and v3 passwords
    SecretName{"community", Match::exact},
    SecretName{"ro-community", Match::exact},
    SecretName{"rw-community", Match::exact},
    SecretName{"readOnlyCommunity", Match::exact},
    SecretName{"readWriteCommunity", Match::exact},
    SecretName{"trapServerCommunity", Match::exact},
    SecretName{"auth-pass", Match::exact},
    SecretName{"priv-pass", Match::exact},
    // the SNMPv3 page's user rows carry both passwords in each row
    SecretName{"user-data-list", Match::exact},
};

char fold(char c) {
    if (c == '_') return '-';
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

void mask_subtree(HDF* node) {
    for (HDF* c = hdf_obj_child(node); c; c = hdf_obj_next(c)) mask_subtree(c);
    // A node without a value stays without one, and a link is not written to; the children were
    // handled before either test.
    if (hdf_obj_value(node) && !node->link) {
        NEOERR* err = hdf_set_value(node, "", kx_secret_mask);
        nerr_ignore(&err);
    }
}

// The raw query string repeats the request's values; the value of the debug
// input is the dump password.
std::string masked_query_string(const std::string& query) {
    std::string out;
    size_t start = 0;
    // The "<=" gives the empty pair after a trailing "&" its turn, so "a=1&" keeps its "&". After
    // the last pair start is size + 1 and the loop ends.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            // The name is decoded in a scratch copy, as cgi_url_unescape writes in place, so
            // "pass%77ord=x" is recognised as password. The output keeps the name as it was sent:
            // "pass%77ord=@unchanged@".
            char* name = strdup(pair.substr(0, eq).c_str());
            cgi_url_unescape(name);
            if (kx::is_secret_name(name) || std::strcmp(name, "debug") == 0) pair = pair.substr(0, eq + 1) + kx_secret_mask;
            std::free(name);
        }
        if (start > 0) out += '&';
        out += pair;
        start = end + 1;
    }
    return out;
}

void mask_request(HDF* hdf) {
    // The table does not list "debug", so mask_secrets passes Query.debug by and it is masked here
    // by its path.
    if (HDF* debug = hdf_get_obj(hdf, "Query.debug")) mask_subtree(debug);
    for (const char* key : {"CGI.QueryString", "CGI.RequestURI"}) {
        const char* value = hdf_get_value(hdf, key, nullptr);
        if (!value) continue;
        std::string text = value;
        // key[4] is the letter after "CGI.": "Q" for the query string, which is masked from its
        // start, and "R" for the URI, where only what follows "?" is masked. A URI without "?" has
        // no inputs and is left as it is.
        size_t question = key[4] == 'R' ? text.find('?') : 0;
        if (question == std::string::npos) continue;
        std::string masked = key[4] == 'R' ? text.substr(0, question + 1) + masked_query_string(text.substr(question + 1))
                                           : masked_query_string(text);
        NEOERR* err = hdf_set_value(hdf, key, masked.c_str());
        nerr_ignore(&err);
    }
}

}  // namespace

namespace kx {

// Both tests matter: the mask text in a field that is not secret is an ordinary value. A null
// value is never taken for the mask.
bool is_unchanged_secret(std::string_view name, const char* value) {
    return value && std::strcmp(value, kx_secret_mask) == 0 && is_secret_name(name);
}

bool is_secret_name(std::string_view name) {
    // A dotted name ("wlan0vlans.1.wpa-personal-key") is its last segment.
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
    for (const SecretName& s : kSecretNames) {
        std::string_view want(s.name);
        // For a suffix entry the length test comes first so that the subtraction cannot wrap. For
        // "vwn1wepKey1" (11 characters) and "wepKey1" (7) the tail from offset 4 is compared.
        if (s.match == Match::exact) {
            if (equal_folded(name, want)) return true;
        } else if (name.size() >= want.size() &&
                   equal_folded(name.substr(name.size() - want.size()), want)) {
            return true;
        }
    }
    return false;
}

// Recurses until it meets a secret name and hands that whole branch to mask_subtree. The names
// tested are those of hdf's descendants, not its own, and a null hdf does nothing.
void mask_secrets(HDF* hdf) {
    for (HDF* c = hdf ? hdf_obj_child(hdf) : nullptr; c; c = hdf_obj_next(c)) {
        const char* name = hdf_obj_name(c);
        if (name && is_secret_name(name)) mask_subtree(c);
        else mask_secrets(c);
    }
}

bool masked_dump(HDF* hdf, int dump_type, std::string* out) {
    // The copy keeps links and repeated siblings as the page has them.
    HdfPtr copy = new_hdf();
    if (hdf) kxhdf_copy_tree(copy.get(), hdf);
    mask_secrets(copy.get());
    mask_request(copy.get());
    STRING str;
    string_init(&str);
    NEOERR* err = hdf_dump_str(copy.get(), nullptr, dump_type, &str);
    if (err) {
        nerr_ignore(&err);
        string_clear(&str);
        return false;
    }
    *out = str.buf ? str.buf : "";
    string_clear(&str);
    return true;
}

std::string mask_secret_elements(std::string_view xml) {
    std::string out;
    size_t pos = 0;
    bool secret_property = false;   // a where clause's <property> named a secret
    while (pos < xml.size()) {
        size_t open = xml.find('<', pos);
        size_t close = open == std::string_view::npos ? open : xml.find('>', open);
        if (close == std::string_view::npos) {
            out += xml.substr(pos);
            break;
        }
        out += xml.substr(pos, close + 1 - pos);
        pos = close + 1;
        std::string_view tag = xml.substr(open + 1, close - open - 1);
        // These tags open no element with text. Skipping them leaves secret_property as it was, so
        // a flag set at a property element outlives its closing tag and still holds at the value
        // element that follows.
        if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!' || tag.back() == '/') continue;
        std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n"));
        size_t next = xml.find('<', pos);
        std::string_view text = xml.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        // The flag is read before it is set anew, because it belongs to the opening tag before
        // this one. With a property element holding "password" and then a value element holding
        // "abc", the first turn sets it, and the second masks "abc" and clears it.
        bool secret = is_secret_name(name) || (name == "value" && secret_property);
        secret_property = name == "property" && is_secret_name(text);
        if (secret && !text.empty()) {
            out += kx_secret_mask;
            pos += text.size();
        }
    }
    return out;
}

}  // namespace kx

extern "C" int kx_secret_name(const char* name) {
    return name && kx::is_secret_name(name) ? 1 : 0;
}
