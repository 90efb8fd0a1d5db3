// A BBS folder in memory that lives across runs, so that nights, the
// utility and kelvor-undo can follow one another over one journal: each
// run through a FaultEnv that a test may arm, at a clock it may set.
#ifndef KELVOR_UNDO_TESTING_UNDO_WORLD_H_
#define KELVOR_UNDO_TESTING_UNDO_WORLD_H_

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"

namespace kelvor {

struct WorldRun {
  int status = -1;
  std::string out;     // kelvor-undo's standard output
  std::string reason;  // the line for standard error, "" for none
  // Writes, appends and renames that reached the folder's files.
  int writes = 0;
  // FaultEnv::Count of every operation on each of the folder's files.
  std::map<std::pair<std::string, FileOp>, int> counts;
};

class UndoWorld {
 public:
  using Arm = std::function<void(FaultEnv&)>;
  // KELVOR.DAT restamping and logging to KELVOR.LOG, and `users`.
  explicit UndoWorld(const std::string& users);

  // kelvor with `args` and `keys` typed.
  WorldRun Kelvor(const std::vector<std::string>& args,
                  const std::string& keys = "", const Arm& arm = {});
  // kelvor-undo with `args`.
  WorldRun Undo(const std::vector<std::string>& args, const Arm& arm = {});

  // The same over another Env, which holds the files itself (a double
  // over mem(), say), at the clock it gives.
  static WorldRun KelvorIn(Env& env, const std::vector<std::string>& args,
                           const std::string& keys = "");
  static WorldRun UndoIn(Env& env, const std::vector<std::string>& args);

  void SetNow(const ClockReading& now) { now_ = now; }
  std::string File(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void SetFile(const std::string& name, const std::string& bytes) {
    mem_.SetFile(name, bytes);
  }
  MemEnv& mem() { return mem_; }

 private:
  MemEnv mem_;
  ClockReading now_{1993, 3, 31, 22, 15, 42};
};

// Counts of writes of every kind (write, append, rename) that reached
// any file in the run, for "changes nothing".
int WritesOf(const FaultEnv& env, const std::vector<std::string>& names);

// What a run over `env`'s folder must have left, however it ended: every
// record of SFUSERS.DAT that differs from `before` (the file before the
// run) has its entry in the newest run of the journal as read back, if
// that run is newer than `last_serial` (the newest before it), and
// kelvor-undo's restore of that run gives `before` back. Fails the test
// where either does not hold.
void ExpectWayBack(Env& env, const std::string& before, uint32_t last_serial);

}  // namespace kelvor

#endif  // KELVOR_UNDO_TESTING_UNDO_WORLD_H_
