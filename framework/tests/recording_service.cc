/*
 * Stands in for real data services by noting each call and giving a predictable answer. Both
 * services go through record, which adds to one list shared by the whole process, then fails,
 * answers a read or reports success. Entries stay until a test clears them.
 */
#include "framework/tests/recording_service.h"

#include <cstring>

#include "framework/neo.h"

namespace kxtest {

std::vector<ServiceCall>& service_calls() {
    // Built at the first call, so it does not depend on the order in which other static objects
    // are set up.
    static std::vector<ServiceCall> calls;
    return calls;
}

namespace {

std::string dotted(HDF* hdf) {
    if (!hdf) return {};
    STRING str;
    string_init(&str);
    NEOERR* err = hdf_dump_str(hdf, nullptr, 0, &str);
    nerr_ignore(&err);
    std::string out = str.buf ? str.buf : "";
    string_clear(&str);
    return out;
}

kx_err* record(const char* service, const char* command, const char* path, HDF** hdf) {
    // Noted before the failure check and before *hdf is replaced, so refused calls are listed too
    // and data shows what the caller passed in.
    service_calls().push_back({service, command ? command : "(null)", path ? path : "(null)",
                               hdf && *hdf ? dotted(*hdf) : ""});
    if (path && std::strstr(path, "fail")) return kx_err_raise(service, "recording_service", 1, "refused %s", path);
    if (!command && hdf) {
        // A read answers one value named after the last component.
        std::string p = path;
        // For the path a.b.c this is c, and a path without a dot is used whole.
        std::string last = p.substr(p.rfind('.') == std::string::npos ? 0 : p.rfind('.') + 1);
        kx::HdfPtr result = kx::new_hdf();
        hdf_set_value(result.get(), last.c_str(), ("value of " + p).c_str());
        *hdf = result.release();
    }
    return nullptr;
}

}  // namespace

kx_err* rec_service(const char* command, const char* path, HDF** hdf) { return record("rec", command, path, hdf); }
kx_err* rec2_service(const char* command, const char* path, HDF** hdf) { return record("rec2", command, path, hdf); }

}  // namespace kxtest
