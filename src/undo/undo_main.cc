// kelvor-undo: lists the runs the undo journal holds and takes one back.
// See kelvor-undo(1).
#include <string>
#include <vector>

#include "cli/program_frame.h"
#include "host/process_start.h"
#include "host/stop_signal.h"
#include "undo/undo.h"

int main(int argc, char** argv) {
  // What was listed or restored is the output: lost output fails it.
  kelvor::StandardOutput stdout_fd(kelvor::StartProcess().out);
  // A restore stopped by a signal ends between two records, its journal
  // run and its log closed as for any early end.
  kelvor::CatchStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kelvor::ParsedUndoArgs parsed = kelvor::ParseUndoArgs(args);
  if (parsed.outcome != kelvor::ArgsOutcome::kRun) {
    return kelvor::AnswerWithoutVerb("kelvor-undo", stdout_fd, parsed.outcome,
                                     parsed.message);
  }
  const kelvor::UndoRequest& request = parsed.request;
  return kelvor::RunVerbInFolder(
      "kelvor-undo", stdout_fd, request.dir,
      [&request](kelvor::VerbContext& ctx) {
        return kelvor::RunUndo(request, ctx);
      },
      [&request](const std::string& failure) {
        // A restore goes on without its output, which only reported it:
        // the records are restored and the line must not suggest
        // otherwise.
        if (request.verb != kelvor::UndoVerb::kRestore || request.dry_run) {
          return failure;
        }
        return failure + " (the restore of run " + std::to_string(request.run) +
               " was done all the same)";
      });
}
