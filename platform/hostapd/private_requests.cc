/*
 * Turns one request datagram into one reply datagram. The header and the iwreq block are copied
 * out, the data behind them is edited in place, and all of it goes back after a reply header. The
 * request number selects a parameter or key access, and both maps live on between calls, so a get
 * finds what an earlier set stored. Failures of a complete request travel in the reply's result
 * and error fields, while a datagram too short to hold both structures gives an empty string,
 * which the caller does not send.
 */
#include "platform/hostapd/private_requests.h"

#include <linux/wireless.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/wireless_driver.h"

namespace standin {

namespace {

std::string mac_text(const uint8_t* b) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

std::string hex_request(uint32_t request) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", request);
    return text;
}

}  // namespace

std::string PrivateRequests::handle(const std::string& message, std::string* log) {
    device::DriverRequestHeader header{};
    iwreq block{};
    if (message.size() < sizeof header + sizeof block) {
        *log = "malformed request";
        return {};
    }
    std::memcpy(&header, message.data(), sizeof header);
    std::memcpy(&block, message.data() + sizeof header, sizeof block);
    std::string data = message.substr(sizeof header + sizeof block);
    // A length that disagrees with the header drops the data. Parameter requests do not use it and
    // still work, but a key request then ends as unsupported.
    if (data.size() != header.data_length) data.clear();
    // A name may fill all IFNAMSIZ bytes without a NUL, hence the bounded length.
    const std::string interface(block.ifr_name, strnlen(block.ifr_name, IFNAMSIZ));
    *log = hex_request(header.request) + " " + interface;

    int32_t result = 0, error = 0;
    int32_t words[2];
    // The union's first eight bytes hold the parameter id and its value.
    std::memcpy(words, block.u.name, sizeof words);
    if (header.request == WIRELESS_DRIVER_SET_PARAM) {
        params_[{interface, static_cast<uint32_t>(words[0])}] = words[1];
        *log += " set-param " + std::to_string(words[0]) + " " + std::to_string(words[1]);
    } else if (header.request == WIRELESS_DRIVER_GET_PARAM) {
        *log += " get-param " + std::to_string(words[0]);
        auto it = params_.find({interface, static_cast<uint32_t>(words[0])});
        if (it == params_.end()) {
            result = -1;
            error = EINVAL;
        } else {
            words[1] = it->second;
            std::memcpy(block.u.name, words, sizeof words);
        }
    } else if (header.request == WIRELESS_DRIVER_HOSTAPD && data.size() >= VESK_GET_KEY_RECORD_SIZE - VESK_MAX_KEY_LEN) {
        // The record points into data, so what a get writes here is already part of the reply;
        // data must not be resized while it is in use.
        auto* record = reinterpret_cast<vesk_hostapd_request*>(data.data());
        const std::string station = mac_text(record->sta_addr);
        const std::string alg(record->alg, strnlen(record->alg, sizeof record->alg));
        const KeyId id{interface, station, record->idx};
        // Key bytes the received data can hold from the key field on; it limits both the key a set
        // supplies and the key a get returns.
        const size_t room = data.size() - offsetof(vesk_hostapd_request, key);
        if (record->cmd == VESK_SET_KEY && record->key_len <= room) {
            *log += " set-key " + station + " " + std::to_string(record->idx) + " " + alg + " " +
                    std::to_string(record->key_len);
            Key& key = keys_[id];
            key.alg = alg;
            key.bytes.assign(record->key, record->key + record->key_len);
            // The counter starts at the caller's value, lowest byte first: a stored ff 00 is read
            // back as 00 01 by the next get.
            std::memcpy(key.seq.data(), record->seq, key.seq.size());
        } else if (record->cmd == VESK_GET_KEY) {
            *log += " get-key " + station + " " + std::to_string(record->idx);
            auto it = keys_.find(id);
            // A failed get leaves the counter alone and reports its error in the record as well as
            // in the reply header.
            if (it == keys_.end() || it->second.bytes.size() > room) {
                result = -1;
                error = it == keys_.end() ? ENOENT : E2BIG;
                record->err = static_cast<uint32_t>(error);
            } else {
                // Every read of the counter finds one more frame sent.
                for (size_t i = 0; i < it->second.seq.size() && ++it->second.seq[i] == 0; ++i) {
                }
                // Cleared first because the name is copied without a terminator, and a shorter one
                // would leave old bytes behind it.
                std::memset(record->alg, 0, sizeof record->alg);
                std::memcpy(record->alg, it->second.alg.data(), std::min(it->second.alg.size(), sizeof record->alg));
                std::memcpy(record->seq, it->second.seq.data(), it->second.seq.size());
                record->key_len = static_cast<uint16_t>(it->second.bytes.size());
                std::memcpy(record->key, it->second.bytes.data(), it->second.bytes.size());
            }
        } else {
            *log += " bad record";
            result = -1;
            error = EINVAL;
        }
    } else {
        *log += " unsupported";
        result = -1;
        error = EOPNOTSUPP;
    }
    device::DriverReplyHeader answer{result, error, static_cast<uint32_t>(data.size())};
    std::string reply(reinterpret_cast<const char*>(&answer), sizeof answer);
    reply.append(reinterpret_cast<const char*>(&block), sizeof block);
    return reply + data;
}

}  // namespace standin
