/*
 * A walk that finished or was ended returns silently, a stop goes to ReportStoppedAt, and both
 * failures share the final ReportError call.
 */
#include "userfile/walk_report.h"

#include <cstdio>

#include "host/diagnostics.h"
#include "userfile/user_file.h"

namespace kelvor {

void ReportWalkEnd(Env& env, const WalkResult& walk,
                   const IoStatus& record_failure) {
  const long user = static_cast<long>(walk.stopped_at_user);
  // WalkUserFile fills in a status only for its own failed read, so on a failure an OK one means
  // the handler's Record failed.
  const IoStatus& why = walk.status.ok() ? record_failure : walk.status;
  char what[64];
  switch (walk.end) {
    case WalkEnd::kDone:
    case WalkEnd::kEnded:  // the handler's to report: it knows why
      return;
    case WalkEnd::kStopped:
      ReportStoppedAt(env, user);
      return;
    case WalkEnd::kReadFailed:
      std::snprintf(what, sizeof what, "read failed at user #%ld", user);
      break;
    case WalkEnd::kWriteFailed:
      std::snprintf(what, sizeof what, "write failed at user #%ld", user);
      break;
  }
  env.ReportError(UserFileFailure(why, what));
}

}  // namespace kelvor
