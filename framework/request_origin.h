// Which requests may change the device, and which may read it by poll.
// A browser can be made to send a GET (a link, an image) or a POST (a form
// on another site) to the device; only a POST from a page of the device's
// own origin writes, and only the device's own pages read polls.
#pragma once

#include <ClearSilver.h>

#include <optional>
#include <string>

namespace kx {

// Decides, from the request's method, Host, Origin and Referer, whether the
// request may write; kept for the rest of the request.
void decide_write_gate();
// Why the request may not write, or nothing when it may. Nothing before a
// request was decided (start-up, tests of single services).
const std::optional<std::string>& write_refusal();
// Why a poll may not be answered, or nothing when it comes from a page of
// the request's own origin (Sec-Fetch-Site same-origin, or a Referer naming
// the request's Host).
std::optional<std::string> poll_refusal();
// The host and port part of an absolute URL ("http://a:8080/x" gives
// "a:8080"), lower case; empty when the text is no such URL.
std::string url_host(const std::string& url);
void request_origin_reset();

}  // namespace kx
