// kelvor-undo: lists the runs the undo journal holds and takes one back.
// See kelvor-undo(1).
#include <string>
#include <vector>

#include "host/file_names.h"
#include "host/process_start.h"
#include "host/stop_signal.h"
#include "report/standard_output.h"
#include "undo/undo.h"

namespace {

void Say(const std::string& text) {
  kelvor::WriteDiagnosticLine("kelvor-undo", text);
}

}  // namespace

int main(int argc, char** argv) {
  // What was listed or restored is the output: lost output fails it.
  kelvor::StandardOutput stdout_fd(kelvor::StartProcess().out);
  // A restore stopped by a signal ends between two records, its journal
  // run and its log closed as for any early end.
  kelvor::CatchStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kelvor::ParsedUndoArgs parsed = kelvor::ParseUndoArgs(args);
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
  int status = kelvor::RunUndo(parsed.request, ctx);
  const bool written = out.Flush() && stdout_fd.ok();
  if (!written && status == kelvor::kReportOk) {
    // A restore goes on without its output, which only reported it: the
    // records are restored and the line must not suggest otherwise.
    std::string failure = stdout_fd.Failure();
    if (parsed.request.verb == kelvor::UndoVerb::kRestore &&
        !parsed.request.dry_run) {
      failure += " (the restore of run " + std::to_string(parsed.request.run) +
                 " was done all the same)";
    }
    kelvor::NoteFailure(ctx, failure);
    status = kelvor::kReportFailed;
  }
  if (status != kelvor::kReportOk) Say(diag.reason());
  return status;
}
