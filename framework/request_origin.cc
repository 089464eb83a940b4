#include "framework/request_origin.h"

#include <cctype>
#include <cstdlib>

#include "framework/neo.h"

namespace {

std::optional<std::string> g_refusal;

std::optional<std::string> env(const char* name) {
    char* value = nullptr;
    NEOERR* err = cgiwrap_getenv(name, &value);
    nerr_ignore(&err);
    if (!value) return std::nullopt;
    std::string out = value;
    std::free(value);
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Why a POST names another site, or nothing when its Origin (else its
// Referer) names the request's Host or neither is sent.
std::optional<std::string> cross_site(const std::optional<std::string>& host) {
    std::optional<std::string> origin = env("HTTP_ORIGIN");
    const char* header = "Origin";
    if (!origin) {
        origin = env("HTTP_REFERER");
        header = "Referer";
    }
    if (!origin) return std::nullopt;
    std::string from = kx::url_host(*origin);
    if (!from.empty() && host && from == lower(*host)) return std::nullopt;
    return std::string("write refused: the POST came from another site (") + header + " " + *origin +
           ", request host " + (host ? *host : "unknown") + ")";
}

}  // namespace

namespace kx {

std::string url_host(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) return {};
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (host.find('@') != std::string::npos) return {};   // credentials hide the real host
    return lower(host);
}

void decide_write_gate() {
    std::optional<std::string> method = env("REQUEST_METHOD");
    if (!method || *method != "POST") {
        g_refusal = "write refused: a " + (method ? *method : std::string("request without method")) +
                    " request changes nothing; changes are taken only from POST";
        return;
    }
    g_refusal = cross_site(env("HTTP_HOST"));
}

const std::optional<std::string>& write_refusal() { return g_refusal; }

std::optional<std::string> poll_refusal() {
    std::optional<std::string> fetch_site = env("HTTP_SEC_FETCH_SITE");
    if (fetch_site && *fetch_site == "same-origin") return std::nullopt;
    std::optional<std::string> host = env("HTTP_HOST");
    std::optional<std::string> referer = env("HTTP_REFERER");
    if (!fetch_site && host && referer && url_host(*referer) == lower(*host)) return std::nullopt;
    return std::string("poll refused: polls are answered only for pages of this device");
}

void request_origin_reset() { g_refusal.reset(); }

}  // namespace kx
