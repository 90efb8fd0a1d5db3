// An Env for tests: forwards to a real one, can fail the n-th call of one
// operation on one file, sets the clock, and asks for a stop on cue.
#ifndef KELVOR_HOST_TESTING_FAULT_ENV_H_
#define KELVOR_HOST_TESTING_FAULT_ENV_H_

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "host/env.h"

namespace kelvor {

enum class FileOp { kOpen, kRead, kWrite, kAppend, kSize, kClose };

class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env* base) : base_(base) {}

  // The n-th call (from 1) of `op` on the file named `dos_name` (compared
  // ignoring letter case) fails with `error`. Several may be armed.
  void FailNth(const std::string& dos_name, FileOp op, int n, int error = EIO);
  // Calls of `op` on `dos_name` so far.
  int Count(const std::string& dos_name, FileOp op) const;

  void SetNow(const ClockReading& now) { now_ = now; }
  // StopRequested() answers true from its n-th call on (n from 1).
  void StopAtCheck(int n) { stop_at_check_ = n; }

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override;
  ClockReading Now() override { return now_; }
  bool StopRequested() override;
  void ReportError(std::string_view text) override { base_->ReportError(text); }
  std::string ReportedError() const override { return base_->ReportedError(); }

  // Used by the wrapped files.
  IoStatus Hit(const std::string& key, FileOp op);

 private:
  Env* base_;
  ClockReading now_{1993, 3, 31, 22, 15, 42};
  std::map<std::pair<std::string, FileOp>, int> counts_;
  std::map<std::pair<std::string, FileOp>, std::map<int, int>> armed_;
  int stop_at_check_ = 0;
  int checks_ = 0;
};

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_FAULT_ENV_H_
