// kelvor-report: shows who tonight's run would lower, the security levels
// in the user file, and the change log, changing nothing. See
// kelvor-report(1).
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/program_frame.h"
#include "console/terminal_display.h"
#include "host/process_start.h"
#include "report/report.h"
#include "report/report_verbs.h"

int main(int argc, char** argv) {
  // The report is its output: lost output fails it.
  kelvor::StandardOutput stdout_fd(kelvor::StartProcess().out);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kelvor::ParsedArgs parsed = kelvor::ParseReportArgs(args);
  if (parsed.outcome != kelvor::ArgsOutcome::kRun) {
    return kelvor::AnswerWithoutVerb("kelvor-report", stdout_fd, parsed.outcome,
                                     parsed.message);
  }
  return kelvor::RunVerbInFolder(
      "kelvor-report", stdout_fd, parsed.request.dir,
      [&parsed](kelvor::VerbContext& ctx) {
        // What a night's screens would use, for check to tell. Only
        // there: loading the locale costs a millisecond, a report's whole
        // margin.
        if (parsed.request.verb->asks_terminal) {
          std::setlocale(LC_CTYPE, "");
          const char* term = std::getenv("TERM");
          ctx.terminal = {term != nullptr ? term : "", kelvor::LocaleIsUtf8()};
        }
        return kelvor::RunReport(parsed.request, ctx);
      });
}
