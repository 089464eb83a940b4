// The device-model daemon inside the harness process: the daemon's own
// code with the base plug-in and dot11prov loaded as the daemon loads them,
// the factory default configuration started, and no socket. hostapd is a
// placeholder process (so dot11prov sees it running) whose control sockets
// the harness answers from a thread, with replies the harness chooses.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Loads the plug-ins and starts the model; aborts when that fails.
void start_daemon();

// Puts back the running configuration of start-up, so every input starts
// from the same model.
void restore_running();

// One request as the daemon serves it: evaluated, then the actions it
// queued run.
std::string evaluate(std::string_view request);

// hostapd's answer to commands that start with `prefix`; "PING" answers
// "PONG" and "RELOAD" "OK" until set otherwise, anything else "FAIL".
void set_hostapd_reply(const std::string& prefix, const std::string& reply);
// Drops the answer set for `prefix`.
void forget_hostapd_reply(const std::string& prefix);

}  // namespace fuzz
