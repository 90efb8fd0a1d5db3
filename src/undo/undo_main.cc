// kelvor-undo: lists the runs the undo journal holds and takes one back.
// See kelvor-undo(1).
#include <string>
#include <vector>

#include "host/fd_write.h"
#include "host/file_names.h"
#include "host/process_start.h"
#include "host/stop_signal.h"
#include "undo/undo.h"

namespace {

void Say(const std::string& text) {
  kelvor::WriteDiagnosticLine("kelvor-undo", text);
}

}  // namespace

int main(int argc, char** argv) {
  kelvor::StartProcess();
  // A restore stopped by a signal ends between two records, its journal
  // run and its log closed as for any early end.
  kelvor::CatchStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kelvor::ParsedUndoArgs parsed = kelvor::ParseUndoArgs(args);
  switch (parsed.outcome) {
    case kelvor::ArgsOutcome::kHelp:
    case kelvor::ArgsOutcome::kVersion:
      return kelvor::WriteAll(1, parsed.message.data(),
                              parsed.message.size()) == 0
                 ? kelvor::kReportOk
                 : kelvor::kReportFailed;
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
  int write_error = 0;
  kelvor::Output out([&](const char* bytes, size_t n) {
    write_error = kelvor::WriteAll(1, bytes, n);
    return write_error == 0;
  });
  kelvor::Diagnostics diag;
  kelvor::ReportContext ctx;
  ctx.env = env.get();
  ctx.diag = &diag;
  ctx.out = &out;
  ctx.host_path = [&](const std::string& dos_name) {
    return kelvor::ResolveDosName(dos_name, dir, "/");
  };
  int status = kelvor::RunUndo(parsed.request, ctx);
  if (!out.Flush() && status == kelvor::kReportOk) {
    kelvor::NoteFailure(ctx, "standard output: " +
                                 kelvor::IoStatus::Error(write_error).reason());
    status = kelvor::kReportFailed;
  }
  if (status != kelvor::kReportOk) Say(diag.reason());
  return status;
}
