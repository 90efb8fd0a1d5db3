// kelvor-report: what tonight's run would do, the levels in the user file,
// and the change log, read without changing, creating or locking anything.
#ifndef KELVOR_REPORT_REPORT_H_
#define KELVOR_REPORT_REPORT_H_

#include <functional>
#include <string>

#include "host/diagnostics.h"
#include "host/env.h"
#include "report/report_args.h"
#include "report/report_output.h"

namespace kelvor {

constexpr int kReportOk = 0;
constexpr int kReportFailed = 1;    // a file could not be opened or read
constexpr int kReportBadUsage = 2;  // a bad command line

// What the screens of a night started from this shell would use.
struct TerminalFacts {
  std::string term;  // TERM, "" when unset
  bool utf8 = true;  // the locale's character set is UTF-8
};

struct ReportContext {
  Env* env = nullptr;
  Diagnostics* diag = nullptr;
  Output* out = nullptr;
  // The host path a DOS name resolves to, for the output to name a file.
  std::function<std::string(const std::string&)> host_path;
  // Said on standard error with status 0 where the format has no room for
  // it (TSV): the defaults stood in for a missing KELVOR.DAT.
  std::string notice;
  TerminalFacts terminal;
};

// Runs one verb; returns the exit status.
int RunReport(const ReportRequest& request, ReportContext& ctx);

// Notes what made a verb end with status 1, the one line main prints on
// standard error; every failure of the report is noted here.
void NoteFailure(ReportContext& ctx, const std::string& text);

// FailureText for a file the report reads ("SFUSERS.DAT: read failed at
// user #601: Input/output error"), `name` standing for the path where the
// status carries none.
std::string ReadError(const IoStatus& status, const std::string& name,
                      const std::string& what);

}  // namespace kelvor

#endif  // KELVOR_REPORT_REPORT_H_
