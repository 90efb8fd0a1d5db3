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
#include "host/testing/mem_env.h"

namespace kelvor {

struct TracedCall {
  std::string file;  // as opened, upper-cased
  FileOp op;
  uint64_t offset = 0;  // reads and writes
  size_t size = 0;      // bytes asked for (reads) or given (writes, appends)
};

// Passes every call on to `base` and notes it in `calls`.
class TraceEnv : public Env {
 public:
  TraceEnv(Env* base, std::vector<TracedCall>* calls)
      : base_(base), calls_(calls) {}
  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override;
  ClockReading Now() override { return base_->Now(); }
  bool StopRequested() override { return base_->StopRequested(); }
  void ReportError(std::string_view text) override { base_->ReportError(text); }
  std::string ReportedError() const override { return base_->ReportedError(); }

 private:
  Env* base_;
  std::vector<TracedCall>* calls_;
};

// The n-th (from 1) call of `op` on `file` among `calls`, or nullptr.
const TracedCall* NthCall(const std::vector<TracedCall>& calls,
                          const std::string& file, FileOp op, int n);

// Files by name (upper-cased, as MemEnv and FaultEnv match them).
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
constexpr FileOp kAllFileOps[] = {FileOp::kOpen,  FileOp::kRead,
                                  FileOp::kWrite, FileOp::kAppend,
                                  FileOp::kSize,  FileOp::kClose};
const char* FileOpName(FileOp op);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_TESTING_TRACED_RUN_H_
