// UTILITY: gives every user of one security level today's date and the
// run's time as subscription date, so that their subscriptions count from
// today.
#ifndef KELVOR_UTILITY_UTILITY_RUN_H_
#define KELVOR_UTILITY_UTILITY_RUN_H_

#include "console/console.h"
#include "host/clock.h"
#include "host/diagnostics.h"
#include "host/env.h"
#include "userfile/user_record.h"

namespace kelvor {

// Asks, then walks the user file; returns the program's exit status.
// `record` is the program's one record buffer.
int UtilityRun(Env& env, Diagnostics& diag, Console& c, const StartTime& start,
               UserRecord* record);

}  // namespace kelvor

#endif  // KELVOR_UTILITY_UTILITY_RUN_H_
