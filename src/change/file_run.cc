/*
 * Runs a mode over the whole user file and turns the resulting ChangeRun into at most one
 * diagnostic. A length failure is returned as such a result too, so callers report it the same way
 * as a read failing mid-walk.
 */
#include "change/file_run.h"

#include <string>

#include "journal/journal_writer.h"
#include "userfile/user_file_stderr.h"

namespace kelvor {

ChangeRun RunOverFile(Env& env, File& users, const IoStatus& sized,
                      JournalWriter& journal, UserRecord* buffer,
                      ChangeMode& mode) {
  // Returns before an engine exists, so the journal and the mode are untouched and `changed` stays
  // 0.
  if (!sized.ok()) {
    ChangeRun walk;
    walk.stop = ChangeStop::kReadFailed;
    walk.at_user = 1;
    walk.status = sized;
    return walk;
  }
  ChangeEngine engine(env, users, &journal, buffer);
  FileCandidates file(users);
  return engine.Run(file, mode);
}

void ReportChangeStop(Diagnostics& diag, const ChangeRun& walk,
                      const char* changed) {
  const long at_user = static_cast<long>(walk.at_user);
  switch (walk.stop) {
    case ChangeStop::kDone:
    case ChangeStop::kEnded:
      break;
    // With at_user 3, the text reads "not written before user #3 was lowered": that record is
    // still unchanged, since its entry must be synced first.
    case ChangeStop::kJournalFailed:
      ReportJournalFailed(diag, walk.status,
                          "not written before user #" +
                              std::to_string(at_user) + " was " + changed);
      break;
    case ChangeStop::kReadFailed:
      ReportUserFileFailed(diag, walk.status, "read failed", at_user);
      break;
    case ChangeStop::kWriteFailed:
      ReportUserFileFailed(diag, walk.status, "write failed", at_user);
      break;
    case ChangeStop::kStopped:
      ReportStoppedAt(diag, at_user);
      break;
  }
}

}  // namespace kelvor
