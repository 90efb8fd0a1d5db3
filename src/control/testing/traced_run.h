// Whole-program runs for the failure and interruption walks: the files a
// night starts from, a run of the real dispatcher over them in memory, and
// a record of every file call the run made, so that a later run with one of
// those calls failed knows which record the call was for.
#ifndef KELVOR_CONTROL_TESTING_TRACED_RUN_H_
#define KELVOR_CONTROL_TESTING_TRACED_RUN_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "host/env.h"
#include "host/testing/fault_env.h"
#include "host/testing/file_key.h"
#include "host/testing/mem_env.h"

namespace kelvor {

// Files by name (by FileKey, as MemEnv and FaultEnv match them).
using FileSet = std::map<std::string, std::string>;

struct RunOutcome {
  int status = -1;
  FileSet files;  // the watched files that exist after the run
  Screen screen;
  std::string reason;  // the line noted for standard error, "" for none
  // FaultEnv::Count of every operation on every watched file.
  std::map<std::pair<std::string, FileOp>, int> counts;
};

// Runs the program on `args` with `keys` typed, over a fresh memory copy of
// `files`, through a FaultEnv that `arm` may set up. The files watched are
// those given and those named in `also_watch`. With `calls`, every call
// that reached the files is noted.
RunOutcome RunOver(const FileSet& files, const std::vector<std::string>& args,
                   const std::string& keys,
                   const std::function<void(FaultEnv&)>& arm,
                   const std::vector<std::string>& also_watch = {},
                   std::vector<TracedCall>* calls = nullptr);

// Every file operation, for walks over all of them.
constexpr FileOp kAllFileOps[] = {
    FileOp::kOpen,   FileOp::kRead,     FileOp::kWrite, FileOp::kAppend,
    FileOp::kSize,   FileOp::kTruncate, FileOp::kClose, FileOp::kLock,
    FileOp::kRename, FileOp::kSync,     FileOp::kRemove};

}  // namespace kelvor

#endif  // KELVOR_CONTROL_TESTING_TRACED_RUN_H_
