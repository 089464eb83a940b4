// Round trips of the query library to the device-model daemon, for
// bench/pavo_qerl.sh: one-property selects, one-statement commits, and
// selects of a class of 10,000 instances (as a document and as a grid).
//   qerl_bench [rounds]     (DEVICE_ROOT names the daemon's root)
#include "qerlquery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Wraps the statements in a document, sends it and returns the whole reply. Having no answer or no
// zero rc ends the program, so a refused request never counts towards a figure.
std::string eval(const std::string& statements) {
    std::string doc = "<?xml version=\"1.0\"?><qerl>" + statements + "</qerl>";
    char* result = nullptr;
    int length = 0;
    if (qerlquery_qerl_eval(doc.c_str(), &result, &length) != 0) {
        std::fprintf(stderr, "qerl_bench: the daemon did not answer\n");
        std::exit(1);
    }
    std::string text(result, static_cast<size_t>(length));
    std::free(result);
    if (text.find("<rc>0</rc>") == std::string::npos) {
        std::fprintf(stderr, "qerl_bench: refused: %s\n", text.substr(0, 300).c_str());
        std::exit(1);
    }
    return text;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs f n times; the rate over the whole run.
template <class F>
double rate(int n, F f) {
    // The index goes to f so that each round can send a different value. 5000 rounds in 2.5
    // seconds give 2000 per second.
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) f(i);
    return n / seconds_since(start);
}

// Times each run by itself, so a few slow ones do not shift the result as they would a mean. n
// must be at least 1; with 21 runs the result is t[10], with ten values on either side.
template <class F>
double median_ms(int n, F f) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        auto start = Clock::now();
        f();
        t.push_back(seconds_since(start) * 1000);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

// The order of the measurements matters: the first commits run before the 10,000 inserts and the
// last ones after them, so the two rates show what a larger model costs.
int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
    eval("<select><host><id/></host></select>");  // connect once

    double selects = rate(rounds, [](int) { eval("<select><host><id/></host></select>"); });
    std::printf("one-property select:        %8.0f round trips/s\n", selects);

    // A new id each round, bench0, bench1 and so on, so every commit carries a changed value.
    double commits = rate(rounds, [](int i) {
        eval("<update><host><id>bench" + std::to_string(i) + "</id></host></update>");
    });
    std::printf("one-statement commit:       %8.0f round trips/s\n", commits);

    std::string inserts;
    // Splitting i by 250 gives each instance its own host: i = 251 ends in 1.1 and i = 9999 in
    // 39.249.
    for (int i = 0; i < 10000; ++i)
        inserts += "<insert><snmp-target><host>10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) +
                   "</host><port>162</port><user-name>user" + std::to_string(i) + "</user-name></snmp-target></insert>";
    // Started once the text is built, so assembling the statements is not timed.
    auto start = Clock::now();
    eval("<write-transaction>" + inserts + "</write-transaction>");
    std::printf("insert of 10,000 instances: %8.1f ms (one transaction)\n", seconds_since(start) * 1000);

    size_t bytes = 0;
    double document = median_ms(21, [&] { bytes = eval("<select><snmp-target properties=\"all\"/></select>").size(); });
    std::printf("select of 10,000 instances: %8.1f ms median (result %zu bytes)\n", document, bytes);
    // Freeing the nodes is part of the timed work.
    double grid = median_ms(21, [] {
        qerlquery_destroy_pv(qerlquery_get_grid("snmp-target", nullptr, nullptr, nullptr, 1));
    });
    std::printf("grid of 10,000 instances:   %8.1f ms median (qerlquery_get_grid, parsed into nodes)\n", grid);

    // A tenth of the rounds, but at least one, so that a small argument still gives a rate.
    double commits_big = rate(std::max(1, rounds / 10), [](int i) {
        eval("<update><host><id>big" + std::to_string(i) + "</id></host></update>");
    });
    std::printf("one-statement commit with 10,000 more instances: %8.0f round trips/s\n", commits_big);
    return 0;
}
