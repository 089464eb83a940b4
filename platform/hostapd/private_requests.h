// The driver's private requests, as the stand-in plays them: parameters by
// interface and id, and a key table by interface, station and key index,
// each key with its transmit sequence counter. Requests arrive as the
// datagrams of device/wireless_driver.h; each is described in one line for
// the command log (never with key bytes).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace standin {

class PrivateRequests {
public:
    // The reply datagram to a request datagram; *log describes the request.
    std::string handle(const std::string& message, std::string* log);

private:
    struct Key {
        std::string alg;
        std::vector<uint8_t> bytes;
        std::array<uint8_t, 8> seq{};
    };
    using KeyId = std::tuple<std::string, std::string, int>;   // interface, station, index

    std::map<std::pair<std::string, uint32_t>, int32_t> params_;
    std::map<KeyId, Key> keys_;
};

}  // namespace standin
