// One walking run at a time: two runs over one user file would both lower
// the same users and log them twice. The nightly run and the utility hold
// an exclusive lock on the settings file from their start to their end;
// the menu takes none, and the user file itself is never locked (the BBS
// keeps it open).
#ifndef KELVOR_CONTROL_RUN_LOCK_H_
#define KELVOR_CONTROL_RUN_LOCK_H_

#include <memory>

#include "console/console.h"
#include "host/diagnostics.h"
#include "host/env.h"

namespace kelvor {

// Takes the lock without waiting. False when another run holds it: the
// screen then says so and the reason is noted. A settings file that cannot
// be opened for the lock lets the run go on without it (true, *lock empty).
bool TakeRunLock(Env& env, Diagnostics& diag, Console& c,
                 std::unique_ptr<FileLock>* lock);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_RUN_LOCK_H_
