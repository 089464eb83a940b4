// The device-model daemon as webadmin's harnesses see it: the query
// library's evaluation is answered here, in the harness process, with a
// reply the harness chose. Every request that reaches it must be a
// well-formed XML document: a request text that does not parse is a
// statement the request's input has broken, and ends the run. (A request
// that is no UTF-8, or holds characters XML never carries, is refused whole
// by the daemon and passes here.)
#pragma once

#include <string>

namespace fuzz {

// The reply every evaluation answers until the next call.
void set_daemon_reply(const std::string& reply);

}  // namespace fuzz
