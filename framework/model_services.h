// The "device" and "config" data services. The device service reads the
// model at once with a QERL select and collects every write in the
// request's write transaction, which "send.device.sync" commits in one
// document before it saves the running configuration as the startup one.
// The config service reads the configuration document of <get_conf/>.
#pragma once

#include <ClearSilver.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// The "device" service.
kx_err* ap_service(const char* command, const char* path, HDF** hdf);
// The "config" service (read-only).
kx_err* apconfig_service(const char* command, const char* path, HDF** hdf);
kx_err* apconf_save_running_config(void);
// The configuration document; *text is the caller's to free.
kx_err* apconf_content_config(char** text, int* length);

#ifdef __cplusplus
}

kx_err* _write_transaction_add(const std::string& statement);
// Commits the buffered statements; *committed tells whether the writes stand
// (true as well when nothing was buffered)
// (also when the error says the device could not carry all of them out).
kx_err* _write_transaction_commit(bool* committed = nullptr);

namespace kx {
// A point of the write transaction to cut back to: the statements added
// after it go, those before it stay. A commit since the savepoint leaves
// nothing to cut.
struct WriteSavepoint {
    unsigned long commits;
    size_t statements;
};
WriteSavepoint write_transaction_savepoint();
void write_transaction_rollback(const WriteSavepoint& savepoint);
// The statements buffered so far, in order.
const std::vector<std::string>& write_transaction();
// Forgets the write transaction and the kept configuration text.
void model_services_reset();

// While one lives, a sync that committed sends the save of the running
// configuration on a connection of its own and returns without waiting for
// the answer, so the request reads and renders while the daemon saves.
// finish_save() waits for that answer and gives its error as the sync would
// have; the next sync finishes it first.
class SaveDeferral {
public:
    SaveDeferral();
    ~SaveDeferral();
    SaveDeferral(const SaveDeferral&) = delete;
    SaveDeferral& operator=(const SaveDeferral&) = delete;
};
kx_err* finish_save();

// Writes made at once (the object and table API) are saved as the
// transaction's are: the request's sync saves them, and a request that ends
// without one saves them at its end (save_immediate_writes).
void note_immediate_write();
// Drops what was read ahead: a write is under way, and the reads after it
// ask the model again.
void forget_read_ahead();
// The properties of one object as the common result read ahead holds them
// (model names, raw texts), without a conversion into HDF: for a class
// whose whole select took part in it, and a result of the plain form;
// none otherwise. Empty when the object is not in the result.
std::optional<std::map<std::string, std::string>> read_ahead_properties(const std::string& cls,
                                                                        const std::string& name);
bool immediate_writes_unsaved();
kx_err* save_immediate_writes();

// Reads a page's "device" data paths ahead in one model round trip: their
// selects go as one document, and while the returned guard lives each of
// those reads converts its part of the common result instead of asking the
// model again. Selects whose parts could not be told apart in a common
// result (one class read twice other than by distinct instance names) are
// left to run alone, and so is everything when the common read fails, so
// each read's answer and errors stay its own. A write drops the common
// result: the reads after it ask the model again.
class ReadAhead {
public:
    explicit ReadAhead(const std::vector<std::string>& data_paths);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    bool owner_ = false;
};
}  // namespace kx
#endif
