/*
 * Takes a report's argument words to its collected output, with the files in a MemEnv and a
 * FaultEnv in front of it. Words that do not ask for a run end it early, with the parser's message
 * as the result. Otherwise RunReport runs through RunInContext, and the files are read back from
 * memory.
 */
#include "report/testing/report_run.h"

#include "host/testing/mem_env.h"
#include "report/report.h"
#include "text/ascii.h"

namespace kelvor {

ReportRun RunReportOver(const FileSet& files,
                        const std::vector<std::string>& args,
                        const ClockReading& now,
                        const std::function<void(FaultEnv&)>& arm,
                        const std::function<void(MemEnv&)>& set_up) {
  MemEnv mem;
  for (const auto& [name, bytes] : files) mem.SetFile(name, bytes);
  // The files are already stored here, so set_up can still change them.
  if (set_up) set_up(mem);
  FaultEnv env(&mem);
  env.SetNow(now);
  if (arm) arm(env);

  ReportRun run;
  const ParsedArgs parsed = ParseReportArgs(args);
  if (parsed.outcome != ArgsOutcome::kRun) {
    // kBad is the one outcome here that fails; the others answer on standard output with kVerbOk.
    run.status = parsed.outcome == ArgsOutcome::kBad ? kVerbBadUsage : kVerbOk;
    (parsed.outcome == ArgsOutcome::kBad ? run.error : run.out) =
        parsed.message;
    return run;
  }
  const ContextRun ran = RunInContext(env, [&parsed](VerbContext& ctx) {
    return RunReport(parsed.request, ctx);
  });
  run.status = ran.status;
  run.out = ran.out;
  run.error = ran.reason;
  run.notice = ran.notice;
  for (const auto& entry : files) {
    if (const std::string* bytes = mem.GetFile(entry.first)) {
      run.files[AsciiUpperCase(entry.first)] = *bytes;
    }
  }
  return run;
}

}  // namespace kelvor
