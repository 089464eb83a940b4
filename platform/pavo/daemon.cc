/*
 * Carries a configuration from file to running state and back. start_model loads the factory
 * default and the startup configuration and makes the first commit; later commits compare a new
 * configuration with the running one, let the providers act and then swap it in. Refusal checks,
 * saving, factory reset and reboot records complete the cycle. The functions share the single
 * Daemon object, whose running configuration is replaced under model_mutex because reads may be
 * going on in another thread. A factory reset spans two runs: a marker file written in one is
 * acted on at the start of the next.
 */
#include "platform/pavo/daemon.h"

#include "device/device.h"
#include "platform/pavo/qerl.h"
#include "platform/pavo/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavo {

// Built on the first call, which C++ guarantees to happen once even when threads race for it.
Daemon& daemon() {
    static Daemon d;
    return d;
}

// With the default debug level of 1, messages of level 0 and 1 appear and those of level 2 are
// dropped before any formatting.
void log(int level, const char* format, ...) {
    Daemon& d = daemon();
    if (level > d.settings.debug) return;
    // One line at a time from the event loop and the write thread.
    flockfile(d.debug_stream);
    std::fputs("pavo: ", d.debug_stream);
    va_list args;
    va_start(args, format);
    std::vfprintf(d.debug_stream, format, args);
    va_end(args);
    std::fflush(d.debug_stream);
    funlockfile(d.debug_stream);
}

std::vector<std::string> commit(std::unique_ptr<Config> after, std::vector<Write> writes,
                                const pavo_actions::Action* action) {
    Daemon& d = daemon();
    if (!d.running) d.running = std::make_unique<Config>();  // start-up: from nothing
    pavo_commit_info info;
    info.after = after.get();
    info.before = d.running.get();
    diff(*d.running, *after, &info.changes);
    info.changes.writes = std::move(writes);
    if (action) info.actions.list.push_back(*action);
    log(2, "commit: %zu created, %zu changed, %zu deleted, %zu writes\n", info.changes.created.size(),
        info.changes.updated.size(), info.changes.deleted.size(), info.changes.writes.size());
    // A commit that changes nothing (every value as it was, no write a
    // property change function waits for, no action) has nothing for a
    // provider to do, and what the refreshes read still stands; unless the
    // last commit failed in part: then the providers mend what it left.
    auto watched = [&](const Write& w) {
        const Instance* i = after->by_id(w.id);
        return i && d.watched_writes.count(i->cls->name + '\n' + w.property);
    };
    // Returning here discards `after` and keeps both the running configuration and the refresh
    // cache. Writing an unchanged value to a watched property does not end here, because its
    // change function expects the call.
    if (info.changes.created.empty() && info.changes.updated.empty() && info.changes.deleted.empty() && !action &&
        !d.failures_pending && std::none_of(info.changes.writes.begin(), info.changes.writes.end(), watched))
        return {};
    // From here current() gives the new configuration, so a provider that asks for the running one
    // already sees what is being committed.
    d.committing = after.get();
    d.providers_at_work = true;
    for (pavo_provider* p : d.providers) {
        if (p->commit) p->commit(&info, p->commit_data);
    }
    d.providers_at_work = false;
    d.committing = nullptr;
    after->collect();
    {
        // The lock covers just the swap, so reads can go on while slow providers work. Clearing
        // the cache under the same lock keeps a reader from combining the new configuration with
        // refresh results gathered for the old one.
        std::unique_lock<std::shared_mutex> lock(d.model_mutex);
        // This frees the old configuration, which info.before still points to; after this line
        // only info.failures may be used.
        d.running = std::move(after);
        d.refresh_cache.clear();
    }
    for (const std::string& failure : info.failures) log(0, "commit: %s\n", failure.c_str());
    // A failure does not undo the commit: the new configuration is running by now. The flag makes
    // the next commit call the providers even if it changes nothing.
    d.failures_pending = !info.failures.empty();
    return std::move(info.failures);
}

