/*
 * Runs one TFTP client at a time as a daemon service and hands its exit status to the callback its
 * starter left. The start keeps that callback and the start time in a shared record, the exit
 * handler adds the status and queries an action, and the commit carrying that action runs the
 * callback and stores its text as the list's result. The record is emptied at each start and
 * before the callback runs, so one exit finishes at most one transfer.
 */
#include "dot11prov/known_ap_tftp.h"

#include <pavo.h>

#include <chrono>
#include <csignal>

#include "dot11prov/diag.h"
#include "dot11prov/plugin.h"

namespace dot11 {

namespace {

const char* const service_name = "known-ap-tftp";
const char* const done_subject = "known-ap-list";
const char* const done_action = "tftp-done";
// A client still running after this long is stopped by the next transfer.
constexpr std::chrono::seconds time_limit{30};

struct Running {
    TftpFinish finish;
    std::chrono::steady_clock::time_point started;
    int status = -1;
    bool ended = false;
};
Running running;

// Keeps the status and leaves the work to a commit, since the callback may add addresses to the
// running configuration.
void client_exited(const char*, int status) {
    running.status = status;
    running.ended = true;
    if (pavo_query_action(done_subject, done_action, nullptr, 0) != 0)
        eprintf("%s: the end of the transfer cannot be acted on\n", "client_exited");
}

// In the commit the client's exit asked for: the transfer's end.
void finish_transfer(pavo_commit_info_t* info, void*) {
    if (!running.ended || !pavo_actions_exists(pavo_commit_info_get_actions(info), done_subject, done_action, nullptr, 0))
        return;
    // The callback and status are taken out before the reset, which would otherwise wipe them; a
    // repeated action then finds ended false and does nothing.
    TftpFinish finish = std::move(running.finish);
    int status = running.status;
    running = Running{};
    std::string result = finish ? finish(status) : "";
    pavo_instance_t* list = pavo_instances_get_singleton(pavo_config_get_running(), "known-ap-list");
    if (list && !result.empty()) pavo_instance_set_value(list, "result", result.c_str());
}

}  // namespace

std::string start_tftp_transfer(const std::vector<std::string>& argv, TftpFinish finish) {
    if (pavo_service_is_running(service_name)) {
        if (std::chrono::steady_clock::now() - running.started < time_limit) return "a transfer is under way";
        eprintf("%s: the transfer under way took too long and is stopped\n", "start_tftp_transfer");
        pavo_service_stop(service_name, SIGKILL, 100000);
    }
    // A transfer whose end was never acted on (the daemon drops actions
    // asked for too often) is over.
    running = Running{};
    // The service call takes writable char pointers, so they point into copies, which must not
    // grow or go away before the call returns.
    std::vector<char*> words;
    std::vector<std::string> copies = argv;
    for (std::string& word : copies) words.push_back(word.data());
    words.push_back(nullptr);
    if (pavo_service_set_exited_fn(service_name, client_exited) != 0 ||
        pavo_service_execvod(service_name, words.data(), PAVO_SERVICE_QUIET, nullptr) != 0)
        return "tftp could not be run";
    running.finish = std::move(finish);
    running.started = std::chrono::steady_clock::now();
    return "";
}

bool setup_tftp_transfer_provider() { return add_provider("known_ap_tftp", finish_transfer, nullptr, nullptr, nullptr); }

}  // namespace dot11
