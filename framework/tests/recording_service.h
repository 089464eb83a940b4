// A data service for the tests that records every call it receives and
// answers reads with a small result.
#pragma once

#include <ClearSilver.h>

#include <string>
#include <vector>

#include "framework/data_service.h"

namespace kxtest {

struct ServiceCall {
    std::string service;
    std::string command;   // "(null)" for a read
    std::string path;      // "(null)" when none
    std::string data;      // dotted dump of the data set given, "" when none
};

std::vector<ServiceCall>& service_calls();
// Services "rec" and "rec2" record; a path containing "fail" fails.
kx_err* rec_service(const char* command, const char* path, HDF** hdf);
kx_err* rec2_service(const char* command, const char* path, HDF** hdf);

}  // namespace kxtest
