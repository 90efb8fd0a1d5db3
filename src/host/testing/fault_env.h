// An Env for tests: passes every call on to another one, can fail the n-th
// call of one operation on one file, notes every call that reached the
// files, sets the clock, and asks for a stop on cue.
#ifndef KELVOR_HOST_TESTING_FAULT_ENV_H_
#define KELVOR_HOST_TESTING_FAULT_ENV_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/env.h"
#include "host/testing/env_wrapper.h"
#include "host/testing/file_op_name.h"

namespace kelvor {

// One call that reached the files.
struct TracedCall {
  std::string file;  // FileKey of the name opened
  FileOp op;
  uint64_t offset = 0;  // reads and writes
  size_t size = 0;      // bytes asked for (reads) or given (writes, appends)
};

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env* base, std::vector<TracedCall>* calls = nullptr)
      : EnvWrapper(base), calls_(calls) {}

  // The n-th call (from 1) of `op` on the file named `dos_name` (by its
  // FileKey) fails with `error`. Several may be armed. A failed call does
  // not reach the file (a close does, and then reports the failure).
  void FailNth(const std::string& dos_name, FileOp op, int n, int error = EIO);
  // The n-th read of `dos_name` delivers at most its first `delivered`
  // bytes and then fails, as a read does whose first system call got a
  // short count and whose next one failed.
  void FailReadPartway(const std::string& dos_name, int n, size_t delivered,
                       int error = EIO);
  // Once the n-th read of `dos_name` has delivered its bytes, the file is
  // cut to `size` bytes, as another program may cut it between that read
  // and whatever the caller does next.
  void CutAfterRead(const std::string& dos_name, int n, uint64_t size);
  // The n-th write of `dos_name` in place finds the file cut to `size`
  // bytes at the moment of its store.
  void CutInWrite(const std::string& dos_name, int n, uint64_t size);
  // Calls of `op` on `dos_name` so far, failed ones included.
  int Count(const std::string& dos_name, FileOp op) const;

  void SetNow(const ClockReading& now) { now_ = now; }
  // StopRequested() answers true from its n-th call on (n from 1).
  void StopAtCheck(int n) { stop_at_check_ = n; }
  // StopRequested() calls so far.
  int StopChecks() const { return checks_; }

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override;
  // Made of an open and a write of `dos_name`, each of which can be failed
  // as for any file; a failed one leaves no file behind.
  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override;
  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override;
  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override;
  IoStatus Remove(const std::string& dos_name) override;
  IoStatus SyncFolder(const std::string& dos_name) override;
  ClockReading Now() override { return now_; }
  bool StopRequested() override;

  // Used by the wrapped files: counts the call, and fails it when armed.
  // *delivered, where given, is set to the bytes a failing read delivers
  // first (0 for most failures).
  IoStatus Hit(const std::string& key, FileOp op, size_t* delivered = nullptr);
  // Whether the read just counted on `key` is to be followed by a cut, and
  // to what size.
  bool CutDue(const std::string& key, uint64_t* size) const;
  // Whether the write in place just counted on `key` meets a cut.
  bool CutInWriteDue(const std::string& key, uint64_t* size) const;
  // Notes a call that goes on to the file.
  void Trace(const std::string& key, FileOp op, uint64_t offset, size_t size);

  // No run of a test asks this many stop questions or makes this many calls
  // of one operation on one file (the largest walks a few tens of thousands
  // of users): one that does goes round without end. It fails the test,
  // is answered with a stop and has its calls fail, so that it ends within
  // a second instead of holding the suite until its timeout.
  static constexpr int kRunawayCount = 1'000'000;

 private:
  void RanAway(const std::string& what);

  std::vector<TracedCall>* calls_;
  ClockReading now_{1993, 3, 31, 22, 15, 42};
  std::map<std::pair<std::string, FileOp>, int> counts_;
  std::map<std::pair<std::string, FileOp>, std::map<int, int>> armed_;
  std::map<std::pair<std::string, int>, size_t> partway_;  // by read number
  std::map<std::pair<std::string, int>, uint64_t> cuts_;   // by read number
  std::map<std::pair<std::string, int>, uint64_t> write_cuts_;
  int stop_at_check_ = 0;
  int checks_ = 0;
  bool ran_away_ = false;
};

// The n-th (from 1) call of `op` on `file` among `calls`, or nullptr.
const TracedCall* NthCall(const std::vector<TracedCall>& calls,
                          const std::string& file, FileOp op, int n);

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_FAULT_ENV_H_
