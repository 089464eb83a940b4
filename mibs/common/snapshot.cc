/*
 * Reads the default Snapshot clock, dropping the fraction of a second.
 */
#include "mibs/common/snapshot.h"

namespace mibtable {

time_t monotonic_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

}  // namespace mibtable
