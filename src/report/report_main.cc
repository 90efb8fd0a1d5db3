// kelvor-report: shows who tonight's run would lower, the security levels
// in the user file, and the change log, changing nothing. See
// kelvor-report(1).
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/terminal_display.h"
#include "host/fd_write.h"
#include "host/file_names.h"
#include "host/process_start.h"
#include "report/report.h"
#include "report/standard_output.h"

namespace {

// One line on standard error, naming a path or a word of the command line.
void Say(const std::string& text) {
  kelvor::WriteDiagnosticLine("kelvor-report", text);
}

}  // namespace

int main(int argc, char** argv) {
  // The report is its output: lost output fails it.
  kelvor::StandardOutput stdout_fd(kelvor::StartProcess().out);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kelvor::ParsedArgs parsed = kelvor::ParseReportArgs(args);
  switch (parsed.outcome) {
    case kelvor::ArgsOutcome::kHelp:
    case kelvor::ArgsOutcome::kVersion:
      if (stdout_fd.Write(parsed.message.data(), parsed.message.size())) {
        return kelvor::kReportOk;
      }
      Say(stdout_fd.Failure());
      return kelvor::kReportFailed;
    case kelvor::ArgsOutcome::kBad:
      // One line, as every failure of the program gets: what was wrong
      // and what is expected.
      Say(parsed.message);
      return kelvor::kReportBadUsage;
    case kelvor::ArgsOutcome::kRun:
      break;
  }

  const std::string dir =
      parsed.request.dir.empty() ? std::string(".") : parsed.request.dir;
  std::unique_ptr<kelvor::Env> env = kelvor::NewPosixEnv(dir);
  kelvor::Output out(
      [&](const char* bytes, size_t n) { return stdout_fd.Write(bytes, n); });
  kelvor::Diagnostics diag;
  kelvor::ReportContext ctx;
  ctx.env = env.get();
  ctx.diag = &diag;
  ctx.out = &out;
  ctx.host_path = [&](const std::string& dos_name) {
    return kelvor::AbsoluteHostPath(kelvor::ResolveDosName(dos_name, dir, "/"));
  };
  // What a night's screens would use, for check to tell. Only there:
  // loading the locale costs a millisecond, a report's whole margin.
  if (parsed.request.verb == kelvor::Verb::kCheck) {
    std::setlocale(LC_CTYPE, "");
    const char* term = std::getenv("TERM");
    ctx.terminal = {term != nullptr ? term : "", kelvor::LocaleIsUtf8()};
  }
  int status = kelvor::RunReport(parsed.request, ctx);
  const bool written = out.Flush() && stdout_fd.ok();
  if (!written && status == kelvor::kReportOk) {
    kelvor::NoteFailure(ctx, stdout_fd.Failure());
    status = kelvor::kReportFailed;
  }
  if (status != kelvor::kReportOk) {
    Say(diag.reason());
  } else if (!ctx.notice.empty()) {
    Say(ctx.notice);
  }
  return status;
}
