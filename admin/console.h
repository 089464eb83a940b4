// The system console of the unit ("/dev/console" under the device root) as
// the administration pages' trace, and the device tools those pages start.
// console_write and report_error are exported for handler plug-ins.
#pragma once

#include <stdio.h>

#include "framework/controller.h"
#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opens the console, writes the formatted text, closes it; nothing happens
// when it cannot be opened. Returns 0.
int console_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "KX_ERR: <text form>" of a non-NULL error on the console.
void report_error(kx_err* err);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace admin {

// The console opened for appending (close-on-exec), or -1.
int open_console();

// Runs a device tool to completion without a shell, one word per argument,
// its output and errors on the console, and the command line traced there
// first. stdout_file (a device path) takes the tool's output instead when
// given. The tool's exit status, -1 when it could not run.
int run_tool(const std::vector<std::string>& argv, const char* stdout_file = nullptr);
// The same, with the tool's output collected into *output instead.
int run_tool_capture(const std::vector<std::string>& argv, std::string* output);
// The same; a tool that fails (or cannot run) is an error naming it and its
// exit status.
kx_err* run_tool_checked(const std::vector<std::string>& argv, const char* stdout_file = nullptr);

// What an upload may be: at most `limit` bytes, and the error text for a
// larger one.
struct UploadLimit {
    size_t limit;
    std::string too_large;
};
// A whole upload of the request as bytes. No upload: "no file object found
// for <what>"; an empty one or a failed read: "Unable to read upload
// content. File read error code: %d"; a larger one: limit.too_large.
kx_err* read_upload(handler_context* context, const char* input, const char* what, const UploadLimit& limit,
                    std::string* bytes);
// The upload made the private file `into` (which it replaces), without
// passing through memory: the file ClearSilver streamed the upload into is
// moved there (copied within the kernel where it cannot be moved). Errors
// as read_upload's.
kx_err* move_upload(handler_context* context, const char* input, const char* what, const UploadLimit& limit,
                    const std::string& into);
// "1 MiB", "32 MiB", "512 KiB" or a number of bytes.
std::string size_text(size_t bytes);

// A tool for a child that outlives the request.
struct DelayedTool {
    std::vector<std::string> argv;   // the tool (a device path) and its words; empty: ask for a reboot
    std::string remove_after;        // a host file removed once the tool ended
    int keep_fd = -1;                // a descriptor the child keeps open until then (a lock)
};
// Starts a child that leaves the request at once (own session, standard
// streams on /dev/null, every other descriptor but keep_fd closed), waits
// the delay and then runs the tool with its output on the console. false
// when no child could be made.
bool start_delayed(const DelayedTool& tool, unsigned delay_s);

}  // namespace admin
#endif
