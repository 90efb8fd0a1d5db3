/*
 * Runs the whole program over an in-memory file system behind a fault layer, then gathers its
 * status, screen and noted reason. The final bytes are read from the memory files directly, so
 * gathering them passes no armed fault.
 */
#include "control/testing/traced_run.h"

#include <gtest/gtest.h>

#include "control/dispatch.h"
#include "control/program.h"

namespace kelvor {

RunOutcome RunOver(const FileSet& files, const std::vector<std::string>& args,
                   const std::string& keys,
                   const std::function<void(FaultEnv&)>& arm,
                   const std::vector<std::string>& also_watch,
                   std::vector<TracedCall>* calls) {
  MemEnv mem;
  for (const auto& [name, bytes] : files) mem.SetFile(name, bytes);
  FaultEnv faults(&mem, calls);
  // An empty function means no faults; calling it would throw std::bad_function_call.
  if (arm) arm(faults);

  FakeConsole fake;
  fake.keys = ScriptedKeys::FromText(keys);
  Program p;
  p.env = &faults;
  p.console = &fake.console;
  RunOutcome out;
  out.status = RunProgram(p, args);
  out.screen = fake.console.screen;
  out.reason = p.diag.reason();
  // Every way out with status 1 says why on standard error; status 0 says
  // nothing there.
  EXPECT_EQ(out.status != kExitOk, !out.reason.empty())
      << "status " << out.status << ", reason \"" << out.reason << "\"";

  std::vector<std::string> watched;
  for (const auto& entry : files) watched.push_back(entry.first);
  watched.insert(watched.end(), also_watch.begin(), also_watch.end());
  for (const std::string& name : watched) {
    // A watched file that is gone after the run gets no entry in files, yet its counts are still
    // filled in below.
    if (const std::string* bytes = mem.GetFile(name)) {
      out.files[FileKey(name)] = *bytes;
    }
    for (FileOp op : kAllFileOps) {
      out.counts[{FileKey(name), op}] = faults.Count(name, op);
    }
  }
  return out;
}

}  // namespace kelvor
