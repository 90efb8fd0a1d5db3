// kelvor: demotes lapsed subscribers in a BBS user file (three numbers),
// edits its settings (CONFIG) or restamps one level's subscriptions
// (UTILITY). See README.md and kelvor(1).
#include <string>
#include <vector>

#include "console/host_console.h"
#include "control/dispatch.h"
#include "host/diagnostics.h"
#include "host/process_start.h"

int main(int argc, char** argv) {
  // The terminal display draws UTF-8 glyphs only where the locale says so.
  kelvor::StartProcess();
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
    const std::vector<std::string> args(argv + 1, argv + argc);
    status = kelvor::RunProgram(program, args);
    kelvor::Finish(console);
    if (kelvor::StopSignalled()) {
      status = kelvor::kExitFailure;
      // A signal that came where no mode was listening for it.
      program.diag.Report(kelvor::StopText());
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
