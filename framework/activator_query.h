// The client of the cluster daemon: one XML invocation message (service,
// method, optional XML arguments) over the local stream socket
// "/var/clusterd.socket" under the device root, terminated by a NUL byte;
// the reply, an <InvocationResult> document ending in a NUL byte, comes
// back raw, parsed, converted into HDF (the instance layout of xhdf.h) or
// walked into flat rows. The row walker also turns QERL results into table
// rows (apconf_query.h). Errors name the source "activator_query".
#pragma once

#include <ClearSilver.h>
#include <libxml/tree.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

// One exchange; *reply (the caller's to free) holds the reply with its
// final NUL, *length counts it, *capacity is the buffer's size.
kx_err* activator_execute_buffer(const char* service, const char* method, const char* arguments, char** reply,
                                 int* length, int* capacity);
// The exchange with the reply parsed (*document is the caller's to free).
kx_err* activator_execute_data(const char* service, const char* method, const char* arguments, xmlDocPtr* document);
kx_err* activator_execute(const char* service, const char* method, xmlDocPtr* document);
// "<service>.<method>[.<rest>]": the reply converted under a node "cluster".
kx_err* activator_query_service_data(const char* path, const char* arguments, HDF** hdf);
// The same as a data service function (registered under no id).
kx_err* activator_service(const char* command, const char* path, HDF** hdf);
// The reply walked into rows of the caller's HDF.
kx_err* activator_request(HDF* hdf, const char* service, const char* method);
kx_err* activator_update_request(HDF* hdf, const char* service, const char* method, const char* arguments);
// Rows: for each element child C (the i-th) of start and each element child
// G of C, the value "<start>.<C>.<i>.<G>" ("-" as "_") holds G's text.
kx_err* activator_walk_tree(xmlNodePtr start, HDF* hdf);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace kx {
// How the row walker takes an element without content: an error (cluster
// replies), or an empty value (QERL results, where <mask></mask> is one).
enum class EmptyElement { refused, empty_value };
// The walker; *rows (may be null) counts the rows written. With fields
// (a table read), every row holds each of them, an empty value where the
// row's element lacks it, and a row element without any child is a row of
// empty values.
kx_err* walk_rows(xmlNodePtr start, HDF* hdf, EmptyElement empty, int* rows,
                  const std::vector<std::string>* fields = nullptr);
// The time the client waits for a whole reply, 20 s unless changed.
void set_activator_timeout_ms(int milliseconds);
// Replies above this size are refused.
constexpr size_t kActivatorReplyMax = 4 * 1024 * 1024;
}  // namespace kx
#endif
