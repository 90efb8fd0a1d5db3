// kelvor: demotes lapsed subscribers in a BBS user file (three numbers),
// edits its settings (CONFIG) or restamps one level's subscriptions
// (UTILITY). See README.md and kelvor(1).
#include <string>
#include <vector>

#include "console/host_console.h"
#include "control/dispatch.h"
#include "control/install_places.h"
#include "host/diagnostics.h"
#include "host/failure_text.h"
#include "host/fd_write.h"
#include "host/process_start.h"
#include "host/version.h"

namespace {

// The one answer written straight to standard output, drawing no screen.
int AnswerVersion(bool out_closed) {
  const std::string text = "kelvor " KELVOR_VERSION "\n";
  const int error =
      out_closed ? 0 : kelvor::WriteAll(1, text.data(), text.size());
  if (!out_closed && error == 0) return kelvor::kExitOk;
  kelvor::WriteDiagnosticLine("kelvor",
                              kelvor::StandardOutputLost(out_closed, error));
  return kelvor::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // The terminal display draws UTF-8 glyphs only where the locale says so.
  const kelvor::ClosedStreams closed = kelvor::StartProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    return AnswerVersion(closed.out);
  }
  int status;
  std::string reason;
  {
    std::unique_ptr<kelvor::HostConsole> host = kelvor::OpenHostConsole(0, 1);
    std::unique_ptr<kelvor::Env> env = kelvor::NewPosixEnv();
    kelvor::Console console;
    console.display = host->display();
    console.keys = host->keys();
    kelvor::Program program;
    program.env = env.get();
    program.console = &console;
    program.program_path = kelvor::OwnProgramPath();
    status = kelvor::RunProgram(program, args);
    kelvor::Finish(console);
    if (kelvor::StopSignalled()) {
      status = kelvor::kExitFailure;
      // A signal that came where no mode was listening for it.
      program.diag.Report(kelvor::StopText());
    }
    // A final screen that nobody can read (cron's ">kelvor.last" on a full
    // disk, or no standard output at all) fails a run that went well, whose
    // work stands: the line says so. A failure already noted says more.
    const int write_error = console.display->WriteError();
    if (status == kelvor::kExitOk && (closed.out || write_error != 0)) {
      status = kelvor::kExitFailure;
      std::string line = kelvor::StandardOutputLost(closed.out, write_error);
      if (!program.done_all_the_same.empty()) {
        line += " (" + program.done_all_the_same + ")";
      }
      program.diag.Report(line);
    }
    if (status != kelvor::kExitOk) reason = program.diag.reason();
  }
  // Here, with the terminal restored and the final screen printed, so that
  // the reason stands below them and is what cron mails.
  if (!reason.empty()) {
    kelvor::WriteDiagnosticLine("kelvor", reason);
  }
  return status;
}
