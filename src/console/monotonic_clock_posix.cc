/*
 * Joins the seconds and nanoseconds of the host's coarse monotonic clock in 64 bits.
 */
#include <time.h>

#include "console/monotonic_clock.h"

namespace kelvor {

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace kelvor
