// The line standard error gets when a walk over the user file ended early:
// "SFUSERS.DAT: read failed at user #601: Input/output error", "SFUSERS.DAT:
// write failed at user #17: ...", or "stopped by SIGTERM at user #2476229".
#ifndef KELVOR_USERFILE_WALK_REPORT_H_
#define KELVOR_USERFILE_WALK_REPORT_H_

#include "host/env.h"
#include "userfile/user_walk.h"

namespace kelvor {

// Notes the reason for any end but kDone. `record_failure` is the failure
// the handler kept for a record it could not change; the walk's own (a
// block read) wins where there is one.
void ReportWalkEnd(Env& env, const WalkResult& walk,
                   const IoStatus& record_failure);

}  // namespace kelvor

#endif  // KELVOR_USERFILE_WALK_REPORT_H_
