// The date and time read once at start, and the date as the program writes
// it ("%02d-%02d-%02d" of month, day and year - 1900: 01-05-100 in 2000).
#ifndef KELVOR_HOST_CLOCK_H_
#define KELVOR_HOST_CLOCK_H_

#include "host/env.h"

namespace kelvor {

// Room for the widest text the format can give from any int fields.
constexpr int kTodayTextSize = 40;

void MakeTodayText(const ClockReading& now, char out[kTodayTextSize]);

// Today, NowTime and TodayText: read once at start and handed to every mode,
// so that one run never sees two dates.
struct StartTime {
  ClockReading now;
  char today_text[kTodayTextSize]{};
};

inline StartTime ReadStartTime(Env& env) {
  StartTime t;
  t.now = env.Now();
  MakeTodayText(t.now, t.today_text);
  return t;
}

}  // namespace kelvor

#endif  // KELVOR_HOST_CLOCK_H_
