// A configuration of an office unit for the writers' tests and benchmark,
// and a capture of the plug-in's messages.
#pragma once

#include <string>
#include <vector>

#include "dot11prov/diag.h"
#include "dot11prov/plain_model.h"

namespace dot11::testing {

// Radio wlan0 with a WDS link, RADIUS servers, a MAC access list, a WPA BSS
// with a secondary open service set and a static-WEP BSS; `extra_bsses`
// more WPA BSSes (wlan0bssvap2 ...) with a service set each.
PlainModel office_configuration(int extra_bsses = 0);

class CaptureSink : public DiagSink {
public:
    explicit CaptureSink(int level = 0);
    ~CaptureSink() override;
    void error(const std::string& text) override { errors.push_back(text); }
    void level(int, const std::string& text) override { levels.push_back(text); }
    void print(const std::string& text) override { printed += text; }
    int debug_level() override { return debug; }
    bool has_error(const std::string& part) const;

    int debug;
    std::vector<std::string> errors;
    std::vector<std::string> levels;
    std::string printed;
};

}  // namespace dot11::testing
