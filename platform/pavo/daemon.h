// The daemon's state, one per process: settings, the registered classes and
// providers, the running configuration, the commit in progress, services.
#pragma once

#include "platform/pavo/commit.h"
#include "platform/pavo/model.h"
#include "platform/pavo/refresh.h"
#include "platform/pavo/saver.h"
#include "platform/pavo/services.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

namespace pavo {

struct Settings {
    int debug = 1;
    std::vector<std::string> plugins;
    std::string factory_default = "/etc/pavo/factory-default.xml";  // device paths
    std::string startup = "/etc/pavo/startup-config.xml";
    std::string reset_marker = "/etc/pavo/factory-reset";
    std::string reboot_record = "/var/run/reboot-requested";
    std::chrono::milliseconds refresh_ttl{1000};
    int socket_mode = 0660;
    // A connection without traffic for this long is closed; at the limit of
    // connections a new one closes the longest-idle one.
    std::chrono::milliseconds idle_timeout{30000};
    size_t max_clients = 256;
};

struct Daemon {
    Settings settings;
    FILE* debug_stream = stderr;

    Arena<pavo_plugin> plugins;
    Arena<pavo_class> class_arena;
    Arena<pavo_property> property_arena;
    Arena<pavo_provider> provider_arena;
    Arena<pavo_committer> committer_arena;
    Arena<pavo_refresher> refresher_arena;
    Registry registry;
    std::vector<pavo_provider*> providers;
    std::vector<pavo_config_check_fn> config_checks;   // pavo_config_add_check_fn
    // "<class>\n<property>" of every property change function: a write of
    // one of these matters to a commit even when the value stays.
    std::set<std::string> watched_writes;
    bool failures_pending = false;    // the last commit reported failures
    // Instances made by pavo_instance_new and not yet added to a set.
    std::vector<std::unique_ptr<pavo_instance>> loose_instances;
    pavo_plugin* loading = nullptr;   // the plug-in whose init runs
    bool frozen = false;              // classes are fixed once a configuration is loaded

    std::unique_ptr<Config> running;
    std::unique_ptr<Config> factory;  // as loaded, for pavo_config_get_factory_default
    Config* committing = nullptr;     // the after-configuration of the commit in progress
    Config* pending = nullptr;        // the write being built, while a validator runs

    RefreshCache refresh_cache;
    std::uint64_t refresh_generation = 0;
    ActionQueue actions;
    Services services;
    bool reset_pending = false;       // a factory reset waits for the next start
    Saver saver;
    // The providers' commit functions run (they may wait on hostapd).
    std::atomic<bool> providers_at_work{false};
    // Held shared while the event loop evaluates a read; exclusively while
    // the write thread changes the running configuration.
    std::shared_mutex model_mutex;

    // What pavo_config_get_running gives: the commit's after-configuration
    // while a commit runs.
    Config* current() { return committing ? committing : running.get(); }
};

Daemon& daemon();

// Daemon's own messages: "pavo: " and the text, when level <= debug level.
void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Commits `after` against the running configuration (an empty one at
// start-up), with the writes of the statements; afterwards `after` is the
// running configuration. `action` seeds the commit's actions. Returns what
// the providers could not carry out (pavo_commit_info_add_failure).
std::vector<std::string> commit(std::unique_ptr<Config> after, std::vector<Write> writes,
                                const pavo_actions::Action* action = nullptr);

// Why a value of the property is refused for an instance of the class (""
// when it is taken): too long, a control character other than tab and line
// ends, the mask of a secret, or the property's validator, which sees
// `pending` through pavo_config_get_pending. The texts never hold the value.
std::string value_refusal(const Class& cls, const Property& property, const std::string& value, Config* pending);
// The plug-ins' whole-configuration checks on a configuration that would be
// committed: the first refusal ("the configuration is refused: ..."), or ""
// when every check takes it. They see the running configuration as the one
// before.
std::string config_refusal(Config* config);

// Runs the commits that pavo_query_action and service exits asked for.
void run_pending_actions();

// Loads the startup configuration (or the factory default when there is
// none, it is no configuration at all, or a factory reset was requested),
// mending what it can (load_config), completes the singletons and makes the
// start-up commit.
bool start_model();

// Whether the file is a configuration this unit would run as its startup
// configuration without mending anything; *problems tells what is wrong,
// the first one first. Loads the factory default; commits nothing.
bool check_config_file(const std::string& host_path, std::vector<std::string>* problems);

// The daemon's own action properties: config.startup = "running" saves the
// running configuration, "default" requests a factory reset at the next
// start (and suspends saving until then); system.reboot = "yes" records a
// reboot request (this stand-in never reboots the host).
// The daemon's own actions; each returns false with the reason in *error.
bool save_running_config(std::string* error);
// The save in two halves, for answering other clients while it is written:
// begin_save queues the running configuration for saving (0: nothing is
// written: the file holds it already, as the last save left it, or a
// factory reset waits); save_finished logs how a save ended and
// gives the failure to answer with ("" when it was saved).
std::uint64_t begin_save(bool waited = false);
std::string save_finished(const Saver::Done& done);
bool request_factory_reset(std::string* error);
bool record_reboot(std::string* error);

}  // namespace pavo
