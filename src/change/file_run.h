// What the night and the utility both do around the engine: walk the whole
// user file (or, where its length could not be had, stop at its first
// user as after a failed read), and say on standard error why the walk
// stopped, in the one form every walking mode uses.
#ifndef KELVOR_CHANGE_FILE_RUN_H_
#define KELVOR_CHANGE_FILE_RUN_H_

#include "change/engine.h"
#include "host/diagnostics.h"

namespace kelvor {

// The engine over the whole of `users`, or a read failed at user #1 with
// `sized` where the file's length could not be had.
ChangeRun RunOverFile(Env& env, File& users, const IoStatus& sized,
                      JournalWriter& journal, UserRecord* buffer,
                      ChangeMode& mode);

// The line for how `walk` stopped, nothing for done or ended (the mode's
// own failure, which it reports itself). `changed` says what the mode does
// to a user ("lowered", "restamped") in the journal's line.
void ReportChangeStop(Diagnostics& diag, const ChangeRun& walk,
                      const char* changed);

}  // namespace kelvor

#endif  // KELVOR_CHANGE_FILE_RUN_H_
