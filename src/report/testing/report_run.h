// kelvor-report's verbs run in memory: the command line parsed as the
// program parses it, the files a memory copy, the clock set.
#ifndef KELVOR_REPORT_TESTING_REPORT_RUN_H_
#define KELVOR_REPORT_TESTING_REPORT_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "cli/testing/context_run.h"
#include "control/testing/traced_run.h"
#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"
#include "report/report.h"

namespace kelvor {

struct ReportRun {
  int status = -1;
  std::string out;     // standard output
  std::string error;   // status 1: the line's text; 2: what was wrong
  std::string notice;  // said on standard error with status 0
  FileSet files;       // every file afterwards, names upper-cased
};

ReportRun RunReportOver(const FileSet& files,
                        const std::vector<std::string>& args,
                        const ClockReading& now,
                        const std::function<void(FaultEnv&)>& arm = {},
                        const std::function<void(MemEnv&)>& set_up = {});

}  // namespace kelvor

#endif  // KELVOR_REPORT_TESTING_REPORT_RUN_H_