std::string value_refusal(const Class& cls, const Property& property, const std::string& value, Config* pending) {
    if (value.size() > kMaxValue) return "value of " + property.name + " is too long";
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative, fall
    // below 0x20 and get UTF-8 text refused.
    for (unsigned char c : value) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return "value of " + property.name + " holds control characters";
    }
    // The mask pages show for a stored secret is never a secret itself:
    // storing it would replace the real key with the mask.
    if (value == "@unchanged@" && is_secret(property))
        return cls.name + " refuses the mask @unchanged@ as the value of " + property.name;
    if (property.validator) {
        Daemon& d = daemon();
        // Set just for the length of the validator call, so that no pointer to the caller's
        // configuration outlives it.
        d.pending = pending;
        bool valid = property.validator(value.c_str());
        d.pending = nullptr;
        if (!valid) return cls.name + " refuses the value of " + property.name;
    }
    return {};
}

// Checks run in the order they were registered and the first that returns a text ends the search;
// a null return means the check has no objection.
std::string config_refusal(Config* config) {
    for (pavo_config_check_fn check : daemon().config_checks) {
        if (const char* why = check(config)) return "the configuration is refused: " + std::string(why);
    }
    return {};
}

void run_pending_actions() {
    Daemon& d = daemon();
    d.services.reap();
    // Commits may queue further actions, and these are served in the same call. An action that
    // keeps requesting itself does not hold the loop forever, as ActionQueue::push drops it once
    // its limit is reached.
    while (!d.actions.empty()) {
        pavo_actions::Action action = d.actions.pop();
        log(1, "commit for action %s/%s\n", action.subject.c_str(), action.action.c_str());
        // No writes are passed, so it is the action that gets this commit past the early return
        // for commits without changes.
        commit(std::make_unique<Config>(*d.running), {}, &action);
        d.services.reap();
    }
}

