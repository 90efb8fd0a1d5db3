/*
 * Formats the date, with snprintf's bound keeping wide fields inside the buffer.
 */
#include "host/clock.h"

#include <cstdio>

namespace kelvor {

void MakeTodayText(const ClockReading& now, char out[kTodayTextSize]) {
  std::snprintf(out, kTodayTextSize, "%02d-%02d-%02d", now.month, now.day,
                now.year - 1900);
}

}  // namespace kelvor
