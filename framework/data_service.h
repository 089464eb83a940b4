// Data services and data paths. Every read or write of webadmin goes
// through a service registered under an id ("device", "config"); data paths
// "[<command>.]<service>.<path>" name the service and what it works on.
#pragma once

#include <ClearSilver.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// command: NULL for a read, "update", "insert", "delete", "send" or a group
// command; path: behind the service id (may be NULL for writes); hdf: a read
// stores its result there, a write finds its data there.
typedef kx_err* (*data_service_fn)(const char* command, const char* path, HDF** hdf);

// Write paths collected from one posted group: at most this many, each at
// most KX_WRITE_PATH_MAX characters.
#define KX_WRITE_PATHS_MAX 31
#define KX_WRITE_PATH_MAX 255

void data_init(void);
kx_err* data_register_service(const char* id, data_service_fn service);
data_service_fn data_get_service(const char* id);
int data_has_service(const char* id);
kx_err* data_service(const char* path, HDF** hdf);
kx_err* data_message_services(const char* message);
kx_err* data_send_init(void);
kx_err* data_send_sync(void);
kx_err* data_send_destroy(void);
void data_to_hdf_name(char* text);
kx_err* data_format_path(HDF* page, const char* path, char** location);
kx_err* data_build_value(const char* name, const char* value, HDF** hdf);
kx_err* data_service_commands(HDF* group);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace kx {
// Splits a data path at the dots that lie outside "[...]" and "(...)".
std::vector<std::string> path_components(const std::string& path);
// Splits at the dots outside "(...)": a dot of a condition's value (an
// address, a mask) belongs to the condition.
std::vector<std::string> split_outside_conditions(const std::string& path);
void data_reset();
// The error a service's error becomes on its way out of data_service.
kx_err* data_path_error(kx_err* cause, const char* path);
}
#endif
