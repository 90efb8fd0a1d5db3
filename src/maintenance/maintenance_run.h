// The nightly run: every user at FromLevel whose subscription is Days or
// more days old is moved to ToLevel and restamped (or made a
// non-subscriber), on the status screen and into the change log.
#ifndef KELVOR_MAINTENANCE_MAINTENANCE_RUN_H_
#define KELVOR_MAINTENANCE_MAINTENANCE_RUN_H_

#include <cstdint>

#include "console/console.h"
#include "host/clock.h"
#include "host/diagnostics.h"
#include "host/env.h"
#include "settings/settings.h"
#include "userfile/user_record.h"

namespace kelvor {

// Returns the program's exit status. `record` is the program's one record
// buffer, which each lowered user is read into afresh and changed in.
int MaintenanceRun(Env& env, Diagnostics& diag, Console& c,
                   const StartTime& start, const SettingsRecord& settings,
                   UserRecord* record, int16_t from_level, int16_t to_level,
                   int16_t days);

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_MAINTENANCE_RUN_H_
