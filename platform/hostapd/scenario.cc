/*
 * Parses the scenario text into the maps and lists of a Scenario, and picks fixed replies from it.
 * Each line loses its verb and name to take_word, and the branch for the verb splits what is left.
 * Verbs that assign to a map entry let a later line replace an earlier one, while those that
 * append keep file order. A bad line costs only itself and a warning.
 */
#include "platform/hostapd/scenario.h"

#include <sstream>

namespace standin {

// Keeps empty fields, so positions hold: "a||b" gives three fields and an empty text gives one
// empty field.
std::vector<std::string> split_fields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (true) {
        auto end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

// Works in one pass from left to right and never rescans its output, so an escaped backslash
// followed by "n" stays a backslash and an "n".
std::string unescape(const std::string& text) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[i + 1];
        if (next == 'n' || next == 't' || next == '\\') {
            out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && hex(text[i + 2]) >= 0 && hex(text[i + 3]) >= 0) {
            // "\x41" gives 4 * 16 + 1 = 65, the letter A; the skip of three and the loop's own
            // step pass all four characters.
            out += static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3]));
            i += 3;
        } else {
            // Only the backslash is copied here; the next round handles the character after it.
            out += text[i];
        }
    }
    return out;
}

const Scenario::Reply* Scenario::reply_for(const std::string& socket, const std::string& command) const {
    const Reply* best = nullptr;
    for (const Reply& reply : replies) {
        if (!reply.socket.empty() && reply.socket != socket) continue;
        if (command.compare(0, reply.prefix.size(), reply.prefix) != 0) continue;
        // With equal lengths the later line wins. A reply bound to a socket has no precedence over
        // a general one beyond that.
        if (!best || reply.prefix.size() >= best->prefix.size()) best = &reply;
    }
    return best;
}

namespace {

// Splitting comes before decoding, so a field can contain the separator when it is written "\x7c".
std::vector<std::string> unescaped_fields(const std::string& text) {
    std::vector<std::string> fields = split_fields(text, '|');
    for (std::string& field : fields) field = unescape(field);
    return fields;
}

// The first word, with *rest set to what follows its separating blanks.
std::string take_word(const std::string& text, std::string* rest) {
    auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        rest->clear();
        return {};
    }
    auto end = text.find_first_of(" \t", start);
    // Callers pass the same string as text and *rest, so the word and the next position are worked
    // out before *rest is assigned.
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto next = end == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", end);
    *rest = next == std::string::npos ? std::string() : text.substr(next);
    return word;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

Scenario parse_scenario(const std::string& text, std::vector<std::string>* warnings) {
    Scenario s;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Without this, a file with CRLF line ends would leave a carriage return in values such as
        // channel, which take the rest of the line whole.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string rest;
        std::string verb = take_word(line, &rest);
        if (verb.empty() || verb[0] == '#') continue;
        std::string name = take_word(rest, &rest);
        bool ok = !name.empty();
        if (ok && verb == "stats") {
            auto w = words(rest);
            ok = w.size() == 2;
            if (ok) s.stats[name] = Scenario::Stats{w[0], w[1]};
        } else if (ok && verb == "channel") {
            s.channels[name] = rest;
        } else if (ok && verb == "mac") {
            s.macs[name] = rest;
        } else if (ok && verb == "ap") {
            s.aps[name].push_back(unescaped_fields(rest));
        } else if (ok && verb == "station") {
            s.stations[name].push_back(unescaped_fields(rest));
        } else if (ok && verb == "sta") {
            std::string mac = take_word(rest, &rest);
            ok = !mac.empty();
            if (ok) s.sta_files[name][mac] = words(rest);
        } else if (ok && verb == "counters") {
            s.counters[name] = words(rest);
        } else if (ok && verb == "info") {
            s.info[name] = words(rest);
        } else if (ok && verb == "snmpget") {
            s.snmp[name].push_back(split_fields(rest, '|'));
        } else if (ok && verb == "reply") {
            // The prefix is a single word, so a blank inside it has to be written "\x20"; the text
            // keeps its inner blanks.
            s.replies.push_back({"", unescape(name), unescape(rest)});
        } else if (ok && verb == "reply-on") {
            std::string prefix = take_word(rest, &rest);
            ok = !prefix.empty();
            if (ok) s.replies.push_back({name, unescape(prefix), unescape(rest)});
        } else if (ok && verb == "arp") {
            auto w = words(rest);
            ok = !w.empty() && w.size() <= 2;
            if (ok) s.arp.push_back({name, w[0], w.size() > 1 ? w[1] : "br0"});
        } else if (ok && verb == "ifstats") {
            s.ifstats[name] = words(rest);
        } else if (ok && verb == "bridge") {
            s.bridges[name] = words(rest);
        } else {
            ok = false;
        }
        // Also reached by a verb without a name, since ok is then false from the start and the
        // chain ends in its last branch.
        if (!ok && warnings) warnings->push_back("scenario line " + std::to_string(number) + ": " + line);
    }
    return s;
}

}  // namespace standin
