// The single instances of a run: where the program's outside world is, the
// clock reading taken at start, the settings and the one user record buffer.
// Every mode is handed this one object.
#ifndef KELVOR_CONTROL_PROGRAM_H_
#define KELVOR_CONTROL_PROGRAM_H_

#include "console/console.h"
#include "control/clock.h"
#include "control/env.h"
#include "control/settings.h"
#include "userfile/user_record.h"

namespace kelvor {

struct Program {
  Env* env = nullptr;
  Console* console = nullptr;
  ClockReading now;                   // Today and NowTime
  char today_text[kTodayTextSize]{};  // TodayText
  SettingsRecord settings;
  UserRecord record;
};

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

// The three modes; each returns the program's exit status.
int SettingsMenu(Program& p);
int SubscriptionReset(Program& p);
int MaintenanceRun(Program& p, int16_t from_level, int16_t to_level,
                   int16_t days);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_PROGRAM_H_