namespace {

// Adds an unnamed instance of each singleton class the configuration lacks. It has to run before
// the start-up commit, so that the providers see these instances as created.
void complete_singletons(Config* config) {
    for (const Class* cls : daemon().registry.classes()) {
        if (cls->type == PAVO_CLASS_SINGLETON && !config->singleton(cls))
            config->add(make_instance(cls, std::nullopt));
    }
}

// A configuration file to start from, mended as load_config says; null when
// there is none or it is no configuration at all.
std::unique_ptr<Config> load(const std::string& device_path, const char* what, const Config* factory) {
    const std::string path = device::path(device_path);
    if (access(path.c_str(), F_OK) != 0) return nullptr;
    // Problems do not by themselves mean failure: a mended file yields both a configuration and a
    // list of what was wrong, and the log wording tells the two cases apart.
    Loaded loaded = load_config(path, LoadMode::start, factory);
    for (const std::string& problem : loaded.problems) {
        if (loaded.config) log(0, "%s configuration %s: %s\n", what, device_path.c_str(), problem.c_str());
        else log(0, "%s configuration %s is unusable: %s\n", what, device_path.c_str(), problem.c_str());
    }
    if (loaded.config)
        log(1, "loaded the %s configuration %s (%zu instances)\n", what, device_path.c_str(), loaded.config->size());
    return std::move(loaded.config);
}

// Creates the directories above a file but not the last component: for /a/b/c.xml it makes /a and
// /a/b. Results of mkdir are ignored, since most of these directories normally exist already.
void make_parent(const std::string& device_path) {
    std::string path = device::path(device_path);
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

}  // namespace

bool check_config_file(const std::string& host_path, std::vector<std::string>* problems) {
    Daemon& d = daemon();
    d.frozen = true;
    d.registry.resolve_all();
    d.running = std::make_unique<Config>();
    // Problems in the factory default go to the log, not to *problems, which describes just the
    // file being checked. It is loaded first because load_config takes it as an argument.
    d.factory = load(d.settings.factory_default, "factory default", nullptr);
    if (!d.factory) d.factory = std::make_unique<Config>();
    Loaded loaded = load_config(host_path, LoadMode::check, d.factory.get());
    *problems = std::move(loaded.problems);
    return loaded.config != nullptr;
}

bool start_model() {
    Daemon& d = daemon();
    d.frozen = true;
    make_parent(d.settings.startup);
    make_parent(d.settings.reset_marker);
    make_parent(d.settings.reboot_record);
    d.registry.resolve_all();
    const std::string marker = device::path(d.settings.reset_marker);
    if (access(marker.c_str(), F_OK) == 0) {
        log(0, "factory reset requested: starting from the factory default configuration\n");
        // The startup file goes before the marker. If the process stops between the two, the
        // marker is still there and the next start repeats the reset.
        unlink(device::path(d.settings.startup).c_str());
        unlink(marker.c_str());
    }
    // Checks of whole configurations compare with the running one: at the
    // start an empty one.
    d.running = std::make_unique<Config>();
    d.factory = load(d.settings.factory_default, "factory default", nullptr);
    if (!d.factory) d.factory = std::make_unique<Config>();
    std::unique_ptr<Config> config = load(d.settings.startup, "startup", d.factory.get());
    // Tells a startup file that exists but could not be used from one that is absent; the absent
    // case, which includes a reset just carried out, gets no message.
    if (!config && access(device::path(d.settings.startup).c_str(), F_OK) == 0)
        log(0, "starting from the factory default configuration instead\n");
    // A copy, so that the singletons added next do not end up in d.factory, which is kept as
    // loaded.
    if (!config) config = std::make_unique<Config>(*d.factory);
    complete_singletons(config.get());
    // Provider failures do not stop the start: commit has logged them and leaves failures_pending
    // set for the next commit.
    commit(std::move(config), {});
    return true;
}

std::uint64_t begin_save(bool waited) {
    Daemon& d = daemon();
    if (d.reset_pending) {
        log(0, "factory reset pending: the running configuration is not saved\n");
        return 0;
    }
    std::string path = device::path(d.settings.startup);
    // The text is produced here, before queueing, so the saver works on a fixed copy and later
    // commits cannot alter a save that is under way.
    std::string text = config_document(*d.running, true);
    // What the file holds already needs no thread and no disk.
    if (d.saver.holds(path, text)) {
        log(1, "running configuration saved\n");
        return 0;
    }
    log(2, "running configuration queued for saving\n");
    return d.saver.queue(std::move(path), std::move(text), waited);
}

std::string save_finished(const Saver::Done& done) {
    if (!done.ok) {
        log(0, "saving the running configuration failed: %s\n", done.error.c_str());
        return "saving the running configuration failed: " + done.error;
    }
    log(1, "running configuration saved\n");
    return {};
}

bool save_running_config(std::string* error) {
    std::uint64_t id = begin_save(true);
    // Id 0 means there is nothing to wait for and counts as success, also when a pending reset is
    // the reason. *error is left untouched in that case.
    if (id == 0) return true;
    *error = save_finished(daemon().saver.wait(id));
    return error->empty();
}

bool request_factory_reset(std::string* error) {
    Daemon& d = daemon();
    const std::string marker = device::path(d.settings.reset_marker);
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = std::string("cannot record the factory reset: ") + std::strerror(errno);
        log(0, "cannot record the factory reset in %s: %s\n", marker.c_str(), std::strerror(errno));
        return false;
    }
    // Pushes the marker towards storage before the request is reported as accepted. The file stays
    // empty, because start_model looks only at whether it exists.
    fsync(fd);
    close(fd);
    // Set once the marker exists, so a failed request leaves saving enabled. From now on
    // begin_save declines to save.
    d.reset_pending = true;
    log(0, "factory reset requested: the factory default configuration applies at the next start\n");
    return true;
}

bool record_reboot(std::string* error) {
    Daemon& d = daemon();
    log(0, "reboot requested (not carried out: this is a stand-in of the device)\n");
    const std::string record = device::path(d.settings.reboot_record);
    // Append mode keeps earlier requests, giving one line per request.
    FILE* f = std::fopen(record.c_str(), "a");
    if (!f) {
        *error = std::string("cannot record the reboot request: ") + std::strerror(errno);
        log(0, "cannot record the reboot request in %s: %s\n", record.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(f, "reboot requested at %ld\n", static_cast<long>(std::time(nullptr)));
    // The line is buffered, so a write error such as a full disk may show up only when the file is
    // closed; hence the result comes from fclose. *error is not filled in then.
    return std::fclose(f) == 0;
}

}  // namespace pavo
