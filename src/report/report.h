// kelvor-report: what tonight's run would do, the levels in the user file,
// and the change log, read without changing, creating or locking anything.
#ifndef KELVOR_REPORT_REPORT_H_
#define KELVOR_REPORT_REPORT_H_

#include "cli/verb_context.h"
#include "report/report_args.h"

namespace kelvor {

// Runs one verb; returns the exit status.
int RunReport(const ReportRequest& request, VerbContext& ctx);

}  // namespace kelvor

#endif  // KELVOR_REPORT_REPORT_H_
