// The date and time read once at start, and the date as the program writes
// it ("%02d-%02d-%02d" of month, day and year - 1900: 01-05-100 in 2000).
#ifndef KELVOR_CONTROL_CLOCK_H_
#define KELVOR_CONTROL_CLOCK_H_

#include "control/env.h"

namespace kelvor {

// Room for the widest text the format can give from any int fields.
constexpr int kTodayTextSize = 40;

void MakeTodayText(const ClockReading& now, char out[kTodayTextSize]);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_CLOCK_H_
